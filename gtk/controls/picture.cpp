/*
 * Sizes an image to a fixed square and draws a pixbuf into it at scale 1 or 2.
 */
#include "controls/picture.h"

void setPicture(GtkImage* image, GdkPixbuf* picture, int size)
{
    gtk_widget_set_size_request(GTK_WIDGET(image), size, size);
    if (!picture) {
        gtk_image_clear(image);
        return;
    }
    // With size 16, a picture 32 pixels wide or more becomes a 32 × 32 surface at scale 2, shown
    // as 16 logical pixels.
    const int scale = gdk_pixbuf_get_width(picture) >= 2 * size ? 2 : 1;
    GdkPixbuf* scaled =
        gdk_pixbuf_scale_simple(picture, size * scale, size * scale, GDK_INTERP_BILINEAR);
    cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(scaled, scale, nullptr);
    gtk_image_set_from_surface(image, surface);
    cairo_surface_destroy(surface);
    g_object_unref(scaled);
}
