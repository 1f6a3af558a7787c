/*
 * Keeps the Downloads window: a scrolled list of DownloadRows with the newest on top, a
 * placeholder label while the list is empty, and a Clear List button. addDownload makes a row for
 * each new item and then shows or raises the window. Rows leave only once ended, by their Remove
 * button or by Clear List, and rowsChanged then updates the placeholder and Clear List's
 * sensitivity. Closing only hides the window. mayExit decides whether the run may end while
 * downloads run, asking through cancelPrompt_ and cancelling them all on a yes.
 */
#include "downloads/downloadswindow.h"

#include "controls/bringforward.h"
#include "downloads/downloadrow.h"
#include "platform/downloaditem.h"

#include <QPointer>

#include <algorithm>

namespace {

constexpr int kWidth = 520;
// Only the starting size in pixels; the user may resize the window.
constexpr int kHeight = 380;

GtkWidget* named(GtkWidget* widget, const char* name)
{
    gtk_widget_set_name(widget, name);
    return widget;
}

bool askCancelDownloads(GtkWindow* parent, int running)
{
    // One running download gets the singular text, more get the count.
    const QByteArray text =
        (running == 1
             ? QStringLiteral("A download is still running. Cancel it and exit?")
             : QStringLiteral("%1 downloads are still running. Cancel them and exit?").arg(running))
            .toUtf8();
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                            GTK_BUTTONS_YES_NO, "%s", text.constData());
    gtk_window_set_title(GTK_WINDOW(box), "Downloads");
    // No is the default, so Enter alone does not cancel the downloads.
    gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
    // The question may be closed from outside meanwhile (the session ending): it stays
    // ours to destroy until its loop has returned.
    g_object_ref(box);
    // gtk_dialog_run runs a nested loop until an answer or until the box is closed.
    const int answer = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    g_object_unref(box);
    // Anything but Yes, closing the box included, counts as No.
    return answer == GTK_RESPONSE_YES;
}

}

DownloadsWindow::DownloadsWindow(ShellOpen& shell, std::function<qint64()> now, QObject* parent)
    : QObject(parent), clearButton(named(gtk_button_new_with_label("Clear List"), "clearList")),
      window_(GTK_WIDGET(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      scroll_(named(gtk_scrolled_window_new(nullptr, nullptr), "downloadScroll")),
      list_(named(gtk_box_new(GTK_ORIENTATION_VERTICAL, 6), "downloadList")),
      empty_(named(gtk_label_new("No downloads yet."), "emptyList")), shell_(shell),
      now_(std::move(now)), cancelPrompt_(askCancelDownloads)
{
    gtk_widget_set_name(window_, "Downloads");
    gtk_window_set_title(window(), "Downloads");
    gtk_window_set_default_size(window(), kWidth, kHeight);

    gtk_container_set_border_width(GTK_CONTAINER(list_), 6);
    GtkWidget* inner = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(inner), list_, FALSE, FALSE, 0);
    // The placeholder sits below the list with 12 pixels of space around it.
    gtk_box_pack_start(GTK_BOX(inner), empty_, FALSE, FALSE, 12);
    // The window is never narrower than a row with its buttons, and the scroll bar takes
    // a place of its own rather than lying over them: they stay in view.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll_), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroll_), FALSE);
    gtk_container_add(GTK_CONTAINER(scroll_), inner);
    gtk_widget_set_vexpand(scroll_, TRUE);
    // The list has no visible heading, so screen readers get this name.
    atk_object_set_name(gtk_widget_get_accessible(scroll_), "Downloads of this session");

    const char* clearTip = "Remove every download that has ended from the list";
    gtk_widget_set_tooltip_text(clearButton, clearTip);
    atk_object_set_description(gtk_widget_get_accessible(clearButton), clearTip);
    GtkWidget* bottom = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_container_set_border_width(GTK_CONTAINER(bottom), 6);
    // Packing from the end puts Clear List at the right.
    gtk_box_pack_end(GTK_BOX(bottom), clearButton, FALSE, FALSE, 0);
    GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(layout), scroll_, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(layout), bottom, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window_), layout);
    gtk_widget_show_all(layout);

    wireEvents();
    // Starts with Clear List disabled and the placeholder shown.
    rowsChanged();
}

DownloadsWindow::~DownloadsWindow()
{
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(clearButton, this);
    // The rows go first, each taking its widgets along, then the window.
    qDeleteAll(std::exchange(rows_, {}));
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

void DownloadsWindow::wireEvents()
{
    g_signal_connect_swapped(clearButton, "clicked",
                             G_CALLBACK(+[](DownloadsWindow* w) { w->clearEnded(); }), this);
    g_signal_connect(window_, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, DownloadsWindow* w) -> gboolean {
                         // Closing only hides, and the downloads keep running.
                         w->close();
                         return TRUE;
                     }),
                     this);
    // Esc and Ctrl+W close the window wherever the keyboard is in it.
    g_signal_connect(window_, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, DownloadsWindow* w) -> gboolean {
                         const auto modifiers = key->state & gtk_accelerator_get_default_mod_mask();
                         // Lowering lets Ctrl+W match with Caps Lock on, as Lock is not among the
                         // default modifiers while Shift is.
                         const guint keyval = gdk_keyval_to_lower(key->keyval);
                         if ((keyval == GDK_KEY_Escape && modifiers == 0)
                             || (keyval == GDK_KEY_w && modifiers == GDK_CONTROL_MASK)) {
                             w->close();
                             return TRUE;
                         }
                         return FALSE;
                     }),
                     this);
}

bool DownloadsWindow::isVisible() const { return gtk_widget_get_visible(window_); }

void DownloadsWindow::close() { gtk_widget_hide(window_); }

