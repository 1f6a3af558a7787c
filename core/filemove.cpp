#include "core/filemove.h"

#include "core/downloadname.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

constexpr int kMaxNumber = 9999;

// 0 or the error: EEXIST when something is at to.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without that rename: a hard link never replaces either.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    // Nor hard links (FAT): the name is claimed by an exclusive create, then taken over.
    const int claim =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (claim < 0)
        return errno;
    ::close(claim);
    if (::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        ::unlink(to.constData());
        return error;
    }
    return 0;
}

Failure moveFailure(const QString& wanted, int error)
{
    return Failure{
        errors::PathFileAccess,
        QStringLiteral("%1 (%2)").arg(qt_error_string(error), QDir::toNativeSeparators(wanted))};
}

}

std::optional<FileIdentity> fileIdentity(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{quint64(st.st_dev), quint64(st.st_ino),
                        qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

Result<QString> moveToFreeName(const QString& from, const QString& wanted,
                               const std::optional<FileIdentity>& replaceable)
{
    const QByteArray source = QFile::encodeName(from);
    for (int n = 0; n <= kMaxNumber; ++n) {
        const QString candidate = n == 0 ? wanted : numberedPath(wanted, n);
        const QByteArray target = QFile::encodeName(candidate);
        const int error = renameNoReplace(source, target);
        if (error == 0)
            return candidate;
        if (error != EEXIST)
            return moveFailure(candidate, error);
        // The file the user agreed to replace, unchanged since: replaced in one step.
        if (n == 0 && replaceable && fileIdentity(candidate) == replaceable) {
            if (::rename(source.constData(), target.constData()) == 0)
                return candidate;
            return moveFailure(candidate, errno);
        }
    }
    return moveFailure(wanted, EEXIST);
}
