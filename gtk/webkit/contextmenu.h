#pragma once
// A pane's context menu: the engine's own menu for what is under the pointer (or, from the
// Menu key and Shift+F10, the keyboard focus), followed by the entries the windows add
// through the pane's contextMenuRequested. The program's entries are menu items made from
// actions, as the engine's own are, so they are on the accessibility bus with them.
#include <QObject>

class BrowserPane;
typedef struct _WebKitContextMenu WebKitContextMenu;
typedef struct _WebKitHitTestResult WebKitHitTestResult;
typedef struct _WebKitWebView WebKitWebView;

class ContextMenu : public QObject {
    Q_OBJECT
public:
    explicit ContextMenu(BrowserPane* pane, QObject* parent = nullptr);
    ~ContextMenu() override;

    void attach(WebKitWebView* view);
    void detach();

private:
    void handleViewContextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit);

    BrowserPane* const pane_;
    WebKitWebView* view_ = nullptr;
};
