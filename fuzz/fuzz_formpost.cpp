// The form encoder and PackPostData on any value. The first byte picks how the rest is
// read: as Windows-1252 bytes (always encodable) or as UTF-8 text (which may hold
// characters outside the code page).
#include "account/formpost.h"
#include "core/codepage.h"
#include "formcheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray raw(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString value = (data[0] & 1) ? QString::fromUtf8(raw) : codepage::decode(raw);
    const std::optional<QByteArray> valueBytes = codepage::encode(value);

    // PackPostData on the bare text: the whole array or nothing, one byte per character.
    QByteArray packed("untouched");
    const Status bare = account::PackPostData(packed, value);
    FUZZ_CHECK(bare.ok() == (value.size() <= 32768 && (value.isEmpty() || valueBytes)));
    if (bare.ok() && !value.isEmpty()) {
        QByteArray expected = *valueBytes;
        expected.replace(' ', '+');
        FUZZ_CHECK(packed == expected);
    } else {
        FUZZ_CHECK(packed == "untouched");
    }

    const Result<QString> encoded = account::formEncode(value);
    FUZZ_CHECK(encoded.ok() == valueBytes.has_value());
    if (!encoded) {
        FUZZ_CHECK(encoded.failure().code == errors::Overflow);
        return 0;
    }
    for (const QChar c : encoded.value())
        FUZZ_CHECK(c.unicode() < 0x80);

    const std::optional<QList<QByteArray>> query =
        packedFields(QStringLiteral("searchType=1&keyword=") + encoded.value());
    if (!query)
        return 0;
    // Two fields at the server whatever the value held, and the value comes back whole.
    const QList<QByteArray>& fields = *query;
    FUZZ_CHECK(fields.size() == 2 && fields[1].startsWith("keyword="));
    QByteArray decoded;
    FUZZ_CHECK(decodeFormValue(fields[1].mid(8), &decoded));
    FUZZ_CHECK(decoded == *valueBytes);
    return 0;
}
