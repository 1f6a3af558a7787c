/*
 * Shrinks a label's font in half-point steps until a separate Pango layout of its text fits the
 * room, then lets the end of the text give way if even 6 points is too wide. fitLabel keeps the
 * room on the heap, owned by the label's style-updated connection, so each restyle fits the label
 * again from the theme's font.
 */
#include "controls/fittext.h"

#include <algorithm>
#include <cmath>

namespace {

// Measures in a fresh layout with the trial font, so the label itself is untouched while sizes are
// tried; a negative height means only the width counts.
bool fits(GtkWidget* label, const PangoFontDescription* font, int width, int height)
{
    PangoLayout* layout =
        gtk_widget_create_pango_layout(label, gtk_label_get_text(GTK_LABEL(label)));
    pango_layout_set_font_description(layout, font);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    g_object_unref(layout);
    return w <= width && (height < 0 || h <= height);
}

struct Room {
    int width;
    int height;
};

void fit(GtkWidget* label, const Room& room)
{
    // Earlier results are undone first: if the text now fits at the theme's size, no shrunk size
    // or ellipsis from a previous fit may remain.
    gtk_label_set_attributes(GTK_LABEL(label), nullptr);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_NONE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), -1);
    PangoContext* context = gtk_widget_get_pango_context(label);
    PangoFontDescription* font =
        pango_font_description_copy(pango_context_get_font_description(context));
    // Pango keeps sizes in units of 1/PANGO_SCALE points, so a 10-point font is 10240 here.
    double points = double(pango_font_description_get_size(font)) / PANGO_SCALE;
    const double original = points;
    // From 9 points the trials go 8.5, 8, 7.5 and so on; std::max makes a start such as 6.3 end at
    // exactly 6 rather than below.
    while (!fits(label, font, room.width, room.height) && points > 6.0) {
        points = std::max(6.0, points - 0.5);
        pango_font_description_set_size(font, int(std::lround(points * PANGO_SCALE)));
    }
    // Only a changed size becomes an attribute; an unchanged label keeps the theme's font.
    if (points != original) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes,
                               pango_attr_size_new(int(std::lround(points * PANGO_SCALE))));
        gtk_label_set_attributes(GTK_LABEL(label), attributes);
        pango_attr_list_unref(attributes);
    }
    // Still too wide at the smallest size (a large desktop font): the end gives way, so the
    // control keeps its width; the whole text stays the accessible name.
    if (!fits(label, font, room.width, -1)) {
        gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
        // A one-character width makes the label ask for little room, so it takes the width it is
        // given and cuts its text there instead of widening.
        gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
    }
    pango_font_description_free(font);
}

void onStyleUpdated(GtkWidget* label, gpointer room)
{
    fit(label, *static_cast<const Room*>(room));
}

}

void fitLabel(GtkWidget* label, int width, int height)
{
    // The connection owns this Room: its destroy notify deletes it when the handler is
    // disconnected or the label goes away.
    auto* room = new Room{width, height};
    // A second fitLabel on the same label first drops the old handler, which frees the old Room,
    // so only the latest room is used.
    g_signal_handlers_disconnect_matched(label, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         gpointer(&onStyleUpdated), nullptr);
    g_signal_connect_data(
        label, "style-updated", G_CALLBACK(&onStyleUpdated), room,
        [](gpointer data, GClosure*) { delete static_cast<Room*>(data); }, GConnectFlags(0));
    // Fitted now too, since style-updated only comes with later style changes.
    fit(label, *room);
}
