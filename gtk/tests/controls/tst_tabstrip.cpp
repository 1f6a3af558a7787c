// The tab strip on its own: Click runs once for every selection, by a click, a key or in
// code, and also when the selected tab is clicked or selected again; a click beside the
// tabs selects nothing. Only tab 1 has a tooltip.
#include "controls/tabstripwidget.h"
#include "support/gtktest.h"
#include "support/realinput.h"

#include <QSignalSpy>

// Each test gets a fresh two-tab strip in a shown, activated window, so real clicks and keys reach
// it. Tabs are numbered from 1, and tab 1 is selected at the start.
class tst_TabStrip : public QObject {
    Q_OBJECT
    std::unique_ptr<TabStripWidget> strip_;
    GtkWidget* window_ = nullptr;

private Q_SLOTS:
    void init()
    {
        strip_ = std::make_unique<TabStripWidget>();
        // Tab 1 gets the tooltip "first". Tab 2's empty tooltip text reads back as a null QString.
        strip_->addTabs({{"One", "first"}, {"Two", ""}});
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 400, 120);
        gtk_container_add(GTK_CONTAINER(window_), strip_->widget());
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));
    }
    void cleanup()
    {
        gtk_widget_destroy(window_);
        strip_.reset();
    }

    void addingTheTabsRaisesNoClick()
    {
        // This strip is in no window, so only adding the tabs could fire Click. The first tab
        // added starts selected.
        TabStripWidget strip;
        QSignalSpy clicks(&strip, &TabStrip::Click);
        strip.addTabs({{"One", "first"}, {"Two", ""}});
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(strip.count(), 2);
        QCOMPARE(strip.SelectedIndex(), 1);
        QCOMPARE(strip.tabToolTip(1), QStringLiteral("first"));
        QCOMPARE(strip.tabToolTip(2), QString());
        // Each tab's label widget is named "tab" plus its 1-based number.
        QCOMPARE(gtk_widget_get_name(strip.tabLabel(2)), "tab2");
    }

    void selectingInCodeClicksOnce_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("selects");
        QTest::addColumn<int>("selected");
        QTest::newRow("the other tab") << 2 << true << 2;
        QTest::newRow("the selected tab again") << 1 << true << 1;
        // Both 0 and one past the count are out of range, so selectTab returns false, fires no
        // Click, and tab 1 stays selected.
        QTest::newRow("zero") << 0 << false << 1;
        QTest::newRow("past the last") << 3 << false << 1;
    }
    void selectingInCodeClicksOnce()
    {
        QFETCH(int, index);
        QFETCH(bool, selects);
        QFETCH(int, selected);
        QSignalSpy clicks(strip_.get(), &TabStrip::Click);
        // This stays 0 when no Click runs, which is why the last comparison expects 0 for the
        // rejected rows.
        int selectedDuringClick = 0;
        connect(strip_.get(), &TabStrip::Click, this,
                [&] { selectedDuringClick = strip_->SelectedIndex(); });
        QCOMPARE(strip_->selectTab(index), selects);
        QCOMPARE(clicks.size(), selects ? 1 : 0);
        QCOMPARE(strip_->SelectedIndex(), selected);
        // The handler already sees the new selection.
        QCOMPARE(selectedDuringClick, selects ? selected : 0);
    }

    void clickingATabClicksOnce_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("the other tab") << 2;
        QTest::newRow("the selected tab") << 1;
    }
    void clickingATabClicksOnce()
    {
        QFETCH(int, tab);
        QSignalSpy clicks(strip_.get(), &TabStrip::Click);
        // realinput sends a real pointer click on the tab's label, so the selection goes through
        // the notebook's own handling and not through selectTab.
        realinput::click(strip_->tabLabel(tab));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(strip_->SelectedIndex(), tab);
        // A second click on the tab, now selected, is one more Click.
        realinput::click(strip_->tabLabel(tab));
        QCOMPARE(clicks.size(), 2);
    }

    void clicksBesideTheTabsSelectNothing_data()
    {
        QTest::addColumn<bool>("inTheHeader");
        QTest::newRow("the header right of the tabs") << true;
        QTest::newRow("the page below them") << false;
    }
    void clicksBesideTheTabsSelectNothing()
    {
        QFETCH(bool, inTheHeader);
        QSignalSpy clicks(strip_.get(), &TabStrip::Click);
        GtkWidget* notebook = strip_->widget();
        GtkAllocation tab{}, book{};
        gtk_widget_get_allocation(strip_->tabLabel(2), &tab);
        gtk_widget_get_allocation(notebook, &book);
        // The header point is 10 pixels in from the notebook's right edge, at the height of the
        // middle of tab 2. That height comes from the label's allocation, made relative to the
        // notebook by subtracting book.y. The page point is halfway across and 10 pixels above the
        // bottom.
        const int x = inTheHeader ? book.width - 10 : book.width / 2;
        const int y = inTheHeader ? tab.y - book.y + tab.height / 2 : book.height - 10;
        realinput::click(notebook, x, y);
        QCOMPARE(clicks.size(), 0);
        QCOMPARE(strip_->SelectedIndex(), 1);
    }

    void arrowKeysOnTheTabsClickOnce()
    {
        // Clicking tab 1 puts keyboard focus on the notebook, which the arrow key needs. The spy
        // starts after that click, so it is not counted.
        realinput::click(strip_->tabLabel(1));
        QVERIFY(gtk_widget_is_focus(strip_->widget()));
        QSignalSpy clicks(strip_.get(), &TabStrip::Click);
        realinput::keyClick(GDK_KEY_Right);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(strip_->SelectedIndex(), 2);
    }

    void tabsAreNamedForScreenReaders()
    {
        AtkObject* book = gtk_widget_get_accessible(strip_->widget());
        QCOMPARE(atk_object_get_role(book), ATK_ROLE_PAGE_TAB_LIST);
        QCOMPARE(atk_object_get_n_accessible_children(book), 2);
        for (int i = 0; i < 2; ++i) {
            AtkObject* tab = atk_object_ref_accessible_child(book, i);
            QCOMPARE(atk_object_get_role(tab), ATK_ROLE_PAGE_TAB);
            QCOMPARE(atk_object_get_name(tab), i == 0 ? "One" : "Two");
            AtkStateSet* states = atk_object_ref_state_set(tab);
            // Only the first child, tab 1, carries the selected state, because init leaves it
            // selected.
            QCOMPARE(bool(atk_state_set_contains_state(states, ATK_STATE_SELECTED)), i == 0);
            // The state set and the child both come from ref_ calls, so each is unreferenced at
            // the end of its pass.
            g_object_unref(states);
            g_object_unref(tab);
        }
    }
};

CORV_GTK_TEST_MAIN(tst_TabStrip)
#include "tst_tabstrip.moc"
