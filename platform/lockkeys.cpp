#include "platform/lockkeys.h"
#include "platform/logging.h"

#include <algorithm>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#ifdef CORV_HAVE_X11
#include <QtGui/qguiapplication_platform.h>
#include <X11/XKBlib.h>
// Xlib names some event types with macros that clash with QEvent's.
#undef KeyPress
#undef KeyRelease
#endif

namespace {

// The indicator state, when an X display is there to ask.
bool readIndicators(bool* num, bool* caps)
{
#ifdef CORV_HAVE_X11
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    unsigned int state = 0;
    if (XkbGetIndicatorState(display, XkbUseCoreKbd, &state) != Success)
        return false;
    const auto named = [display, state](const char* name, bool* out) {
        Atom atom = XInternAtom(display, name, True);
        int index = -1;
        if (atom != None && XkbGetNamedIndicator(display, atom, &index, nullptr, nullptr, nullptr)
            && index >= 0)
            *out = (state >> index) & 1u;
    };
    named("Num Lock", num);
    named("Caps Lock", caps);
    return true;
#else
    Q_UNUSED(num);
    Q_UNUSED(caps);
    return false;
#endif
}

}

LockKeys::LockKeys(QObject* parent) : QObject(parent)
{
    if (qGuiApp)
        qGuiApp->installEventFilter(this);
    bool num = false, caps = false;
    if (!readIndicators(&num, &caps))
        qCInfo(lcPlatform) << "no keyboard indicators to read: lock keys follow their presses";
    refresh();
}

void LockKeys::refresh()
{
    bool num = num_, caps = caps_;
    readIndicators(&num, &caps);
    update(num, caps, insert_);
}

// A key event passes the application's filter once for each receiver (the window,
// the focus widget, then each parent it propagates to); one press is counted once,
// at the widget that has the keyboard focus. Receivers also include the engine's own
// items, built without type information: they are only compared as addresses, never
// called, so nothing here depends on their type.
static bool firstDelivery(const QObject* watched)
{
    if (const QWidget* focus = QApplication::focusWidget())
        return watched == static_cast<const QObject*>(focus);
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [watched](const QWidget* window) {
        return watched == static_cast<const QObject*>(window) && window->isWindow();
    });
}

bool LockKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationActivate || type == QEvent::WindowActivate) {
        refresh();
    } else if ((type == QEvent::KeyRelease || type == QEvent::KeyPress) && firstDelivery(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool lockKey = key->key() == Qt::Key_NumLock || key->key() == Qt::Key_CapsLock;
        // Ordinary typing changes no panel: only the lock keys make a trip to the X server.
        if (!lockKey && key->key() != Qt::Key_Insert)
            return QObject::eventFilter(watched, event);
        bool num = num_, caps = caps_, insert = insert_;
        const bool fromX = lockKey && readIndicators(&num, &caps);
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) {
            if (key->key() == Qt::Key_Insert)
                insert = !insert;
            if (!fromX && key->key() == Qt::Key_NumLock)
                num = !num;
            if (!fromX && key->key() == Qt::Key_CapsLock)
                caps = !caps;
        }
        update(num, caps, insert);
    }
    return QObject::eventFilter(watched, event);
}

void LockKeys::update(bool num, bool caps, bool insert)
{
    const bool differs = num != num_ || caps != caps_ || insert != insert_;
    num_ = num;
    caps_ = caps;
    insert_ = insert;
    if (differs)
        emit changed(num_, caps_, insert_);
}
