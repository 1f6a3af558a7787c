/*
 * Opens a gate when the user acts in a pane and closes it once a download asks. filterPageEvent
 * opens it on a press, a double-click, a touch start or a real key, and open() opens it for the
 * program's own loads. pass() reports the gate's state, then closes it.
 */
#include "engine/downloadgate.h"

#include <QKeyEvent>

namespace {

// A key the page hears because the user acted, not one held or let go along the way.
bool isUserKey(const QKeyEvent* key)
{
    switch (key->key()) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Escape:
            return false;
        default:
            // A held key's repeats are not a fresh act, so only its first press counts.
            return !key->isAutoRepeat();
    }
}

}

bool DownloadGate::pass()
{
    const bool passes = open_;
    open_ = false;
    return passes;
}

bool DownloadGate::filterPageEvent(QEvent* event)
{
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            open_ = true;
            break;
        case QEvent::KeyPress:
            if (isUserKey(static_cast<QKeyEvent*>(event)))
                open_ = true;
            break;
        default:
            break;
    }
    // Never consumes the event: the page still gets every click and key.
    return false;
}
