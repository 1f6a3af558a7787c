#pragma once
// An event filter on what a view shows of its page. Mouse, wheel and key events go to the
// page's render widget, which the view makes (and remakes) itself: the filter follows the
// view's children as they come. Subclasses see every event of the view and its widgets.
#include <QObject>

class QWebEngineView;

class PageWidgetFilter : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void watch(QWebEngineView* view);
    // Before the view is deleted: a view passes events on while its parent deletes it.
    void unwatch(QWebEngineView* view);

protected:
    // An event of the view or of one of its widgets; true takes it from them.
    virtual bool filterPageEvent(QEvent* event) = 0;

private:
    bool eventFilter(QObject* watched, QEvent* event) final;
    void watchChildren(QWebEngineView* view);
};
