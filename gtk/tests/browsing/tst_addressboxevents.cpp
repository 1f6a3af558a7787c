// Keys typed into the real address box, wired to the page events on a fake site-browser
// pane: Enter (either key) opens the text exactly as typed and appends it to the list; any
// other key only edits; picking an entry from the list, by a click or an arrow key, only
// puts it into the text, and Enter then opens it.
#include "browsing/pageevents.h"
#include "controls/addressboxwidget.h"
#include "support/fakepane.h"
#include "support/gtktest.h"
#include "support/realinput.h"

namespace {
// The address the fake pane reports as finished in the load tests.
const QString kPage = QStringLiteral("http://page.test/index.html");
}

class tst_AddressBoxEvents : public QObject {
    Q_OBJECT
    std::unique_ptr<FakePane> web_;
    // A second pane never handed to PageEvents; each key test checks it stays untouched.
    std::unique_ptr<FakePane> web2_;
    std::unique_ptr<AddressBoxWidget> box_;
    // Joins web_ and the box; its status callback stores the text in status_, and its other
    // callback ignores what it gets.
    std::unique_ptr<browsing::PageEvents> events_;
    // A real top-level window holding the box, so keys arrive through GTK as typed input.
    GtkWidget* window_ = nullptr;
    QString status_;

private Q_SLOTS:
    void init()
    {
        web_ = std::make_unique<FakePane>();
        web2_ = std::make_unique<FakePane>();
        box_ = std::make_unique<AddressBoxWidget>();
        events_ = std::make_unique<browsing::PageEvents>(
            web_.get(), box_.get(), [this](const QString& text) { status_ = text; },
            [](const QString&) {});
        events_->wireEvents();
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_container_add(GTK_CONTAINER(window_), box_->widget());
        gtk_window_set_default_size(GTK_WINDOW(window_), 600, 30);
        gtk_widget_show_all(window_);
        // The test fails here if the window cannot be made active; the entry then takes the focus
        // so typed keys land in it.
        QVERIFY(realinput::activate(window_));
        gtk_widget_grab_focus(box_->entry());
    }
    void cleanup()
    {
        // The window is destroyed first, while box_, events_ and the fakes still exist.
        gtk_widget_destroy(window_);
        events_.reset();
        box_.reset();
        web2_.reset();
        web_.reset();
    }

