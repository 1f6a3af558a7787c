#pragma once
// The main window's content: it asks for no room, so the window can be made as small as the
// user likes (there is no minimum window size), and what no longer fits is cut off at the
// window's edges. Its child gets the window's size, or the least it needs to draw.
#include <gtk/gtk.h>

GtkWidget* shrinkBoxNew();
