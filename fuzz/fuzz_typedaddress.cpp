// What a pane makes of an address given as text, read as UTF-8.
#include "core/typedaddress.h"
#include "formcheck.h"

#include <QString>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<QUrl> url = urlForTypedAddress(text);
    if (text.isEmpty()) {
        FUZZ_CHECK(url.ok() && url.value().isEmpty());
        return 0;
    }
    if (!url) {
        FUZZ_CHECK(url.failure().code == errors::NavigateRefused);
        return 0;
    }
    FUZZ_CHECK(url.value().isValid() && !url.value().isEmpty());
    // The pane reports its address fully encoded; that text lands in the address box and
    // in the site queries, which can only send single-byte characters.
    const QString reported = url.value().toString(QUrl::FullyEncoded);
    for (const QChar c : reported)
        FUZZ_CHECK(c.unicode() < 0x80);
    return 0;
}
