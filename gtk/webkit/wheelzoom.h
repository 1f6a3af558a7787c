#pragma once
// Ctrl with the mouse wheel over a view's page steps the zoom, one step per notch of the
// wheel: a touchpad or a high-resolution wheel sends many small turns (fractions of a notch
// in GTK's smooth scrolling), which add up to a notch first. The page never sees these turns.
#include <QObject>

#include <functional>

typedef struct _WebKitWebView WebKitWebView;

class WheelZoom : public QObject {
    Q_OBJECT
public:
    // step gets +1 to zoom in a step, -1 to zoom out.
    explicit WheelZoom(std::function<void(int direction)> step, QObject* parent = nullptr);
    ~WheelZoom() override;

    void attach(WebKitWebView* view);
    void detach();
    // A turn of the wheel with Ctrl held, in notches, up (away from the user) positive.
    void turn(double notches);

private:
    const std::function<void(int direction)> step_;
    WebKitWebView* view_ = nullptr;
    // The turn not yet taken as a step; a turn the other way starts afresh.
    double pending_ = 0;
};
