#include "files/statefolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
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
    if (isAbsolute(home))
        return (home == QLatin1String("/") ? QString() : home) + QStringLiteral("/.local/share");
    return {};
}

QString userDataHome()
{
    QString home = qEnvironmentVariable("HOME");
    if (!isAbsolute(home))
        home = accountHome();
    return userDataHome(qEnvironmentVariable("XDG_DATA_HOME"), home);
}

QString userDataFolder(const QString& dataHome)
{
    return dataHome + QStringLiteral("/corvalent");
}

bool canWriteFolder(const QString& folder)
{
    return ::access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

QString chooseStateFolder(const QString& appFolder, const QString& dataHome,
                          const CanWrite& canWrite)
{
    if (canWrite(appFolder) || dataHome.isEmpty())
        return appFolder;
    return userDataFolder(dataHome);
}

Status makePrivateFolder(const QString& folder)
{
    if (!isAbsolute(folder))
        return Status::fail(errors::PathNotFound, QStringLiteral("Path not found"));
    const QByteArray path = QFile::encodeName(folder);
    // Each missing folder on the way is made in turn, from the root down.
    for (qsizetype end = path.indexOf('/', 1); ; end = path.indexOf('/', end + 1)) {
        const QByteArray part = end < 0 ? path : path.left(end);
        if (!part.isEmpty() && ::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return Status::fail(errors::PathFileAccess,
                                QStringLiteral("Path/File access error (%1)")
                                    .arg(QString::fromLocal8Bit(std::strerror(errno))));
        if (end < 0)
            break;
    }
    if (!QFileInfo(folder).isDir())
        return Status::fail(errors::PathFileAccess,
                            QStringLiteral("Path/File access error (not a folder)"));
    return {};
}

}
