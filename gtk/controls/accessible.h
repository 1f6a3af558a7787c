#pragma once
// What a screen reader is told about a control beyond what it shows: a name where the
// control shows no text of its own, a description, and which label names which control.
#include <QString>

#include <gtk/gtk.h>

namespace accessible {

void setName(GtkWidget* widget, const QString& name);
void setDescription(GtkWidget* widget, const QString& description);
QString name(GtkWidget* widget);
// `label` names `widget`: LABELLED_BY one way and LABEL_FOR the other.
void setLabelledBy(GtkWidget* widget, GtkWidget* label);
// `widget` is described by `description` (a count, a state) that changes as it is used.
void setDescribedBy(GtkWidget* widget, GtkWidget* description);

}