bool DownloadsWindow::focusIsIn(GtkWidget* widget) const
{
    GtkWidget* focused = gtk_window_get_focus(window());
    // True when focus is on the widget or anywhere inside it.
    return focused && (focused == widget || gtk_widget_is_ancestor(focused, widget));
}

void DownloadsWindow::addDownload(DownloadItem* item)
{
    // Taken before the window is shown below, to tell a first showing from a raise.
    const bool opening = !isVisible();
    auto* row = new DownloadRow(item, shell_, now_, this);
    gtk_box_pack_start(GTK_BOX(list_), row->widget(), FALSE, FALSE, 0);
    // Moving the frame to the top of the box keeps the screen order the same as rows_, newest
    // first.
    gtk_box_reorder_child(GTK_BOX(list_), row->widget(), 0);
    rows_.prepend(row);
    connect(row, &DownloadRow::removeRequested, this, &DownloadsWindow::removeRow);
    // When an item ends, Clear List may become available, so its sensitivity is rechecked.
    connect(item, &DownloadItem::changed, this, &DownloadsWindow::updateClearButton);
    rowsChanged();
    // The keyboard goes to the new row, unless the user is at work in the list.
    if (opening || !focusIsIn(list_))
        focusNewest();
    if (opening)
        gtk_widget_show(window_);
    else if (GdkWindow* onScreen = gtk_widget_get_window(window_))
        gdk_window_raise(onScreen);
}

void DownloadsWindow::present()
{
    focusNewest();
    bringForward(window());
}

void DownloadsWindow::focusNewest()
{
    // Scrolls to the top, where the newest row is.
    gtk_adjustment_set_value(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroll_)), 0);
    // Focus goes to the newest row's first shown button, else to Clear List if it is enabled, else
    // stays where it is.
    if (GtkWidget* first = rows_.isEmpty() ? nullptr : rows_.first()->firstButton())
        gtk_widget_grab_focus(first);
    else if (gtk_widget_get_sensitive(clearButton))
        gtk_widget_grab_focus(clearButton);
}

void DownloadsWindow::takeOff(DownloadRow* row)
{
    rows_.removeOne(row);
    // Taking the frame out of the box leaves the row's own reference, so the widgets live until
    // the row is deleted.
    gtk_container_remove(GTK_CONTAINER(list_), row->widget());
    // The remove button that asked may still be in its click.
    row->deleteLater();
}

void DownloadsWindow::removeRow(DownloadRow* row)
{
    const qsizetype index = rows_.indexOf(row);
    // Rows not in the list and rows still running are ignored, so a Remove is honoured only once
    // the download has ended.
    if (index < 0 || !row->hasEnded())
        return;
    const bool hadFocus = focusIsIn(row->widget());
    takeOff(row);
    // After any removal the placeholder says "No downloads." instead of "No downloads yet.".
    gtk_label_set_text(GTK_LABEL(empty_), "No downloads.");
    rowsChanged();
    if (!hadFocus)
        return;
    // The keyboard moves on to the row that took its place, or the one above.
    DownloadRow* next = rows_.value(index, rows_.value(index - 1));
    if (GtkWidget* button = next ? next->firstButton() : nullptr)
        gtk_widget_grab_focus(button);
    else if (gtk_widget_get_sensitive(clearButton))
        gtk_widget_grab_focus(clearButton);
}

void DownloadsWindow::clearEnded()
{
    const bool onClear = focusIsIn(clearButton);
    bool hadFocus = false;
    // Loops over a copy, as takeOff removes from rows_.
    for (DownloadRow* row : QList<DownloadRow*>(rows_)) {
        if (!row->hasEnded())
            continue;
        hadFocus = hadFocus || focusIsIn(row->widget());
        takeOff(row);
    }
    gtk_label_set_text(GTK_LABEL(empty_), "No downloads.");
    rowsChanged();
    // Focus moves only if it was on a removed row or on Clear List, which may now be disabled.
    if (hadFocus || onClear)
        focusNewest();
}

// Tab runs through the rows as they are shown, newest first, then to Clear List: the
// order of the list on screen, which is GTK's own order for Tab.
void DownloadsWindow::rowsChanged()
{
    updateClearButton();
    gtk_widget_set_visible(empty_, rows_.isEmpty());
}

void DownloadsWindow::updateClearButton()
{
    // Enabled exactly while at least one row has ended.
    gtk_widget_set_sensitive(clearButton, std::any_of(rows_.cbegin(), rows_.cend(),
                                                      [](const DownloadRow* r) { return r->hasEnded(); }));
}

int DownloadsWindow::runningCount() const
{
    return int(std::count_if(rows_.cbegin(), rows_.cend(),
                             [](const DownloadRow* r) { return !r->hasEnded(); }));
}

bool DownloadsWindow::mayExit(GtkWindow* parent)
{
    const int running = runningCount();
    // With nothing running the run may end without asking.
    if (running == 0)
        return true;
    // With no prompt set, exit is refused while downloads run.
    if (!cancelPrompt_)
        return false;
    // Other handlers run while the user is asked; the window may be gone by the answer.
    const QPointer<DownloadsWindow> self(this);
    // The prompt is copied so it outlives this window should the window be deleted during the
    // question.
    const CancelPrompt prompt = cancelPrompt_;
    if (!prompt(parent, running) || !self)
        return false;
    // Running items are cancelled; their rows stay in the list.
    cancelAll();
    return true;
}

void DownloadsWindow::cancelAll()
{
    // Loops over a copy of the list, so any change to rows_ during a cancel does not disturb the
    // loop.
    for (DownloadRow* row : QList<DownloadRow*>(rows_))
        if (!row->hasEnded())
            row->item()->cancel();
}
