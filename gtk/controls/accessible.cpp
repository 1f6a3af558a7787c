/*
 * Wraps the ATK calls that give a GTK widget's accessible object a name, a description, and label
 * or description relations, converting between QString and UTF-8.
 */
#include "controls/accessible.h"

namespace accessible {

void setName(GtkWidget* widget, const QString& name)
{
    // The temporary UTF-8 buffer lives only until the end of this statement.
    atk_object_set_name(gtk_widget_get_accessible(widget), name.toUtf8().constData());
}

void setDescription(GtkWidget* widget, const QString& description)
{
    atk_object_set_description(gtk_widget_get_accessible(widget), description.toUtf8().constData());
}

QString name(GtkWidget* widget)
{
    return QString::fromUtf8(atk_object_get_name(gtk_widget_get_accessible(widget)));
}

void setLabelledBy(GtkWidget* widget, GtkWidget* label)
{
    AtkObject* target = gtk_widget_get_accessible(widget);
    AtkObject* source = gtk_widget_get_accessible(label);
    // The relation is added in both directions, so assistive tools can go from the widget to its
    // label and from the label back to the widget.
    atk_object_add_relationship(target, ATK_RELATION_LABELLED_BY, source);
    atk_object_add_relationship(source, ATK_RELATION_LABEL_FOR, target);
}

void setDescribedBy(GtkWidget* widget, GtkWidget* description)
{
    AtkObject* target = gtk_widget_get_accessible(widget);
    AtkObject* source = gtk_widget_get_accessible(description);
    atk_object_add_relationship(target, ATK_RELATION_DESCRIBED_BY, source);
    atk_object_add_relationship(source, ATK_RELATION_DESCRIPTION_FOR, target);
}

}
