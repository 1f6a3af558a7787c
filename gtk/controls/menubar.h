#pragma once
// A menu bar built from a table: a row without an action opens a menu of the bar, the rows
// after it are that menu's items, each running its action (controls/actions.h) and showing
// the action's first key, unless the window definition gives the item none (its action's keys
// still run it). Captions are written as the window definition writes them ("&File"); only
// the menus have access keys. A hidden row is also disabled, and stays hidden when the
// window shows all its controls: no mouse or key reaches it.
#include <QPointer>
#include <QString>

#include <initializer_list>
#include <vector>

#include <gtk/gtk.h>

class Actions;

struct MenuRow {
    enum Flags { Plain = 0, Hidden = 1, NoKeyShown = 2 };
    const char* name;     // the widget's name: "mnuFile", "mnuPrint"
    const char* caption;  // "&Print"
    const char* action;   // null for a menu of the bar
    int flags = Plain;
};

// "&File" as GTK writes a mnemonic, "_File": "&&" is a shown "&", a "_" is shown as written.
QString mnemonicCaption(const QString& caption);

class MenuBar {
public:
    MenuBar(std::initializer_list<MenuRow> rows, Actions& actions);
    ~MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    GtkWidget* widget() const { return bar_; }
    // The menu or item of that name, or null.
    GtkWidget* item(const char* name) const;

private:
    static void onItemActivate(GtkMenuItem* item, gpointer self);

    GtkWidget* bar_;
    QPointer<Actions> actions_;
    std::vector<GtkWidget*> items_;
};
