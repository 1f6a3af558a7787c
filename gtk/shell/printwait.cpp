/*
 * Holds the main window's close while any pane prints, and closes it later. The constructor hooks
 * each pane's printFinished. holdsClose() checks the panes, sets waiting_ and shows the notice.
 * Each finished print then checks again, and once no pane prints it hides the notice and calls
 * close_. The notice's answer cancels running prints and closes at once. waiting_ gates both
 * paths, so close_ runs once per wait.
 */
#include "shell/printwait.h"
#include "shell/logging.h"

#include "controls/accessible.h"
#include "controls/bringforward.h"
#include "platform/browserpane.h"

#include <algorithm>

namespace {

constexpr char kText[] =
    "The page is still being printed. The program ends as soon as printing is done.";

}

PrintWait::PrintWait(GtkWindow* window, QList<BrowserPane*> panes, std::function<void()> close,
                     QObject* parent)
    : QObject(parent), window_(window), close_(std::move(close))
{
    // Kept as QPointer: a pane destroyed before the wait ends counts as not printing.
    for (BrowserPane* pane : panes) {
        panes_.append(pane);
        connect(pane, &BrowserPane::printFinished, this, &PrintWait::handlePanePrintFinished);
    }
}

// Hiding here disconnects the notice's handlers, so no response can reach a destroyed object.
PrintWait::~PrintWait() { hideNotice(); }

bool PrintWait::printing() const
{
    return std::any_of(panes_.cbegin(), panes_.cend(), [](const QPointer<BrowserPane>& pane) {
        return pane && pane->isPrinting();
    });
}

bool PrintWait::holdsClose()
{
    if (!printing())
        return false;
    qCInfo(lcShell) << "the window closes once printing is over";
    // Without this, a print ending with no close pending would close the window.
    waiting_ = true;
    showNotice();
    return true;
}

void PrintWait::showNotice()
{
    if (!notice_) {
        // Modal, so the window waits with it; it is shown, never run.
        notice_ = gtk_message_dialog_new(window_, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                         GTK_BUTTONS_NONE, "%s", kText);
        // This object keeps its own reference, dropped in hideNotice after the destroy.
        g_object_ref_sink(notice_);
        gtk_widget_set_name(notice_, "printWait");
        gtk_window_set_title(GTK_WINDOW(notice_), "Printing");
        // A message dialog is called by its kind ("Information"); this one by its title.
        accessible::setName(notice_, QStringLiteral("Printing"));
        giveUp_ = gtk_dialog_add_button(GTK_DIALOG(notice_), "Exit Without Printing",
                                        GTK_RESPONSE_CANCEL);
        gtk_widget_set_name(giveUp_, "exitWithoutPrinting");
        gtk_dialog_set_default_response(GTK_DIALOG(notice_), GTK_RESPONSE_CANCEL);
        // Every answer gives the print up: the button, Esc and the close box.
        g_signal_connect_swapped(notice_, "response",
                                 G_CALLBACK(+[](PrintWait* wait) { wait->handleNoticeResponse(); }),
                                 this);
        // Returning true stops the default destroy, so the notice is only torn down in hideNotice.
        g_signal_connect(notice_, "delete-event", G_CALLBACK(gtk_true), nullptr);
    }
    gtk_widget_show(notice_);
    // The give-up button takes focus, so Enter or Space answers with it.
    gtk_widget_grab_focus(giveUp_);
    bringForward(GTK_WINDOW(notice_));
}

void PrintWait::hideNotice()
{
    if (!notice_)
        return;
    // Disconnected first, so nothing bound to this runs while the dialog is destroyed.
    g_signal_handlers_disconnect_by_data(notice_, this);
    gtk_widget_destroy(notice_);
    g_object_unref(notice_);
    notice_ = nullptr;
    giveUp_ = nullptr;
}

void PrintWait::handlePanePrintFinished()
{
    // With two panes printing, the first to finish leaves printing() true and the wait goes on.
    if (!waiting_ || printing())
        return;
    waiting_ = false;
    hideNotice();
    close_();
}

void PrintWait::handleNoticeResponse()
{
    // Only an answer during a wait counts.
    if (!waiting_)
        return;
    qCInfo(lcShell) << "printing given up at the window's close";
    // Each cancelled pane may report printFinished, which can already end the wait.
    for (const QPointer<BrowserPane>& pane : std::as_const(panes_))
        if (pane && pane->isPrinting())
            pane->cancelPrint();
    // A pane whose print had just ended has said so already.
    if (waiting_) {
        waiting_ = false;
        hideNotice();
        close_();
    }
}
