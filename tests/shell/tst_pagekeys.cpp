// The find bar and the zoom keys of the main window, on fake panes: they act on the pane
// of the selected tab and leave the described window as it is.
#include "downloads/downloadswindow.h"
#include "platform/findbar.h"
#include "platform/tabstrip.h"
#include "support/fakedownload.h"
#include "support/mainwindowfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

class tst_PageKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    frmWeb& w() { return *f_->window; }
    FakePane* paneOnTab(int tab) { return tab == 1 ? f_->web2 : f_->web; }
    FindBar* barOnTab(int tab) { return tab == 1 ? w().Web2FindBar : w().WebFindBar; }

    void startOnTab(int tab)
    {
        f_->start();
        w().TabStrip1->selectTab(tab);
        w().show();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        f_->web->clearCalls();
        f_->web2->clearCalls();
    }

private slots:
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    void findBarSearchesThePaneInView_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("service tab") << 1;
        QTest::newRow("site browser tab") << 2;
    }
    void findBarSearchesThePaneInView()
    {
        QFETCH(int, tab);
        startOnTab(tab);
        FakePane* pane = paneOnTab(tab);
        FakePane* other = paneOnTab(3 - tab);
        FindBar* bar = barOnTab(tab);
        const QRect paneBefore = pane->widget()->geometry();

        QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), bar->field);
        // Across the pane's top, its controls at the right; the page gives up that strip,
        // the pane itself stays where it was.
        QCOMPARE(bar->parentWidget(), pane->widget());
        QCOMPARE(bar->geometry(), QRect(0, 0, pane->widget()->width(), bar->height()));
        QVERIFY(bar->height() > 0);
        QCOMPARE(pane->reservedTop(), bar->height());
        QCOMPARE(other->reservedTop(), 0);
        const QRect closeBox(bar->closeButton->mapTo(pane->widget(), QPoint(0, 0)),
                             bar->closeButton->size());
        QVERIFY(closeBox.right() >= pane->widget()->width() - 10);
        QCOMPARE(pane->widget()->geometry(), paneBefore);

        QTest::keyClicks(bar->field, "Link");
        QCOMPARE(pane->calls,
                 (QStringList{"findText(L)", "findText(Li)", "findText(Lin)", "findText(Link)"}));
        pane->fireFindTextFinished(3, 12);
        QCOMPARE(bar->result->text(), QStringLiteral("3 of 12"));
        pane->fireFindTextFinished(0, 0);
        QCOMPARE(bar->result->text(), QStringLiteral("No matches"));

        pane->clearCalls();
        QTest::keyClick(bar->field, Qt::Key_Return);
        QTest::keyClick(bar->field, Qt::Key_Enter, Qt::ShiftModifier);
        QTest::keyClick(&w(), Qt::Key_F3);
        QTest::keyClick(&w(), Qt::Key_F3, Qt::ShiftModifier);
        bar->next->click();
        bar->previous->click();
        QCOMPARE(pane->calls, (QStringList{"findText(Link)", "findText(Link, backward)",
                                           "findText(Link)", "findText(Link, backward)",
                                           "findText(Link)", "findText(Link, backward)"}));

        pane->clearCalls();
        QTest::keyClick(bar->field, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        QCOMPARE(pane->calls, QStringList{"stopFinding"});
        QCOMPARE(pane->reservedTop(), 0);
        QVERIFY(pane->widget()->hasFocus());
        QCOMPARE(other->calls, QStringList());
    }

    void closeButtonAndTabChangeHideTheBar()
    {
        startOnTab(2);
        QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
        QTest::keyClicks(w().WebFindBar->field, "x");
        w().WebFindBar->closeButton->click();
        QVERIFY(!w().WebFindBar->isVisible());
        QVERIFY(f_->web->widget()->hasFocus());

        QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w().WebFindBar->isVisible());
        QCOMPARE(w().WebFindBar->field->selectedText(), QStringLiteral("x"));
        // The strip follows the pane's width.
        w().resize(w().width() - 120, w().height());
        QTRY_COMPARE(w().WebFindBar->width(), f_->web->widget()->width());
        w().TabStrip1->selectTab(1);
        QVERIFY(!w().WebFindBar->isVisible());
        QVERIFY(!w().Web2FindBar->isVisible());
        QCOMPARE(f_->web->reservedTop(), 0);
    }

    void zoomKeysStepThePaneInView_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<qreal>("zoom");
        const int plus = Qt::Key_Plus, equal = Qt::Key_Equal, minus = Qt::Key_Minus,
                  zero = Qt::Key_0;
        QTest::newRow("plus") << QList<int>{plus} << 1.1;
        QTest::newRow("equals is plus") << QList<int>{equal, equal} << 1.25;
        QTest::newRow("minus") << QList<int>{minus, minus, minus} << 0.75;
        QTest::newRow("zero restores") << QList<int>{plus, plus, zero} << 1.0;
        QTest::newRow("stops at 500 %") << QList<int>(12, plus) << 5.0;
        QTest::newRow("stops at 25 %") << QList<int>(12, minus) << 0.25;
    }
    void zoomKeysStepThePaneInView()
    {
        QFETCH(QList<int>, keys);
        QFETCH(qreal, zoom);
        for (int tab : {1, 2}) {
            startOnTab(tab);
            for (int key : keys)
                QTest::keyClick(&w(), Qt::Key(key), Qt::ControlModifier);
            QCOMPARE(paneOnTab(tab)->zoomFactor(), zoom);
            QCOMPARE(paneOnTab(3 - tab)->zoomFactor(), 1.0);
        }
    }

    // Window keys in no menu bring back the closed Downloads window, from either tab.
    void downloadsKeysShowTheClosedWindow_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QKeyCombination>("key");
        for (int tab : {1, 2}) {
            const QByteArray on = tab == 1 ? " on the service tab" : " on the site browser tab";
            QTest::newRow("Ctrl+J" + on) << tab << (Qt::CTRL | Qt::Key_J);
            QTest::newRow("Ctrl+Shift+Y" + on) << tab << (Qt::CTRL | Qt::SHIFT | Qt::Key_Y);
        }
    }
    void downloadsKeysShowTheClosedWindow()
    {
        QFETCH(int, tab);
        QFETCH(QKeyCombination, key);
        startOnTab(tab);
        DownloadsWindow* downloads = w().downloads();
        auto* older = new FakeDownload(QStringLiteral("/tmp/older.bin"));
        paneOnTab(tab)->fireDownloadAccepted(older);
        older->set(DownloadItem::State::Finished, 5, 5);
        paneOnTab(3 - tab)->fireDownloadAccepted(new FakeDownload(QStringLiteral("/tmp/new.bin")));
        QVERIFY(downloads->isVisible());
        downloads->close();
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));

        QTest::keyClick(&w(), key.key(), key.keyboardModifiers());
        QVERIFY(downloads->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(downloads));
        QCOMPARE(QApplication::focusWidget(), downloads->rows().first()->cancelButton);
        QCOMPARE(downloads->rows().size(), 2);
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(f_->web2->calls, QStringList());
    }

    // The keys the menus own keep their meaning.
    void menuKeysAreNotTaken()
    {
        startOnTab(2);
        f_->web->setHasDocument(true);
        QTest::keyClick(&w(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(f_->web->calls, QStringList{"PrintWithPrompt"});
        QVERIFY(!w().WebFindBar->isVisible());
    }
};

QTEST_MAIN(tst_PageKeys)
#include "tst_pagekeys.moc"
