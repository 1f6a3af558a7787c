// The main window's close while a pane prints: it waits for the print with a notice that
// says so, then closes by itself; the notice's one button (or Esc) gives the print up.
#include "browsing/commands.h"
#include "shell/desktopsession.h"
#include "shell/printwait.h"
#include "support/mainwindowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

class tst_PrintWait : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    // The QVERIFY is wrapped in a lambda called at once, because on failure QVERIFY returns void,
    // which this function returning a reference cannot do.
    frmWeb& shownWindow()
    {
        frmWeb& w = f_->start();
        w.showCentred();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&w)); }();
        return w;
    }

    // Returns the button only when the notice has exactly one, so a notice with more buttons fails
    // the check below.
    static QPushButton* giveUpButton(QMessageBox* notice)
    {
        const QList<QAbstractButton*> buttons = notice->buttons();
        return buttons.size() == 1 ? qobject_cast<QPushButton*>(buttons.first()) : nullptr;
    }

private slots:
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    void theCloseWaitsForThePrint_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("printEnds");
        // Three ways to ask for the close, crossed with three ways the print ends: nine rows.
        for (const char* close : {"File > Exit", "the close box", "a session end"})
            for (const char* end : {"printed", "given up with the button", "given up with Esc"})
                QTest::addRow("%s, %s", close, end) << close << end;
    }
    void theCloseWaitsForThePrint()
    {
        QFETCH(QString, close);
        QFETCH(QString, printEnds);
        frmWeb& w = shownWindow();
        f_->web->setPrinting(true);
        std::unique_ptr<DesktopSession> session;
        std::unique_ptr<QSignalSpy> ended;
        // Each route asks once. The close box must be refused, and the session is made only on the
        // first call, so asking again ends the same session rather than starting a new one.
        const auto askToClose = [&] {
            if (close == "File > Exit") {
                w.commands()->mnuExit_Click();
            } else if (close == "the close box") {
                QVERIFY(!w.close());
            } else {
                if (!session) {
                    session = std::make_unique<DesktopSession>(w, 1s);
                    ended = std::make_unique<QSignalSpy>(session.get(), &DesktopSession::ended);
                }
                session->end();
            }
        };

        askToClose();
        QVERIFY(w.isVisible());
        // While the print runs, neither pane is released.
        QVERIFY(!f_->web->released());
        QVERIFY(!f_->web2->released());
        QMessageBox* notice = w.printWait()->notice();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->windowModality(), Qt::WindowModal);
        QCOMPARE(notice->parentWidget(), &w);
        QVERIFY2(notice->text().contains("still being printed"), qPrintable(notice->text()));
        // The keyboard is on its one button, which a screen reader reads with the text.
        QPushButton* button = giveUpButton(notice);
        QVERIFY(button);
        QCOMPARE(button->text(), "Exit Without Printing");
        // Esc and the button give the print up the same way.
        QCOMPARE(notice->escapeButton(), button);
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(notice);
        QVERIFY(spoken);
        QCOMPARE(spoken->role(), QAccessible::AlertMessage);
        QCOMPARE(spoken->text(QAccessible::Name), "Printing");
        // The alert's static text children must be exactly the notice text, once.
        QStringList texts;
        for (int i = 0; i < spoken->childCount(); ++i)
            if (spoken->child(i)->role() == QAccessible::StaticText)
                texts << spoken->child(i)->text(QAccessible::Name);
        QCOMPARE(texts, QStringList{notice->text()});
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
                 "Exit Without Printing");
        if (ended)
            QCOMPARE(ended->count(), 0);
        // Asked again meanwhile: still one notice, still waiting.
        askToClose();
        QVERIFY(w.isVisible());
        QCOMPARE(w.printWait()->notice(), notice);

        if (printEnds == "printed")
            f_->web->firePrintFinished();
        else if (printEnds == "given up with the button")
            QTest::mouseClick(button, Qt::LeftButton);
        else
            QTest::keyClick(notice, Qt::Key_Escape);
        // QTRY because the window closes by itself some time after the print ends.
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!notice->isVisible());
        QVERIFY(f_->web->released());
        QVERIFY(f_->web2->released());
        // Giving up cancels the printing pane's print exactly once; a finished print is never
        // cancelled, and the idle pane never gets cancelPrint.
        QCOMPARE(f_->web->calls.count("cancelPrint"), printEnds == "printed" ? 0 : 1);
        QCOMPARE(f_->web2->calls.count("cancelPrint"), 0);
        // The session reports its end only once, after the window has closed.
        if (ended)
            QTRY_COMPARE(ended->count(), 1);
    }

    // Each pane's print is waited for; the last to end closes the window.
    void theCloseWaitsForEveryPane()
    {
        frmWeb& w = shownWindow();
        f_->web->setPrinting(true);
        f_->web2->setPrinting(true);
        QVERIFY(!w.close());
        // With one print finished and the other still running, the window stays open and the
        // notice stays up.
        f_->web2->firePrintFinished();
        QTest::qWait(20);
        QVERIFY(w.isVisible());
        QVERIFY(w.printWait()->notice()->isVisible());
        f_->web->firePrintFinished();
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(f_->web->released());
    }

    // A print that ends while nothing waits for it leaves the window as it is; the next
    // close is not held.
    void aPrintEndingWithNoCloseChangesNothing()
    {
        frmWeb& w = shownWindow();
        f_->web->setPrinting(true);
        // The print ends before any close, so no notice is made and the next close goes through at
        // once and releases the pane.
        f_->web->firePrintFinished();
        QTest::qWait(20);
        QVERIFY(w.isVisible());
        QVERIFY(!w.printWait()->notice());
        QVERIFY(w.close());
        QVERIFY(f_->web->released());
    }
};

QTEST_MAIN(tst_PrintWait)
#include "tst_printwait.moc"
