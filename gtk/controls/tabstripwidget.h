#pragma once
// The tab strip on a GtkNotebook whose pages are empty: the window lays the panes out over
// it. Click runs once for every selection, by a click, a key or in code, and also when the
// selected tab is clicked or selected again. GTK tells none of the last two: a click on a
// tab makes the notebook take the keyboard, so a press after which the notebook takes the
// keyboard while the same tab stays selected was a click on the selected tab.
#include "platform/tabstrip.h"

#include <QList>
#include <QPair>
#include <QString>

#include <gtk/gtk.h>

class TabStripWidget : public TabStrip {
    Q_OBJECT
public:
    explicit TabStripWidget(QObject* parent = nullptr);
    ~TabStripWidget() override;

    GtkWidget* widget() const { return notebook_; }
    // Adds the tabs, caption and tooltip (empty: none), then wires Click, so creating them
    // raises nothing. Tab n's label is named "tab<n>".
    void addTabs(const QList<QPair<QString, QString>>& captionsAndTips);
    int count() const;
    int SelectedIndex() const override;
    bool selectTab(int index) override;
    // Tab `index` (1-based): its label, or null; its tooltip.
    GtkWidget* tabLabel(int index) const;
    QString tabToolTip(int index) const;

private:
    static void onSwitchPage(GtkNotebook* notebook, GtkWidget* page, guint number, gpointer self);
    static gboolean onButtonPress(GtkWidget* notebook, GdkEventButton* event, gpointer self);
    static gboolean onButtonRelease(GtkWidget* notebook, GdkEventButton* event, gpointer self);
    static void onGrabFocus(GtkWidget* notebook, gpointer self);

    GtkWidget* const notebook_;
    bool wired_ = false;
    // Between a press of the first button and the notebook's answer to it.
    bool pressing_ = false;
    int selectedAtPress_ = 0;
};
