/*
 * Routes menu and toolbar commands to the two browser panes held in the CommandContext. A toolbar
 * click first goes through ownPaneButton for the keys both toolbars share, then through that
 * toolbar's own keys. Menu pane commands go through onSelectedPane, where tab 1 means Web2 and tab
 * 2 means Web. The navigation handlers return a Status and change the selected tab only after the
 * pane has accepted the address. Panes and the tab strip are held as QPointer, so each handler
 * checks them before use.
 */
#include "browsing/commands.h"
#include "browsing/logging.h"

#include "files/textfiles.h"
#include "platform/browserpane.h"
#include "platform/findbar.h"
#include "platform/shellopen.h"
#include "platform/tabstrip.h"
#include "platform/zoomsteps.h"
#include "tools/sitequeries.h"

#include <array>
#include <utility>

namespace browsing {

// The pane and tab-strip pointers are copied into QPointer members, so a pane destroyed later
// reads as null instead of dangling.
Commands::Commands(CommandContext context, QObject* parent)
    : QObject(parent), c_(std::move(context)), Web(c_.Web), Web2(c_.Web2), TabStrip1(c_.TabStrip1)
{}

// Toolbars: the key picks the action; a failure inside an action is ignored. Both
// toolbars share the keys that act on their own pane and the help key.

bool Commands::ownPaneButton(const QString& key, BrowserPane* pane)
{
    // Each key maps to a BrowserPane member-function pointer, which is then called on whichever
    // pane the toolbar owns.
    static const std::array<std::pair<const char*, PaneCommand>, 5> table{{
        {"back", &BrowserPane::GoBack},
        {"forward", &BrowserPane::GoForward},
        {"stop", &BrowserPane::Stop},
        {"refresh", &BrowserPane::Refresh},
        {"print", &BrowserPane::PrintWithPrompt},
    }};
    for (const auto& [k, command] : table) {
        if (key == QLatin1String(k)) {
            // A matched key counts as handled even when the pane is gone, so "back" and the other
            // shared keys never fall through to a toolbar's own keys.
            if (pane)
                (pane->*command)();
            return true;
        }
    }
    if (key == QLatin1String("help")) {
        openHelpFile();
        return true;
    }
    return false;
}

void Commands::Toolbar1_ButtonClick(const QString& key)
{
    if (ownPaneButton(key, Web))
        return;
    // The Status of each action is dropped here. Snipe and linksToURL do nothing when the context
    // has no site queries.
    if (key == QLatin1String("home"))
        (void)mnuDuzu_Click();
    else if (key == QLatin1String("snipe") && c_.siteQueries)
        (void)c_.siteQueries->mnuSnipe_Click();
    else if (key == QLatin1String("linksToURL") && c_.siteQueries)
        (void)c_.siteQueries->mnuLinksToURL_Click();
}

void Commands::Toolbar2_ButtonClick(const QString& key)
{
    if (ownPaneButton(key, Web2))
        return;
    if (key == QLatin1String("home")) {
        // Home goes on to the site-browser tab even when the homepage could not be opened.
        (void)mnuDuzu_Click();
        // After a successful Home, mnuDuzu_Click has already selected tab 2, so this only changes
        // the tab when Home failed.
        if (TabStrip1)
            TabStrip1->selectTab(2);
    }
}

BrowserPane* Commands::paneOfTab(int index) const
{
    // Tab 1 is the service pane and tab 2 the site-browser pane. Any other index, such as 0, has
    // no pane.
    return index == 1 ? Web2.data() : index == 2 ? Web.data() : nullptr;
}

BrowserPane* Commands::selectedPane() const
{
    return TabStrip1 ? paneOfTab(TabStrip1->SelectedIndex()) : nullptr;
}

// Two separate tests of the selected tab, read anew each time, not one choice.
void Commands::onSelectedPane(PaneCommand command)
{
    // SelectedIndex is read again on each pass. So if a command run on tab 1 leaves tab 2
    // selected, tab 2's pane runs the command as well.
    for (const int tab : {1, 2}) {
        if (TabStrip1 && TabStrip1->SelectedIndex() == tab) {
            if (BrowserPane* pane = paneOfTab(tab))
                (pane->*command)();
        }
    }
}

void Commands::mnuPrint_Click() { onSelectedPane(&BrowserPane::PrintWithPrompt); }
void Commands::mnuBack_Click() { onSelectedPane(&BrowserPane::GoBack); }
void Commands::mnuForward_Click() { onSelectedPane(&BrowserPane::GoForward); }
void Commands::mnuStop_Click() { onSelectedPane(&BrowserPane::Stop); }
void Commands::mnuRefresh_Click() { onSelectedPane(&BrowserPane::Refresh); }

void Commands::mnuExit_Click()
{
    // Exit ends where the main window stays open: the dialog keeps what was typed in it.
    if (c_.closeMainWindow && !c_.closeMainWindow())
        return;
    // With no closeMainWindow callback, Exit goes straight on to closing the dialog.
    if (c_.closeSavePasswordDialog)
        c_.closeSavePasswordDialog();
}

// Home stops at a failing step: no navigation, no change of tab.
Status Commands::mnuDuzu_Click()
{
    const QString path = files::appFile(c_.stateFolder, QStringLiteral("setHomepage.txt"));
    const Result<QString> homepage = files::readText(path);
    // A failed read returns readText's own status and leaves both the pane and the tab unchanged.
    if (!homepage) {
        qCInfo(lcBrowsing) << "Home: skipped, the homepage file" << path
                           << "could not be read:" << homepage.failure();
        return homepage.status();
    }
    if (!Web || !TabStrip1)
        return Status::fail(errors::InvalidArgument, QStringLiteral("The window is closing"));
    // A refused homepage returns the pane's status without switching to tab 2.
    if (Status opened = Web->Navigate(homepage.value()); !opened) {
        qCInfo(lcBrowsing) << "Home: the site-browser pane refused the homepage"
                           << opened.failure();
        return opened;
    }
    TabStrip1->selectTab(2);
    return {};
}

Status Commands::mnuTalvern_Click() { return openInServicePane(c_.serviceHome); }

Status Commands::mnuTalvernHomepage_Click()
{
    return openInServicePane(c_.serviceHome + QLatin1String(kFaqPage));
}

// Shared by both service-pane menu items. For example, the FAQ item opens serviceHome followed by
// "/faq.cfm".
Status Commands::openInServicePane(const QString& address)
{
    if (!Web2 || !TabStrip1)
        return Status::fail(errors::InvalidArgument, QStringLiteral("The window is closing"));
    if (Status opened = Web2->Navigate(address); !opened) {
        qCInfo(lcBrowsing) << "the service pane refused" << address << opened.failure();
        return opened;
    }
    TabStrip1->selectTab(1);
    return {};
}

void Commands::mnuContents_Click() { openHelpFile(); }

FindBar* Commands::findBarOf(const BrowserPane* pane) const
{
    // A pane that is null, or is neither Web nor Web2, has no find bar.
    return pane && pane == Web ? c_.WebFindBar : pane && pane == Web2 ? c_.Web2FindBar : nullptr;
}

void Commands::findInSelectedPane(bool again, bool backward)
{
    FindBar* bar = findBarOf(selectedPane());
    // Tab 0, or a closed pane, gives no bar, so the command does nothing.
    if (!bar)
        return;
    if (again)
        bar->findAgain(backward);
    else
        bar->open();
}

void Commands::zoomSelectedPane(int direction)
{
    // Direction 0 resets the zoom to 1.0. Any other direction steps from the current factor
    // through zoomsteps::step.
    if (BrowserPane* pane = selectedPane())
        pane->setZoomFactor(direction == 0 ? 1.0 : zoomsteps::step(pane->zoomFactor(), direction));
}

void Commands::hideFindBars()
{
    for (FindBar* bar : {c_.WebFindBar, c_.Web2FindBar}) {
        if (bar)
            bar->dismiss();
    }
}

// The shell's answer is not examined: a missing file or handler shows nothing.
void Commands::openHelpFile()
{
    const QString helpFile = files::appFile(c_.appFolder, QStringLiteral("help.html"));
    // Without a shell nothing opens and nothing is logged. A refused open is only logged.
    if (c_.shell && !c_.shell->open(helpFile))
        qCInfo(lcBrowsing) << "Help: the desktop did not open" << helpFile;
}

}
