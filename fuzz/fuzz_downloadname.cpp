// The name a download is offered under, from a name a server or page suggests: the bytes
// read once as UTF-8 (as a header arrives) and once as UTF-16 (lone surrogates included).
#include "core/downloadname.h"
#include "formcheck.h"

#include <QString>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

void check(const QString& suggested)
{
    const QString name = safeDownloadName(suggested);
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    FUZZ_CHECK(name[0] != QLatin1Char('.') && !name[0].isSpace() && !name.back().isSpace());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate()) {
            FUZZ_CHECK(i + 1 < name.size() && name[i + 1].isLowSurrogate());
            const char32_t u = QChar::surrogateToUcs4(c, name[++i]);
            FUZZ_CHECK(QChar::category(u) != QChar::Other_Format && !QChar::isNonCharacter(u));
            continue;
        }
        FUZZ_CHECK(!c.isLowSurrogate());
        FUZZ_CHECK(c.category() != QChar::Other_Control && c.category() != QChar::Other_Format
                   && !c.isNonCharacter());
    }
    // Fits a file name with a number and the partial file's endings, and reads back whole.
    const QByteArray bytes = numberedPath(name, 9999).toUtf8() + ".9999.part.download";
    FUZZ_CHECK(bytes.size() <= 255);
    FUZZ_CHECK(QString::fromUtf8(name.toUtf8()) == name);
    FUZZ_CHECK(safeDownloadName(name) == name);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    check(QString::fromUtf16(units.data(), qsizetype(units.size())));
    return 0;
}
