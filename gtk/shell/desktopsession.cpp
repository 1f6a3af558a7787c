#include "shell/desktopsession.h"
#include "shell/logging.h"

#include "controls/bringforward.h"
#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "downloads/downloadrow.h"
#include "downloads/downloadswindow.h"
#include "platform/downloaditem.h"
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"
#include "shell/printwait.h"

#include <QTimer>

namespace {

// How often the end looks again whether the dialogs it cancelled have returned.
constexpr int kDialogPollMs = 10;

// The outermost menu of an open menu: the menu bar for one of its menus.
GtkMenuShell* rootMenu(GtkWidget* menu)
{
    GtkWidget* shell = menu;
    while (GTK_IS_MENU(shell)) {
        GtkWidget* item = gtk_menu_get_attach_widget(GTK_MENU(shell));
        GtkWidget* parent = item ? gtk_widget_get_parent(item) : nullptr;
        if (!parent || !GTK_IS_MENU_SHELL(parent))
            break;
        shell = parent;
    }
    return GTK_MENU_SHELL(shell);
}

}

DesktopSession::DesktopSession(frmWeb& window, DialogWindows& dialogs,
                               std::chrono::milliseconds settleLimit, QObject* parent)
    : QObject(parent), window_(window), dialogs_(dialogs), settleLimit_(settleLimit)
{
    connect(&window_, &frmWeb::closed, this, &DesktopSession::handleMainWindowClosed);
    connect(&dialogs_, &DialogWindows::unloaded, this, &DesktopSession::finishWhenNoWindowShows);
}

void DesktopSession::end()
{
    if (ending_)
        return;
    ending_ = true;
    endOutsideDialogs();
}

// A dialog that runs an event loop of its own (gtk_dialog_run: the print dialog, a prompt,
// the downloads' question) must have returned before the windows under it go. g_main_depth()
// counts the event loops that are dispatching: 1 is the main loop's own (0 before it runs).
void DesktopSession::endOutsideDialogs()
{
    if (cancelOpenDialogs() || g_main_depth() > 1) {
        QTimer::singleShot(kDialogPollMs, this, &DesktopSession::endOutsideDialogs);
        return;
    }
    DownloadsWindow* downloads = window_.downloads();
    // Nothing asks from here on; what still runs when the windows close is cancelled too.
    downloads->setCancelPrompt([](GtkWindow*, int) { return true; });
    for (DownloadRow* row : downloads->rows())
        connect(row->item(), &DownloadItem::changed, this, &DesktopSession::closeWhenSettled);
    downloads->cancelAll();
    QTimer::singleShot(settleLimit_, this, &DesktopSession::closeAll);
    closeWhenSettled();
}

// The menus and modal dialogs that are open are cancelled as Esc would cancel them; the print
// notice stays, as the print answers it. False when none was open.
bool DesktopSession::cancelOpenDialogs()
{
    GtkWidget* notice = window_.printWait()->notice();
    bool cancelled = false;
    GList* toplevels = gtk_window_list_toplevels();
    // Cancelling runs handlers that may destroy windows: each is held while the list is walked.
    g_list_foreach(
        toplevels, [](gpointer w, gpointer) { g_object_ref(w); }, nullptr);
    for (GList* l = toplevels; l; l = l->next) {
        auto* w = GTK_WINDOW(l->data);
        if (!gtk_widget_get_visible(GTK_WIDGET(w)) || GTK_WIDGET(w) == notice)
            continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w));
        if (child && GTK_IS_MENU(child)) {
            gtk_menu_shell_cancel(rootMenu(child));
            cancelled = true;
        } else if (gtk_window_get_modal(w)) {
            if (GTK_IS_DIALOG(w))
                g_signal_emit_by_name(w, "close");
            else
                gtk_window_close(w);
            cancelled = true;
        }
    }
    g_list_free_full(toplevels, g_object_unref);
    return cancelled;
}

void DesktopSession::closeWhenSettled()
{
    if (window_.downloads()->runningCount() == 0)
        closeAll();
}

void DesktopSession::closeAll()
{
    if (closing_)
        return;
    closing_ = true;
    if (const int running = window_.downloads()->runningCount())
        qCInfo(lcShell) << "ending with" << running << "download(s) not yet cancelled";
    // Closed even when it never showed (an end during start-up), so its panes stop. A print
    // under way holds it open until it is over.
    if (!window_.close()) {
        connect(&window_, &frmWeb::closed, this, &DesktopSession::closeTheOtherWindows);
        return;
    }
    closeTheOtherWindows();
}

void DesktopSession::closeTheOtherWindows()
{
    dialogs_.unloadAll();
    finish();
}

void DesktopSession::handleMainWindowClosed()
{
    mainClosed_ = true;
    finishWhenNoWindowShows();
}

// Outside an end: the last window to close ends the run, as in any desktop program.
void DesktopSession::finishWhenNoWindowShows()
{
    if (ending_ || !mainClosed_ || window_.isVisible() || dialogs_.anyVisible())
        return;
    finish();
}

void DesktopSession::finish()
{
    if (ended_)
        return;
    ended_ = true;
    Q_EMIT ended();
}

void DesktopSession::bringForward(guint32 timestamp)
{
    if (ending_)
        return;
    GtkWindow* target = nullptr;
    if (window_.isVisible())
        target = window_.window();
    else if (Form1* form = dialogs_.form1IfCreated(); form && form->isVisible())
        target = form->window();
    else if (setHomepageForm* form = dialogs_.homepageFormIfCreated(); form && form->isVisible())
        target = form->window();
    if (target)
        ::bringForward(target, timestamp);
}
