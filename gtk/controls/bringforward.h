#pragma once
// The one way every window of the program comes to the front: out of the minimised state,
// shown, raised and activated with the best time stamp to hand (the event being handled,
// else the X server's time), and a modal dialog it has open comes to the front above it.
// Under a window manager's focus-stealing prevention, or with no window manager at all,
// this may only mean raised.
#include <gtk/gtk.h>

// timestamp: the time of the user's action that asked for it, when it came from elsewhere
// (a second start of the program); 0 takes the best one to hand.
void bringForward(GtkWindow* window, guint32 timestamp = 0);
