/*
 * Converts between QString and the single-byte code page. ansiChar maps a byte to a character and
 * ansiCode maps it back. decode and encode apply these to each element, so the text and the bytes
 * always have the same length.
 */
#include "core/codepage.h"

#include <array>

namespace codepage {
namespace {

// 0x80..0x9F; everything else maps to the Unicode code point of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}

QChar ansiChar(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(kHighControls[byte - 0x80]);
    return QChar(byte);
}

int ansiCode(QChar c)
{
    const char16_t u = c.unicode();
    // Values in 0x80..0x9F are found only through the table. U+0081 sits at index 1 and gives
    // 0x81, while U+0080 is not in the table and gives -1.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] == u)
            return 0x80 + i;
    return -1;
}

QString decode(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = ansiChar(static_cast<unsigned char>(bytes[i]));
    return text;
}

std::optional<QByteArray> encode(const QString& text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int code = ansiCode(text[i]);
        // The whole encode fails at the first character with no byte, such as any character above
        // U+00FF that is not in the table.
        if (code < 0)
            return std::nullopt;
        bytes[i] = static_cast<char>(code);
    }
    return bytes;
}

}
