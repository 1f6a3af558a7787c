#pragma once
// Finding and reading the widgets of a GTK window in tests: by their names
// (gtk_widget_set_name), where they lie, which one has the keyboard, and what a screen
// reader is told about them.
#include <QRect>
#include <QString>

#include <gtk/gtk.h>

namespace windowlookup {

// The name of the widget with the keyboard in widget's window.
inline QString focusedName(GtkWidget* widget)
{
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(gtk_widget_get_toplevel(widget)));
    return focus ? QString::fromUtf8(gtk_widget_get_name(focus)) : QStringLiteral("<none>");
}

// A widget's box in its window's client area, in logical pixels.
inline QRect boxInWindow(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    return QRect(x, y, a.width, a.height);
}

// The widget of that name in root's tree, root included.
inline GtkWidget* findByName(GtkWidget* root, const QString& name)
{
    if (QString::fromUtf8(gtk_widget_get_name(root)) == name)
        return root;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(root)) {
        struct Search {
            const QString* name;
            GtkWidget** found;
        } search{&name, &found};
        gtk_container_forall(
            GTK_CONTAINER(root),
            [](GtkWidget* child, gpointer data) {
                auto* s = static_cast<Search*>(data);
                if (!*s->found)
                    *s->found = findByName(child, *s->name);
            },
            &search);
    }
    return found;
}

inline QString accessibleName(GtkWidget* widget)
{
    return QString::fromUtf8(atk_object_get_name(gtk_widget_get_accessible(widget)));
}

// GTK hands the tooltip over as a copy of its own.
inline QString tooltipText(GtkWidget* widget)
{
    gchar* tip = gtk_widget_get_tooltip_text(widget);
    const QString text = QString::fromUtf8(tip);
    g_free(tip);
    return text;
}

inline QString accessibleDescription(GtkWidget* widget)
{
    return QString::fromUtf8(atk_object_get_description(gtk_widget_get_accessible(widget)));
}

}
