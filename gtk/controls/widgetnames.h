#pragma once
// Controls carry the names of the window definition (gtk_widget_set_name): "Urlbox",
// "Toolbar1.back", "mnuPrint". Tests and the accessibility checks find them by that name.
#include <gtk/gtk.h>

// The first widget of that name in `root`, its children, their children and the menus its
// menu items open, or null.
GtkWidget* findWidget(GtkWidget* root, const char* name);
