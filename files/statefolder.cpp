/*
 * Picks where the state files go. The data home comes from XDG_DATA_HOME, else a home folder:
 * $HOME, or the account's passwd entry. chooseStateFolder keeps the application folder only when
 * the check passes, otherwise the program's folder under the data home.
 */
#include "files/statefolder.h"

#include <QFile>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

bool isAbsolute(const QString& path) { return path.startsWith(QLatin1Char('/')); }

QString accountHome()
{
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return QFile::decodeName(pw->pw_dir);
    return {};
}

}

QString userDataHome(const QString& xdgDataHome, const QString& home)
{
    if (isAbsolute(xdgDataHome))
        return xdgDataHome;
    // A home of "/" gives "/.local/share" rather than "//.local/share".
    if (isAbsolute(home))
        return (home == QLatin1String("/") ? QString() : home) + QStringLiteral("/.local/share");
    return {};
}

QString userDataHome()
{
    QString home = qEnvironmentVariable("HOME");
    // An unset or relative $HOME falls back to the passwd entry.
    if (!isAbsolute(home))
        home = accountHome();
    return userDataHome(qEnvironmentVariable("XDG_DATA_HOME"), home);
}

QString userDataFolder(const QString& dataHome) { return dataHome + QStringLiteral("/corvalent"); }

bool isOwnPrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // stat follows links, so owner and mode are the target folder's. Ownership uses the effective
    // user, access the real one.
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0
           && ::access(path.constData(), W_OK) == 0;
}

QString chooseStateFolder(const QString& appFolder, const QString& dataHome,
                          const FolderCheck& isOwn)
{
    // With no data home there is nowhere else, so the application folder is kept even when the
    // check fails.
    if (isOwn(appFolder) || dataHome.isEmpty())
        return appFolder;
    return userDataFolder(dataHome);
}

}
