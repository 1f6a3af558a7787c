/*
 * Builds the names and paths used for downloads. safeDownloadName keeps the last path component of
 * the suggested name and replaces unsafe characters with "_". It then strips leading dots and
 * spaces, cuts the name to 200 UTF-8 bytes while keeping its extension, and falls back to
 * "download" when nothing is left. numberedPath and firstFreePath insert " (n)" before the
 * extension. downloadFolder picks the last chosen folder, then the system download folder, then
 * home.
 */
#include "core/downloadname.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

// File names hold at most 255 bytes; this leaves room for " (9999)" and ".9999.part" and
// the engine's own ending while it writes.
constexpr qsizetype kMaxNameBytes = 200;
// A text longer than 16 characters after the last dot is not treated as an extension.
constexpr qsizetype kMaxExtension = 16;
constexpr int kMaxNumber = 9999;

bool isUnsafe(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format
           || category == QChar::Other_Surrogate || QChar::isNonCharacter(c);
}

QString replaceUnsafe(QStringView text)
{
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A valid surrogate pair is tested and kept as one code point. A lone surrogate stays a
        // single unit, is classed Other_Surrogate, and becomes "_".
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (isUnsafe(c))
            clean += QLatin1Char('_');
        else
            clean += QStringView(QChar::fromUcs4(c));
    }
    return clean;
}

// Where the extension starts in name, or -1: "archive.tar.gz" counts as one.
qsizetype extensionStart(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 (".bashrc"), a missing dot, a trailing dot or an overlong ending all
    // give -1.
    if (dot <= 0 || name.size() - dot - 1 > kMaxExtension || dot == name.size() - 1)
        return -1;
    for (qsizetype i = dot + 1; i < name.size(); ++i)
        if (name[i].isSpace())
            return -1;
    static const QStringList compressed = {"gz", "bz2", "xz", "zst", "z", "lz", "lzma", "bz"};
    const QString last = name.mid(dot + 1);
    // Example: in "archive.tar.gz" the last dot is at 11 and mid(7, 4) is ".tar", so the function
    // returns 7. The test dot >= 5 requires at least one character before ".tar".
    if (compressed.contains(last, Qt::CaseInsensitive) && dot >= 5
        && name.mid(dot - 4, 4).compare(QLatin1String(".tar"), Qt::CaseInsensitive) == 0)
        return dot - 4;
    return dot;
}

// Cuts text to at most maxBytes of UTF-8, never inside a character.
QString cutToBytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const ushort u = text[i].unicode();
        // These are UTF-8 lengths. For example, "é" (U+00E9) counts 2 and a surrogate pair counts
        // 4.
        const qsizetype size = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        if (bytes + size > maxBytes)
            return text.left(i);
        bytes += size;
        i += pair ? 1 : 0;
    }
    return text;
}

QString withoutLeadingDotsAndSpaces(QString name)
{
    qsizetype start = 0;
    while (start < name.size() && (name[start] == QLatin1Char('.') || name[start].isSpace()))
        ++start;
    // trimmed() also removes trailing whitespace.
    return name.mid(start).trimmed();
}

}

QString safeDownloadName(const QString& suggested)
{
    // Both "/" and "\" count as separators. With neither, slash is -1 and the whole name is kept.
    const qsizetype slash =
        qMax(suggested.lastIndexOf(QLatin1Char('/')), suggested.lastIndexOf(QLatin1Char('\\')));
    QString name = withoutLeadingDotsAndSpaces(replaceUnsafe(suggested.mid(slash + 1).trimmed()));
    if (name.toUtf8().size() > kMaxNameBytes) {
        const qsizetype extension = extensionStart(name);
        const QString ending = extension < 0 ? QString() : name.mid(extension);
        const QString base = extension < 0 ? name : name.left(extension);
        // Only the base is cut. For example, with ".pdf" the base may keep at most 196 bytes.
        name = cutToBytes(base, kMaxNameBytes - ending.toUtf8().size()).trimmed() + ending;
        name = withoutLeadingDotsAndSpaces(name);
    }
    // A name left empty, such as one from "..." or "dir/", becomes "download".
    return name.isEmpty() ? QStringLiteral("download") : name;
}

QString numberedPath(const QString& path, int n)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folder = path.left(slash + 1);
    const QString name = path.mid(slash + 1);
    const qsizetype extension = extensionStart(name);
    const QString number = QStringLiteral(" (%1)").arg(n);
    if (extension < 0)
        return folder + name + number;
    // Example: "/d/archive.tar.gz" with n = 2 gives "/d/archive (2).tar.gz".
    return folder + name.left(extension) + number + name.mid(extension);
}

QString firstFreePath(const QString& path, const std::function<bool(const QString&)>& taken)
{
    // The plain path is tried first, then " (1)" up to " (9999)". If all are taken, an empty
    // string comes back.
    if (!taken(path))
        return path;
    for (int n = 1; n <= kMaxNumber; ++n) {
        const QString candidate = numberedPath(path, n);
        if (!taken(candidate))
            return candidate;
    }
    return {};
}

QString downloadFolder(const QString& lastChosen)
{
    // A remembered folder that no longer exists falls through to the download location.
    if (!lastChosen.isEmpty() && QFileInfo(lastChosen).isDir())
        return lastChosen;
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty() && QFileInfo(downloads).isDir())
        return downloads;
    return QDir::homePath();
}
