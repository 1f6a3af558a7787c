/*
 * Turns Ctrl+wheel events on one WebKit view into zoom steps: the scroll-event handler converts
 * each event to signed notches, turn() adds them to pending_, and step_ gets +1 or -1 for each
 * whole notch. attach connects to a view; detach and the destructor disconnect.
 */
#include "webkit/wheelzoom.h"

#include <cmath>

#include <webkit2/webkit2.h>

WheelZoom::WheelZoom(std::function<void(int direction)> step, QObject* parent)
    : QObject(parent), step_(std::move(step))
{}

WheelZoom::~WheelZoom() { detach(); }

void WheelZoom::attach(WebKitWebView* view)
{
    // Drops any earlier view's handler first, so only one view drives this object at a time.
    detach();
    view_ = view;
    // Before the view's own handler, which would scroll the page or hand the turn to it.
    g_signal_connect(view_, "scroll-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventScroll* event, gpointer zoom) -> gboolean {
                         if (!(event->state & GDK_CONTROL_MASK))
                             return FALSE;
                         auto* self = static_cast<WheelZoom*>(zoom);
                         switch (event->direction) {
                             case GDK_SCROLL_UP:
                                 self->turn(1);
                                 return TRUE;
                             case GDK_SCROLL_DOWN:
                                 self->turn(-1);
                                 return TRUE;
                             case GDK_SCROLL_SMOOTH:
                                 // Smooth deltas are positive downward, so negating makes up
                                 // positive: three events of delta_y -0.4 add up to 1.2 and zoom
                                 // in once, leaving 0.2 pending.
                                 self->turn(-event->delta_y);
                                 return TRUE;
                             default:
                                 return FALSE;
                         }
                     }),
                     this);
}

void WheelZoom::detach()
{
    if (!view_)
        return;
    g_signal_handlers_disconnect_by_data(view_, this);
    view_ = nullptr;
    pending_ = 0;
}

void WheelZoom::turn(double notches)
{
    // A turn against the pending sign discards the remainder, so 0.9 followed by -0.3 leaves -0.3
    // rather than 0.6.
    if ((notches > 0 && pending_ < 0) || (notches < 0 && pending_ > 0))
        pending_ = 0;
    pending_ += notches;
    // A notch made of small turns lands a little short of 1 in floating point.
    constexpr double kSlack = 1e-9;
    while (std::fabs(pending_) >= 1 - kSlack) {
        const int direction = pending_ > 0 ? 1 : -1;
        pending_ -= direction;
        step_(direction);
    }
}
