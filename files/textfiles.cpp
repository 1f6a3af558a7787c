#include "files/textfiles.h"
#include "files/logging.h"

#include "core/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <bitset>

namespace files {
namespace {

std::bitset<256> g_taken;  // index 0 unused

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
    QFile f(file);
    if (QFileInfo(file).isDir())
        return Failure{errors::PathFileAccess, QStringLiteral("Path/File access error (is a folder)")};
    if (!f.open(QIODevice::ReadOnly))
        return openFailure(file, f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return Failure{errors::PathFileAccess,
                       QStringLiteral("Path/File access error (%1)").arg(f.errorString())};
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
    if (appendMode) {
        QFile f(filename);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return openFailure(filename, f.errorString());
        if (f.write(*bytes) != bytes->size() || !f.flush())
            return Status::fail(errors::PathFileAccess,
                                QStringLiteral("Path/File access error (%1)").arg(f.errorString()));
        return {};
    }
    QSaveFile f(filename);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly))
        return openFailure(filename, f.errorString());
    if (f.write(*bytes) != bytes->size()) {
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
