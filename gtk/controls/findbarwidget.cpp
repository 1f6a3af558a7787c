/*
 * Places a find bar above the pane's page in a vertical box, with a text field, a match count and
 * previous, next and close buttons. Each edit of the field asks the pane to search; the pane
 * answers later through findTextFinished, which writes the count. Enter, Shift+Enter and the
 * buttons step through matches. Escape or close hides the bar, stops the search and can hand the
 * keyboard back to the page.
 */
#include "controls/findbarwidget.h"

#include "controls/accessible.h"
#include "controls/keyclaims.h"
#include "platform/browserpane.h"

namespace {

// The label is a symbol, so the tooltip and the screen-reader name both carry the description.
GtkWidget* barButton(const char* name, const char* text, const char* description)
{
    GtkWidget* button = gtk_button_new_with_label(text);
    gtk_widget_set_name(button, name);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_widget_set_tooltip_text(button, description);
    accessible::setName(button, QString::fromUtf8(description));
    return button;
}

}

FindBarWidget::FindBarWidget(BrowserPane* pane, QObject* parent)
    : FindBar(parent), pane_(pane),
      area_(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)))),
      bar_(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2)), field_(gtk_entry_new()),
      result_(gtk_label_new("")), previous_(barButton("findPrevious", "\u25B2", "Previous match")),
      next_(barButton("findNext", "\u25BC", "Next match")),
      close_(barButton("findClose", "\u2715", "Close find bar"))
{
    // Widget names are derived from the pane's object name: a pane named "X" gives "XArea" and
    // "XFindBar".
    const QByteArray paneName = pane->objectName().toUtf8();
    gtk_widget_set_name(area_, (paneName + "Area").constData());
    gtk_widget_set_name(bar_, (paneName + "FindBar").constData());
    gtk_widget_set_name(field_, "findField");
    gtk_widget_set_name(result_, "findResult");
    gtk_entry_set_placeholder_text(GTK_ENTRY(field_), "Find in page");
    gtk_entry_set_width_chars(GTK_ENTRY(field_), 20);
    accessible::setName(bar_, QStringLiteral("Find in page"));
    accessible::setName(field_, QStringLiteral("Find in page"));
    // No name of its own: a screen reader reads the count itself, also as the field's
    // description.
    accessible::setDescription(result_, QStringLiteral("Matches"));
    accessible::setDescribedBy(field_, result_);
    // Ten characters fit "12 of 345", so the bar keeps its width as the count changes.
    gtk_label_set_width_chars(GTK_LABEL(result_), 10);
    gtk_widget_set_margin_top(bar_, 2);
    gtk_widget_set_margin_bottom(bar_, 2);
    gtk_widget_set_margin_end(bar_, 2);

    // Packed from the end, so the last one packed sits leftmost: field, count, previous, next,
    // close, all at the right.
    gtk_box_pack_end(GTK_BOX(bar_), close_, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(bar_), next_, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(bar_), previous_, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(bar_), result_, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(bar_), field_, FALSE, FALSE, 0);
    gtk_widget_show_all(bar_);
    // Hidden until opened, also when the window shows all it holds.
    gtk_widget_set_no_show_all(bar_, TRUE);
    gtk_widget_hide(bar_);
    gtk_box_pack_start(GTK_BOX(area_), bar_, FALSE, FALSE, 0);
    GtkWidget* page = pane->widget();
    // The page takes the height left below the bar.
    gtk_box_pack_start(GTK_BOX(area_), page, TRUE, TRUE, 0);
    gtk_widget_show(area_);
    // Claimed so the window's actions leave Escape to onBarKeyPress while the bar has the
    // keyboard.
    keyclaims::claim(bar_, GDK_KEY_Escape);

    // Held, so that the handlers can be taken off after the window destroyed them.
    for (GtkWidget* w : {field_, bar_, previous_, next_, close_})
        g_object_ref(w);
    g_signal_connect(field_, "changed", G_CALLBACK(&onFieldChanged), this);
    g_signal_connect(field_, "key-press-event", G_CALLBACK(&onFieldKeyPress), this);
    g_signal_connect(bar_, "key-press-event", G_CALLBACK(&onBarKeyPress), this);
    for (GtkWidget* button : {previous_, next_, close_})
        g_signal_connect(button, "clicked", G_CALLBACK(&onButtonClicked), this);
    // Connected with this object as context, so the connection ends when the bar is destroyed.
    connect(pane, &BrowserPane::findTextFinished, this, &FindBarWidget::handlePaneFindTextFinished);
}

