#pragma once
// The single-byte code page of the stored files and of the post data: Windows-1252,
// with its five undefined bytes (0x81 0x8D 0x8F 0x90 0x9D) mapped to the C1 controls
// of the same value, so that every byte value round-trips.
#include <QByteArray>
#include <QString>
#include <optional>

namespace codepage {

// The byte of a character, or -1 when the code page has none for it.
int ansiCode(QChar c);
QChar ansiChar(unsigned char byte);

QString decode(const QByteArray& bytes);
// nullopt when some character has no byte in the code page.
std::optional<QByteArray> encode(const QString& text);

}
