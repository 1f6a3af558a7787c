#pragma once
// Ctrl with the mouse wheel over a view's page steps the zoom, one step per notch of the
// wheel (120 in Qt's units): a touchpad or a high-resolution wheel sends many small turns,
// which add up to a notch first.
#include "engine/pagewidgetfilter.h"

#include <functional>

class WheelZoom : public PageWidgetFilter {
    Q_OBJECT
public:
    // step gets +1 to zoom in a step, -1 to zoom out.
    explicit WheelZoom(std::function<void(int direction)> step, QObject* parent = nullptr);

protected:
    bool filterPageEvent(QEvent* event) override;

private:
    const std::function<void(int direction)> step_;
    // The turn not yet taken as a step; a turn the other way starts afresh.
    int pending_ = 0;
};