    void keysInTheAddressBox_data()
    {
        QTest::addColumn<QStringList>("listBefore");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("expectedCalls");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QStringList>("expectedList");

        const QString a = QStringLiteral("http://a.test/");
        QTest::newRow("Return opens the text and appends it")
            << QStringList() << a << int(GDK_KEY_Return) << QStringList{"load(" + a + ")"} << a
            << QStringList{a};
        QTest::newRow("keypad Enter does the same")
            << QStringList() << a << int(GDK_KEY_KP_Enter) << QStringList{"load(" + a + ")"} << a
            << QStringList{a};
        // The pane reads the address out of the text; the list keeps the text as typed.
        QTest::newRow("the text goes unchanged, spaces and all")
            << QStringList() << "  http://a.test/x " << int(GDK_KEY_Return)
            << QStringList{"load(http://a.test/x)"} << "  http://a.test/x "
            << QStringList{"  http://a.test/x "};
        // An empty text loads nothing yet is still appended, unlike the refused rows below, which
        // append nothing.
        QTest::newRow("an empty box opens nothing and appends an empty entry")
            << QStringList() << "" << int(GDK_KEY_Return) << QStringList() << "" << QStringList{""};
        QTest::newRow("the typed case is kept while the list holds another spelling")
            << QStringList{"HTTP://A.TEST/PATH"} << "http://a.test/Path" << int(GDK_KEY_Return)
            << QStringList{"load(http://a.test/Path)"} << "http://a.test/Path"
            << QStringList{"HTTP://A.TEST/PATH", "http://a.test/Path"};
        // Enter never removes a duplicate from the list.
        QTest::newRow("an address already listed is appended again")
            << QStringList{a} << a << int(GDK_KEY_Return) << QStringList{"load(" + a + ")"} << a
            << QStringList{a, a};
        // The pane reads no address in these: nothing loads and the list keeps nothing.
        QTest::newRow("a refused address is not appended")
            << QStringList{a} << "javascript:alert(1)" << int(GDK_KEY_Return) << QStringList()
            << "javascript:alert(1)" << QStringList{a};
        QTest::newRow("words are not an address")
            << QStringList{a} << "  just words " << int(GDK_KEY_Return) << QStringList()
            << "  just words " << QStringList{a};
        // Keys other than Enter only edit the text: no load, and the list stays as before.
        QTest::newRow("a letter is only typed")
            << QStringList{a} << "http://b.test" << int(GDK_KEY_x) << QStringList()
            << "http://b.testx" << QStringList{a};
        QTest::newRow("a space is only typed")
            << QStringList{a} << "http://b.test" << int(GDK_KEY_space) << QStringList()
            << "http://b.test " << QStringList{a};
        QTest::newRow("Backspace only deletes")
            << QStringList{a} << "http://b.test" << int(GDK_KEY_BackSpace) << QStringList()
            << "http://b.tes" << QStringList{a};
        QTest::newRow("Escape does nothing here")
            << QStringList{a} << "http://b.test" << int(GDK_KEY_Escape) << QStringList()
            << "http://b.test" << QStringList{a};
    }
    void keysInTheAddressBox()
    {
        QFETCH(QStringList, listBefore);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QStringList, expectedCalls);
        QFETCH(QString, expectedText);
        QFETCH(QStringList, expectedList);

        for (const QString& item : listBefore)
            box_->appendItem(item);
        // The box is emptied after the list is filled, so the typed text alone is what Enter sees.
        box_->setText(QString());
        realinput::typeText(typed);
        // Typing alone must leave exactly the typed text and load nothing.
        QCOMPARE(box_->text(), typed);
        QCOMPARE(web_->calls, QStringList());

        realinput::keyClick(guint(key));

