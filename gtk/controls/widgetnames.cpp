/*
 * Searches a widget tree depth first by widget name, checking each widget before its submenu and
 * its children, and stops at the first match.
 */
#include "controls/widgetnames.h"

#include <cstring>

namespace {

struct Search {
    const char* name;
    GtkWidget* found;
};

void visit(GtkWidget* widget, gpointer data)
{
    auto* search = static_cast<Search*>(data);
    if (search->found)
        return;
    if (std::strcmp(gtk_widget_get_name(widget), search->name) == 0) {
        search->found = widget;
        return;
    }
    // A submenu is attached to its item, not held as a child, so the container walk alone would
    // not reach it.
    if (GTK_IS_MENU_ITEM(widget)) {
        if (GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)))
            visit(submenu, data);
    }
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), &visit, data);
}

}

GtkWidget* findWidget(GtkWidget* root, const char* name)
{
    Search search{name, nullptr};
    visit(root, &search);
    return search.found;
}
