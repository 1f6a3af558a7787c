#pragma once
// The layout of the credentials file: "user,password," scrambled whole.
#include <QString>

namespace account {

struct Credentials {
    QString user;
    QString password;
};

// The state folder plus "/pd1.txt".
QString credentialsPath(const QString& stateFolder);

// The user name, ",", the password, ","; the trailing comma keeps whatever follows
// it in a file (a line break, say) out of the password.
QString credentialsPlaintext(const QString& user, const QString& password);

// Fields 0 and 1 of the text split at every ","; a missing field is the empty text.
Credentials splitCredentials(const QString& plain);

}
