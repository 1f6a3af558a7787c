#pragma once
// Real input for tests of GTK windows: keys and clicks go through the X server (XTest), as
// a user's keyboard and mouse give them, so they take GTK's whole way: the window's key
// handlers first, then the widget that has the keyboard, the lock keys' state included.
// Keys go to the window that holds the keyboard: activate it first.
#include <QString>

#include <gtk/gtk.h>

namespace realinput {

// Shows the window of `widget`, gives it the keyboard and waits until GTK knows it has it.
bool activate(GtkWidget* widget);
// A key with modifiers (GDK_CONTROL_MASK, GDK_SHIFT_MASK, GDK_MOD1_MASK for Alt). A
// keyval on a key's second level (Shift) gets Shift pressed with it.
void keyClick(guint keyval, GdkModifierType modifiers = GdkModifierType(0));
void keyPress(guint keyval);
void keyRelease(guint keyval);
// Types the text key by key; every character must be on the keyboard's first group.
void typeText(const QString& text);
// A click of the first button at (x, y) in the widget's own coordinates; at its middle
// when left out.
void click(GtkWidget* widget, int x = -1, int y = -1);
// What a window manager's close box sends to the window of `widget`. (The tests' X servers
// run no window manager, which would send it on a click.)
void closeBox(GtkWidget* widget);
// Lets GTK handle everything the X server has sent so far.
void settle();

}
