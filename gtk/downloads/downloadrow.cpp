/*
 * Builds one download's row, a frame with a text column and a button column, and keeps it in step
 * with its DownloadItem. handleItemChanged is the single refresh: it runs at construction, on
 * every change signal of the item and, while running, on a one-second timer, and sets the name,
 * buttons, size and speed lines and progress bar from the item's state. Clicks go straight to the
 * item, to the shell opener, or out as removeRequested for the window to act on. The row owns its
 * item through Qt parenting and holds its frame by its own reference until destruction.
 */
#include "downloads/downloadrow.h"

#include "downloads/downloadtext.h"
#include "platform/downloaditem.h"
#include "platform/shellopen.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Period of the refresh timer while running, in milliseconds.
constexpr int kTickMs = 1000;
// The name keeps at least this many characters at the narrowest width.
constexpr int kNameMinimumChars = 12;
// The name asks for at most this many characters of natural width; a longer name is shortened in
// the middle.
constexpr int kNameNaturalChars = 30;

GtkWidget* named(GtkWidget* widget, const char* name)
{
    gtk_widget_set_name(widget, name);
    return widget;
}

GtkWidget* textLine(const char* name)
{
    GtkWidget* label = named(gtk_label_new(nullptr), name);
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    // Long size or failure text wraps, breaking inside a word when no space fits, instead of
    // widening the row.
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    return label;
}

GtkWidget* nameLabel()
{
    GtkWidget* label = named(gtk_label_new(nullptr), "name");
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    // Shortening in the middle keeps the file's extension in view.
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_width_chars(GTK_LABEL(label), kNameMinimumChars);
    gtk_label_set_max_width_chars(GTK_LABEL(label), kNameNaturalChars);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    // The attribute has no range set, so it covers the whole text; the label keeps its own
    // reference, so the local one is dropped.
    PangoAttrList* bold = pango_attr_list_new();
    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(label), bold);
    pango_attr_list_unref(bold);
    return label;
}

void setLabelText(GtkWidget* label, const QString& text)
{
    gtk_label_set_text(GTK_LABEL(label), text.toUtf8().constData());
}

void setAccessible(GtkWidget* widget, const QString& name, const QString& description = {})
{
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    atk_object_set_name(accessible, name.toUtf8().constData());
    // A null description leaves any earlier one in place, while an empty one replaces it with the
    // empty text.
    if (!description.isNull())
        atk_object_set_description(accessible, description.toUtf8().constData());
}

std::function<qint64()> orSteadyClock(std::function<qint64()> now)
{
    // A given clock is used as it is; otherwise GLib's monotonic microseconds are divided down to
    // milliseconds.
    if (now)
        return now;
    return [] { return qint64(g_get_monotonic_time() / 1000); };
}

}

