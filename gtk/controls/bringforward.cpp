#include "controls/bringforward.h"

#include <gdk/gdkx.h>

namespace {

guint32 bestTimestamp(GtkWindow* window, guint32 given)
{
    if (given != 0)
        return given;
    if (const guint32 now = gtk_get_current_event_time(); now != GDK_CURRENT_TIME)
        return now;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk && GDK_IS_X11_WINDOW(gdk))
        return gdk_x11_get_server_time(gdk);
    return GDK_CURRENT_TIME;
}

// A window shown only now can take the keyboard once it is on the screen.
gboolean onMapped(GtkWidget* window, GdkEvent*, gpointer timestamp)
{
    g_signal_handlers_disconnect_by_func(window, gpointer(&onMapped), timestamp);
    gtk_window_present_with_time(GTK_WINDOW(window), GPOINTER_TO_UINT(timestamp));
    return FALSE;
}

void present(GtkWindow* window, guint32 timestamp)
{
    if (!gtk_widget_get_mapped(GTK_WIDGET(window)))
        g_signal_connect(window, "map-event", G_CALLBACK(&onMapped), GUINT_TO_POINTER(timestamp));
    gtk_window_deiconify(window);
    gtk_window_present_with_time(window, timestamp);
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window)))
        gdk_window_raise(gdk);
}

}

void bringForward(GtkWindow* window, guint32 timestamp)
{
    // Realised first, so that the X server's time can be asked through the window.
    gtk_widget_realize(GTK_WIDGET(window));
    const guint32 time = bestTimestamp(window, timestamp);
    present(window, time);
    // Presenting runs handlers that may close windows: each is held while the list is walked.
    GList* toplevels = gtk_window_list_toplevels();
    g_list_foreach(
        toplevels, [](gpointer w, gpointer) { g_object_ref(w); }, nullptr);
    for (GList* l = toplevels; l; l = l->next) {
        auto* dialog = GTK_WINDOW(l->data);
        if (dialog != window && gtk_window_get_modal(dialog)
            && gtk_window_get_transient_for(dialog) == window
            && gtk_widget_get_visible(GTK_WIDGET(dialog)))
            present(dialog, time);
    }
    g_list_free_full(toplevels, g_object_unref);
}
