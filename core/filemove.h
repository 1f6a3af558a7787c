#pragma once
// Puts a finished file under its name without ever replacing another file by accident:
// the move is a no-replace rename, and a name taken meanwhile gives the next free
// "name (n).ext". Only a file the user agreed to replace, still the very same file, is
// replaced.
#include "core/status.h"

#include <QString>
#include <optional>

// Which file a path names at one moment: a file written there since is another one.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 changedNs = 0;

    bool operator==(const FileIdentity& other) const
    {
        return device == other.device && inode == other.inode && changedNs == other.changedNs;
    }
};

// The identity of whatever is at path (a link itself, not what it points to); none when
// nothing is there.
std::optional<FileIdentity> fileIdentity(const QString& path);

// Moves from to wanted or, when something is there, to the first free numbered name
// beside it, and gives the path it took. The file at wanted is replaced only when it is
// still the one replaceable names. On failure from stays where it is.
Result<QString> moveToFreeName(const QString& from, const QString& wanted,
                               const std::optional<FileIdentity>& replaceable = {});