DownloadRow::DownloadRow(DownloadItem* item, ShellOpen& shell, std::function<qint64()> now,
                         QObject* parent)
    : QObject(parent), name(nameLabel()), progress(named(gtk_progress_bar_new(), "progress")),
      sizeText(textLine("sizeText")), speedText(textLine("speedText")),
      notice(textLine("notice")),
      cancelButton(named(gtk_button_new_with_label("Cancel"), "cancel")),
      openButton(named(gtk_button_new_with_label("Open"), "open")),
      folderButton(named(gtk_button_new_with_label("Open folder"), "openFolder")),
      retryButton(named(gtk_button_new_with_label("Retry"), "retry")),
      removeButton(named(gtk_button_new_with_label("Remove"), "remove")),
      frame_(GTK_WIDGET(g_object_ref_sink(gtk_frame_new(nullptr)))), item_(item), shell_(shell),
      now_(orSteadyClock(std::move(now))), ticker_(new QTimer(this))
{
    // Qt parenting makes the item go with the row.
    item_->setParent(this);
    gtk_widget_set_name(frame_, "downloadRow");
    gtk_widget_set_tooltip_text(removeButton, "Remove from the list");

    GtkWidget* text = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_widget_set_hexpand(text, TRUE);
    // Each text line takes its natural height and none expands.
    for (GtkWidget* w : {name, progress, sizeText, speedText, notice})
        gtk_box_pack_start(GTK_BOX(text), w, FALSE, FALSE, 0);
    GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    for (GtkWidget* b : buttons())
        gtk_box_pack_start(GTK_BOX(column), b, FALSE, FALSE, 0);
    GtkWidget* layout = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(layout), 6);
    gtk_box_pack_start(GTK_BOX(layout), text, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(layout), column, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(frame_), layout);
    // Everything is shown before measuring, as the existing note below needs.
    gtk_widget_show_all(frame_);
    // One column of buttons of one width, whichever of them a state shows: measured while
    // all are shown, as GTK measures a hidden widget as nothing.
    int buttonWidth = 0;
    for (GtkWidget* b : buttons()) {
        int minimum = 0;
        int natural = 0;
        gtk_widget_get_preferred_width(b, &minimum, &natural);
        // The widest natural width among the five sets them all, so the column does not change
        // width between states.
        buttonWidth = std::max(buttonWidth, natural);
    }
    for (GtkWidget* b : buttons())
        gtk_widget_set_size_request(b, buttonWidth, -1);
    // No-show-all keeps later show_all calls from revealing the notice; only openWithDesktop shows
    // it.
    gtk_widget_set_no_show_all(notice, TRUE);
    gtk_widget_hide(notice);

    ticker_->setInterval(kTickMs);
    wireEvents();
    // Sets the first state before any signal arrives.
    handleItemChanged();
}

DownloadRow::~DownloadRow()
{
    // The timer stops first, so no refresh runs while the widgets are torn down.
    ticker_->stop();
    for (GtkWidget* b : buttons())
        g_signal_handlers_disconnect_by_data(b, this);
    // Destroying the frame destroys the widgets in it; the unref drops the reference taken by
    // ref_sink.
    gtk_widget_destroy(frame_);
    g_object_unref(frame_);
}

void DownloadRow::wireEvents()
{
    connect(ticker_, &QTimer::timeout, this, &DownloadRow::handleItemChanged);
    connect(item_, &DownloadItem::changed, this, &DownloadRow::handleItemChanged);
    // Cancel and Retry only ask the item; the row changes when the item's changed signal comes
    // back.
    g_signal_connect_swapped(cancelButton, "clicked",
                             G_CALLBACK(+[](DownloadRow* r) { r->item_->cancel(); }), this);
    g_signal_connect_swapped(retryButton, "clicked",
                             G_CALLBACK(+[](DownloadRow* r) { r->item_->retry(); }), this);
    g_signal_connect_swapped(openButton, "clicked", G_CALLBACK(+[](DownloadRow* r) {
                                 r->openWithDesktop(r->item_->filePath(),
                                                    QStringLiteral("No application can open this file."));
                             }),
                             this);
    // Open folder opens the directory that holds the file, not the file itself.
    g_signal_connect_swapped(folderButton, "clicked", G_CALLBACK(+[](DownloadRow* r) {
                                 r->openWithDesktop(
                                     QFileInfo(r->item_->filePath()).absolutePath(),
                                     QStringLiteral("No application can open this folder."));
                             }),
                             this);
    // The row never removes itself; the window decides and deletes it.
    g_signal_connect_swapped(removeButton, "clicked",
                             G_CALLBACK(+[](DownloadRow* r) { Q_EMIT r->removeRequested(r); }),
                             this);
}

QList<GtkWidget*> DownloadRow::buttons() const
{
    return {cancelButton, openButton, folderButton, retryButton, removeButton};
}

// Every state but Running counts as ended.
bool DownloadRow::hasEnded() const { return item_->state() != DownloadItem::State::Running; }

GtkWidget* DownloadRow::firstButton() const
{
    // Buttons are tried in the order of buttons(), so Cancel comes before Open, and Remove comes
    // last.
    for (GtkWidget* b : buttons())
        if (gtk_widget_get_visible(b))
            return b;
    return nullptr;
}

