/*
 * Builds the address box from a GtkEntry and a toggle button in one linked box, plus a popup
 * window holding a tree view over a one-column list store of history entries. The text is read
 * from the entry unless `wholeText_` holds a text the entry could not. `settingText_` keeps
 * program-set text from counting as an edit. `edited_` and `current_` track whether the user
 * changed the text and which list entry it came from. While the popup shows, it holds GTK and seat
 * grabs, released in `hideList` or dropped when the grab breaks.
 */
#include "controls/addressboxwidget.h"

#include "controls/accessible.h"
#include "controls/keyclaims.h"

namespace {

// What an entry holds, less its end mark.
constexpr qsizetype kEntryBytes = 65534;
// Largest height in pixels the list's scroller grows to; longer histories scroll inside it.
constexpr int kListHeight = 300;

// The character code of a key as the box reports it: 13 for Enter, control codes for
// Backspace, Tab, Esc and Ctrl with a letter, otherwise the character typed; 0 for a key
// that types nothing.
int keyCode(const GdkEventKey* event)
{
    // Examples: Enter on the keypad gives 13, "a" gives 97, Ctrl+L gives 'l' (0x6c) & 0x1f = 12,
    // and Ctrl+A or Ctrl+a both give 1.
    switch (event->keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            return 13;
        case GDK_KEY_BackSpace:
            return 8;
        case GDK_KEY_Tab:
            return 9;
        case GDK_KEY_Escape:
            return 27;
        default:
            break;
    }
    // Zero for keys with no character, such as arrows, function keys and modifiers alone. Those go
    // to the entry unreported.
    const guint32 c = gdk_keyval_to_unicode(event->keyval);
    if (c == 0)
        return 0;
    if ((event->state & GDK_CONTROL_MASK) && c >= '@' && c < 0x7f)
        return int(c & 0x1f);
    return int(c);
}

GtkWidget* historyList(GtkListStore* store)
{
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    gtk_widget_set_name(view, "history");
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(view), FALSE);
    // A single click activates a row, so clicking an entry picks it at once through
    // onRowActivated.
    gtk_tree_view_set_activate_on_single_click(GTK_TREE_VIEW(view), TRUE);
    GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
    // Long addresses lose their middle, keeping the scheme and the end visible.
    g_object_set(renderer, "ellipsize", PANGO_ELLIPSIZE_MIDDLE, nullptr);
    GtkTreeViewColumn* column =
        gtk_tree_view_column_new_with_attributes("Address", renderer, "text", 0, nullptr);
    // Rows of one height are laid out without measuring each: a long history opens at once.
    gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
    gtk_tree_view_column_set_expand(column, TRUE);
    gtk_tree_view_append_column(GTK_TREE_VIEW(view), column);
    // Set after the column is made fixed-size, since fixed-height mode needs every column fixed.
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(view), TRUE);
    accessible::setName(view, QStringLiteral("Address history"));
    return view;
}

}

