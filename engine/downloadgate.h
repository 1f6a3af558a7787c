#pragma once
// Downloads a page starts by itself: a page gets one without the user, a further one only
// after a click or a key in its pane since the last save prompt. The program's own loads
// (the address box, Home, the toolbar) count as the user's. Clicks and keys go to the
// page's render widget, which the view makes (and remakes) itself: the filter follows the
// view's children as they come.
#include <QObject>

class QWebEngineView;

class DownloadGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void watch(QWebEngineView* view);
    // Before the view is deleted: a view passes events on while its parent deletes it.
    void unwatch(QWebEngineView* view);

    // The user asked for this pane's next page some other way.
    void open() { open_ = true; }
    // Whether a download may ask the user now; asking closes the gate until the user acts.
    bool pass();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchChildren(QWebEngineView* view);

    bool open_ = true;
};
