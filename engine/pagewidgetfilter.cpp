#include "engine/pagewidgetfilter.h"

#include <QEvent>
#include <QWebEngineView>

void PageWidgetFilter::watch(QWebEngineView* view)
{
    view->installEventFilter(this);
    watchChildren(view);
}

void PageWidgetFilter::unwatch(QWebEngineView* view)
{
    view->removeEventFilter(this);
    for (QObject* child : view->children())
        child->removeEventFilter(this);
}

void PageWidgetFilter::watchChildren(QWebEngineView* view)
{
    for (QWidget* child : view->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool PageWidgetFilter::eventFilter(QObject* watched, QEvent* event)
{
    // The view also passes events through here while its parent deletes it, when it is no
    // longer a view: ask what the object is.
    if (event->type() == QEvent::ChildAdded)
        if (auto* view = qobject_cast<QWebEngineView*>(watched))
            watchChildren(view);
    return filterPageEvent(event) || QObject::eventFilter(watched, event);
}
