#include "browsing/commands.h"

#include "files/textfiles.h"
#include "platform/browserpane.h"
#include "platform/shellopen.h"
#include "platform/tabstrip.h"
#include "tools/sitequeries.h"

#include <array>
#include <utility>

namespace browsing {

Commands::Commands(CommandContext context, QObject* parent)
    : QObject(parent), c_(std::move(context)), Web(c_.Web), Web2(c_.Web2), TabStrip1(c_.TabStrip1)
{
}

// Toolbars: the key picks the action; a failure inside an action is ignored.

void Commands::Toolbar1_ButtonClick(const QString& key)
{
    using Action = void (*)(Commands&);
    static const std::array<std::pair<const char*, Action>, 9> table{{
        {"back", [](Commands& c) { if (c.Web) c.Web->GoBack(); }},
        {"forward", [](Commands& c) { if (c.Web) c.Web->GoForward(); }},
        {"stop", [](Commands& c) { if (c.Web) c.Web->Stop(); }},
        {"refresh", [](Commands& c) { if (c.Web) c.Web->Refresh(); }},
        {"home", [](Commands& c) { (void)c.mnuDuzu_Click(); }},
        {"print", [](Commands& c) { if (c.Web) c.Web->PrintWithPrompt(); }},
        {"snipe", [](Commands& c) { if (c.c_.siteQueries) (void)c.c_.siteQueries->mnuSnipe_Click(); }},
        {"linksToURL", [](Commands& c) { if (c.c_.siteQueries) (void)c.c_.siteQueries->mnuLinksToURL_Click(); }},
        {"help", [](Commands& c) { c.openHelpFile(); }},
    }};
    for (const auto& [k, action] : table) {
        if (key == QLatin1String(k)) {
            action(*this);
            return;
        }
    }
}

void Commands::Toolbar2_ButtonClick(const QString& key)
{
    using Action = void (*)(Commands&);
    static const std::array<std::pair<const char*, Action>, 7> table{{
        {"back", [](Commands& c) { if (c.Web2) c.Web2->GoBack(); }},
        {"forward", [](Commands& c) { if (c.Web2) c.Web2->GoForward(); }},
        {"stop", [](Commands& c) { if (c.Web2) c.Web2->Stop(); }},
        {"refresh", [](Commands& c) { if (c.Web2) c.Web2->Refresh(); }},
        // Home goes on to the site-browser tab even when the homepage could not be opened.
        {"home", [](Commands& c) { (void)c.mnuDuzu_Click(); if (c.TabStrip1) c.TabStrip1->selectTab(2); }},
        {"print", [](Commands& c) { if (c.Web2) c.Web2->PrintWithPrompt(); }},
        {"help", [](Commands& c) { c.openHelpFile(); }},
    }};
    for (const auto& [k, action] : table) {
        if (key == QLatin1String(k)) {
            action(*this);
            return;
        }
    }
}

// Two separate tests of the selected tab, read anew each time, not one choice.
void Commands::onSelectedPane(PaneCommand command)
{
    if (TabStrip1 && TabStrip1->SelectedIndex() == 1 && Web2)
        (Web2->*command)();
    if (TabStrip1 && TabStrip1->SelectedIndex() == 2 && Web)
        (Web->*command)();
}

void Commands::mnuPrint_Click() { onSelectedPane(&BrowserPane::PrintWithPrompt); }
void Commands::mnuBack_Click() { onSelectedPane(&BrowserPane::GoBack); }
void Commands::mnuForward_Click() { onSelectedPane(&BrowserPane::GoForward); }
void Commands::mnuStop_Click() { onSelectedPane(&BrowserPane::Stop); }
void Commands::mnuRefresh_Click() { onSelectedPane(&BrowserPane::Refresh); }

void Commands::mnuExit_Click()
{
    if (c_.closeMainWindow)
        c_.closeMainWindow();
    if (c_.closeSavePasswordDialog)
        c_.closeSavePasswordDialog();
}

// Home stops at a failing step: no navigation, no change of tab.
Status Commands::mnuDuzu_Click()
{
    const Result<QString> homepage =
        files::readText(files::appFile(c_.appFolder, QStringLiteral("setHomepage.txt")));
    if (!homepage)
        return homepage.status();
    if (!Web || !TabStrip1)
        return Status::fail(errors::InvalidArgument, QStringLiteral("The window is closing"));
    if (Status opened = Web->Navigate(homepage.value()); !opened)
        return opened;
    TabStrip1->selectTab(2);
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
    if (Status opened = Web2->Navigate(address); !opened)
        return opened;
    TabStrip1->selectTab(1);
    return {};
}

void Commands::mnuContents_Click() { openHelpFile(); }

// The shell's answer is not examined: a missing file or handler shows nothing.
void Commands::openHelpFile()
{
    const QString helpFile = files::appFile(c_.appFolder, QStringLiteral("help.html"));
    if (c_.shell)
        (void)c_.shell->open(helpFile);
}

}
