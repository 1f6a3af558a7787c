// The menus' keys reach their commands whichever pane is shown, also while the user types
// in the real address box, whose text stays as typed.
#include "browsing/commands.h"
#include "controls/actions.h"
#include "controls/addressboxwidget.h"
#include "support/fakecontrols.h"
#include "support/fakepane.h"
#include "support/fakeshell.h"
#include "support/gtktest.h"
#include "support/realinput.h"

#include <QTemporaryDir>

class tst_CommandKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shortcutsRunTheirMenuItems_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("typingInTheAddressBox");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("expectedWeb");
        QTest::addColumn<QStringList>("expectedWeb2");
        QTest::addColumn<bool>("opensHelp");
        const QStringList print{"PrintWithPrompt"};
        QTest::newRow("Ctrl+P on the service tab")
            << 1 << false << int(GDK_KEY_p) << QStringList() << print << false;
        QTest::newRow("Ctrl+P in the address box")
            << 2 << true << int(GDK_KEY_p) << print << QStringList() << false;
        QTest::newRow("Ctrl+H") << 1 << false << int(GDK_KEY_h) << QStringList() << QStringList()
                                << true;
        QTest::newRow("Ctrl+H in the address box")
            << 2 << true << int(GDK_KEY_h) << QStringList() << QStringList() << true;
    }
    void shortcutsRunTheirMenuItems()
    {
        QFETCH(int, tab);
        QFETCH(bool, typingInTheAddressBox);
        QFETCH(int, key);
        QFETCH(QStringList, expectedWeb);
        QFETCH(QStringList, expectedWeb2);
        QFETCH(bool, opensHelp);

        // One temporary folder serves as both the app folder and the state folder, so the help
        // file expected at the end is dir.path() + "/help.html".
        QTemporaryDir dir;
        FakePane web, web2;
        FakeTabStrip tabs;
        AddressBoxWidget box;
        FakeShell shell;
        browsing::CommandContext context;
        context.appFolder = dir.path();
        context.stateFolder = dir.path();
        // The rows map tab 1 to web2 and tab 2 to web: Ctrl+P with tab 1 selected must be recorded
        // on web2 only.
        context.panes = {&web2, &web};
        context.TabStrip1 = &tabs;
        context.Urlbox = &box;
        context.shell = &shell;
        browsing::Commands commands(context);
        Actions actions;
        actions.add("mnuPrint", &commands, [&] { commands.mnuPrint_Click(); }, {"<Control>p"});
        actions.add("mnuContents", &commands, [&] { commands.mnuContents_Click(); },
                    {"<Control>h"});
        tabs.selectTab(tab);

        // A real toplevel window, so the keys pass through GTK's own focus and shortcut handling
        // rather than a direct call.
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        GtkWidget* other = gtk_button_new_with_label("other");
        gtk_box_pack_start(GTK_BOX(row), box.widget(), TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(row), other, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window), row);
        actions.attach(window);
        gtk_widget_show_all(window);
        // If the window cannot be activated, the keys would not reach it, so the row stops here.
        QVERIFY(realinput::activate(window));
        if (typingInTheAddressBox) {
            gtk_widget_grab_focus(box.entry());
            realinput::typeText("http://shown.test/");
        } else {
            // Focus goes to the other button, so the shortcut must work without the address box
            // having the keyboard.
            gtk_widget_grab_focus(other);
        }

        realinput::keyClick(guint(key), GDK_CONTROL_MASK);

        QCOMPARE(web.calls, expectedWeb);
        QCOMPARE(web2.calls, expectedWeb2);
        QCOMPARE(shell.opened, opensHelp ? QStringList{dir.path() + "/help.html"} : QStringList());
        QCOMPARE(box.text(),
                 typingInTheAddressBox ? QStringLiteral("http://shown.test/") : QString());
        gtk_widget_destroy(window);
    }
};

CORV_GTK_TEST_MAIN(tst_CommandKeys)
#include "tst_commandkeys.moc"
