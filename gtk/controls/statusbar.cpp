#include "controls/statusbar.h"

#include "controls/picture.h"
#include "platform/twips.h"

#include <algorithm>

namespace {

constexpr int kPicture = 20;

GtkWidget* panelLabel(const char* name, const char* caption)
{
    GtkWidget* label = gtk_label_new(caption);
    gtk_widget_set_name(label, name);
    // Pages supply panel 1's text (a hovered link): never markup, never more than a line.
    gtk_label_set_use_markup(GTK_LABEL(label), FALSE);
    gtk_label_set_single_line_mode(GTK_LABEL(label), TRUE);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    return label;
}

}

StatusBar::StatusBar(QObject* parent)
    : QObject(parent),
      bar_(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2))))
{
    gtk_widget_set_name(bar_, "StatusBar1");
    // A screen reader hears the row as the window's status bar, its panels as its labels.
    atk_object_set_role(gtk_widget_get_accessible(bar_), ATK_ROLE_STATUSBAR);
    // 255 twips is 17 pixels, too low for panel 1's 20-pixel picture: the bar grows just
    // enough to show it whole.
    gtk_widget_set_size_request(bar_, -1, std::max(twips::toPixels(255.0f), kPicture + 2));

    // Panel 1: its own width is 8350 twips, at least 490; it takes the room the others leave.
    GtkWidget* first = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 3);
    gtk_widget_set_name(first, "StatusBar1.panel1");
    gtk_widget_set_size_request(first, twips::toPixels(490.0f), -1);
    gtk_widget_set_margin_start(first, 2);
    picture_ = gtk_image_new();
    setPicture(GTK_IMAGE(picture_), nullptr, kPicture);
    gtk_box_pack_start(GTK_BOX(first), picture_, FALSE, FALSE, 0);
    GtkWidget* text = panelLabel("StatusBar1.panel1.text", "");
    gtk_label_set_xalign(GTK_LABEL(text), 0.0f);
    gtk_box_pack_start(GTK_BOX(first), text, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(bar_), first, TRUE, TRUE, 0);
    panels_ << text;

    const struct {
        const char* name;
        int widthTwips;
        const char* caption;
    } fixed[] = {
        {"StatusBar1.panel2", 1440, ""},
        {"StatusBar1.panel3", 540, "NUM"},
        {"StatusBar1.panel4", 540, "CAPS"},
        {"StatusBar1.panel5", 540, "INS"},
    };
    for (const auto& p : fixed) {
        GtkWidget* label = panelLabel(p.name, p.caption);
        gtk_label_set_xalign(GTK_LABEL(label), p.caption[0] ? 0.5f : 0.0f);
        // Exactly its width: no wider for a long text.
        gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
        gtk_widget_set_size_request(label, twips::toPixels(float(p.widthTwips)), -1);
        GtkWidget* frame = gtk_frame_new(nullptr);
        gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
        gtk_container_add(GTK_CONTAINER(frame), label);
        gtk_box_pack_start(GTK_BOX(bar_), frame, FALSE, FALSE, 0);
        panels_ << label;
    }
    gtk_widget_show_all(bar_);
}

StatusBar::~StatusBar() { g_object_unref(bar_); }

void StatusBar::setPanelPicture(GdkPixbuf* picture)
{
    setPicture(GTK_IMAGE(picture_), picture, kPicture);
}

GtkWidget* StatusBar::panel(int index) const
{
    return index >= 1 && index <= panels_.size() ? panels_[index - 1] : nullptr;
}

void StatusBar::setPanelText(int index, const QString& text)
{
    if (GtkWidget* p = panel(index))
        gtk_label_set_text(GTK_LABEL(p), text.toUtf8().constData());
}

QString StatusBar::panelText(int index) const
{
    GtkWidget* p = panel(index);
    return p ? QString::fromUtf8(gtk_label_get_text(GTK_LABEL(p))) : QString();
}

void StatusBar::setLockStates(bool numLock, bool capsLock, bool insert)
{
    gtk_widget_set_sensitive(panels_[2], numLock);
    gtk_widget_set_sensitive(panels_[3], capsLock);
    gtk_widget_set_sensitive(panels_[4], insert);
}
