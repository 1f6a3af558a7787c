// Ctrl+S runs Get site info whatever has the keyboard, also while the user types in the
// real address box: the window's key comes first, and the text typed stays.
#include "controls/actions.h"
#include "controls/addressboxwidget.h"
#include "support/fakecontrols.h"
#include "support/fakepane.h"
#include "support/gtktest.h"
#include "support/realinput.h"
#include "tools/sitequeries.h"

// A single test with two data rows, both of which must post the same body and switch tabs the same
// way.
class tst_SiteQueryKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ctrlSGetsSiteInfo_data()
    {
        QTest::addColumn<bool>("typingInTheAddressBox");
        QTest::newRow("typing in the address box") << true;
        QTest::newRow("focus elsewhere") << false;
    }
    void ctrlSGetsSiteInfo()
    {
        QFETCH(bool, typingInTheAddressBox);
        FakePane web2;
        FakeTabStrip tabs;
        // The site-browser tab starts in front, so the switch to tab 1 can be seen.
        tabs.selectTab(2);
        AddressBoxWidget box;
        tools::SiteQueries queries("http://service.test", &box, &web2, &tabs);
        Actions actions;
        // Ctrl+S is bound to the window through attach below, not to any one widget, so it must
        // reach the query whichever widget has the keyboard.
        actions.add("mnuSnipe", &queries, [&] { (void)queries.mnuSnipe_Click(); }, {"<Control>s"});

        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        GtkWidget* other = gtk_button_new_with_label("other");
        gtk_box_pack_start(GTK_BOX(row), box.widget(), TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(row), other, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window), row);
        actions.attach(window);
        gtk_widget_show_all(window);
        // Key events only reach the window once it holds the keyboard, so the test stops here if
        // it never does.
        QVERIFY(realinput::activate(window));
        if (typingInTheAddressBox) {
            // Real typed keys in the focused entry, as opposed to the setText path below.
            gtk_widget_grab_focus(box.entry());
            realinput::typeText("a.example");
        } else {
            box.setText("a.example");
            gtk_widget_grab_focus(other);
        }

        realinput::keyClick(GDK_KEY_s, GDK_CONTROL_MASK);

        QCOMPARE(web2.posts.size(), 1);
        // "a.example" has nothing that needs escaping.
        QCOMPARE(web2.posts.first().body, QByteArray("searchType=0&keyword=a.example"));
        QCOMPARE(tabs.SelectedIndex(), 1);
        // The text typed stays in the box.
        QCOMPARE(box.text(), QStringLiteral("a.example"));
        // The box's list stays empty.
        QCOMPARE(box.count(), 0);
        // The window is owned by nothing on the stack and is destroyed here.
        gtk_widget_destroy(window);
    }
};

CORV_GTK_TEST_MAIN(tst_SiteQueryKeys)
#include "tst_sitequerykeys.moc"
