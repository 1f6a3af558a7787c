#pragma once
// The credentials scrambler: a one-byte XOR over the single-byte codes of a text.
// The same call scrambles and unscrambles.
#include <QString>

#include <functional>
#include <optional>

namespace account {

// Every caller passes this key; only its decimal text "20917" matters.
constexpr int kCredentialKey = 20917;

// The running key byte for `key`: the seed folded with the code of each character of
// the key's decimal text (240 for kCredentialKey).
unsigned char keyByte(int key);

// The transformed text, the same length as `str`; yield() runs before every tenth
// character (positions 10, 20, 30, ...), so other handlers may run in between. A text
// holding a character without a single-byte code is refused up front (nullopt, no
// yield): transforming only part of it would store something that never reads back.
std::optional<QString> scramble(const QString& str, int key, const std::function<void()>& yield);

// scramble() for texts known to be in the code page, such as anything read from a
// file; a text outside it gives the empty text rather than a half-transformed one.
QString EncryptDecrypt(const QString& str, int key, const std::function<void()>& yield);

}
