#pragma once
// The main window. Controls and handlers keep the names of the window definition:
// a handler is named after its control and its event (TabStrip1_Click, Form_Resize).
// The browsing, site-query and account handlers live in their own folders; this
// window owns the controls, wires every event in one place, starts up and lays out.
#include "core/status.h"
#include "files/statefolder.h"

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <functional>
#include <memory>

class AddressBox;
class BrowserPane;
class DialogWindows;
class DownloadsWindow;
class FindBar;
class LockKeys;
class PrintWait;
class QAction;
class QLabel;
class QMenu;
class ShellOpen;
class StatusBar;
class TabStrip;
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

class frmWeb : public QMainWindow {
    Q_OBJECT
    // Created first: every control is its child.
    QWidget* const client_;

public:
    // Makes one browser pane as a child of the given widget.
    using PaneFactory = std::function<BrowserPane*(QWidget* parent)>;

    // help.html comes from folders.app, the state files live in folders.state.
    frmWeb(files::Folders folders, QString serviceHome, PaneFactory makePane, ShellOpen& shell,
           DialogWindows& dialogs, QWidget* parent = nullptr);
    ~frmWeb() override;

    void Form_Load();
    void Form_Resize();
    void TabStrip1_Click();
    // Shows the window centred on its screen.
    void showCentred();

    // Public methods other windows call.
    void loadPasswordInit();
    Result<QString> ReadTextFileContents(const QString& file);
    bool File_Exists(const QString& PathName, bool Directory = false);

    void mnuTalvernPassword_Click();
    void mnuSetHomepage_Click();
    // A pane's renderer is gone: the status bar says so and how to get the page back.
    void Web_RendererGone();
    void Web2_RendererGone();

    // Controls.
    Toolbar* const Toolbar1;
    BrowserPane* const Web;
    StatusBar* const StatusBar1;
    AddressBox* const Urlbox;
    TabStrip* const TabStrip1;
    Toolbar* const Toolbar2;
    BrowserPane* const Web2;
    QWidget* const picboxAddress;
    QLabel* const Label1;
    // Shown over each pane's page on Ctrl+F.
    FindBar* const WebFindBar;
    FindBar* const Web2FindBar;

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

signals:
    // The window has closed: its panes have let go of their pages.
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void createToolbars();
    void createTabs();
    void placeControls();
    void wireEvents();
    void setTabOrder();
    void createPageKeys();
    void clearWeb2RendererGone();
    // A window the user opened from the service pane has opened in the site browser.
    void Web_WindowArrived();
    void updatePageKeys();
    account::LoginContext loginContext();

    // Menus; tests find them by their object names.
    QMenu* mnuFile = nullptr;
    QAction* mnuPrint = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuNavigate = nullptr;
    QAction* mnuBack = nullptr;
    QAction* mnuForward = nullptr;
    QAction* mnuStop = nullptr;
    QAction* mnuRefresh = nullptr;
    QAction* mnuDuzu = nullptr;
    QAction* mnuTalvern = nullptr;
    QMenu* mnuTools = nullptr;
    QAction* mnuSnipe = nullptr;
    QAction* mnuLinksToURL = nullptr;
    QAction* mnuSetHomepage = nullptr;
    QAction* mnuTalvernPassword = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuContents = nullptr;
    QAction* mnuTalvernHomepage = nullptr;

    files::Folders folders_;
    QString serviceHome_;
    ShellOpen& shell_;
    DialogWindows& dialogs_;
    LockKeys* lockKeys_;
    tools::SiteQueries* siteQueries_;
    browsing::Commands* commands_;
    browsing::PageEvents* pageEvents_;
    std::unique_ptr<DownloadsWindow> downloads_;
    PrintWait* printWait_;
    // Keys in no menu that are the window's only at times, with the test for it.
    QList<QPair<QAction*, std::function<bool()>>> conditionalKeys_;
};
