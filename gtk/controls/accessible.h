#pragma once
// What a screen reader is told about a control beyond what it shows: a name where the
// control shows no text of its own, a description, and which label names which control.
#include <QString>

#include <gtk/gtk.h>

namespace accessible {

void setName(GtkWidget* widget, const QString& name);
void setDescription(GtkWidget* widget, const QString& description);
QString name(GtkWidget* widget);
void setLabelledBy(GtkWidget* widget, GtkWidget* label);
// A description that changes as the widget is used (a count, a state).
void setDescribedBy(GtkWidget* widget, GtkWidget* description);

}