AddressBoxWidget::AddressBoxWidget(QObject* parent)
    : AddressBox(parent),
      box_(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)))),
      entry_(GTK_WIDGET(g_object_ref(gtk_entry_new()))),
      button_(GTK_WIDGET(g_object_ref(gtk_toggle_button_new()))),
      popup_(GTK_WIDGET(g_object_ref_sink(gtk_window_new(GTK_WINDOW_POPUP)))),
      store_(gtk_list_store_new(1, G_TYPE_STRING)),
      list_(GTK_WIDGET(g_object_ref(historyList(store_))))
{
    gtk_style_context_add_class(gtk_widget_get_style_context(box_), GTK_STYLE_CLASS_LINKED);
    // No completion: the entry offers nothing from the history while typing.
    gtk_entry_set_completion(GTK_ENTRY(entry_), nullptr);
    // The window definition gives the box its width.
    gtk_entry_set_width_chars(GTK_ENTRY(entry_), 4);
    gtk_box_pack_start(GTK_BOX(box_), entry_, TRUE, TRUE, 0);

    gtk_container_add(GTK_CONTAINER(button_),
                      gtk_image_new_from_icon_name("pan-down-symbolic", GTK_ICON_SIZE_BUTTON));
    // The button never takes the keyboard, so clicking it leaves focus in the entry.
    gtk_widget_set_focus_on_click(button_, FALSE);
    gtk_widget_set_can_focus(button_, FALSE);
    gtk_widget_set_tooltip_text(button_, "Show the addresses visited (Alt+Down)");
    accessible::setName(button_, QStringLiteral("Address history"));
    gtk_box_pack_start(GTK_BOX(box_), button_, FALSE, FALSE, 0);
    // Only the box is shown here; the popup's contents are shown at once below, but the popup
    // itself stays hidden until showList.
    gtk_widget_show_all(box_);

    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
    gtk_scrolled_window_set_max_content_height(GTK_SCROLLED_WINDOW(scroller), kListHeight);
    // The popup is as tall as its rows, up to kListHeight.
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_container_add(GTK_CONTAINER(scroller), list_);
    gtk_container_add(GTK_CONTAINER(popup_), scroller);
    gtk_window_set_type_hint(GTK_WINDOW(popup_), GDK_WINDOW_TYPE_HINT_COMBO);
    gtk_widget_set_name(popup_, "historyPopup");
    gtk_widget_show_all(scroller);

    // Screen readers are told the box is a combo box, not a plain row of widgets.
    atk_object_set_role(gtk_widget_get_accessible(box_), ATK_ROLE_COMBO_BOX);
    // The window's actions skip a claimed key (see Actions::handleKeyPress), so Escape stays with
    // the box and its popup.
    keyclaims::claim(box_, GDK_KEY_Escape);
    g_signal_connect(entry_, "key-press-event", G_CALLBACK(&onEntryKeyPress), this);
    g_signal_connect(entry_, "changed", G_CALLBACK(&onEntryChanged), this);
    g_signal_connect(button_, "toggled", G_CALLBACK(&onButtonToggled), this);
    g_signal_connect(box_, "unmap", G_CALLBACK(&onBoxUnmapped), this);
    g_signal_connect(popup_, "button-press-event", G_CALLBACK(&onPopupButtonPress), this);
    g_signal_connect(popup_, "key-press-event", G_CALLBACK(&onPopupKeyPress), this);
    g_signal_connect(popup_, "grab-broken-event", G_CALLBACK(&onPopupGrabBroken), this);
    g_signal_connect(list_, "row-activated", G_CALLBACK(&onRowActivated), this);
}

AddressBoxWidget::~AddressBoxWidget()
{
    // Releases any grab before the popup goes.
    hideList();
    // Handlers are taken off first, so destroying the popup and list cannot call back into this
    // half-destroyed object.
    for (GtkWidget* w : {box_, entry_, button_, popup_, list_})
        g_signal_handlers_disconnect_by_data(w, this);
    // A toplevel window stays in GTK's list of toplevels until destroyed; the unref that follows
    // drops only this object's own reference.
    gtk_widget_destroy(popup_);
    for (GtkWidget* w : {entry_, button_, popup_, list_})
        g_object_unref(w);
    g_object_unref(store_);
    g_object_unref(box_);
}

QString AddressBoxWidget::text() const
{
    // A text too long for the entry, or not round-tripping through UTF-8, lives in `wholeText_`
    // until the user edits.
    if (!wholeText_.isEmpty())
        return wholeText_;
    return QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(entry_)));
}

void AddressBoxWidget::setText(const QString& text)
{
    // With the keyboard in the box (Ctrl+L) the text set is selected whole: the next key
    // typed replaces it instead of going in before it.
    const bool focused = gtk_widget_is_focus(entry_);
    const QByteArray utf8 = text.toUtf8();
    // Suppresses onEntryChanged, so a set text is not taken as the user's edit.
    settingText_ = true;
    gtk_entry_set_text(GTK_ENTRY(entry_), utf8.constData());
    settingText_ = false;
    edited_ = false;
    if (focused)
        gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
    // A text UTF-8 cannot hold as it is (a lone surrogate) is kept whole too.
    const bool held = utf8.size() <= kEntryBytes && QString::fromUtf8(utf8) == text;
    wholeText_ = held ? QString() : text;
    // A set text comes from no list entry; pick sets `current_` again after calling this.
    current_ = -1;
}

void AddressBoxWidget::appendItem(const QString& item)
{
    GtkTreeIter iter;
    gtk_list_store_insert_with_values(store_, &iter, -1, 0, item.toUtf8().constData(), -1);
    // `count_` mirrors the store's rows; only this method adds rows.
    ++count_;
}

int AddressBoxWidget::count() const { return count_; }

QString AddressBoxWidget::itemText(int index) const
{
    GtkTreeIter iter;
    // An index past the last row makes iter_nth_child fail, giving the empty text, as does a
    // negative one.
    if (index < 0 || !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_), &iter, nullptr, index))
        return {};
    gchar* text = nullptr;
    gtk_tree_model_get(GTK_TREE_MODEL(store_), &iter, 0, &text, -1);
    const QString out = QString::fromUtf8(text);
    // gtk_tree_model_get returns a copy of a string column, which the caller frees.
    g_free(text);
    return out;
}

