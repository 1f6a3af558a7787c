#include "engine/contextmenu.h"

#include "platform/browserpane.h"

#include <QAction>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineView>

ContextMenu::ContextMenu(BrowserPane* pane, QWebEngineView* view)
    : QObject(view), pane_(pane), view_(view)
{
    // The view then reports the engine's requests instead of opening its own menu; its
    // own events for a menu it swallows either way, so each request opens one menu.
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_, &QWidget::customContextMenuRequested, this,
            &ContextMenu::handleViewCustomContextMenuRequested);
}

void ContextMenu::handleViewCustomContextMenuRequested(const QPoint& position)
{
    // Only valid during this call: what the menu needs is copied out here.
    const QWebEngineContextMenuRequest* request = view_->lastContextMenuRequest();
    if (!request)
        return;
    PaneContextMenu entries(request->linkUrl(), pane_->url());
    emit pane_->contextMenuRequested(entries);

    QMenu* menu = view_->createStandardContextMenu();
    if (!entries.entries().isEmpty() && !menu->isEmpty())
        menu->addSeparator();
    for (const PaneContextMenu::Entry& entry : entries.entries()) {
        QAction* action = menu->addAction(entry.text);
        connect(action, &QAction::triggered, action, [entry] { entry.choose(); });
    }
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(view_->mapToGlobal(position));
}
