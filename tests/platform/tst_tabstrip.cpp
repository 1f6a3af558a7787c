// The tab strip on its own: Click runs once for every selection, by a click or in code,
// and also when the selected tab is clicked or selected again.
#include "platform/tabstrip.h"

#include <QSignalSpy>
#include <QTest>

// The fixture strip holds two tabs, numbered from 1, and is rebuilt for every slot, so each row
// starts with tab 1 selected.
class tst_TabStrip : public QObject {
    Q_OBJECT
    std::unique_ptr<TabStrip> strip_;

private slots:
    void init()
    {
        strip_ = std::make_unique<TabStrip>();
        // Each pair is a caption and a tool tip; "Two" gets an empty tip.
        strip_->addTabs({{"One", "first"}, {"Two", ""}});
        strip_->resize(300, 40);
        strip_->show();
        // Waiting until the strip is exposed gives the tabs their geometry, which the mouse test
        // reads through tabRect.
        QVERIFY(QTest::qWaitForWindowExposed(strip_.get()));
    }
    void cleanup() { strip_.reset(); }

    void addingTheTabsRaisesNoClick()
    {
        // A separate strip, not the fixture, so the spy is connected before addTabs runs.
        TabStrip strip;
        QSignalSpy clicks(&strip, &TabStrip::Click);
        strip.addTabs({{"One", ""}, {"Two", ""}});
        QCOMPARE(clicks.size(), 0);
        // Adding tabs leaves tab 1 selected even though no Click was emitted.
        QCOMPARE(strip.SelectedIndex(), 1);
        QCOMPARE(strip.tabToolTip(1), QString());
    }

    void selectingInCodeClicksOnce_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("selects");
        QTest::addColumn<int>("selected");
        QTest::newRow("the other tab") << 2 << true << 2;
        QTest::newRow("the selected tab again") << 1 << true << 1;
        // 0 and 3 lie outside 1..2: selectTab returns false, emits nothing and the selection stays
        // at 1.
        QTest::newRow("zero") << 0 << false << 1;
        QTest::newRow("past the last") << 3 << false << 1;
    }
    void selectingInCodeClicksOnce()
    {
        QFETCH(int, index);
        QFETCH(bool, selects);
        QFETCH(int, selected);
        QSignalSpy clicks(strip_.get(), &TabStrip::Click);
        QCOMPARE(strip_->selectTab(index), selects);
        QCOMPARE(clicks.size(), selects ? 1 : 0);
        QCOMPARE(strip_->SelectedIndex(), selected);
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
        // tabRect takes a zero-based index while tab numbers start at 1, so tab 2 is clicked at
        // the centre of tabRect(1).
        QTest::mouseClick(strip_.get(), Qt::LeftButton, {}, strip_->tabRect(tab - 1).center());
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(strip_->SelectedIndex(), tab);
    }
};

QTEST_MAIN(tst_TabStrip)
#include "tst_tabstrip.moc"
