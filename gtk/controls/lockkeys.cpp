/*
 * Follows Num Lock and Caps Lock through the default display's keymap and toggles an insert flag
 * on each fresh Insert press in a watched window. update stores all three states and emits changed
 * only when one of them differs. Windows and keymap are referenced, and the destructor disconnects
 * their handlers by this pointer before releasing them.
 */
#include "controls/lockkeys.h"
#include "controls/logging.h"

namespace {

// The main and keypad Insert keys both toggle.
bool isInsert(const GdkEventKey* event)
{
    return event->keyval == GDK_KEY_Insert || event->keyval == GDK_KEY_KP_Insert;
}

}

LockKeys::LockKeys(QObject* parent) : QObject(parent)
{
    if (GdkDisplay* display = gdk_display_get_default()) {
        // The extra reference keeps the keymap alive for the disconnect in the destructor.
        keymap_ = GDK_KEYMAP(g_object_ref(gdk_keymap_get_for_display(display)));
        g_signal_connect(keymap_, "state-changed", G_CALLBACK(&onKeymapStateChanged), this);
    } else {
        qCInfo(lcControls) << "no display: the lock-key panels stay off";
    }
    // Any changed emitted here comes before a caller could connect to it.
    refresh();
}

LockKeys::~LockKeys()
{
    for (GtkWidget* window : windows_) {
        g_signal_handlers_disconnect_by_data(window, this);
        g_object_unref(window);
    }
    if (keymap_) {
        g_signal_handlers_disconnect_by_data(keymap_, this);
        g_object_unref(keymap_);
    }
}

void LockKeys::watch(GtkWidget* window)
{
    windows_.push_back(GTK_WIDGET(g_object_ref(window)));
    g_signal_connect(window, "key-press-event", G_CALLBACK(&onKeyPress), this);
    g_signal_connect(window, "key-release-event", G_CALLBACK(&onKeyRelease), this);
}

void LockKeys::refresh()
{
    // insert_ is passed through unchanged: the keymap knows nothing of insert mode.
    if (keymap_)
        update(gdk_keymap_get_num_lock_state(keymap_), gdk_keymap_get_caps_lock_state(keymap_),
               insert_);
}

void LockKeys::onKeymapStateChanged(GdkKeymap*, gpointer self)
{
    static_cast<LockKeys*>(self)->refresh();
}

gboolean LockKeys::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* keys = static_cast<LockKeys*>(self);
    if (isInsert(event)) {
        // A held key repeats its press without a release in between.
        if (!keys->insertHeld_)
            keys->update(keys->num_, keys->caps_, !keys->insert_);
        keys->insertHeld_ = true;
    }
    // FALSE lets the key go on to the window's own handling.
    return FALSE;
}

gboolean LockKeys::onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self)
{
    if (isInsert(event))
        static_cast<LockKeys*>(self)->insertHeld_ = false;
    return FALSE;
}

void LockKeys::update(bool num, bool caps, bool insert)
{
    const bool differs = num != num_ || caps != caps_ || insert != insert_;
    num_ = num;
    caps_ = caps;
    insert_ = insert;
    if (differs)
        Q_EMIT changed(num_, caps_, insert_);
}
