#pragma once
// A picture shown at a fixed size in logical pixels. A picture drawn at twice that size is
// kept sharp on a screen scaled by two (GDK_SCALE=2); any other size is scaled to fit.
#include <gtk/gtk.h>

// Shows `picture` (null: nothing) in `image` at size × size logical pixels.
void setPicture(GtkImage* image, GdkPixbuf* picture, int size);
