#pragma once
// A warning over a dialog: modal to it, and gone with it. It does not wait for the user:
// no event loop of its own runs inside the handler that shows it.
#include <QString>

#include <gtk/gtk.h>

namespace messagebox {

void showWarning(GtkWindow* over, const QString& title, const QString& text);

}