QStringList AddressBoxWidget::items() const
{
    QStringList out;
    out.reserve(count_);
    GtkTreeIter iter;
    for (bool more = gtk_tree_model_get_iter_first(GTK_TREE_MODEL(store_), &iter); more;
         more = gtk_tree_model_iter_next(GTK_TREE_MODEL(store_), &iter)) {
        gchar* text = nullptr;
        gtk_tree_model_get(GTK_TREE_MODEL(store_), &iter, 0, &text, -1);
        out << QString::fromUtf8(text);
        g_free(text);
    }
    return out;
}

void AddressBoxWidget::focusWithTextSelected()
{
    gtk_widget_grab_focus(entry_);
    gtk_editable_select_region(GTK_EDITABLE(entry_), 0, -1);
}

// True only after a user change or a pick, and only while the entry has the keyboard. setText and
// Enter clear the flag.
bool AddressBoxWidget::isBeingEdited() const { return edited_ && gtk_widget_is_focus(entry_); }

void AddressBoxWidget::pick(int index)
{
    const QString item = itemText(index);
    setText(item);
    // setText cleared both the flag and the index, so they are set again here: a pick counts as an
    // edit.
    edited_ = true;
    current_ = index;
    gtk_editable_set_position(GTK_EDITABLE(entry_), -1);
}

void AddressBoxWidget::showList()
{
    GtkWidget* top = gtk_widget_get_toplevel(box_);
    // Nothing opens with an empty history, a second time, or while the box is unmapped or outside
    // a window, since it cannot be measured or placed.
    if (count_ == 0 || isListShown() || !gtk_widget_get_mapped(box_) || !GTK_IS_WINDOW(top))
        return;
    // Below the box, as wide as it; above it when the screen ends below.
    GtkAllocation box{};
    gtk_widget_get_allocation(box_, &box);
    int x = 0, y = 0;
    // The box window's screen origin plus the box's allocation within it gives the box's screen
    // position.
    gdk_window_get_origin(gtk_widget_get_window(box_), &x, &y);
    x += box.x;
    y += box.y;
    gtk_widget_set_size_request(popup_, box.width, -1);
    int height = 0;
    gtk_widget_get_preferred_height(popup_, nullptr, &height);
    GdkRectangle area{};
    gdk_monitor_get_workarea(gdk_display_get_monitor_at_window(gtk_widget_get_display(box_),
                                                               gtk_widget_get_window(box_)),
                             &area);
    // Example: work area from 0 to 1000, box at y 900 and 30 high, list 300 high. 1230 passes the
    // bottom and 600 is still on screen, so the list goes above at y 600. When neither side fits,
    // it goes below.
    const bool below = y + box.height + height <= area.y + area.height || y - height < area.y;
    // Transient for the main window, so the window manager keeps it with that window.
    gtk_window_set_transient_for(GTK_WINDOW(popup_), GTK_WINDOW(top));
    gtk_window_set_screen(GTK_WINDOW(popup_), gtk_widget_get_screen(box_));
    gtk_window_move(GTK_WINDOW(popup_), x, below ? y + box.height : y - height);
    gtk_widget_show(popup_);

    // The list opens on the entry in the text, else on the last one, with the keyboard.
    GtkTreePath* path = gtk_tree_path_new_from_indices(current_ >= 0 ? current_ : count_ - 1, -1);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(list_), path, nullptr, FALSE);
    gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(list_), path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
    gtk_widget_grab_focus(list_);
    // Every click and key goes to the list until it closes, as in a combo box's drop-down.
    gtk_grab_add(popup_);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(popup_));
    // Owner events on: clicks within the program's own windows still reach their widgets, and the
    // rest reach the popup, where onPopupButtonPress closes the list. `grabbedSeat_` is set only
    // on success, so hideList releases only a grab it holds.
    if (gdk_seat_grab(seat, gtk_widget_get_window(popup_), GDK_SEAT_CAPABILITY_ALL, TRUE, nullptr,
                      nullptr, nullptr, nullptr)
        == GDK_GRAB_SUCCESS)
        grabbedSeat_ = seat;
    // This fires onButtonToggled, whose showList call returns at once because the list is already
    // shown.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button_), TRUE);
}

void AddressBoxWidget::hideList()
{
    if (!isListShown())
        return;
    if (grabbedSeat_) {
        gdk_seat_ungrab(grabbedSeat_);
        grabbedSeat_ = nullptr;
    }
    gtk_grab_remove(popup_);
    gtk_widget_hide(popup_);
    // Likewise fires onButtonToggled, whose hideList call returns because the popup is hidden
    // already.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button_), FALSE);
    // Focus returns to the entry, where Up, Down and typing go on.
    gtk_widget_grab_focus(entry_);
}

