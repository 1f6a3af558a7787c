#include "files/textfiles.h"
#include "files/logging.h"

#include "core/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <bitset>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

std::bitset<256> g_taken;  // index 0 unused
testing::WriteStep g_writeStep = nullptr;

// Holds a number from the pool for the length of one routine call.
class NumberLease {
public:
    NumberLease() : number_(FileNumbers::take()) {}
    ~NumberLease()
    {
        if (number_)
            FileNumbers::release(number_);
    }
    NumberLease(const NumberLease&) = delete;
    NumberLease& operator=(const NumberLease&) = delete;
    bool ok() const { return number_ != 0; }

private:
    int number_;
};

Failure tooManyFiles() { return {errors::TooManyFiles, QStringLiteral("Too many files")}; }

Failure openFailure(const QString& path, const QString& reason)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        if (!info.absoluteDir().exists())
            return {errors::PathNotFound, QStringLiteral("Path not found")};
        return {errors::FileNotFound, QStringLiteral("File not found")};
    }
    return {errors::PathFileAccess, QStringLiteral("Path/File access error (%1)").arg(reason)};
}

// Only "*" and "?" are wildcards; every other character matches itself.
QRegularExpression wildcardPattern(const QString& name)
{
    QString rx;
    for (const QChar c : name) {
        if (c == QLatin1Char('*'))
            rx += QStringLiteral(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx));
}

Failure accessError(const QString& reason)
{
    return {errors::PathFileAccess, QStringLiteral("Path/File access error (%1)").arg(reason)};
}

// What stands in the way of reading a file of this type and size, or the empty text.
QString unreadableReason(const struct stat& st)
{
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("is a folder");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    if (st.st_size > maxReadBytes)
        return QStringLiteral("larger than %1 bytes").arg(maxReadBytes);
    return {};
}

// Something other than a regular file or a folder (a FIFO, a device, a socket) that the
// name leads to after links: a write would go into it, or replace it, so none is made.
bool isSpecialFile(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)
           && !S_ISDIR(st.st_mode);
}

bool hasWildcard(const QString& name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

}

QString appFile(const QString& appFolder, const QString& name)
{
    return appFolder + QLatin1Char('/') + name;
}

int FileNumbers::take()
{
    for (int n = 1; n < 256; ++n) {
        if (!g_taken[n]) {
            g_taken[n] = true;
            return n;
        }
    }
    return 0;
}

void FileNumbers::release(int number)
{
    if (number > 0 && number < 256)
        g_taken[number] = false;
}

bool FileNumbers::isTaken(int number) { return number > 0 && number < 256 && g_taken[number]; }

int FileNumbers::takenCount() { return static_cast<int>(g_taken.count()); }

Result<QString> readText(const QString& file)
{
    NumberLease lease;
    if (!lease.ok())
        return tooManyFiles();
    // The type is checked before opening (opening a device can have effects of its own)
    // and again on what was opened, in case the name changed in between. O_NONBLOCK:
    // a FIFO put there in that moment still does not wait for a writer.
    const QByteArray native = QFile::encodeName(file);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return openFailure(file, qt_error_string(errno));
    if (const QString reason = unreadableReason(st); !reason.isEmpty())
        return accessError(reason);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return openFailure(file, qt_error_string(errno));
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return accessError(f.errorString());
    }
    if (::fstat(fd, &st) != 0)
        return accessError(qt_error_string(errno));
    if (const QString reason = unreadableReason(st); !reason.isEmpty())
        return accessError(reason);
    // One byte past the cap tells a file that grew since from one that did not.
    const QByteArray bytes = f.read(maxReadBytes + 1);
    if (f.error() != QFileDevice::NoError)
        return accessError(f.errorString());
    if (bytes.size() > maxReadBytes)
        return accessError(QStringLiteral("larger than %1 bytes").arg(maxReadBytes));
    return codepage::decode(bytes);
}

QString readTextOrEmpty(const QString& file)
{
    Result<QString> r = readText(file);
    if (!r) {
        qCInfo(lcFiles) << "read as empty:" << file << r.failure();
        return QString();
    }
    return r.value();
}

Status writeText(const QString& text, const QString& filename, bool appendMode)
{
    NumberLease lease;
    if (!lease.ok())
        return tooManyFiles();
    const std::optional<QByteArray> bytes = codepage::encode(text);
    if (!bytes)
        return Status::fail(errors::InvalidArgument,
                            QStringLiteral("The text holds characters that cannot be stored"));
    if (QFileInfo(filename).isDir())
        return Status::fail(errors::PathFileAccess,
                            QStringLiteral("Path/File access error (is a folder)"));
    if (isSpecialFile(filename))
        return accessError(QStringLiteral("not a regular file"));
    const auto writeAll = [&bytes](QIODevice& f) {
        return (g_writeStep ? g_writeStep(f, *bytes) : f.write(*bytes)) == bytes->size();
    };
    if (appendMode) {
        QFile f(filename);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return openFailure(filename, f.errorString());
        if (!writeAll(f) || !f.flush())
            return Status::fail(errors::PathFileAccess,
                                QStringLiteral("Path/File access error (%1)").arg(f.errorString()));
        return {};
    }
    // No direct-write fallback: where no temporary file can be made next to the file,
    // the write fails and the old content stays whole.
    QSaveFile f(filename);
    if (!f.open(QIODevice::WriteOnly))
        return openFailure(filename, f.errorString());
    if (!writeAll(f)) {
        const QString reason = f.errorString();
        f.cancelWriting();
        return Status::fail(errors::PathFileAccess,
                            QStringLiteral("Path/File access error (%1)").arg(reason));
    }
    if (!f.commit())
        return Status::fail(errors::PathFileAccess,
                            QStringLiteral("Path/File access error (%1)").arg(f.errorString()));
    return {};
}

void testing::setWriteStep(WriteStep step) { g_writeStep = step; }

bool fileExists(const QString& pathName, bool directory)
{
    if (pathName.isEmpty())
        return false;
    const QFileInfo info(pathName);
    const QString name = info.fileName();
    if (!hasWildcard(name)) {
        if (!info.exists())
            return false;
        return info.isFile() || (directory && info.isDir());
    }
    QDir dir = info.dir();
    QDir::Filters filter = QDir::Files;
    if (directory)
        filter |= QDir::Dirs | QDir::NoDotAndDotDot;
    const QRegularExpression anchored(wildcardPattern(name));
    const QStringList entries = dir.entryList(filter);
    for (const QString& entry : entries)
        if (anchored.match(entry).hasMatch())
            return true;
    return false;
}

}
