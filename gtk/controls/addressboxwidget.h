#pragma once
// The address box: a text line with a drop-down list of the addresses the program appended,
// made of a GtkEntry, a button and a popup window holding the list, which may reach past
// the main window as a combo box's does (a popover could not). GtkComboBoxText is not used:
// its drop-down is built for short lists (each append costs as much as the list is long,
// and a list of a few thousand crashes its drop-down), and the history is never trimmed.
// Only the program appends: no completion, duplicates kept. Every typed character is
// reported as KeyPress before the entry takes it, Enter as 13 with the text as typed.
// Picking an entry (a click in the list, Enter in it, or Down and Up in the text line) only
// puts it into the text. Esc stays the box's own key while it has the keyboard. An entry
// holds at most 65,534 bytes of UTF-8: a longer text set by the program or picked from the
// list (a long data: address), or one UTF-8 cannot hold, is kept whole until the user edits it.
#include "platform/addressbox.h"

#include <gtk/gtk.h>

class AddressBoxWidget : public AddressBox {
    Q_OBJECT
public:
    explicit AddressBoxWidget(QObject* parent = nullptr);
    ~AddressBoxWidget() override;

    GtkWidget* widget() const { return box_; }
    GtkWidget* entry() const { return entry_; }
    GtkWidget* button() const { return button_; }
    GtkWidget* list() const { return list_; }

    QString text() const override;
    void setText(const QString& text) override;
    void appendItem(const QString& item) override;
    QStringList items() const override;
    void focusWithTextSelected() override;
    // While the box keeps the keyboard in its window: typing goes on after a look at another
    // program.
    bool isBeingEdited() const override;
    int count() const;
    QString itemText(int index) const;
    // The list entry last put into the text, or -1 once the text was typed or set.
    int currentIndex() const { return current_; }

    void showList();
    void hideList();
    bool isListShown() const;

    // The label that names the box ("Address:"): it labels the box for screen readers,
    // which then call the box by the label's text.
    void setLabel(GtkWidget* label);

private:
    static gboolean onEntryKeyPress(GtkWidget* entry, GdkEventKey* event, gpointer self);
    static void onEntryChanged(GtkEditable* entry, gpointer self);
    static void onButtonToggled(GtkToggleButton* button, gpointer self);
    static void onBoxUnmapped(GtkWidget* box, gpointer self);
    static gboolean onPopupButtonPress(GtkWidget* popup, GdkEventButton* event, gpointer self);
    static gboolean onPopupKeyPress(GtkWidget* popup, GdkEventKey* event, gpointer self);
    static gboolean onPopupGrabBroken(GtkWidget* popup, GdkEvent* event, gpointer self);
    static void onRowActivated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn* column,
                               gpointer self);
    void pick(int index);

    GtkWidget* const box_;
    GtkWidget* const entry_;
    GtkWidget* const button_;
    GtkWidget* const popup_;
    GtkListStore* const store_;
    GtkWidget* const list_;
    // The whole text when it is longer than the entry holds; empty otherwise.
    QString wholeText_;
    int current_ = -1;
    int count_ = 0;
    bool settingText_ = false;
    bool edited_ = false;
    GdkSeat* grabbedSeat_ = nullptr;
};
