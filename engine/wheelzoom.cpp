#include "engine/wheelzoom.h"

#include <QWebEngineView>
#include <QWheelEvent>

WheelZoom::WheelZoom(std::function<void(int direction)> step, QObject* parent)
    : QObject(parent), step_(std::move(step))
{}

void WheelZoom::watch(QWebEngineView* view)
{
    view->installEventFilter(this);
    watchChildren(view);
}

void WheelZoom::unwatch(QWebEngineView* view)
{
    view->removeEventFilter(this);
    for (QObject* child : view->children())
        child->removeEventFilter(this);
}

void WheelZoom::watchChildren(QWebEngineView* view)
{
    for (QWidget* child : view->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool WheelZoom::eventFilter(QObject* watched, QEvent* event)
{
    // The view also passes events through here while its parent deletes it, when it is no
    // longer a view: ask what the object is.
    if (event->type() == QEvent::ChildAdded)
        if (auto* view = qobject_cast<QWebEngineView*>(watched))
            watchChildren(view);
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            constexpr int kNotch = 120;
            const int delta = wheel->angleDelta().y();
            if ((delta > 0 && pending_ < 0) || (delta < 0 && pending_ > 0))
                pending_ = 0;
            pending_ += delta;
            while (qAbs(pending_) >= kNotch) {
                const int direction = pending_ > 0 ? 1 : -1;
                pending_ -= direction * kNotch;
                step_(direction);
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
