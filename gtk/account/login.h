#pragma once
// The automatic login: the stored credentials posted to the service's login page in
// the service pane.
#include "core/status.h"

#include <QString>

#include <functional>

class BrowserPane;
class TabStrip;

namespace account {

struct LoginContext {
    QString stateFolder;
    QString serviceHome;
    // The "Save Password" dialog's EncryptDecrypt(str, key); passed as a function so that
    // the dialog object is made on first use. Left empty, the bare scrambler is used.
    std::function<QString(const QString& str, int key)> unscramble;
    // The service pane, and the tab strip whose service tab shows it.
    BrowserPane* Web2 = nullptr;
    TabStrip* tabs = nullptr;
};

QString loginPage(const QString& serviceHome);

// Reads, unscrambles and posts the credentials, then selects the service tab. Every
// step that fails is skipped and the next one runs; nothing is reported. The pane and
// the tab strip may go away while the unscrambling yields: their steps are then skipped.
void loadPasswordInit(const LoginContext& ctx);

// Runs loadPasswordInit when the credentials file exists (a folder of that name does
// not count). Nothing it skips is reported.
void startupLoginStep(const LoginContext& ctx);

}
