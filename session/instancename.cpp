/*
 * Derives the per-user, per-profile instance name and picks a folder for the socket, preferring a
 * private runtime folder and taking the first whose full path fits a Unix socket address.
 */
#include "session/instancename.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>
#include <sys/un.h>

namespace session {

QString instanceName(uid_t uid, const QString& canonicalProfileFolder)
{
    // Only the first 8 bytes of the digest are kept; toHex turns them into 16 hex digits.
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(canonicalProfileFolder),
                                                       QCryptographicHash::Sha256);
    return QStringLiteral("corvalent-%1-%2")
        .arg(uid)
        .arg(QString::fromLatin1(digest.left(8).toHex()));
}

bool isPrivateFolderOf(const QString& path, uid_t uid)
{
    struct stat st;
    // Mode 0700 passes and 0750 fails, since any group or other bit is set in 077.
    return path.startsWith(QLatin1Char('/'))
           && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == uid && (st.st_mode & 077) == 0;
}

QString socketPath(uid_t uid, const QString& canonicalProfileFolder, const QString& runtimeDir)
{
    const QString name = instanceName(uid, canonicalProfileFolder);
    QStringList folders;
    if (isPrivateFolderOf(runtimeDir, uid))
        folders << runtimeDir;
    folders << canonicalProfileFolder;
    // The runtime folder, when private, is tried before the profile folder.
    for (const QString& folder : std::as_const(folders)) {
        const QString path = folder + QLatin1Char('/') + name;
        // The address holds the path and its terminating zero.
        if (size_t(QFile::encodeName(path).size()) < sizeof(sockaddr_un::sun_path))
            return path;
    }
    // Empty when even the path in the profile folder is too long.
    return {};
}

}
