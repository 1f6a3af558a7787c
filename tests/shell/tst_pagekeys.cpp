// The window's keys in no menu (find, zoom, the browser keys, the Downloads window) on fake
// panes: they act on the pane of the selected tab, reach the window while the page has the
// keyboard, and leave the described window as it is. The find bar's count for screen readers.
#include "downloads/downloadswindow.h"
#include "platform/addressbox.h"
#include "platform/findbar.h"
#include "platform/tabstrip.h"
#include "support/fakedownload.h"
#include "support/mainwindowfixture.h"
#include "support/menus.h"

#include <QAccessible>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The keys a widget received.
class KeyRecorder : public QObject {
public:
    // Installs the recorder as an event filter on the watched widget, so each event for that
    // widget passes through eventFilter before the widget sees it.
    explicit KeyRecorder(QWidget* watched) { watched->installEventFilter(this); }
    QList<int> keys;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys << static_cast<QKeyEvent*>(event)->key();
        // Returning false lets the key go on to the widget, so recording never takes a key away
        // from the page; the Esc checks rely on the page still getting its keys.
        return false;
    }
};

}

class tst_PageKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    // The window belongs to the fixture and is rebuilt for every test function and data row.
    frmWeb& w() { return *f_->window; }
    // Tab 1 maps to web2 and any other tab to web, so for tabs 1 and 2 the expression 3 - tab used
    // below names the pane of the other tab.
    FakePane* paneOnTab(int tab) { return tab == 1 ? f_->web2 : f_->web; }
    // Pairs each pane with its own find bar, in the same mapping as paneOnTab.
    FindBar* barOnTab(int tab) { return tab == 1 ? w().Web2FindBar : w().WebFindBar; }

    // Selects the tab before showing the window and waits until the window is active, so that key
    // clicks reach a focused window; then it clears both panes' calls so that only calls the test
    // itself causes are compared.
    void startOnTab(int tab)
    {
        f_->start();
        w().TabStrip1->selectTab(tab);
        w().show();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        f_->web->clearCalls();
        f_->web2->clearCalls();
    }
    // The page in view has the keyboard.
    void focusPage(int tab)
    {
        // MouseFocusReason gives the page the keyboard as a click would; the next line fails early
        // if the widget cannot take focus.
        paneOnTab(tab)->widget()->setFocus(Qt::MouseFocusReason);
        QCOMPARE(QApplication::focusWidget(), paneOnTab(tab)->widget());
    }
    // A key as the keyboard sends it: to the widget that has the keyboard.
    static void press(QKeyCombination key)
    {
        // Sending the key to the focus widget, not the window, makes the window's keys travel the
        // way a real key does. A failed QVERIFY here only returns from this helper.
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
    }

