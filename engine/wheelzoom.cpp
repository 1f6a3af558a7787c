/*
 * Turns Ctrl+wheel turns over the page into zoom steps through the step callback. pending_ carries
 * leftover turn between events, so small deltas sum to a step; a single large delta can give
 * several steps.
 */
#include "engine/wheelzoom.h"

#include <QWheelEvent>

WheelZoom::WheelZoom(std::function<void(int direction)> step, QObject* parent)
    : PageWidgetFilter(parent), step_(std::move(step))
{}

bool WheelZoom::filterPageEvent(QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            constexpr int kNotch = 120;
            const int delta = wheel->angleDelta().y();
            // A reversal drops the leftover: pending_ 80, then a turn of -40, gives -40, not 40.
            if ((delta > 0 && pending_ < 0) || (delta < 0 && pending_ > 0))
                pending_ = 0;
            pending_ += delta;
            // Deltas of 40 step once on the third event; a delta of 240 steps twice.
            while (qAbs(pending_) >= kNotch) {
                const int direction = pending_ > 0 ? 1 : -1;
                pending_ -= direction * kNotch;
                step_(direction);
            }
            return true;
        }
    }
    return false;
}
