#pragma once
// The save prompt: GTK's file chooser, opening in the suggested path's folder with its
// name, asking before it replaces a file.
#include <QString>

typedef struct _GtkWindow GtkWindow;

namespace savedialog {

// The path the user chose, or the empty text when the user cancelled. Modal to parent,
// which may be null.
QString ask(GtkWindow* parent, const QString& suggestedPath);

}