        QCOMPARE(web_->calls, expectedCalls);
        QCOMPARE(box_->text(), expectedText);
        QCOMPARE(box_->items(), expectedList);
        // web2_ must stay untouched by every key.
        QCOMPARE(web2_->calls, QStringList());
    }

    void pickingAnEntryDoesNotOpenIt_data()
    {
        QTest::addColumn<bool>("withTheList");
        QTest::newRow("clicked in the drop-down list") << true;
        QTest::newRow("chosen with the arrow key") << false;
    }
    void pickingAnEntryDoesNotOpenIt()
    {
        QFETCH(bool, withTheList);
        const QStringList list{"http://one.test/", "http://two.test/"};
        for (const QString& item : list)
            box_->appendItem(item);
        // With an empty box, the first Down puts the first entry into the text.
        realinput::keyClick(GDK_KEY_Down);
        QCOMPARE(box_->text(), list.first());

        if (withTheList) {
            // The button opens the drop-down list; the test waits until its tree view is mapped.
            realinput::click(box_->button());
            QTRY_VERIFY(gtk_widget_get_mapped(box_->list()));
            GdkRectangle row{};
            // Finds the second row's cell, converts it from the tree's bin-window coordinates to
            // widget coordinates, and clicks 10 px in from its left edge at half its height.
            GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
            gtk_tree_view_get_cell_area(GTK_TREE_VIEW(box_->list()), path, nullptr, &row);
            gtk_tree_path_free(path);
            int x = 0, y = 0;
            gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(box_->list()), row.x,
                                                              row.y, &x, &y);
            realinput::click(box_->list(), x + 10, y + row.height / 2);
            // The click has to close the list before the text is checked.
            QTRY_VERIFY(!box_->isListShown());
        } else {
            // The second Down moves from the first entry to the second.
            realinput::keyClick(GDK_KEY_Down);
        }

        // Either way the second entry is only in the text: nothing loads and the list is
        // unchanged.
        QCOMPARE(box_->text(), QStringLiteral("http://two.test/"));
        QCOMPARE(web_->calls, QStringList());
        QCOMPARE(box_->items(), list);

        // Enter then opens it and appends it, so the list gains a duplicate.
        realinput::keyClick(GDK_KEY_Return);
        QCOMPARE(web_->calls, QStringList{"load(http://two.test/)"});
        QCOMPARE(box_->items(), list + QStringList{"http://two.test/"});
    }

    void aVisitStartedWithEnterAddsTwoEntries()
    {
        realinput::typeText(kPage);
        realinput::keyClick(GDK_KEY_Return);
        // Enter appended the typed address and loaded it; the finished load appends the page's
        // address again, giving two equal entries.
        web_->fireLoad(kPage);
        QCOMPARE(box_->items(), (QStringList{kPage, kPage}));
        QCOMPARE(box_->text(), kPage);
        // A finished load also sets the status text through the callback given in init.
        QCOMPARE(status_, QStringLiteral("Document Finished."));
    }

    // A page that finishes while the user types an address leaves the typing alone, as a
    // desktop browser does; once the user is done with the box, the page's address shows.
    void aPageFinishingNeverOverwritesTyping_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("expectedText");
        const QString typed = QStringLiteral("http://typed.te");
        QTest::newRow("typing under way: kept") << "" << typed;
        QTest::newRow("typed over the selected address: kept") << "select" << typed;
        QTest::newRow("the keyboard went elsewhere: the address shows") << "leave" << kPage;
        QTest::newRow("the program set the text since: the address shows") << "set" << kPage;
    }
    void aPageFinishingNeverOverwritesTyping()
    {
        QFETCH(QString, before);
        QFETCH(QString, expectedText);
        box_->setText(QStringLiteral("http://start.test/"));
        // "select" types over the whole selected address; the other cases put the cursor at the
        // end and empty the box before typing.
        if (before == "select")
            box_->focusWithTextSelected();
        else
            gtk_editable_set_position(GTK_EDITABLE(box_->entry()), -1);
        if (before != "select")
            box_->setText(QString());
        realinput::typeText(QStringLiteral("http://typed.te"));
        // "leave" takes the focus off the box; "set" replaces the text from the program with the
        // same characters.
        if (before == "leave")
            gtk_window_set_focus(GTK_WINDOW(window_), nullptr);
        else if (before == "set")
            box_->setText(QStringLiteral("http://typed.te"));

        web_->fireLoad(kPage);
        QCOMPARE(box_->text(), expectedText);
        QCOMPARE(status_, QStringLiteral("Document Finished."));
        // Only when the typing was kept does the test go on to finish the address.
        if (expectedText != "http://typed.te")
            return;
        // The rest of the address goes on where the typing was; Enter opens it whole.
        realinput::typeText(QStringLiteral("st/"));
        realinput::keyClick(GDK_KEY_Return);
        const QString whole = QStringLiteral("http://typed.test/");
        QCOMPARE(web_->calls, QStringList{"load(" + whole + ")"});
        web_->fireLoad(whole);
        // The finished load of the whole address now shows in the box.
        QCOMPARE(box_->text(), whole);
    }

    void theListKeepsEveryDuplicate()
    {
        // 10000 loads of one page give 10000 entries: the list neither caps nor merges them, and
        // the text still shows the page.
        const int loads = 10000;
        for (int i = 0; i < loads; ++i)
            web_->fireLoad(kPage);
        QCOMPARE(box_->count(), loads);
        QCOMPARE(box_->itemText(0), kPage);
        QCOMPARE(box_->itemText(loads - 1), kPage);
        QCOMPARE(box_->text(), kPage);
    }
};

CORV_GTK_TEST_MAIN(tst_AddressBoxEvents)
#include "tst_addressboxevents.moc"
