/*
 * Builds the credentials file's path and its plaintext, and splits that plaintext back into user
 * and password.
 */
#include "account/credentials.h"

#include "files/statefiles.h"
#include "files/textfiles.h"

#include <QStringList>

namespace account {

QString credentialsPath(const QString& stateFolder)
{
    return files::appFile(stateFolder, QString::fromLatin1(files::kCredentialsFile));
}

QString credentialsPlaintext(const QString& user, const QString& password)
{
    return user + QLatin1Char(',') + password + QLatin1Char(',');
}

Credentials splitCredentials(const QString& plain)
{
    const QStringList fields = plain.split(QLatin1Char(','));
    // For "ann,pw," the split gives "ann", "pw" and an empty third field, which is ignored.
    return {fields.value(0), fields.value(1)};
}

}
