#pragma once
// A pane's context menu: the engine's own menu for what is under the pointer (or, from
// the Menu key and Shift+F10, the keyboard focus), followed by the entries the windows
// add through the pane's contextMenuRequested. Installed on the pane's view, whose child
// it is; the engine reports a mouse and a keyboard request alike.
#include <QObject>

class BrowserPane;
class QPoint;
class QWebEngineView;

class ContextMenu : public QObject {
    Q_OBJECT
public:
    ContextMenu(BrowserPane* pane, QWebEngineView* view);

private:
    void handleViewCustomContextMenuRequested(const QPoint& position);

    BrowserPane* const pane_;
    QWebEngineView* const view_;
};
