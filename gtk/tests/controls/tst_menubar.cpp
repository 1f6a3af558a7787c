// Menus from a table: "&File" becomes GTK's "_File", each item runs its action and shows
// the action's first key (unless its row says the item shows none), Alt with a menu's letter
// opens it, and a hidden item stays hidden and out of reach of mouse and keys when the window
// shows everything.
#include "controls/actions.h"
#include "controls/menubar.h"
#include "controls/widgetnames.h"
#include "support/gtktest.h"
#include "support/realinput.h"

// init builds a fresh action set, menu bar and window for each test function, and ran_ records the
// actions that ran.
class tst_MenuBar : public QObject {
    Q_OBJECT
    std::unique_ptr<Actions> actions_;
    // Declared after actions_, so on destruction the bar goes first; cleanup resets them in the
    // same order.
    std::unique_ptr<MenuBar> bar_;
    GtkWidget* window_ = nullptr;
    QStringList ran_;

    // Each action appends its own name to ran_, so tests can check both which actions ran and in
    // what order.
    void add(const QString& name, const QStringList& keys = {})
    {
        actions_->add(
            name, this, [this, name] { ran_ << name; }, keys);
    }
    // The drop-down of a top-level item; it is mapped only while that menu is open.
    GtkWidget* submenu(const char* name)
    {
        return gtk_menu_item_get_submenu(GTK_MENU_ITEM(bar_->item(name)));
    }

private Q_SLOTS:
    // "&" before a character marks the access key and becomes "_", "&&" becomes a shown "&", "_"
    // is doubled so it shows literally, and a last lone "&" is kept as it is.
    void mnemonicCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("mnemonic");
        QTest::newRow("access key") << "&File"
                                    << "_File";
        QTest::newRow("inside a word") << "Get &links"
                                       << "Get _links";
        QTest::newRow("a shown ampersand") << "A && B"
                                           << "A & B";
        QTest::newRow("both") << "Save && &Quit"
                              << "Save & _Quit";
        QTest::newRow("an underscore is shown") << "snake_case"
                                                << "snake__case";
        QTest::newRow("a last lone ampersand") << "trailing &"
                                               << "trailing &";
        QTest::newRow("no access key") << "Plain"
                                       << "Plain";
        QTest::newRow("empty") << ""
                               << "";
    }
    void mnemonicCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, mnemonic);
        QCOMPARE(mnemonicCaption(caption), mnemonic);
    }

    void init()
    {
        // ran_ is a member that outlives each test function, so it is emptied here.
        ran_.clear();
        actions_ = std::make_unique<Actions>();
        // Keys are GTK accelerator strings; "refresh" has two of them.
        add("print", {"<Control>p"});
        add("exit");
        add("refresh", {"F5", "<Control>r"});
        add("siteInfo", {"<Control>s"});
        add("setHomepage");
        add("storePassword");
        // Rows with no action (mnuFile, mnuTools) are the menus, and the rows after each become
        // its items. The Alt+T then S test relies on "Set site browser homepage" being under
        // Tools.
        bar_.reset(new MenuBar(
            {
                {"mnuFile", "&File", nullptr},
                {"mnuPrint", "&Print", "print"},
                {"mnuExit", "&Exit", "exit"},
                {"mnuRefresh", "&Refresh", "refresh", MenuRow::NoKeyShown},
                {"mnuTools", "&Tools", nullptr},
                {"mnuSnipe", "&Get site info", "siteInfo"},
                {"mnuSetHomepage", "&Set site browser homepage", "setHomepage"},
                {"mnuTalvernPassword", "&Store Corvalent password", "storePassword",
                 MenuRow::Hidden},
            },
            *actions_));
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_pack_start(GTK_BOX(column), bar_->widget(), FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(column), gtk_entry_new(), FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window_), column);
        gtk_window_set_default_size(GTK_WINDOW(window_), 400, 200);
        actions_->attach(window_);
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));
    }
    void cleanup()
    {
        gtk_widget_destroy(window_);
        bar_.reset();
        actions_.reset();
    }

    void itemsAreBuiltFromTheTable()
    {
        // Widgets are findable by the row's first column, and that is the same widget that item()
        // returns.
        QCOMPARE(findWidget(window_, "mnuPrint"), bar_->item("mnuPrint"));
        QCOMPARE(findWidget(window_, "mnuTools"), bar_->item("mnuTools"));
        // A name missing from the table gives null.
        QVERIFY(!bar_->item("mnuMissing"));
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(bar_->item("mnuPrint")));
        QCOMPARE(gtk_label_get_text(GTK_LABEL(label)), "Print");
        // The "&" in "&Print" makes P the label's access key.
        QCOMPARE(gtk_label_get_mnemonic_keyval(GTK_LABEL(label)), guint(GDK_KEY_p));
        guint key = 0;
        GdkModifierType modifiers{};
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
        QCOMPARE(key, guint(GDK_KEY_p));
        QCOMPARE(modifiers, GDK_CONTROL_MASK);
        // Exit has no keys, so its label shows no accelerator and reports key 0.
        gtk_accel_label_get_accel(
            GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(bar_->item("mnuExit")))), &key, &modifiers);
        QCOMPARE(key, 0u);
        // Keys of its own, none of which the item shows.
        gtk_accel_label_get_accel(
            GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(bar_->item("mnuRefresh")))), &key,
            &modifiers);
        QCOMPARE(key, 0u);
        AtkObject* item = gtk_widget_get_accessible(bar_->item("mnuSetHomepage"));
        QCOMPARE(atk_object_get_name(item), "Set site browser homepage");
        QCOMPARE(atk_object_get_role(item), ATK_ROLE_MENU_ITEM);
    }

    void anItemRunsItsAction()
    {
        // Activating the File menu header runs nothing, so only "print" is recorded.
        gtk_menu_item_activate(GTK_MENU_ITEM(bar_->item("mnuPrint")));
        gtk_menu_item_activate(GTK_MENU_ITEM(bar_->item("mnuFile")));
        QCOMPARE(ran_, QStringList{"print"});
    }

    void theHiddenItemStaysOutOfReach()
    {
        // A Hidden row starts both invisible and insensitive.
        GtkWidget* hidden = bar_->item("mnuTalvernPassword");
        QVERIFY(!gtk_widget_get_visible(hidden));
        QVERIFY(!gtk_widget_get_sensitive(hidden));
        // show_all on the window leaves the hidden item invisible.
        gtk_widget_show_all(window_);
        QVERIFY(!gtk_widget_get_visible(hidden));
        // Even when activated directly, the hidden item runs nothing.
        gtk_menu_item_activate(GTK_MENU_ITEM(hidden));
        QCOMPARE(ran_, QStringList());
    }

    void altOpensAMenuAndItsLetterChoosesAShownItem()
    {
        // Alt+T opens Tools through the T marked in "&Tools".
        realinput::keyClick(GDK_KEY_t, GDK_MOD1_MASK);
        QTRY_VERIFY(gtk_widget_get_mapped(submenu("mnuTools")));
        // "S" is the hidden item's letter too: the shown one takes it.
        realinput::keyClick(GDK_KEY_s);
        QTRY_COMPARE(ran_, QStringList{"setHomepage"});
        // Choosing an item closes the menu again.
        QTRY_VERIFY(!gtk_widget_get_mapped(submenu("mnuTools")));
    }

    void aMenuItemsKeyRunsItWhileTheMenusAreClosed()
    {
        // Accelerators run their actions while no menu is open; refresh runs once for each of its
        // two keys.
        realinput::keyClick(GDK_KEY_p, GDK_CONTROL_MASK);
        realinput::keyClick(GDK_KEY_F5);
        realinput::keyClick(GDK_KEY_r, GDK_CONTROL_MASK);
        QCOMPARE(ran_, (QStringList{"print", "refresh", "refresh"}));
    }
};

CORV_GTK_TEST_MAIN(tst_MenuBar)
#include "tst_menubar.moc"
