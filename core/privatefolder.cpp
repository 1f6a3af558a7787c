/*
 * Makes a private folder by walking its absolute path one component at a time, creating each
 * missing folder with mode 0700. It then checks that the end of the path is a folder and takes the
 * group and other bits off it.
 */
#include "core/privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <cerrno>

namespace {

Status failure(const QString& path, int error)
{
    return Status::fail(errors::PathFileAccess,
                        QStringLiteral("Path/File access error (%1: %2)")
                            .arg(QDir::toNativeSeparators(path), qt_error_string(error)));
}

}

Status makePrivateFolder(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Each missing folder on the way is made 0700 from the start, never wider for a moment.
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString prefix;
    for (const QString& part : parts) {
        prefix += QLatin1Char('/') + part;
        // EEXIST is accepted at every level, so folders that already exist above keep their own
        // modes. Only the last folder is checked and narrowed below; a file in the way further up
        // fails the next mkdir instead.
        if (::mkdir(QFile::encodeName(prefix).constData(), 0700) != 0 && errno != EEXIST)
            return failure(prefix, errno);
    }
    const QByteArray native = QFile::encodeName(absolute);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return failure(absolute, errno);
    if (!S_ISDIR(st.st_mode))
        return failure(absolute, ENOTDIR);
    // Masking with 0700 keeps only the owner's bits, e.g. 0755 becomes 0700. chmod is skipped when
    // no group or other bit is set.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), st.st_mode & 0700) != 0)
        return failure(absolute, errno);
    return {};
}
