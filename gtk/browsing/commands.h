#pragma once
// The menu commands, the two toolbars, the window's keys in no menu and the program's
// entries in the pages' context menus. The toolbars act on their own pane; the menu's pane
// commands and the keys act on the pane of the selected tab. Home and the site queries are
// shared: a toolbar runs the menu item's own handler. The panes are known by role; which
// tab shows which is platform/panes.h's to say.
#include "core/status.h"
#include "platform/panes.h"

#include <QObject>
#include <QPointer>
#include <functional>

class AddressBox;
class BrowserPane;
class FindBar;
class PaneContextMenu;
class QUrl;
class ShellOpen;
class TabStrip;
namespace tools {
class SiteQueries;
}

namespace browsing {

inline constexpr char kFaqPage[] = "/faq.cfm";

// The program's entries in a page's context menu.
inline constexpr char kSiteInfoForLink[] = "Get site info for this link";
inline constexpr char kLinksToLink[] = "Get links to this link";
inline constexpr char kOpenLinkInSiteBrowser[] = "Open link in Site Browser";
inline constexpr char kSiteInfoForPage[] = "Get site info";
inline constexpr char kLinksToPage[] = "Get links to URL";

struct CommandContext {
    QString appFolder;    // help.html
    QString stateFolder;  // setHomepage.txt
    QString serviceHome;
    Panes panes;
    TabStrip* TabStrip1 = nullptr;
    AddressBox* Urlbox = nullptr;
    // The find bar over each pane's page.
    FindBar* serviceFindBar = nullptr;
    FindBar* siteFindBar = nullptr;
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

    // The pane of the selected tab.
    BrowserPane* selectedPane() const;
    // Find in the selected pane: open its find bar, or the next (previous) match again.
    void findInSelectedPane(bool again, bool backward);
    // direction > 0 zooms in a step, < 0 out a step, 0 back to 100 %.
    void zoomSelectedPane(int direction);
    // Hides both find bars (a tab change does).
    void hideFindBars();

    // Keys in no menu. The site-browser pane comes to the front, through the tab strip,
    // with the cursor in the address box and its text selected.
    void goToAddressBox();
    // The other pane comes to the front, through the tab strip; the keyboard stays on
    // the page when it was there.
    void showOtherPane();
    // Whether Esc stops: the pane in view is loading and its find bar is closed.
    bool escapeStops() const;

    // The program's entries in each pane's context menu.
    void Web_ContextMenu(PaneContextMenu& menu);
    void Web2_ContextMenu(PaneContextMenu& menu);

private:
    using PaneCommand = void (BrowserPane::*)();
    BrowserPane* pane(PaneRole role) const;
    FindBar* findBarOf(const BrowserPane* pane) const;
    bool ownPaneButton(const QString& key, BrowserPane* pane);
    void onSelectedPane(PaneCommand command);
    void selectTabOf(PaneRole role);
    void openHelpFile();
    Status openInServicePane(const QString& address);
    void addQueryEntries(PaneContextMenu& menu, const QUrl& address, const char* siteInfo,
                         const char* linksTo);
    void openInSiteBrowser(const QString& address);

    CommandContext c_;
    QPointer<BrowserPane> Web;   // the site browser
    QPointer<BrowserPane> Web2;  // the service pane
    QPointer<TabStrip> TabStrip1;
    QPointer<AddressBox> Urlbox;
    QPointer<FindBar> serviceFindBar_;
    QPointer<FindBar> siteFindBar_;
};

}
