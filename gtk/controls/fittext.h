#pragma once
// Window definitions size their controls for the small system font they were drawn with;
// with a larger desktop font a caption would be cut off. This shrinks a label's font, in
// half points down to 6, until its text fits the given width (and height, when given) in
// logical pixels; what still does not fit is cut with an ellipsis at the end. The label is
// fitted again whenever its style changes (on its way into a window, a new desktop font).
#include <gtk/gtk.h>

void fitLabel(GtkWidget* label, int width, int height = -1);
