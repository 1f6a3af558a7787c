/*
 * Keeps a one-shot permission flag for downloads in one web view: clicks, touch starts and fresh
 * key presses in the view set it, and pass() reads and clears it. Keys held down are tracked by
 * hardware keycode from press to release, so GTK's auto-repeat presses do not count as new input.
 * Every handler returns FALSE, so the page still gets each event. Only one view is watched at a
 * time: attach detaches first, and detach disconnects every handler registered with this object.
 */
#include "webkit/downloadgate.h"

#include <webkit2/webkit2.h>

namespace {

// A key the page hears because the user pressed it, not one held along the way.
bool isUserKey(const GdkEventKey* key)
{
    // Keys GDK itself flags as modifiers never count.
    if (key->is_modifier)
        return false;
    // Modifier, lock and Escape keys leave the gate as it is: Shift alone does nothing, while
    // Shift+S opens it through the S press.
    switch (key->keyval) {
        case GDK_KEY_Shift_L:
        case GDK_KEY_Shift_R:
        case GDK_KEY_Control_L:
        case GDK_KEY_Control_R:
        case GDK_KEY_Alt_L:
        case GDK_KEY_Alt_R:
        case GDK_KEY_ISO_Level3_Shift:
        case GDK_KEY_Meta_L:
        case GDK_KEY_Meta_R:
        case GDK_KEY_Super_L:
        case GDK_KEY_Super_R:
        case GDK_KEY_Caps_Lock:
        case GDK_KEY_Num_Lock:
        case GDK_KEY_Escape:
            return false;
        default:
            return true;
    }
}

}

// Disconnects first, so no view signal reaches a deleted gate.
DownloadGate::~DownloadGate() { detach(); }

void DownloadGate::attach(WebKitWebView* view)
{
    detach();
    view_ = view;
    // Before the view's own handlers, which take the events from everyone after them.
    g_signal_connect(view_, "button-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer gate) -> gboolean {
                         static_cast<DownloadGate*>(gate)->open();
                         // FALSE lets the click go on to the view and the page.
                         return FALSE;
                     }),
                     this);
    g_signal_connect(view_, "touch-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventTouch* touch, gpointer gate) -> gboolean {
                         // Only a touch's start counts; its updates and end do not reopen the
                         // gate.
                         if (touch->type == GDK_TOUCH_BEGIN)
                             static_cast<DownloadGate*>(gate)->open();
                         return FALSE;
                     }),
                     this);
    g_signal_connect(view_, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer gate) -> gboolean {
                         static_cast<DownloadGate*>(gate)->handleViewKeyPress(key);
                         return FALSE;
                     }),
                     this);
    g_signal_connect(view_, "key-release-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer gate) -> gboolean {
                         static_cast<DownloadGate*>(gate)->handleViewKeyRelease(key);
                         return FALSE;
                     }),
                     this);
}

void DownloadGate::detach()
{
    if (!view_)
        return;
    // Removes all four handlers at once, since each was registered with this as its data.
    g_signal_handlers_disconnect_by_data(view_, this);
    view_ = nullptr;
    // Releases from the old view will not arrive, so keys still marked as held are forgotten.
    held_.clear();
}

bool DownloadGate::pass()
{
    // Reads and closes: two downloads in a row after one click give true, then false until the
    // user acts again. open_ starts true, so the first download passes.
    const bool passes = open_;
    open_ = false;
    return passes;
}

void DownloadGate::handleViewKeyPress(const GdkEventKey* key)
{
    // A press for a keycode already held is an auto-repeat; it is recorded but does not open the
    // gate.
    const bool repeated = held_.contains(key->hardware_keycode);
    held_.insert(key->hardware_keycode);
    if (!repeated && isUserKey(key))
        open_ = true;
}

void DownloadGate::handleViewKeyRelease(const GdkEventKey* key)
{
    // After the release the next press of that key counts again.
    held_.remove(key->hardware_keycode);
}