private slots:
    // A new fixture for every test function and data row, so calls, zoom and window state do not
    // carry over.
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
        // The other tab's pane, which must stay untouched by the find bar.
        FakePane* other = paneOnTab(3 - tab);
        FindBar* bar = barOnTab(tab);
        // Kept to show that opening the bar neither moves nor resizes the pane's widget.
        const QRect paneBefore = pane->widget()->geometry();

        // Ctrl+F goes to the window while no page has the keyboard; the bar must still open on the
        // selected tab's pane and take the keyboard.
        QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), bar->field);
        // Across the pane's top, its controls at the right; the page gives up that strip,
        // the pane itself stays where it was.
        QCOMPARE(bar->parentWidget(), pane->widget());
        // The bar fills the pane's full width from its top-left corner.
        QCOMPARE(bar->geometry(), QRect(0, 0, pane->widget()->width(), bar->height()));
        QVERIFY(bar->height() > 0);
        // The page gives up exactly the bar's height through reservePageTop; the other pane
        // reserves nothing.
        QCOMPARE(pane->reservedTop(), bar->height());
        QCOMPARE(other->reservedTop(), 0);
        // The close button's box is mapped into pane coordinates, and its right edge must lie
        // within 10 pixels of the pane's right edge.
        const QRect closeBox(bar->closeButton->mapTo(pane->widget(), QPoint(0, 0)),
                             bar->closeButton->size());
        QVERIFY(closeBox.right() >= pane->widget()->width() - 10);
        QCOMPARE(pane->widget()->geometry(), paneBefore);

        // keyClicks types one character at a time, so the pane searches after each keystroke: L,
        // Li, Lin, Link.
        QTest::keyClicks(bar->field, "Link");
        QCOMPARE(pane->calls,
                 (QStringList{"findText(L)", "findText(Li)", "findText(Lin)", "findText(Link)"}));
        // The count label follows the pane's result: 3 of 12 reads "3 of 12", and 0 of 0 reads "No
        // matches".
        pane->fireFindTextFinished(3, 12);
        QCOMPARE(bar->result->text(), QStringLiteral("3 of 12"));
        pane->fireFindTextFinished(0, 0);
        QCOMPARE(bar->result->text(), QStringLiteral("No matches"));

        pane->clearCalls();
        // Six ways to step through the matches: Return, F3 and the next button search forward;
        // Shift+Enter, Shift+F3 and the previous button search backward, each with the current
        // text.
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
        // Esc in the field hides the bar, ends the search once, hands the reserved strip back and
        // returns the keyboard to the page; the other pane got no calls at any point.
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
        // The close button has the same effect as Esc: the bar is hidden and the page has the
        // keyboard again.
        w().WebFindBar->closeButton->click();
        QVERIFY(!w().WebFindBar->isVisible());
        QVERIFY(f_->web->widget()->hasFocus());

        QTest::keyClick(&w(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(w().WebFindBar->isVisible());
        // Reopening keeps the last text, selected in full, so typing replaces it.
        QCOMPARE(w().WebFindBar->field->selectedText(), QStringLiteral("x"));
        // The strip follows the pane's width.
        w().resize(w().width() - 120, w().height());
        // QTRY because the resize reaches the bar only once layout events have been processed.
        QTRY_COMPARE(w().WebFindBar->width(), f_->web->widget()->width());
        // Changing tabs hides the open bar and gives the page its strip back, and it does not open
        // the other tab's bar.
        w().TabStrip1->selectTab(1);
        QVERIFY(!w().WebFindBar->isVisible());
        QVERIFY(!w().Web2FindBar->isVisible());
        QCOMPARE(f_->web->reservedTop(), 0);
    }

    void zoomKeysStepThePaneInView_data()
    {
        // The keys are stored as ints in a QList<int> and turned back into Qt::Key when pressed.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<qreal>("zoom");
        const int plus = Qt::Key_Plus, equal = Qt::Key_Equal, minus = Qt::Key_Minus,
                  zero = Qt::Key_0;
        QTest::newRow("plus") << QList<int>{plus} << 1.1;
        // Two presses of = give 1.25, while one + gives 1.1, so the steps are not a fixed amount.
        QTest::newRow("equals is plus") << QList<int>{equal, equal} << 1.25;
        QTest::newRow("minus") << QList<int>{minus, minus, minus} << 0.75;
        QTest::newRow("zero restores") << QList<int>{plus, plus, zero} << 1.0;
        // Twelve presses in one direction end at the limit, 5.0 or 0.25, and go no further.
        QTest::newRow("stops at 500 %") << QList<int>(12, plus) << 5.0;
        QTest::newRow("stops at 25 %") << QList<int>(12, minus) << 0.25;
    }
    void zoomKeysStepThePaneInView()
    {
        QFETCH(QList<int>, keys);
        QFETCH(qreal, zoom);
        // Each row runs on both tabs; each pass restarts on its tab and presses every key with
        // Ctrl.
        for (int tab : {1, 2}) {
            startOnTab(tab);
            for (int key : keys)
                QTest::keyClick(&w(), Qt::Key(key), Qt::ControlModifier);
            QCOMPARE(paneOnTab(tab)->zoomFactor(), zoom);
            // Only the pane in view zooms; the other pane stays at 1.0.
            QCOMPARE(paneOnTab(3 - tab)->zoomFactor(), 1.0);
        }
    }

    // Window keys in no menu bring back the closed Downloads window, from either tab.
    void downloadsKeysShowTheClosedWindow_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QKeyCombination>("key");
        // Every key on each tab, so that the Downloads window can be reached from both panes.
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
        // One download from the pane in view, set to finished (5 of 5), and one from the other
        // pane that is still open; accepting a download shows the Downloads window.
        auto* older = new FakeDownload(QStringLiteral("/tmp/older.bin"));
        paneOnTab(tab)->fireDownloadAccepted(older);
        older->set(DownloadItem::State::Finished, 5, 5);
        paneOnTab(3 - tab)->fireDownloadAccepted(new FakeDownload(QStringLiteral("/tmp/new.bin")));
        QVERIFY(downloads->isVisible());
        // The window is closed and the main window made active again, so the key below goes to the
        // main window.
        downloads->close();
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));

        QTest::keyClick(&w(), key.key(), key.keyboardModifiers());
        QVERIFY(downloads->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(downloads));
        // The keyboard lands on the first row's cancel button, the listed rows are kept, and
        // neither pane got any call.
        QCOMPARE(QApplication::focusWidget(), downloads->rows().first()->cancelButton);
        QCOMPARE(downloads->rows().size(), 2);
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(f_->web2->calls, QStringList());
    }

    // Each key pressed while the page in view has the keyboard; the tab changes go through
    // the tab strip's Click handler, which shows the pane and hides the other one.
    void browserKeysActOnThePaneInView_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QStringList>("paneCalls");
        QTest::addColumn<int>("tabAfter");
        QTest::addColumn<QString>("keyboardAfter");
        QTest::addColumn<bool>("opensHelp");
        const QStringList none;
        // Adds one row. keyboard is either "page" or "address box", and help defaults to false, so
        // only the F1 row expects help to open.
        const auto row = [](const char* name, int tab, QKeyCombination key,
                            const QStringList& calls, int tabAfter, const char* keyboard,
                            bool help = false) {
            QTest::newRow(name) << tab << key << calls << tabAfter << QString::fromLatin1(keyboard)
                                << help;
        };
        row("F5, service pane", 1, Qt::Key_F5, {"Refresh"}, 1, "page");
        row("F5, site browser", 2, Qt::Key_F5, {"Refresh"}, 2, "page");
        row("Ctrl+R", 2, Qt::CTRL | Qt::Key_R, {"Refresh"}, 2, "page");
        row("Alt+Left, service pane", 1, Qt::ALT | Qt::Key_Left, {"GoBack"}, 1, "page");
        row("Alt+Left, site browser", 2, Qt::ALT | Qt::Key_Left, {"GoBack"}, 2, "page");
        row("Alt+Right", 2, Qt::ALT | Qt::Key_Right, {"GoForward"}, 2, "page");
        // The address keys on the service tab switch to the site browser tab (tab 2) and put the
        // keyboard in its address box.
        row("Ctrl+L from the service pane", 1, Qt::CTRL | Qt::Key_L, none, 2, "address box");
        row("Ctrl+L", 2, Qt::CTRL | Qt::Key_L, none, 2, "address box");
        row("Alt+D", 1, Qt::ALT | Qt::Key_D, none, 2, "address box");
        row("F6", 1, Qt::Key_F6, none, 2, "address box");
        // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PageDown and Ctrl+PageUp move between the two tabs in
        // both directions and leave the keyboard on the page now in view.
        row("Ctrl+Tab", 1, Qt::CTRL | Qt::Key_Tab, none, 2, "page");
        row("Ctrl+Tab back", 2, Qt::CTRL | Qt::Key_Tab, none, 1, "page");
        row("Ctrl+Shift+Tab", 2, Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, none, 1, "page");
        row("Ctrl+PageDown", 1, Qt::CTRL | Qt::Key_PageDown, none, 2, "page");
        row("Ctrl+PageUp", 2, Qt::CTRL | Qt::Key_PageUp, none, 1, "page");
        // F1 calls neither pane and opens help through the shell.
        row("F1", 2, Qt::Key_F1, none, 2, "page", true);
    }
    void browserKeysActOnThePaneInView()
    {
        QFETCH(int, tab);
        QFETCH(QKeyCombination, key);
        QFETCH(QStringList, paneCalls);
        QFETCH(int, tabAfter);
        QFETCH(QString, keyboardAfter);
        QFETCH(bool, opensHelp);
        startOnTab(tab);
        // A known address, so the address-box rows can check that it is selected in full and that
        // no key changes it.
        w().Urlbox->setText(QStringLiteral("http://shown.test/"));
        focusPage(tab);
        int clicks = 0;
        // Counts the tab strip's Click signals, to show that the tab changes go through its
        // handler.
        connect(w().TabStrip1, &TabStrip::Click, this, [&clicks] { ++clicks; });

        press(key);

        QCOMPARE(paneOnTab(tab)->calls, paneCalls);
        QCOMPARE(paneOnTab(3 - tab)->calls, QStringList());
        QCOMPARE(w().TabStrip1->SelectedIndex(), tabAfter);
        // One Click whenever the tab changes or the address box takes the keyboard, else none; for
        // example Ctrl+L on tab 2 expects 1, and F5 on tab 2 expects 0.
        QCOMPARE(clicks, tabAfter != tab || keyboardAfter == "address box" ? 1 : 0);
        // The pane of the selected tab is shown and the other pane is hidden.
        QCOMPARE(paneOnTab(tabAfter)->widget()->isVisible(), true);
        QCOMPARE(paneOnTab(3 - tabAfter)->widget()->isVisible(), false);
        if (keyboardAfter == "page") {
            QCOMPARE(QApplication::focusWidget(), paneOnTab(tabAfter)->widget());
        } else {
            QCOMPARE(QApplication::focusWidget(), w().Urlbox);
            QCOMPARE(w().Urlbox->lineEdit()->selectedText(), QStringLiteral("http://shown.test/"));
        }
        QCOMPARE(f_->shell.opened.size(), opensHelp ? 1 : 0);
        QCOMPARE(w().Urlbox->text(), QStringLiteral("http://shown.test/"));
        // No popup, such as a menu, is left open by the key.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    // Esc stops the pane in view while it loads; otherwise it stays the key of whatever has
    // the keyboard: the page, the find bar, the address box or a dialog.
    void escapeStopsOnlyALoadThatNothingElseClaims_data()
    {
        QTest::addColumn<QString>("loading");
        QTest::addColumn<QString>("keyboard");
        QTest::addColumn<bool>("stops");
        QTest::newRow("loading, on the page") << "in view"
                                              << "page" << true;
        QTest::newRow("not loading") << "none"
                                     << "page" << false;
        QTest::newRow("finished loading") << "finished"
                                          << "page" << false;
        QTest::newRow("only the other pane loading") << "other"
                                                     << "page" << false;
        QTest::newRow("find bar has the keyboard") << "in view"
                                                   << "find bar" << false;
        QTest::newRow("find bar's button has the keyboard") << "in view"
                                                            << "find bar button" << false;
        QTest::newRow("find bar open, page has the keyboard") << "in view"
                                                              << "page, find bar open" << false;
        QTest::newRow("address box") << "in view"
                                     << "address box" << false;
        QTest::newRow("a dialog") << "in view"
                                  << "dialog" << false;
    }
    void escapeStopsOnlyALoadThatNothingElseClaims()
    {
        QFETCH(QString, loading);
        QFETCH(QString, keyboard);
        QFETCH(bool, stops);
        // On tab 2 the pane in view is f_->web; f_->web2 is the other one.
        startOnTab(2);
        FakePane* web = f_->web;
        // "finished" starts and then ends a load; "other" loads only on the hidden pane.
        if (loading == "in view" || loading == "finished")
            web->fireLoadStarted();
        if (loading == "finished")
            web->fireLoadFinished();
        if (loading == "other")
            f_->web2->fireLoadStarted();
        focusPage(2);
        // Records the keys the page itself receives, so the test can tell whether Esc reached the
        // page.
        KeyRecorder page(web->widget());
        QList<int> boxKeys;
        // A direct connection records the box's KeyPress code at once, before press returns.
        connect(
            w().Urlbox, &AddressBox::KeyPress, this, [&boxKeys](int& code) { boxKeys << code; },
            Qt::DirectConnection);
        // The dialog exists in every row but is shown only in the dialog row; as the window's
        // child it is modal over it.
        QDialog dialog(&w());
        auto* field = new QLineEdit(&dialog);
        // Opens the find bar from the page, types into it, then leaves the keyboard in the field,
        // on the next button or back on the page; the calls made by the search are then cleared.
        if (keyboard.contains("find bar")) {
            press(Qt::CTRL | Qt::Key_F);
            QTest::keyClicks(w().WebFindBar->field, "x");
            if (keyboard == "find bar button")
                w().WebFindBar->next->setFocus();
            else if (keyboard != "find bar")
                focusPage(2);
            web->clearCalls();
        } else if (keyboard == "address box") {
            w().Urlbox->setFocus();
        } else if (keyboard == "dialog") {
            dialog.setModal(true);
            dialog.show();
            dialog.activateWindow();
            // QTRY waits until the window system has made the dialog active, before its field
            // takes the keyboard.
            QTRY_COMPARE(QApplication::activeWindow(), &dialog);
            field->setFocus();
        }

        // Drops keys the page saw during setup, such as the Ctrl+F press.
        page.keys.clear();
        press(QKeyCombination(Qt::Key_Escape));

        // The find bar's own Esc closes it and ends the search.
        QCOMPARE(web->calls, stops                             ? QStringList{"Stop"}
                             : keyboard.startsWith("find bar") ? QStringList{"stopFinding"}
                                                               : QStringList());
        QCOMPARE(f_->web2->calls, QStringList());
        // FakePane's Stop ends a running load, so the pane is still loading only when a load in
        // view was not stopped.
        QCOMPARE(web->isLoading(), loading == "in view" && !stops);
        // Whatever had the keyboard kept its Esc.
        QCOMPARE(page.keys,
                 keyboard.startsWith("page") && !stops ? QList<int>{Qt::Key_Escape} : QList<int>());
        // Esc on the page leaves an open find bar open; only the bar's own Esc closes it.
        QCOMPARE(w().WebFindBar->isVisible(), keyboard == "page, find bar open");
        // The address box reports a KeyPress with code 27 only when it had the keyboard.
        QCOMPARE(boxKeys, keyboard == "address box" ? QList<int>{27} : QList<int>());
        // The dialog is hidden in every row: its own Esc closes it in the dialog row, and the
        // other rows never show it.
        QCOMPARE(dialog.isVisible(), false);
    }

    // The count is what a screen reader reads for the label, and each new count is
    // announced as a change of its name.
    void findCountIsReadOut()
    {
        startOnTab(2);
        press(Qt::CTRL | Qt::Key_F);
        QTest::keyClicks(w().WebFindBar->field, "link");
        QLabel* count = w().WebFindBar->result;
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(count);
        QVERIFY(label);
        // The count label is exposed as static text, so a screen reader reads its text as the
        // name.
        QCOMPARE(label->role(), QAccessible::StaticText);
        struct Row {
            int active, total;
            const char* said;
        };
        // Counts in turn: a match, none, then matches again; each time the spoken name must follow
        // the label.
        for (const Row& r : {Row{1, 7, "1 of 7"}, Row{0, 0, "No matches"}, Row{3, 12, "3 of 12"}}) {
            f_->web->fireFindTextFinished(r.active, r.total);
            QCOMPARE(label->text(QAccessible::Name), QString::fromLatin1(r.said));
        }
        // The description stays fixed while the name changes.
        QCOMPARE(label->text(QAccessible::Description), QStringLiteral("Matches"));
    }

    // The keys the menus own keep their meaning.
    void menuKeysAreNotTaken()
    {
        startOnTab(2);
        // With a document in the pane, Ctrl+P must reach the menu's print command, call the pane
        // exactly once and open no find bar.
        f_->web->setHasDocument(true);
        QTest::keyClick(&w(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(f_->web->calls, QStringList{"PrintWithPrompt"});
        QVERIFY(!w().WebFindBar->isVisible());
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_PageKeys)
#include "tst_pagekeys.moc"
