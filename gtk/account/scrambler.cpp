#include "account/scrambler.h"

#include "core/codepage.h"

namespace account {
namespace {

// The running key byte starts at 461, which no byte holds; it keeps the low 8 bits (205).
constexpr unsigned char kKeySeed = 461 & 0xFF;

}

unsigned char keyByte(int key)
{
    unsigned char k = kKeySeed;
    for (const QChar c : QString::number(key))
        k ^= static_cast<unsigned char>(codepage::ansiCode(c));  // digits and "-" only
    return k;
}

std::optional<QString> scramble(const QString& str, int key, const std::function<void()>& yield)
{
    // Encoding first takes a private copy, so a handler that runs during a yield
    // cannot change what is being transformed.
    const std::optional<QByteArray> bytes = codepage::encode(str);
    if (!bytes)
        return std::nullopt;
    const unsigned char k = keyByte(key);
    QString out;
    out.reserve(bytes->size());
    for (qsizetype i = 0; i < bytes->size(); ++i) {
        if ((i + 1) % 10 == 0 && yield)
            yield();
        out += codepage::ansiChar(static_cast<unsigned char>(bytes->at(i)) ^ k);
    }
    return out;
}

QString EncryptDecrypt(const QString& str, int key, const std::function<void()>& yield)
{
    return scramble(str, key, yield).value_or(QString());
}

}
