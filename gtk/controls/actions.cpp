/*
 * Runs the window's commands from key presses and by name. `add` parses each key once into a
 * keyval and a modifier set masked to the accelerator modifiers, and `attach` hooks the window's
 * key presses to `handleKeyPress`. `handleKeyPress` asks `actionOfKey` for a name, leaves a key
 * the focused control claims to that control, and runs the rest through `activate`. `activate` is
 * also what menus and other callers use, and checks the action's context and rule each time.
 */
#include "controls/actions.h"
#include "controls/logging.h"

#include "controls/keyclaims.h"

namespace {

// Masks the state to the accelerator modifiers, which drops lock states such as Caps Lock and Num
// Lock, so parsed keys and event states compare alike.
GdkModifierType accelModifiers(guint state)
{
    return GdkModifierType(state & gtk_accelerator_get_default_mod_mask());
}

// True for letters, whose lower and upper keyvals differ. These never get the Shift-less retry in
// `lookupBoth`, so Ctrl+Shift+Y does not match "<Control>y".
bool hasCase(guint keyval) { return gdk_keyval_to_lower(keyval) != gdk_keyval_to_upper(keyval); }

// Whether Shift, held for this key press, turned the key into another symbol ("=" into "+").
bool shiftMadeTheSymbol(const GdkEventKey* event, GdkKeymap* keymap)
{
    if (!(event->state & GDK_SHIFT_MASK) || !keymap)
        return false;
    guint unshifted = 0;
    return gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode,
                                               GdkModifierType(event->state & ~GDK_SHIFT_MASK),
                                               event->group, &unshifted, nullptr, nullptr, nullptr)
           && unshifted != event->keyval;
}

}

Actions::Actions(QObject* parent) : QObject(parent) {}

Actions::~Actions() { detach(); }

void Actions::add(const QString& name, QObject* context, std::function<void()> run,
                  const QStringList& keys, Rule enabled)
{
    // `hasContext` tells "no context given" from "context given and since destroyed": the QPointer
    // alone reads null in both cases.
    Action action{name, context, std::move(run), {}, std::move(enabled), context != nullptr};
    for (const QString& text : keys) {
        Key key{};
        gtk_accelerator_parse(text.toUtf8().constData(), &key.keyval, &key.modifiers);
        // gtk_accelerator_parse leaves the keyval 0 for text it cannot parse. Such a key is
        // dropped, and the action keeps its other keys.
        if (key.keyval == 0) {
            qCWarning(lcControls) << "action" << name << "has a key GTK cannot read:" << text;
            continue;
        }
        key.modifiers = accelModifiers(key.modifiers);
        action.keys.append(key);
    }
    actions_.append(std::move(action));
}

void Actions::attach(GtkWidget* window)
{
    // Attaching to a second window first drops the handler and weak reference on the first.
    detach();
    window_ = window;
    // Connected before the window's own handler, which gives a key to the mnemonics, the
    // accelerators and then the widget that has the keyboard.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&Actions::onWindowKeyPress), this);
    // The weak reference clears `window_` when the window dies, so `detach` never touches a freed
    // window.
    g_object_weak_ref(G_OBJECT(window_), &Actions::onWindowDestroyed, this);
}

void Actions::detach()
{
    if (!window_)
        return;
    g_signal_handlers_disconnect_by_data(window_, this);
    g_object_weak_unref(G_OBJECT(window_), &Actions::onWindowDestroyed, this);
    window_ = nullptr;
}

void Actions::onWindowDestroyed(gpointer self, GObject* /*window*/)
{
    static_cast<Actions*>(self)->window_ = nullptr;
}

const Actions::Action* Actions::find(const QString& name) const
{
    for (const Action& a : actions_)
        if (a.name == name)
            return &a;
    return nullptr;
}

bool Actions::contains(const QString& name) const { return find(name) != nullptr; }

bool Actions::mayRun(const Action& action) const
{
    if (action.hasContext && !action.context)
        return false;
    return !action.enabled || action.enabled();
}

bool Actions::isEnabled(const QString& name) const
{
    const Action* a = find(name);
    return a && mayRun(*a);
}

bool Actions::activate(const QString& name)
{
    const Action* a = find(name);
    if (!a || !mayRun(*a))
        return false;
    // The action may close the window, and these actions with it: run a copy.
    const std::function<void()> run = a->run;
    // The name is copied too, because the signal must not read from an action list the run may
    // have destroyed.
    const QString ran = a->name;
    // Becomes null if `run` deletes this object. The signal is then skipped, but the call still
    // reports that the action ran.
    const QPointer<Actions> self(this);
    if (run)
        run();
    if (self)
        Q_EMIT triggered(ran);
    return true;
}

bool Actions::firstKey(const QString& name, guint* keyval, GdkModifierType* modifiers) const
{
    const Action* a = find(name);
    if (!a || a->keys.isEmpty())
        return false;
    *keyval = a->keys.first().keyval;
    *modifiers = a->keys.first().modifiers;
    return true;
}

QString Actions::actionOfKey(const GdkEventKey* event) const
{
    // With no event window there is no keymap, which turns off both the Shift-made-symbol match
    // and the Latin fallback.
    GdkKeymap* keymap =
        event->window ? gdk_keymap_get_for_display(gdk_window_get_display(event->window)) : nullptr;
    const GdkModifierType state = accelModifiers(event->state);
    // A symbol that Shift made ("+") matches a key written without the Shift.
    const GdkModifierType unshifted =
        shiftMadeTheSymbol(event, keymap) ? GdkModifierType(state & ~GDK_SHIFT_MASK) : state;
    // Keyvals compare lowercased and modifiers exactly. Ctrl+Shift+= on a US layout arrives as
    // "plus" with Ctrl|Shift. That fails against "<Control>plus", so lookupBoth retries with Ctrl
    // alone and matches.
    const auto lookup = [&](guint keyval, GdkModifierType modifiers) -> QString {
        for (const Action& a : actions_)
            for (const Key& k : a.keys)
                if (gdk_keyval_to_lower(keyval) == gdk_keyval_to_lower(k.keyval)
                    && modifiers == k.modifiers)
                    return a.name;
        return {};
    };
    const auto lookupBoth = [&](guint keyval) {
        QString found = lookup(keyval, state);
        if (found.isEmpty() && unshifted != state && !hasCase(keyval))
            found = lookup(keyval, unshifted);
        return found;
    };
    QString found = lookupBoth(event->keyval);
    guint latin = 0;
    // Only keyvals above the Latin-1 range typed in a group other than the first are retranslated.
    // The hardware key read in group 0 gives the keyval looked up, with the full modifier state
    // only.
    if (found.isEmpty() && event->keyval > 0xff && event->group != 0 && keymap
        && gdk_keymap_translate_keyboard_state(keymap, event->hardware_keycode,
                                               GdkModifierType(event->state), 0, &latin, nullptr,
                                               nullptr, nullptr))
        found = lookup(latin, state);  // a layout without Latin letters: its first group's
    return found;
}

gboolean Actions::onWindowKeyPress(GtkWidget* window, GdkEventKey* event, gpointer self)
{
    return static_cast<Actions*>(self)->handleKeyPress(window, event);
}

bool Actions::handleKeyPress(GtkWidget* window, const GdkEventKey* event)
{
    const QString name = actionOfKey(event);
    if (name.isEmpty())
        return false;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    // A key claimed by the focused control returns false, so the window's own handling delivers it
    // to that control.
    if (focus && keyclaims::isClaimed(focus, event->keyval, accelModifiers(event->state)))
        return false;
    return activate(name);
}
