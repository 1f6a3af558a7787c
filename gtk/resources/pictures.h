#pragma once
// The pictures of the toolbars and of the status bar, and the window icons: PNGs rendered
// at build time and compiled in, decoded on first use and kept for the run. Every pixbuf
// and list here belongs to this library: callers take a reference of their own if they
// keep one past the run's end. GTK's main thread only.
#include <gtk/gtk.h>

namespace pictures {

// The toolbars' picture list, numbered 1 to 11, 16 logical pixels square, drawn for a
// screen of the given scale (2 and above take the picture drawn for 2); nullptr for any
// other number. Pictures 4 and 9 belong to no button.
GdkPixbuf* picture(int number, int scale = 1);
// The globe of the status bar's first panel, 20 logical pixels square.
GdkPixbuf* statusGlobe(int scale = 1);

// A GtkImage of one of the above at its logical size, sharp on a screen of that scale.
GtkWidget* pictureImage(int number, int scale = 1);
GtkWidget* statusGlobeImage(int scale = 1);

// The window icons at the sizes a window manager asks for, smallest first, ready for
// gtk_window_set_icon_list: the program's own and the "Save Password" dialog's.
GList* appIcons();
GList* form1Icons();

// The resource paths of everything compiled in, for the tests.
GResource* bundle();

}
