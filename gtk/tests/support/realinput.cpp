/*
 * Drives GTK windows with synthetic X events sent through XTest, so input passes the X server and
 * comes back through GDK as a real keyboard and mouse would send it. keyFor maps a keyval to a
 * hardware keycode on the first group and notes whether Shift is needed. The key functions wrap
 * that keycode in modifier presses and releases. Each public call ends with settle, which flushes
 * to the server and drains the GLib main context so GTK has handled the events before the caller
 * checks anything.
 */
#include "support/realinput.h"

#include <QDeadlineTimer>
#include <QTest>

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace realinput {
namespace {

Display* xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

struct KeyOnBoard {
    KeyCode code = 0;
    bool shifted = false;
};

// Takes the first entry on group 0 at level 0 or 1, where level 1 means Shift must be held. A
// keyval with no such entry gives code 0 and a warning, and send then ignores it.
KeyOnBoard keyFor(guint keyval)
{
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    KeyOnBoard found;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()),
                                          keyval, &keys, &count)) {
        for (gint i = 0; i < count; ++i) {
            if (keys[i].group == 0 && keys[i].level <= 1) {
                found = {KeyCode(keys[i].keycode), keys[i].level == 1};
                break;
            }
        }
        g_free(keys);
    }
    if (!found.code)
        qWarning("realinput: no key gives %s", gdk_keyval_name(keyval));
    return found;
}

void send(KeyCode code, bool press)
{
    if (code)
        XTestFakeKeyEvent(xdisplay(), code, press ? True : False, CurrentTime);
}

KeyCode modifierKey(KeySym sym) { return XKeysymToKeycode(xdisplay(), sym); }

}

// XSync waits until the server has processed what was sent. Then three rounds each run at most
// 1000 pending iterations without blocking and sync GDK again, so events that cause further events
// are handled too, while a busy source cannot loop forever.
void settle()
{
    XSync(xdisplay(), False);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i)
            g_main_context_iteration(nullptr, FALSE);
        gdk_display_sync(gdk_display_get_default());
    }
}

// Waits for the toplevel to be mapped before setting focus, since X refuses focus to an unviewable
// window. Returns false if either wait times out.
bool activate(GtkWidget* widget)
{
    GtkWidget* window = gtk_widget_get_toplevel(widget);
    gtk_window_present(GTK_WINDOW(window));
    if (!QTest::qWaitFor([&] {
            settle();
            return gtk_widget_get_mapped(window);
        }))
        return false;
    GdkWindow* gdk = gtk_widget_get_window(window);
    XSetInputFocus(xdisplay(), GDK_WINDOW_XID(gdk), RevertToParent, CurrentTime);
    return QTest::qWaitFor([&] {
        settle();
        return bool(gtk_window_is_active(GTK_WINDOW(window)));
    });
}

void closeBox(GtkWidget* widget)
{
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    if (!window) {
        qWarning("realinput: the window is not realized");
        return;
    }
    // A DELETE event handed straight to GTK stands in for the window manager's close message. The
    // event holds its own reference to the window, which gdk_event_free drops.
    GdkEvent* event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void keyPress(guint keyval)
{
    const KeyOnBoard key = keyFor(keyval);
    if (key.shifted)
        send(modifierKey(XK_Shift_L), true);
    send(key.code, true);
    if (key.shifted)
        send(modifierKey(XK_Shift_L), false);
    settle();
}

void keyRelease(guint keyval)
{
    send(keyFor(keyval).code, false);
    settle();
}

void keyClick(guint keyval, GdkModifierType modifiers)
{
    const KeyOnBoard key = keyFor(keyval);
    QList<KeyCode> held;
    if (modifiers & GDK_CONTROL_MASK)
        held << modifierKey(XK_Control_L);
    if (modifiers & GDK_MOD1_MASK)
        held << modifierKey(XK_Alt_L);
    // Shift is pressed once, whether the caller asked for it or the key's level needs it.
    if ((modifiers & GDK_SHIFT_MASK) || key.shifted)
        held << modifierKey(XK_Shift_L);
    for (KeyCode code : held)
        send(code, true);
    send(key.code, true);
    send(key.code, false);
    // Modifiers are released in the reverse order of their presses.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        send(*it, false);
    settle();
}

void typeText(const QString& text)
{
    for (const QChar c : text)
        keyClick(gdk_unicode_to_keyval(c.unicode()));
}

void click(GtkWidget* widget, int x, int y)
{
    // A widget shown a moment ago is laid out at the next frame.
    QTest::qWaitFor([&] {
        settle();
        return gtk_widget_get_mapped(widget) && gtk_widget_get_allocated_width(widget) > 1;
    });
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (x < 0 || y < 0) {
        x = gtk_widget_get_allocated_width(widget) / 2;
        y = gtk_widget_get_allocated_height(widget) / 2;
    }
    int wx = 0, wy = 0, ox = 0, oy = 0;
    gtk_widget_translate_coordinates(widget, top, x, y, &wx, &wy);
    GdkWindow* window = gtk_widget_get_window(top);
    gdk_window_get_origin(window, &ox, &oy);
    // GTK counts logical pixels; the X server, device pixels (GDK_SCALE=2 doubles them).
    const int scale = gdk_window_get_scale_factor(window);
    // Screen -1 means the pointer's current screen. For example, a window origin of 100 plus a
    // widget offset of 20 at scale 2 puts the pointer at 240.
    XTestFakeMotionEvent(xdisplay(), -1, (ox + wx) * scale, (oy + wy) * scale, CurrentTime);
    XTestFakeButtonEvent(xdisplay(), 1, True, CurrentTime);
    XTestFakeButtonEvent(xdisplay(), 1, False, CurrentTime);
    settle();
}

}
