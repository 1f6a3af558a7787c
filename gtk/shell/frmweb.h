#pragma once
// The main window. Controls and handlers keep the names of the window definition: a handler
// is named after its control and its event (TabStrip1_Click, Form_Resize). The browsing,
// site-query and account handlers live in their own folders; this window owns the controls,
// wires every event in one place, starts up and lays out.
#include "controls/twipslayout.h"
#include "core/status.h"
#include "files/statefolder.h"
#include "platform/panes.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>

#include <gtk/gtk.h>

class Actions;
class AddressBoxWidget;
class BrowserPane;
class DialogWindows;
class DownloadsWindow;
class FindBarWidget;
class LockKeys;
class MenuBar;
class PrintWait;
class ShellOpen;
class StatusBar;
class TabStripWidget;
class Toolbar;
namespace account {
struct LoginContext;
}
namespace browsing {
class Commands;
class PageEvents;
}
namespace tools {
class SiteQueries;
}

class frmWeb : public QObject {
    Q_OBJECT
    // Made first: every control is placed in them.
    GtkWidget* const window_;
    const std::unique_ptr<TwipsLayout> layout_;
    const std::unique_ptr<TwipsLayout> picbox_;

public:
    // Makes one browser pane, the window's QObject child.
    using PaneFactory = std::function<BrowserPane*(QObject* parent)>;
    // What Help > About names: "1.0.0", "WebKitGTK 2.50.6".
    struct Versions {
        QString program;
        QString engine;
    };

    // help.html comes from folders.app, the state files live in folders.state.
    frmWeb(files::Folders folders, QString serviceHome, PaneFactory makePane, ShellOpen& shell,
           DialogWindows& dialogs, Versions versions = {}, QObject* parent = nullptr);
    ~frmWeb() override;

    void Form_Load();
    void Form_Resize();
    void TabStrip1_Click();
    // Shows the window centred on its screen.
    void showCentred();
    // As the close box: false while the window stays open (the user kept a running download,
    // or a print holds it, and it closes by itself once the print is over). Closed, its panes
    // let go of their pages and closed() follows.
    bool close();
    bool isVisible() const;
    GtkWindow* window() const { return GTK_WINDOW(window_); }

    // Public methods other windows call.
    void loadPasswordInit();
    Result<QString> ReadTextFileContents(const QString& file);
    bool File_Exists(const QString& PathName, bool Directory = false);

    void mnuTalvernPassword_Click();
    void mnuSetHomepage_Click();
    // The program's and the engine's versions.
    void mnuAbout_Click();
    // A pane's renderer is gone: the status bar says so and how to get the page back.
    void Web_RendererGone();
    void Web2_RendererGone();

    // Controls.
    Toolbar* const Toolbar1;
    BrowserPane* const Web;
    StatusBar* const StatusBar1;
    AddressBoxWidget* const Urlbox;
    TabStripWidget* const TabStrip1;
    Toolbar* const Toolbar2;
    BrowserPane* const Web2;
    GtkWidget* const picboxAddress;
    GtkWidget* const Label1;
    // Over each pane's page on Ctrl+F; each holds its pane in its area().
    FindBarWidget* const WebFindBar;
    FindBarWidget* const Web2FindBar;

    Panes panes() const { return {Web2, Web}; }
    Actions* actions() const { return actions_; }
    MenuBar* menus() const { return menus_.get(); }
    TwipsLayout* layout() const { return layout_.get(); }
    browsing::Commands* commands() const { return commands_; }
    browsing::PageEvents* pageEvents() const { return pageEvents_; }
    tools::SiteQueries* siteQueries() const { return siteQueries_; }
    const QString& appFolder() const { return folders_.app; }
    const QString& stateFolder() const { return folders_.state; }
    const QString& serviceHome() const { return serviceHome_; }
    // The Downloads window: a top-level window of its own, shown by the next download.
    DownloadsWindow* downloads() const { return downloads_.get(); }
    // Holds the window's close while a pane prints.
    PrintWait* printWait() const { return printWait_; }
    // Help > About's window, once it has been shown.
    GtkWidget* aboutBox() const { return about_; }

Q_SIGNALS:
    // The window has closed: its panes have let go of their pages.
    void closed();

private:
    void createActions();
    void createToolbars();
    void placeControls();
    void wireEvents();
    void nameForScreenReaders();
    void clearWeb2RendererGone();
    // A window the user opened from the service pane has opened in the site browser.
    void Web_WindowArrived();
    account::LoginContext loginContext();

    files::Folders folders_;
    QString serviceHome_;
    ShellOpen& shell_;
    DialogWindows& dialogs_;
    Versions versions_;
    LockKeys* const lockKeys_;
    Actions* const actions_;
    std::unique_ptr<MenuBar> menus_;
    tools::SiteQueries* siteQueries_;
    browsing::Commands* commands_;
    browsing::PageEvents* pageEvents_;
    std::unique_ptr<DownloadsWindow> downloads_;
    PrintWait* printWait_;
    std::array<ResizeRule, 7> resizeRules_;
    GtkWidget* about_ = nullptr;
};
