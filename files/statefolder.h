#pragma once
// Where the program's files live. help.html always sits in the application folder
// (the folder of the executable). The three state files live there too when that folder
// is the user's own and no one else may write it (a build, a home-folder install); in an
// installed package it is read-only to the user, and a folder others may write (a shared
// group install) would share one credentials file and let others plant links where the
// program writes: the state files then live in the user's own data folder instead. The
// choice is made once, at start.
#include "core/status.h"

#include <QString>

#include <functional>

namespace files {

struct Folders {
    // One folder for both: the state files next to the executable.
    Folders(QString appFolder) : app(appFolder), state(std::move(appFolder)) {}
    Folders(QString appFolder, QString stateFolder)
        : app(std::move(appFolder)), state(std::move(stateFolder))
    {}

    QString app;    // help.html
    QString state;  // setInit.txt, setHomepage.txt, pd1.txt
};

// The base of user data: $XDG_DATA_HOME when it is an absolute path (a relative one is
// ignored, as the XDG rules say), otherwise home + "/.local/share". Empty when neither
// gives an absolute path.
QString userDataHome(const QString& xdgDataHome, const QString& home);
// The same from this process's environment; without an absolute $HOME, the home folder
// of the account.
QString userDataHome();

// The program's own folder in the user's data: dataHome + "/corvalent". It also holds
// the browser profile.
QString userDataFolder(const QString& dataHome);

// Whether the folder (after links are followed) belongs to this process's user, grants
// no write permission to its group or to others, and this process may create and replace
// files in it (access W_OK).
bool isOwnPrivateFolder(const QString& folder);
using FolderCheck = std::function<bool(const QString& folder)>;

// The application folder when isOwn says it is the user's own, else the user's data
// folder for this program. Without any data home, the application folder (writes then
// take their failure paths).
QString chooseStateFolder(const QString& appFolder, const QString& dataHome,
                          const FolderCheck& isOwn = isOwnPrivateFolder);

}