bool AddressBoxWidget::isListShown() const { return gtk_widget_get_visible(popup_); }

void AddressBoxWidget::setLabel(GtkWidget* label)
{
    // The label's mnemonic, if it has one, takes the keyboard to the box.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), entry_);
    accessible::setLabelledBy(box_, label);
    accessible::setLabelledBy(entry_, label);
    // gtk_label_get_text gives the text without the mnemonic underline, so "_Address:" gives the
    // name "Address".
    QString name = QString::fromUtf8(gtk_label_get_text(GTK_LABEL(label))).trimmed();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    accessible::setName(box_, name);
    accessible::setName(entry_, name);
}

gboolean AddressBoxWidget::onEntryKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* box = static_cast<AddressBoxWidget*>(self);
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const bool down = event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down;
    const bool up = event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_KP_Up;
    // Alt+Down or F4 with no modifiers open the list.
    if ((down && modifiers == GDK_MOD1_MASK) || (event->keyval == GDK_KEY_F4 && !modifiers)) {
        box->showList();
        return TRUE;
    }
    // Plain Up and Down step through the history, bounded at both ends. From -1 both give 0; with
    // 5 entries at 4, Down stays at 4. The key is swallowed even with an empty history.
    if ((down || up) && !modifiers) {
        if (box->count_ > 0) {
            const int next = down ? box->current_ + 1 : box->current_ - 1;
            box->pick(qBound(0, next, box->count_ - 1));
        }
        return TRUE;
    }
    int code = keyCode(event);
    if (code == 0)
        return FALSE;
    // The entry has not yet seen the key: a handler that sees Enter reads the text as typed.
    Q_EMIT box->KeyPress(code);
    // Enter hands the text over: the address of the page it opens may replace it.
    if (code == 13)
        box->edited_ = false;
    // A handler that set the code to 0 swallowed the key.
    return code == 0;
}

void AddressBoxWidget::onEntryChanged(GtkEditable*, gpointer self)
{
    auto* box = static_cast<AddressBoxWidget*>(self);
    if (box->settingText_)
        return;
    // A user's edit starts from what the entry shows, so the whole text is dropped and text()
    // reads the entry again.
    box->edited_ = true;
    box->wholeText_.clear();
    box->current_ = -1;
}

void AddressBoxWidget::onButtonToggled(GtkToggleButton* button, gpointer self)
{
    auto* box = static_cast<AddressBoxWidget*>(self);
    if (gtk_toggle_button_get_active(button))
        box->showList();
    else
        box->hideList();
    // An empty list does not open: the button stays up.
    if (!box->isListShown())
        gtk_toggle_button_set_active(button, FALSE);
}

// The box's window closes or the tab hides the box: its list goes with it.
void AddressBoxWidget::onBoxUnmapped(GtkWidget*, gpointer self)
{
    static_cast<AddressBoxWidget*>(self)->hideList();
}

// A click outside the list closes it (the grab brings every click here).
gboolean AddressBoxWidget::onPopupButtonPress(GtkWidget* popup, GdkEventButton* event,
                                              gpointer self)
{
    GtkAllocation area{};
    gtk_widget_get_allocation(popup, &area);
    // A press counts as inside only when reported for the popup's own window within its size. Any
    // other press closes the list and is swallowed, so it does not also act on what was clicked.
    const bool inside = event->window == gtk_widget_get_window(popup) && event->x >= 0
                        && event->y >= 0 && event->x < area.width && event->y < area.height;
    if (inside)
        return FALSE;
    static_cast<AddressBoxWidget*>(self)->hideList();
    return TRUE;
}

gboolean AddressBoxWidget::onPopupKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    // Other keys go on to the list (arrows, Enter).
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    static_cast<AddressBoxWidget*>(self)->hideList();
    return TRUE;
}

gboolean AddressBoxWidget::onPopupGrabBroken(GtkWidget*, GdkEvent*, gpointer self)
{
    auto* box = static_cast<AddressBoxWidget*>(self);
    // The broken grab is already gone, so the pointer is cleared before hideList to keep it from
    // ungrabbing.
    box->grabbedSeat_ = nullptr;
    box->hideList();
    return TRUE;
}

void AddressBoxWidget::onRowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*,
                                      gpointer self)
{
    auto* box = static_cast<AddressBoxWidget*>(self);
    // The store is flat, so the first index is the row.
    const int* indices = gtk_tree_path_get_indices(path);
    if (indices)
        box->pick(indices[0]);
    box->hideList();
}
