#pragma once
// The menu commands and the two toolbars. The toolbars act on their own pane; the
// menu's pane commands act on the pane of the selected tab. Home and the site
// queries are shared: a toolbar runs the menu item's own handler.
#include "core/status.h"

#include <QObject>
#include <QPointer>
#include <functional>

class BrowserPane;
class ShellOpen;
class TabStrip;
namespace tools {
class SiteQueries;
}

namespace browsing {

inline constexpr char kFaqPage[] = "/faq.cfm";

struct CommandContext {
    QString appFolder;    // help.html
    QString stateFolder;  // setHomepage.txt
    QString serviceHome;
    BrowserPane* Web = nullptr;
    BrowserPane* Web2 = nullptr;
    TabStrip* TabStrip1 = nullptr;
    ShellOpen* shell = nullptr;
    tools::SiteQueries* siteQueries = nullptr;
    // False when the window stays open (the user kept a running download).
    std::function<bool()> closeMainWindow;
    std::function<void()> closeSavePasswordDialog;
};

class Commands : public QObject {
    Q_OBJECT
public:
    explicit Commands(CommandContext context, QObject* parent = nullptr);

    void Toolbar1_ButtonClick(const QString& key);
    void Toolbar2_ButtonClick(const QString& key);

    void mnuPrint_Click();
    void mnuExit_Click();
    void mnuBack_Click();
    void mnuForward_Click();
    void mnuStop_Click();
    void mnuRefresh_Click();
    Status mnuDuzu_Click();
    Status mnuTalvern_Click();
    void mnuContents_Click();
    Status mnuTalvernHomepage_Click();

private:
    using PaneCommand = void (BrowserPane::*)();
    bool ownPaneButton(const QString& key, BrowserPane* pane);
    void onSelectedPane(PaneCommand command);
    void openHelpFile();
    Status openInServicePane(const QString& address);

    CommandContext c_;
    QPointer<BrowserPane> Web;
    QPointer<BrowserPane> Web2;
    QPointer<TabStrip> TabStrip1;
};

}
