#include "engine/downloadgate.h"

#include <QKeyEvent>
#include <QWebEngineView>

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
            return !key->isAutoRepeat();
    }
}

}

void DownloadGate::watch(QWebEngineView* view)
{
    view->installEventFilter(this);
    watchChildren(view);
}

void DownloadGate::unwatch(QWebEngineView* view)
{
    view->removeEventFilter(this);
    for (QObject* child : view->children())
        child->removeEventFilter(this);
}

void DownloadGate::watchChildren(QWebEngineView* view)
{
    for (QWidget* child : view->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool DownloadGate::pass()
{
    const bool passes = open_;
    open_ = false;
    return passes;
}

bool DownloadGate::eventFilter(QObject* watched, QEvent* event)
{
    // Asked what the object is: the view passes events through here while its parent
    // deletes it, when it is no longer a view.
    switch (event->type()) {
        case QEvent::ChildAdded:
            if (auto* view = qobject_cast<QWebEngineView*>(watched))
                watchChildren(view);
            break;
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
    return QObject::eventFilter(watched, event);
}
