/*
 * Wraps a GtkNotebook of empty pages as a tab strip numbered from 1 and raises Click for each
 * selection and for each reselection of the current tab. Switches arrive through switch-page; a
 * click on the tab already selected is found by remembering the selection at a primary press and
 * comparing it when the notebook takes the keyboard. The handlers are connected once, when the
 * first tabs are added, and disconnected by this pointer in the destructor.
 */
#include "controls/tabstripwidget.h"

TabStripWidget::TabStripWidget(QObject* parent)
    : TabStrip(parent), notebook_(GTK_WIDGET(g_object_ref_sink(gtk_notebook_new())))
{
    // Without scrolling, the notebook asks for room to show every tab.
    gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook_), FALSE);
}

TabStripWidget::~TabStripWidget()
{
    g_signal_handlers_disconnect_by_data(notebook_, this);
    g_object_unref(notebook_);
}

void TabStripWidget::addTabs(const QList<QPair<QString, QString>>& captionsAndTips)
{
    for (const auto& [caption, tip] : captionsAndTips) {
        GtkWidget* label = gtk_label_new(caption.toUtf8().constData());
        if (!tip.isEmpty())
            gtk_widget_set_tooltip_text(label, tip.toUtf8().constData());
        // A notebook shows only pages whose widget is visible.
        GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_widget_show(page);
        gtk_widget_show(label);
        // n is GTK's 0-based page number, so the first label is named "tab1".
        const int n = gtk_notebook_append_page(GTK_NOTEBOOK(notebook_), page, label);
        gtk_widget_set_name(label, QByteArray("tab" + QByteArray::number(n + 1)).constData());
    }
    // wired_ keeps a later addTabs from connecting the handlers again, which would raise Click
    // twice per switch.
    if (!wired_) {
        wired_ = true;
        // After GTK's own handler, which makes the switch.
        g_signal_connect_after(notebook_, "switch-page", G_CALLBACK(&onSwitchPage), this);
        g_signal_connect(notebook_, "button-press-event", G_CALLBACK(&onButtonPress), this);
        g_signal_connect(notebook_, "button-release-event", G_CALLBACK(&onButtonRelease), this);
        g_signal_connect(notebook_, "grab-focus", G_CALLBACK(&onGrabFocus), this);
    }
}

int TabStripWidget::count() const { return gtk_notebook_get_n_pages(GTK_NOTEBOOK(notebook_)); }

int TabStripWidget::SelectedIndex() const
{
    // GTK counts from 0 and gives -1 for no pages, so an empty strip reports 0.
    return gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook_)) + 1;
}

bool TabStripWidget::selectTab(int index)
{
    // An index that names no tab changes nothing and raises nothing.
    if (index < 1 || index > count())
        return false;
    // GTK says nothing when the tab is already selected.
    if (index == SelectedIndex())
        Q_EMIT Click();
    else
        gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook_), index - 1);
    return true;
}

GtkWidget* TabStripWidget::tabLabel(int index) const
{
    // GTK answers a negative page number with the last page, so index >= 1 is checked as well.
    GtkWidget* page = gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook_), index - 1);
    return page && index >= 1 ? gtk_notebook_get_tab_label(GTK_NOTEBOOK(notebook_), page) : nullptr;
}

QString TabStripWidget::tabToolTip(int index) const
{
    GtkWidget* label = tabLabel(index);
    if (!label)
        return {};
    // The tooltip is a new string, freed once copied; no tooltip gives an empty QString.
    gchar* tip = gtk_widget_get_tooltip_text(label);
    const QString text = QString::fromUtf8(tip);
    g_free(tip);
    return text;
}

void TabStripWidget::onSwitchPage(GtkNotebook*, GtkWidget*, guint, gpointer self)
{
    Q_EMIT static_cast<TabStripWidget*>(self)->Click();
}

gboolean TabStripWidget::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* strip = static_cast<TabStripWidget*>(self);
    // Only a single press of the first button counts; a double-click's second press clears the
    // flag.
    strip->pressing_ = event->type == GDK_BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY;
    // Read before the notebook's own handler switches tabs on this press.
    strip->selectedAtPress_ = strip->SelectedIndex();
    return FALSE;
}

gboolean TabStripWidget::onButtonRelease(GtkWidget*, GdkEventButton*, gpointer self)
{
    // Ends the press even when the notebook took no keyboard, so a later, unrelated focus grab is
    // not taken for a click.
    static_cast<TabStripWidget*>(self)->pressing_ = false;
    return FALSE;
}

// The notebook takes the keyboard on a press that hit a tab, after switching to it.
void TabStripWidget::onGrabFocus(GtkWidget*, gpointer self)
{
    auto* strip = static_cast<TabStripWidget*>(self);
    if (!strip->pressing_)
        return;
    strip->pressing_ = false;
    // A press that switched tabs already raised Click through switch-page; only an unchanged
    // selection raises it here, so each click raises it once.
    if (strip->SelectedIndex() == strip->selectedAtPress_)
        Q_EMIT strip->Click();
}
