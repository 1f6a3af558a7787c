#pragma once
// The main window's menus and menu items, found by their object names.
#include <QAction>
#include <QMenu>
#include <QWidget>

inline QAction* menuItem(const QWidget& window, const QString& name)
{
    auto* item = window.findChild<QAction*>(name);
    if (!item)
        qFatal("no menu item %s", qPrintable(name));
    return item;
}

inline QMenu* menu(const QWidget& window, const QString& name)
{
    auto* found = window.findChild<QMenu*>(name);
    if (!found)
        qFatal("no menu %s", qPrintable(name));
    return found;
}
