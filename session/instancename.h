#pragma once
// Where a running program can be found by a second start with the same profile folder.
#include <QString>

#include <sys/types.h>

namespace session {

// "corvalent-<uid>-<16 hex digits>", the digits from the SHA-256 of the canonical profile
// folder: one name per user and folder, short enough for a socket path, free of "/".
QString instanceName(uid_t uid, const QString& canonicalProfileFolder);

// Whether path is a folder owned by uid that nobody else may enter (no group or other
// permission bits), as the session's runtime folder must be.
bool isPrivateFolderOf(const QString& path, uid_t uid);

// The socket of the program holding the profile folder: in runtimeDir ($XDG_RUNTIME_DIR)
// when it is an absolute, private folder of the user's; otherwise in the profile folder
// itself, which is private too. Empty when neither path fits a local socket's address.
QString socketPath(uid_t uid, const QString& canonicalProfileFolder, const QString& runtimeDir);

}
