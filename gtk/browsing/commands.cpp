#include "browsing/commands.h"
#include "browsing/logging.h"

#include "files/statefiles.h"
#include "files/textfiles.h"
#include "platform/addressbox.h"
#include "platform/browserpane.h"
#include "platform/findbar.h"
#include "platform/panecontextmenu.h"
#include "platform/shellopen.h"
#include "platform/tabstrip.h"
#include "platform/zoomsteps.h"
#include "tools/sitequeries.h"

#include <array>
#include <utility>

namespace browsing {

Commands::Commands(CommandContext context, QObject* parent)
    : QObject(parent), c_(std::move(context)), Web(c_.panes.site), Web2(c_.panes.service),
      TabStrip1(c_.TabStrip1), Urlbox(c_.Urlbox), serviceFindBar_(c_.serviceFindBar),
      siteFindBar_(c_.siteFindBar)
{}

BrowserPane* Commands::pane(PaneRole role) const
{
    return role == PaneRole::Service ? Web2.data() : Web.data();
}

void Commands::selectTabOf(PaneRole role)
{
    if (TabStrip1)
        TabStrip1->selectTab(Panes::tabOf(role));
}

// Toolbars: the key picks the action; a failure inside an action is ignored. Both
// toolbars share the keys that act on their own pane and the help key.

bool Commands::ownPaneButton(const QString& key, BrowserPane* pane)
{
    static const std::array<std::pair<const char*, PaneCommand>, 5> table{{
        {"back", &BrowserPane::GoBack},
        {"forward", &BrowserPane::GoForward},
        {"stop", &BrowserPane::Stop},
        {"refresh", &BrowserPane::Refresh},
        {"print", &BrowserPane::PrintWithPrompt},
    }};
    for (const auto& [k, command] : table) {
        if (key == QLatin1String(k)) {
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
        selectTabOf(PaneRole::Site);
    }
}

BrowserPane* Commands::selectedPane() const
{
    const int tab = TabStrip1 ? TabStrip1->SelectedIndex() : 0;
    return Panes::isTab(tab) ? pane(Panes::roleOfTab(tab)) : nullptr;
}

// Two separate tests of the selected tab, read anew each time, not one choice.
void Commands::onSelectedPane(PaneCommand command)
{
    for (const PaneRole role : {PaneRole::Service, PaneRole::Site}) {
        if (TabStrip1 && TabStrip1->SelectedIndex() == Panes::tabOf(role)) {
            if (BrowserPane* p = pane(role))
                (p->*command)();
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
    if (c_.closeSavePasswordDialog)
        c_.closeSavePasswordDialog();
}

// Home stops at a failing step: no navigation, no change of tab.
Status Commands::mnuDuzu_Click()
{
    const QString path =
        files::appFile(c_.stateFolder, QString::fromLatin1(files::kHomepageFile));
    const Result<QString> homepage = files::readText(path);
    if (!homepage) {
        qCInfo(lcBrowsing) << "Home: skipped, the homepage file" << path
                           << "could not be read:" << homepage.failure();
        return homepage.status();
    }
    if (!Web || !TabStrip1)
        return Status::fail(errors::InvalidArgument, QStringLiteral("The window is closing"));
    if (Status opened = Web->Navigate(homepage.value()); !opened) {
        qCInfo(lcBrowsing) << "Home: the site-browser pane refused the homepage"
                           << opened.failure();
        return opened;
    }
    selectTabOf(PaneRole::Site);
    return {};
}

Status Commands::mnuTalvern_Click() { return openInServicePane(c_.serviceHome); }

Status Commands::mnuTalvernHomepage_Click()
{
    return openInServicePane(c_.serviceHome + QLatin1String(kFaqPage));
}

Status Commands::openInServicePane(const QString& address)
{
    if (!Web2 || !TabStrip1)
        return Status::fail(errors::InvalidArgument, QStringLiteral("The window is closing"));
    if (Status opened = Web2->Navigate(address); !opened) {
        qCInfo(lcBrowsing) << "the service pane refused" << address << opened.failure();
        return opened;
    }
    selectTabOf(PaneRole::Service);
    return {};
}

void Commands::mnuContents_Click() { openHelpFile(); }

FindBar* Commands::findBarOf(const BrowserPane* p) const
{
    if (!p)
        return nullptr;
    return p == Web ? siteFindBar_.data() : p == Web2 ? serviceFindBar_.data() : nullptr;
}

void Commands::findInSelectedPane(bool again, bool backward)
{
    FindBar* bar = findBarOf(selectedPane());
    if (!bar)
        return;
    if (again)
        bar->findAgain(backward);
    else
        bar->open();
}

void Commands::zoomSelectedPane(int direction)
{
    if (BrowserPane* p = selectedPane())
        p->setZoomFactor(direction == 0 ? 1.0 : zoomsteps::step(p->zoomFactor(), direction));
}

void Commands::hideFindBars()
{
    for (FindBar* bar : {serviceFindBar_.data(), siteFindBar_.data()}) {
        if (bar)
            bar->dismiss();
    }
}

void Commands::goToAddressBox()
{
    if (!TabStrip1 || !Urlbox)
        return;
    selectTabOf(PaneRole::Site);
    Urlbox->focusWithTextSelected();
}

void Commands::showOtherPane()
{
    if (!TabStrip1)
        return;
    BrowserPane* const before = selectedPane();
    const bool onPage = before && before->hasPageFocus();
    const int tab = TabStrip1->SelectedIndex();
    const PaneRole shown = Panes::isTab(tab) ? Panes::roleOfTab(tab) : PaneRole::Site;
    selectTabOf(Panes::other(shown));
    if (BrowserPane* now = selectedPane(); onPage && now)
        now->focusPage();
}

bool Commands::escapeStops() const
{
    const BrowserPane* p = selectedPane();
    const FindBar* bar = findBarOf(p);
    return p && p->isLoading() && !(bar && bar->isOpen());
}

// On a link: the site queries for the link's address; in the service pane also opening
// the link in the site browser. Elsewhere on a site-browser page: the site queries for
// the page's address. The service's own pages are not a site to ask about.
void Commands::Web_ContextMenu(PaneContextMenu& menu)
{
    if (menu.isOnLink())
        addQueryEntries(menu, menu.linkUrl(), kSiteInfoForLink, kLinksToLink);
    else if (!menu.pageUrl().isEmpty())
        addQueryEntries(menu, menu.pageUrl(), kSiteInfoForPage, kLinksToPage);
}

void Commands::Web2_ContextMenu(PaneContextMenu& menu)
{
    if (!menu.isOnLink())
        return;
    const QString link = menu.linkUrl().toString(QUrl::FullyEncoded);
    menu.addEntry(QString::fromLatin1(kOpenLinkInSiteBrowser), this,
                  [this, link] { openInSiteBrowser(link); });
    addQueryEntries(menu, menu.linkUrl(), kSiteInfoForLink, kLinksToLink);
}

// The address as the address box shows a page's: fully encoded, so it always packs.
void Commands::addQueryEntries(PaneContextMenu& menu, const QUrl& address, const char* siteInfo,
                               const char* linksTo)
{
    const QString text = address.toString(QUrl::FullyEncoded);
    for (const auto& [caption, query] : {std::pair{siteInfo, tools::SiteQuery::SiteInfo},
                                         std::pair{linksTo, tools::SiteQuery::LinksToUrl}}) {
        menu.addEntry(QString::fromLatin1(caption), this, [this, query = query, text] {
            if (c_.siteQueries)
                (void)c_.siteQueries->sendFor(query, text);
        });
    }
}

// As Home: nothing changes when the pane refuses the address.
void Commands::openInSiteBrowser(const QString& address)
{
    if (!Web || !TabStrip1)
        return;
    if (Status opened = Web->Navigate(address); !opened) {
        qCInfo(lcBrowsing) << "the site-browser pane refused a link" << opened.failure();
        return;
    }
    selectTabOf(PaneRole::Site);
}

// The shell's answer is not examined: a missing file or handler shows nothing.
void Commands::openHelpFile()
{
    const QString helpFile = files::appFile(c_.appFolder, QString::fromLatin1(files::kHelpFile));
    if (c_.shell && !c_.shell->open(helpFile))
        qCInfo(lcBrowsing) << "Help: the desktop did not open" << helpFile;
}

}
