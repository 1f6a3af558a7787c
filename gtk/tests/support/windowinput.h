#pragma once
// Driving GTK windows in tests as a user does: keys delivered through the window (so its
// accelerators, default handlers and focus widget see them as real ones), the close box,
// and waiting for a window to hold the keyboard on the test's X server.
#include <QString>
#include <QTest>

#include <gtk/gtk.h>

namespace windowinput {

inline guint32 eventTime() { return gtk_get_current_event_time() + 1; }

// One key press and release on the window of `widget`, with these modifiers
// (GDK_CONTROL_MASK, GDK_SHIFT_MASK, ...).
inline void sendKey(GtkWidget* widget, guint keyval, GdkModifierType modifiers = GdkModifierType(0))
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* window = gtk_widget_get_window(top);
    QVERIFY2(window, "the window is not realized");
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    guint16 code = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_window_get_display(window)),
                                          keyval, &keys, &count)
        && count > 0)
        code = guint16(keys[0].keycode);
    g_free(keys);
    for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->key.window = GDK_WINDOW(g_object_ref(window));
        event->key.send_event = TRUE;
        event->key.time = eventTime();
        event->key.state = modifiers;
        event->key.keyval = keyval;
        event->key.hardware_keycode = code;
        gdk_event_set_device(event, gdk_seat_get_keyboard(
                                        gdk_display_get_default_seat(gdk_window_get_display(window))));
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
}

// Types text into whatever has the keyboard, one key a character.
inline void typeText(GtkWidget* widget, const QString& text)
{
    for (const QChar c : text)
        sendKey(widget, gdk_unicode_to_keyval(c.unicode()));
}

// What the window manager's close box sends.
inline void closeBox(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(top)));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

// Brings the window forward and waits until it holds the keyboard on the X server. The
// request is made again until it holds: the server refuses it while the window is not yet
// on screen.
inline bool waitForActive(GtkWidget* widget, int timeoutMs = 5000)
{
    auto* window = GTK_WINDOW(gtk_widget_get_toplevel(widget));
    return QTest::qWaitFor(
        [&] {
            if (gtk_window_is_active(window))
                return true;
            GdkWindow* onScreen = gtk_widget_get_window(GTK_WIDGET(window));
            if (onScreen && !(gdk_window_get_state(onScreen) & GDK_WINDOW_STATE_WITHDRAWN))
                gtk_window_present(window);
            QTest::qWait(20);
            return gtk_window_is_active(window) != FALSE;
        },
        timeoutMs);
}

// The name (gtk_widget_set_name) of the widget with the keyboard in widget's window.
inline QString focusedName(GtkWidget* widget)
{
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(gtk_widget_get_toplevel(widget)));
    return focus ? QString::fromUtf8(gtk_widget_get_name(focus)) : QStringLiteral("<none>");
}

// A widget's box in its window's client area, in logical pixels.
inline QRect boxInWindow(GtkWidget* widget)
{
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    int x = 0;
    int y = 0;
    gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    return QRect(x, y, a.width, a.height);
}

// The widget of that name (gtk_widget_set_name) in root's tree, root included.
inline GtkWidget* findByName(GtkWidget* root, const QString& name)
{
    if (QString::fromUtf8(gtk_widget_get_name(root)) == name)
        return root;
    GtkWidget* found = nullptr;
    if (GTK_IS_CONTAINER(root)) {
        struct Search {
            const QString* name;
            GtkWidget** found;
        } search{&name, &found};
        gtk_container_forall(
            GTK_CONTAINER(root),
            [](GtkWidget* child, gpointer data) {
                auto* s = static_cast<Search*>(data);
                if (!*s->found)
                    *s->found = findByName(child, *s->name);
            },
            &search);
    }
    return found;
}

inline QString accessibleName(GtkWidget* widget)
{
    return QString::fromUtf8(atk_object_get_name(gtk_widget_get_accessible(widget)));
}

inline QString accessibleDescription(GtkWidget* widget)
{
    return QString::fromUtf8(atk_object_get_description(gtk_widget_get_accessible(widget)));
}

}
