/*
 * Builds a GTK menu bar from a flat table, appending each action row to the menu opened by the
 * last row without an action. Each item keeps its own copy of its action's name in object data;
 * activation reads it back and runs it through Actions, held by a QPointer so a destroyed Actions
 * is skipped. Items are referenced, and the destructor disconnects their handlers before releasing
 * them and the bar.
 */
#include "controls/menubar.h"
#include "controls/logging.h"

#include "controls/actions.h"

#include <cstring>

namespace {
constexpr char kAction[] = "corv-action";
}

// Traces: "&File" gives "_File", "A&&B" gives "A&B", "my_file" gives "my__file", and a trailing
// "&" stays "&".
QString mnemonicCaption(const QString& caption)
{
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        const QChar c = caption[i];
        const bool last = i + 1 == caption.size();
        if (c == QLatin1Char('&') && !last && caption[i + 1] == QLatin1Char('&')) {
            out += QLatin1Char('&');
            // Steps over the second "&" of the pair.
            ++i;
        } else if (c == QLatin1Char('&') && !last) {
            out += QLatin1Char('_');
        } else if (c == QLatin1Char('_')) {
            out += QStringLiteral("__");
        } else {
            out += c;
        }
    }
    return out;
}

MenuBar::MenuBar(std::initializer_list<MenuRow> rows, Actions& actions)
    : bar_(GTK_WIDGET(g_object_ref_sink(gtk_menu_bar_new()))), actions_(&actions)
{
    // The menu rows are currently being added to; null until the first menu row, so action rows
    // before it are dropped with a warning.
    GtkWidget* menu = nullptr;
    for (const MenuRow& row : rows) {
        GtkWidget* item = gtk_menu_item_new_with_mnemonic(
            mnemonicCaption(QString::fromUtf8(row.caption)).toUtf8().constData());
        gtk_widget_set_name(item, row.name);
        if (!row.action) {
            menu = gtk_menu_new();
            // The submenu is named after its row, e.g. "mnuFile.menu".
            gtk_widget_set_name(menu, (QByteArray(row.name) + ".menu").constData());
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
            gtk_menu_shell_append(GTK_MENU_SHELL(bar_), item);
        } else if (menu) {
            // The item owns a copy of the action name, freed with the item.
            g_object_set_data_full(G_OBJECT(item), kAction, g_strdup(row.action), g_free);
            guint keyval = 0;
            GdkModifierType modifiers{};
            GtkWidget* label = gtk_bin_get_child(GTK_BIN(item));
            // This only draws the key beside the caption; no accelerator is registered here.
            if (!(row.flags & MenuRow::NoKeyShown)
                && actions.firstKey(QString::fromUtf8(row.action), &keyval, &modifiers)
                && GTK_IS_ACCEL_LABEL(label))
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, modifiers);
            g_signal_connect(item, "activate", G_CALLBACK(&MenuBar::onItemActivate), this);
            gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
        } else {
            qCWarning(lcControls) << "menu item" << row.name << "comes before any menu";
            gtk_widget_destroy(item);
            // Skips the hidden handling and items_, so the destroyed item is never touched again.
            continue;
        }
        if (row.flags & MenuRow::Hidden) {
            gtk_widget_set_sensitive(item, FALSE);
            // no_show_all keeps a later gtk_widget_show_all on the window from showing the row
            // again.
            gtk_widget_set_no_show_all(item, TRUE);
            gtk_widget_hide(item);
        } else {
            gtk_widget_show(item);
        }
        // The extra reference keeps the item for item() and for the disconnect in the destructor.
        items_.push_back(GTK_WIDGET(g_object_ref(item)));
    }
}

MenuBar::~MenuBar()
{
    for (GtkWidget* item : items_) {
        g_signal_handlers_disconnect_by_data(item, this);
        g_object_unref(item);
    }
    g_object_unref(bar_);
}

GtkWidget* MenuBar::item(const char* name) const
{
    for (GtkWidget* item : items_) {
        // Menus and items share one list; with duplicate names the first match wins.
        if (std::strcmp(gtk_widget_get_name(item), name) == 0)
            return item;
    }
    return nullptr;
}

void MenuBar::onItemActivate(GtkMenuItem* item, gpointer self)
{
    auto* bar = static_cast<MenuBar*>(self);
    // A menu that opens its submenu is activated too: only items with an action run.
    const auto* action = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kAction));
    // The sensitivity test also stops hidden rows, which were made insensitive, from running if
    // activated in code.
    if (action && bar->actions_ && gtk_widget_is_sensitive(GTK_WIDGET(item)))
        bar->actions_->activate(QString::fromUtf8(action));
}
