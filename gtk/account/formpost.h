#pragma once
// The form post every service request uses: a form-encoded body turned into one byte
// per character, sent with the form content type.
#include "account/credentials.h"
#include "core/status.h"

#include <QByteArray>
#include <QString>

namespace account {

// The value as application/x-www-form-urlencoded expects it, ready for PackPostData:
// every Windows-1252 byte other than A-Z a-z 0-9 * - . _ and the space becomes %XX
// (upper-case hex); the space stays a space, for PackPostData turns it into "+".
// A character outside Windows-1252 fails with errors::Overflow.
Result<QString> formEncode(const QString& value);

// Replaces `bytes` with the body's single-byte codes, a space sent as "+". An empty
// body leaves `bytes` as it was. A body longer than 32,768 characters, or one holding
// a character without a single-byte code, fails with errors::Overflow and leaves
// `bytes` as it was (never half filled).
Status PackPostData(QByteArray& bytes, const QString& body);

// "Content-Type: application/x-www-form-urlencoded" and CR LF.
QString formHeaderText();

// "UserLogin=" user "&UserPassword=" password, both values form-encoded. A value that
// cannot be encoded goes in as it stands, so that PackPostData reports it.
QString loginBody(const Credentials& credentials);

}
