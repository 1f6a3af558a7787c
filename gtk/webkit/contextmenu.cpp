/*
 * Hooks a view's context-menu signal and, each time the engine builds its menu, asks the pane for
 * extra entries and appends them after the engine's items. Each appended item carries its own copy
 * of its entry.
 */
#include "webkit/contextmenu.h"

#include "platform/browserpane.h"

#include <webkit2/webkit2.h>

ContextMenu::ContextMenu(BrowserPane* pane, QObject* parent) : QObject(parent), pane_(pane) {}

ContextMenu::~ContextMenu() { detach(); }

void ContextMenu::attach(WebKitWebView* view)
{
    // Detaching first keeps one view connected at a time; returning FALSE below lets the engine go
    // on and show the menu.
    detach();
    view_ = view;
    g_signal_connect(view_, "context-menu",
                     G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                    WebKitHitTestResult* hit, gpointer contextMenu) -> gboolean {
                         static_cast<ContextMenu*>(contextMenu)->handleViewContextMenu(menu, hit);
                         return FALSE;
                     }),
                     this);
}

void ContextMenu::detach()
{
    if (!view_)
        return;
    g_signal_handlers_disconnect_by_data(view_, this);
    view_ = nullptr;
}

void ContextMenu::handleViewContextMenu(WebKitContextMenu* menu, WebKitHitTestResult* hit)
{
    // Off a link, the link is an empty QUrl; the entries also get the pane's own address.
    const QUrl link = webkit_hit_test_result_context_is_link(hit)
                          ? QUrl(QString::fromUtf8(webkit_hit_test_result_get_link_uri(hit)))
                          : QUrl();
    PaneContextMenu entries(link, pane_->url());
    Q_EMIT pane_->contextMenuRequested(entries);
    // When no listener adds an entry, the engine's menu is left untouched.
    if (entries.entries().isEmpty())
        return;
    // The separator goes in only when there are engine items to set apart.
    if (webkit_context_menu_get_n_items(menu) > 0)
        webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
    int index = 0;
    for (const PaneContextMenu::Entry& entry : entries.entries()) {
        // Names run corvalent-entry-0, corvalent-entry-1 and so on, unique within this menu.
        const QByteArray name = "corvalent-entry-" + QByteArray::number(index++);
        GSimpleAction* action = g_simple_action_new(name.constData(), nullptr);
        // The action keeps its entry as long as the menu keeps the action.
        g_signal_connect_data(
            action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer chosen) {
                static_cast<PaneContextMenu::Entry*>(chosen)->choose();
            }),
            new PaneContextMenu::Entry(entry),
            +[](gpointer chosen, GClosure*) {
                delete static_cast<PaneContextMenu::Entry*>(chosen);
            },
            GConnectFlags(0));
        webkit_context_menu_append(menu,
                                   webkit_context_menu_item_new_from_gaction(
                                       G_ACTION(action), entry.text.toUtf8().constData(), nullptr));
        // Drops the reference from g_simple_action_new; the menu item holds the action from here.
        g_object_unref(action);
    }
}