FindBarWidget::~FindBarWidget()
{
    for (GtkWidget* w : {field_, bar_, previous_, next_, close_}) {
        g_signal_handlers_disconnect_by_data(w, this);
        g_object_unref(w);
    }
    g_object_unref(area_);
}

QString FindBarWidget::fieldText() const
{
    return QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(field_)));
}

QString FindBarWidget::resultText() const
{
    return QString::fromUtf8(gtk_label_get_text(GTK_LABEL(result_)));
}

bool FindBarWidget::isOpen() const { return gtk_widget_get_visible(bar_); }

bool FindBarWidget::hasKeyboard() const
{
    GtkWidget* top = gtk_widget_get_toplevel(bar_);
    GtkWidget* focus = GTK_IS_WINDOW(top) ? gtk_window_get_focus(GTK_WINDOW(top)) : nullptr;
    // True for the bar or anything inside it: the field or a button.
    return focus && (focus == bar_ || gtk_widget_is_ancestor(focus, bar_));
}

void FindBarWidget::open()
{
    const bool wasOpen = isOpen();
    gtk_widget_show(bar_);
    gtk_widget_grab_focus(field_);
    // The old search text is selected, so typing replaces it.
    gtk_editable_select_region(GTK_EDITABLE(field_), 0, -1);
    // Reopening an open bar only refocuses it and sends no signal.
    if (!wasOpen)
        Q_EMIT openChanged(true);
}

void FindBarWidget::dismiss()
{
    if (!isOpen())
        return;
    // Read before hiding, since hiding moves the keyboard off the bar.
    const bool hadKeyboard = hasKeyboard();
    gtk_widget_hide(bar_);
    // Cleared so a reopened bar shows no stale count.
    gtk_label_set_text(GTK_LABEL(result_), "");
    if (pane_) {
        pane_->stopFinding();
        // The page gets the keyboard only if the bar had it, so focus somewhere else, such as the
        // address box, is left alone.
        if (hadKeyboard)
            pane_->focusPage();
    }
    Q_EMIT openChanged(false);
}

void FindBarWidget::findAgain(bool backward)
{
    // With nothing to search, stepping opens the bar instead.
    if (!isOpen() || fieldText().isEmpty()) {
        open();
        return;
    }
    if (pane_)
        pane_->findText(fieldText(), backward);
}

void FindBarWidget::onFieldChanged(GtkEditable*, gpointer self)
{
    auto* bar = static_cast<FindBarWidget*>(self);
    if (!bar->pane_)
        return;
    const QString text = bar->fieldText();
    if (text.isEmpty()) {
        // An emptied field stops the search and clears the count.
        bar->pane_->stopFinding();
        gtk_label_set_text(GTK_LABEL(bar->result_), "");
        return;
    }
    // Every edit searches anew, forward.
    bar->pane_->findText(text, false);
}

gboolean FindBarWidget::onFieldKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    const bool enter = event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter
                       || event->keyval == GDK_KEY_ISO_Enter;
    if (!enter)
        return FALSE;
    // Shift+Enter steps backward. Other keys go on to the entry.
    static_cast<FindBarWidget*>(self)->findAgain(event->state & GDK_SHIFT_MASK);
    return TRUE;
}

gboolean FindBarWidget::onBarKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    // Only Escape with no accelerator modifiers closes the bar; Shift+Escape and the like pass on.
    if (event->keyval != GDK_KEY_Escape
        || (event->state & gtk_accelerator_get_default_mod_mask()) != 0)
        return FALSE;
    static_cast<FindBarWidget*>(self)->dismiss();
    return TRUE;
}

void FindBarWidget::onButtonClicked(GtkButton* button, gpointer self)
{
    auto* bar = static_cast<FindBarWidget*>(self);
    // One handler serves all three buttons, told apart by pointer: previous steps backward, next
    // forward.
    if (GTK_WIDGET(button) == bar->close_)
        bar->dismiss();
    else
        bar->findAgain(GTK_WIDGET(button) == bar->previous_);
}

void FindBarWidget::handlePaneFindTextFinished(int activeMatch, int numberOfMatches)
{
    // A late answer after the bar closed or the field emptied writes no count.
    if (!isOpen() || fieldText().isEmpty())
        return;
    // Example: activeMatch 3 and numberOfMatches 12 give "3 of 12"; zero matches give "No
    // matches".
    const QString text = numberOfMatches > 0
                             ? QStringLiteral("%1 of %2").arg(activeMatch).arg(numberOfMatches)
                             : QStringLiteral("No matches");
    gtk_label_set_text(GTK_LABEL(result_), text.toUtf8().constData());
}
