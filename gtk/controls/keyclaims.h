#pragma once
// A control may keep one of the window's keys for itself while it has the keyboard: the
// address box and the find bar keep Esc. The window's actions leave a claimed key to the
// control that has the keyboard, or to the control around it that claimed it.
#include <gtk/gtk.h>

namespace keyclaims {

void claim(GtkWidget* widget, guint keyval, GdkModifierType modifiers = GdkModifierType(0));
// Whether `focus` or a widget around it claimed that key.
bool isClaimed(GtkWidget* focus, guint keyval, GdkModifierType modifiers);

}
