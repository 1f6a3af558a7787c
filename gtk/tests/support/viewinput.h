#pragma once
// Input for a widget as GDK delivers it from the X server: pointer moves, clicks, wheel
// turns and keys, each sent to the widget's own window. The engine takes a click or a key
// sent this way for the user's own.
#include <gtk/gtk.h>

namespace viewinput {

inline GdkEvent* newEvent(GtkWidget* widget, GdkEventType type)
{
    GdkEvent* event = gdk_event_new(type);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    gdk_event_set_device(event, type == GDK_KEY_PRESS || type == GDK_KEY_RELEASE
                                    ? gdk_seat_get_keyboard(seat)
                                    : gdk_seat_get_pointer(seat));
    reinterpret_cast<GdkEventAny*>(event)->window =
        GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
    reinterpret_cast<GdkEventAny*>(event)->send_event = FALSE;
    return event;
}

inline void deliver(GtkWidget* widget, GdkEvent* event)
{
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

inline void move(GtkWidget* widget, double x, double y)
{
    GdkEvent* event = newEvent(widget, GDK_MOTION_NOTIFY);
    event->motion.x = x;
    event->motion.y = y;
    event->motion.time = GDK_CURRENT_TIME;
    deliver(widget, event);
}

inline void click(GtkWidget* widget, double x, double y, guint button = 1)
{
    move(widget, x, y);
    for (const GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = newEvent(widget, type);
        event->button.x = x;
        event->button.y = y;
        event->button.button = button;
        event->button.time = GDK_CURRENT_TIME;
        deliver(widget, event);
    }
}

// A turn of the wheel: dy in notches, down positive, as GTK's smooth scrolling reports it;
// or a discrete step up or down.
inline void scroll(GtkWidget* widget, GdkScrollDirection direction, double dy,
                   GdkModifierType state)
{
    GdkEvent* event = newEvent(widget, GDK_SCROLL);
    event->scroll.direction = direction;
    event->scroll.delta_y = dy;
    event->scroll.x = gtk_widget_get_allocated_width(widget) / 2.0;
    event->scroll.y = gtk_widget_get_allocated_height(widget) / 2.0;
    event->scroll.state = state;
    event->scroll.time = GDK_CURRENT_TIME;
    deliver(widget, event);
}

inline void key(GtkWidget* widget, guint keyval, GdkModifierType state = GdkModifierType(0))
{
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gtk_widget_get_display(widget)),
                                      keyval, &keys, &count);
    for (const GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = newEvent(widget, type);
        event->key.keyval = keyval;
        event->key.state = state;
        event->key.time = GDK_CURRENT_TIME;
        event->key.hardware_keycode = count > 0 ? guint16(keys[0].keycode) : 0;
        deliver(widget, event);
    }
    g_free(keys);
}

}
