#pragma once
// Ctrl with the mouse wheel over a view's page steps the zoom, one step per notch of the
// wheel (120 in Qt's units): a touchpad or a high-resolution wheel sends many small turns,
// which add up to a notch first. The wheel goes to the page's render widget, which the view
// makes (and remakes) itself: the filter follows the view's children as they come.
#include <QObject>
#include <functional>

class QWebEngineView;

class WheelZoom : public QObject {
    Q_OBJECT
public:
    // step gets +1 to zoom in a step, -1 to zoom out.
    explicit WheelZoom(std::function<void(int direction)> step, QObject* parent = nullptr);

    void watch(QWebEngineView* view);
    // Before the view is deleted: a view passes events on while its parent deletes it.
    void unwatch(QWebEngineView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchChildren(QWebEngineView* view);

    const std::function<void(int direction)> step_;
    // The turn not yet taken as a step; a turn the other way starts afresh.
    int pending_ = 0;
};
