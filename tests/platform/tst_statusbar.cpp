// The status bar on its own: five numbered panels, each holding the text it is given;
// the three lock panels show their caption always and are dimmed while off.
#include "platform/statusbar.h"

#include <QLabel>
#include <QTest>

// Each slot builds its own StatusBar, so no text or lock state carries over between tests; panels
// are reached by their number 1 to 5, and 3, 4 and 5 are the NUM, CAPS and INS lock panels.
class tst_StatusBar : public QObject {
    Q_OBJECT

private slots:
    void panelsHoldTheirTexts()
    {
        StatusBar bar;
        // All five are written before any is read back, so a write that landed in a neighbouring
        // panel would show up in the second loop.
        for (int i = 1; i <= 5; ++i)
            bar.setPanelText(i, QStringLiteral("panel %1").arg(i));
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(bar.panelText(i), QStringLiteral("panel %1").arg(i));
        // Numbers outside 1..5 name no panel.
        bar.setPanelText(0, "none");
        bar.setPanelText(6, "none");
        // The writes to 0 and 6 must leave nothing behind: reading those numbers gives an empty
        // QString, and panel(6) must return a null pointer.
        QCOMPARE(bar.panelText(0), QString());
        QCOMPARE(bar.panelText(6), QString());
        QVERIFY(!bar.panel(6));
    }

    void lockPanelsDimWhileOff_data()
    {
        QTest::addColumn<bool>("num");
        QTest::addColumn<bool>("caps");
        QTest::addColumn<bool>("insert");
        // One row per lock alone, plus all off and all on, so a panel that followed a neighbour's
        // flag instead of its own fails in one of the single rows.
        QTest::newRow("all off") << false << false << false;
        QTest::newRow("num") << true << false << false;
        QTest::newRow("caps") << false << true << false;
        QTest::newRow("insert") << false << false << true;
        QTest::newRow("all on") << true << true << true;
    }
    void lockPanelsDimWhileOff()
    {
        QFETCH(bool, num);
        QFETCH(bool, caps);
        QFETCH(bool, insert);
        StatusBar bar;
        // Panel 1 is given text first so the last two checks can show that setLockStates leaves it
        // enabled and its text untouched.
        bar.setPanelText(1, "Ready.");
        bar.setLockStates(num, caps, insert);
        // Enabled equals the lock's state: a panel is disabled, and so dimmed, exactly when its
        // lock is off.
        QCOMPARE(bar.panel(3)->isEnabled(), num);
        QCOMPARE(bar.panel(4)->isEnabled(), caps);
        QCOMPARE(bar.panel(5)->isEnabled(), insert);
        // The captions stay the same whatever the flags are; in "all off" panel 3 still reads
        // "NUM" while disabled.
        QCOMPARE(bar.panelText(3), QStringLiteral("NUM"));
        QCOMPARE(bar.panelText(4), QStringLiteral("CAPS"));
        QCOMPARE(bar.panelText(5), QStringLiteral("INS"));
        QVERIFY(bar.panel(1)->isEnabled());
        QCOMPARE(bar.panelText(1), QStringLiteral("Ready."));
    }
};

QTEST_MAIN(tst_StatusBar)
#include "tst_statusbar.moc"
