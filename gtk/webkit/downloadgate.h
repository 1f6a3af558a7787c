#pragma once
// Downloads a page starts by itself: a page gets one without the user, a further one only
// after a click or a key in its view since the last save prompt. The program's own loads
// (the address box, Home, the toolbar) count as the user's: the pane opens the gate for them.
#include <QObject>
#include <QSet>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GdkEventKey GdkEventKey;

class DownloadGate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~DownloadGate() override;

    // Watches the view's clicks, touches and keys; one view at a time.
    void attach(WebKitWebView* view);
    void detach();
    // The user asked for the view's next page some other way.
    void open() { open_ = true; }
    // Whether a download may ask the user now; asking closes the gate until the user acts.
    bool pass();

private:
    void handleViewKeyPress(const GdkEventKey* key);
    void handleViewKeyRelease(const GdkEventKey* key);

    WebKitWebView* view_ = nullptr;
    bool open_ = true;
    // Keys held down: GTK repeats a held key as further presses without releases.
    QSet<unsigned> held_;
};
