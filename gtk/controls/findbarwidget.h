#pragma once
// A pane's find bar: a strip across the top of the pane, its controls at the right. It sits
// in a box above the pane's page (area()), which the window places where the pane goes, so
// the page lies below the bar while it shows and the bar never covers the current match.
// Typing finds as you type; Enter and Shift+Enter go to the next and previous match; Esc or
// the close button hides it and gives the keyboard back to the page. The count ("3 of 12",
// "No matches") describes the field for screen readers.
#include "platform/findbar.h"

#include <QPointer>
#include <QString>

#include <gtk/gtk.h>

class BrowserPane;

class FindBarWidget : public FindBar {
    Q_OBJECT
public:
    // The pane's widget goes into area(): it must have no parent yet.
    explicit FindBarWidget(BrowserPane* pane, QObject* parent = nullptr);
    ~FindBarWidget() override;

    // The bar above the pane's page.
    GtkWidget* area() const { return area_; }
    GtkWidget* bar() const { return bar_; }
    GtkWidget* field() const { return field_; }
    GtkWidget* previousButton() const { return previous_; }
    GtkWidget* nextButton() const { return next_; }
    GtkWidget* closeButton() const { return close_; }
    QString resultText() const;

    void open() override;
    void dismiss() override;
    void findAgain(bool backward) override;
    bool isOpen() const override;

private:
    static void onFieldChanged(GtkEditable* field, gpointer self);
    static gboolean onFieldKeyPress(GtkWidget* field, GdkEventKey* event, gpointer self);
    static gboolean onBarKeyPress(GtkWidget* bar, GdkEventKey* event, gpointer self);
    static void onButtonClicked(GtkButton* button, gpointer self);
    void handlePaneFindTextFinished(int activeMatch, int numberOfMatches);
    QString fieldText() const;
    bool hasKeyboard() const;

    QPointer<BrowserPane> pane_;
    GtkWidget* const area_;
    GtkWidget* const bar_;
    GtkWidget* const field_;
    GtkWidget* const result_;
    GtkWidget* const previous_;
    GtkWidget* const next_;
    GtkWidget* const close_;
};