void DownloadRow::openWithDesktop(const QString& path, const QString& failure)
{
    // A success clears and hides the notice; a failure shows the given text.
    const bool opened = shell_.open(path);
    setLabelText(notice, opened ? QString() : failure);
    gtk_widget_set_visible(notice, !opened);
}

// The file's name, the path as its tooltip and description; a finished download may have
// taken another name than the one chosen.
void DownloadRow::showName()
{
    const QString path = item_->filePath();
    // The labels and accessible names are rebuilt only when the path changes, not on every tick.
    if (path == shownPath_)
        return;
    shownPath_ = path;
    const QString fileName = QFileInfo(path).fileName();
    setLabelText(name, fileName);
    gtk_widget_set_tooltip_text(name, path.toUtf8().constData());
    setAccessible(name, fileName, path);
    setAccessible(frame_, fileName, path);
    setAccessible(progress, QStringLiteral("Progress of %1").arg(fileName));
    // Each button's accessible name joins its label with the file name, such as "Open report.pdf".
    for (GtkWidget* b : buttons())
        setAccessible(b, QStringLiteral("%1 %2").arg(
                             QString::fromUtf8(gtk_button_get_label(GTK_BUTTON(b))), fileName));
}

// The buttons of the new state show before the old ones hide, and the keyboard moves to
// the first of them before its button hides: a hidden focused button would leave the
// window with no focus at all.
void DownloadRow::showButtons(bool running, bool finished, bool ended)
{
    // Retry is for an ended download that did not finish, that is, failed or cancelled; Remove is
    // for any ended one.
    const QList<std::pair<GtkWidget*, bool>> shown = {
        {cancelButton, running},   {openButton, finished},  {folderButton, finished},
        {retryButton, ended && !finished}, {removeButton, ended},
    };
    GtkWidget* top = gtk_widget_get_toplevel(frame_);
    // Focus is looked up only when the row sits in a window; otherwise no button counts as
    // focused.
    GtkWidget* focused = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    bool focusHides = false;
    for (const auto& [button, show] : shown) {
        if (show)
            gtk_widget_show(button);
        else
            focusHides = focusHides || button == focused;
    }
    // Focus moves to the first button shown, in table order, before any button hides.
    if (focusHides)
        for (const auto& [button, show] : shown)
            if (show) {
                gtk_widget_grab_focus(button);
                break;
            }
    // Hiding comes last, once focus is safely on a shown button.
    for (const auto& [button, show] : shown)
        if (!show)
            gtk_widget_hide(button);
}

void DownloadRow::handleItemChanged()
{
    showName();
    const DownloadItem::State state = item_->state();
    const qint64 received = item_->receivedBytes();
    const qint64 total = item_->totalBytes();
    const bool running = state == DownloadItem::State::Running;
    const bool finished = state == DownloadItem::State::Finished;
    // Ended is simply not running.
    showButtons(running, finished, !running);

    gtk_widget_set_visible(speedText, running);
    // Failed and cancelled downloads show no bar.
    gtk_widget_set_visible(progress, running || finished);
    // The notice outlives a refresh only while finished, so an Open failure stays in view.
    if (!finished)
        gtk_widget_hide(notice);
    setLabelText(sizeText, downloadtext::stateLine(state, received, total, item_->failureReason()));

    // A total of zero or less means the size is unknown.
    busy_ = running && total <= 0;
    if (busy_)
        gtk_progress_bar_pulse(GTK_PROGRESS_BAR(progress));
    else if (running)
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress),
                                      qBound(0.0, double(received) / double(total), 1.0));
    else if (finished)
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress), 1.0);

    if (running) {
        // Every refresh while running adds a sample, timer ticks included, so a stall shows as
        // falling speed.
        speed_.record(now_(), received);
        setLabelText(speedText, downloadtext::speedLine(speed_.bytesPerSecond(),
                                                        speed_.secondsLeft(received, total)));
        // Starting only an idle timer keeps frequent change signals from pushing the next tick
        // back.
        if (!ticker_->isActive())
            ticker_->start();
    } else {
        ticker_->stop();
        // The meter starts fresh, so a retry measures anew.
        speed_.reset();
    }
}
