#pragma once
// Shared by the fuzz targets: a failed check aborts, which libFuzzer reports as a crash
// and keeps the input.
#include "account/formpost.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                   \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

// The bytes a form value stands for, read back the way a server reads
// application/x-www-form-urlencoded: "+" is a space, %XX a byte. Only the characters
// the encoder may produce are allowed.
inline bool decodeFormValue(const QByteArray& value, QByteArray* bytes)
{
    const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '%') {
            if (i + 2 >= value.size() || !hex(value[i + 1]) || !hex(value[i + 2]))
                return false;
            bytes->append(char(QByteArray::fromHex(value.mid(i + 1, 2)).at(0)));
            i += 2;
        } else if (c == '+') {
            bytes->append(' ');
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                   || c == '*' || c == '-' || c == '.' || c == '_') {
            bytes->append(c);
        } else {
            return false;
        }
    }
    return true;
}

// Packs a form body and checks the packing rules: all or nothing at the 32,768 limit
// (a refused body leaves the array alone), one byte per character, no space left.
// The fields at "&", or nothing when the body was refused.
inline std::optional<QList<QByteArray>> packedFields(const QString& body)
{
    QByteArray packed("untouched");
    const Status status = account::PackPostData(packed, body);
    FUZZ_CHECK(status.ok() == (body.size() <= 32768));
    if (!status.ok()) {
        FUZZ_CHECK(packed == "untouched");
        return std::nullopt;
    }
    FUZZ_CHECK(packed.size() == body.size());
    FUZZ_CHECK(!packed.contains(' '));
    return packed.split('&');
}
