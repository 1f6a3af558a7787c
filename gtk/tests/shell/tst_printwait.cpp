// The main window's close while a pane prints: it waits for the print with a notice that
// says so, then closes by itself; the notice's one button (or Esc, or its close box) gives the
// print up.
#include "browsing/commands.h"
#include "shell/desktopsession.h"
#include "shell/printwait.h"
#include "support/gtktest.h"
#include "support/mainwindowfixture.h"
#include "support/realinput.h"
#include "support/windowlookup.h"

#include <QSignalSpy>

using namespace std::chrono_literals;

class tst_PrintWait : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    // Starts the fixture, then shows and activates the window so real input reaches it.
    frmWeb& shownWindow()
    {
        frmWeb& w = f_->start();
        w.showCentred();
        // On failure QVERIFY returns from the enclosing function, which this function cannot do
        // because it returns a reference; inside the lambda a failure is recorded and the function
        // carries on.
        [&] { QVERIFY(realinput::activate(GTK_WIDGET(w.window()))); }();
        return w;
    }

    // The notice's text as a screen reader reads it: the labels of its message area.
    static QStringList spokenTexts(GtkWidget* notice)
    {
        QStringList texts;
        // Only the message area is read, so the buttons are left out.
        GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(notice));
        GList* children = gtk_container_get_children(GTK_CONTAINER(area));
        // Only visible labels count, each one by its accessible name.
        for (GList* c = children; c; c = c->next)
            if (GTK_IS_LABEL(c->data) && gtk_widget_get_visible(GTK_WIDGET(c->data)))
                texts << windowlookup::accessibleName(GTK_WIDGET(c->data));
        // Only the list is freed; the children themselves belong to the area.
        g_list_free(children);
        return texts;
    }

private Q_SLOTS:
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    void theCloseWaitsForThePrint_data()
    {
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("printEnds");
        // Three ways to close, each with five ways the print ends, make fifteen rows.
        for (const char* close : {"File > Exit", "the close box", "a session end"})
            for (const char* end : {"printed", "lost", "given up with the button",
                                    "given up with Esc", "given up with the notice's close box"})
                QTest::addRow("%s, %s", close, end) << close << end;
    }
    void theCloseWaitsForThePrint()
    {
        QFETCH(QString, close);
        QFETCH(QString, printEnds);
        frmWeb& w = shownWindow();
        // Only the site browser prints; the service pane is idle.
        f_->web->setPrinting(true);
        std::unique_ptr<DesktopSession> session;
        std::unique_ptr<QSignalSpy> ended;
        // One lambda closes in the row's way, so the second request later in the test repeats
        // exactly the first.
        const auto askToClose = [&] {
            if (close == "File > Exit") {
                f_->choose("mnuExit");
            } else if (close == "the close box") {
                realinput::closeBox(GTK_WIDGET(w.window()));
            } else {
                // The session and its spy are made once, on the first request, so the second
                // request ends the same session and the spy sees every end.
                if (!session) {
                    session = std::make_unique<DesktopSession>(w, *f_->dialogs, 1s);
                    ended = std::make_unique<QSignalSpy>(session.get(), &DesktopSession::ended);
                }
                session->end();
            }
        };

        askToClose();
        // The notice appears only after the request is handled, hence the wait.
        QTRY_VERIFY(w.printWait()->notice());
        GtkWidget* notice = w.printWait()->notice();
        QVERIFY(w.isVisible());
        // While it waits, the window stays up and neither pane is released.
        QVERIFY(!f_->web->released());
        QVERIFY(!f_->web2->released());
        QTRY_VERIFY(gtk_widget_get_mapped(notice));
        // The notice is modal and set over the main window.
        QVERIFY(gtk_window_get_modal(GTK_WINDOW(notice)));
        QCOMPARE(gtk_window_get_transient_for(GTK_WINDOW(notice)), w.window());
        // Its message area holds a single visible label with the text.
        QCOMPARE(spokenTexts(notice),
                 QStringList{"The page is still being printed. The program ends as soon as "
                             "printing is done."});
        // The keyboard is on its one button, which a screen reader reads with the text.
        GtkWidget* button = w.printWait()->giveUpButton();
        QVERIFY(button);
        QCOMPARE(windowlookup::accessibleName(button), QStringLiteral("Exit Without Printing"));
        AtkObject* spoken = gtk_widget_get_accessible(notice);
        // The notice itself is announced as an alert named "Printing".
        QCOMPARE(atk_object_get_role(spoken), ATK_ROLE_ALERT);
        QCOMPARE(atk_object_get_name(spoken), "Printing");
        QVERIFY(realinput::activate(notice));
        // Once the notice is active, the keyboard settles on the give-up button.
        QTRY_COMPARE(gtk_window_get_focus(GTK_WINDOW(notice)), button);
        // The session does not end while the print is waited for.
        if (ended)
            QCOMPARE(ended->count(), 0);
        // Asked again meanwhile: still one notice, still waiting.
        askToClose();
        QVERIFY(w.isVisible());
        // A second request keeps the same notice instead of opening another.
        QCOMPARE(w.printWait()->notice(), notice);
        // Holds a reference to the notice so it can still be inspected after the wait ends; the
        // reference is released once the notice has been checked.
        g_object_ref(notice);

        // "printed" and "lost" end the print from the pane, "lost" with a message; the other three
        // rows give it up from the notice.
        if (printEnds == "printed")
            f_->web->firePrintFinished();
        else if (printEnds == "lost")
            f_->web->firePrintFinished(
                QStringLiteral("The page was not printed: it stopped working before printing "
                               "was done."));
        else if (printEnds == "given up with the button")
            realinput::click(button);
        else if (printEnds == "given up with Esc")
            realinput::keyClick(GDK_KEY_Escape);
        else
            realinput::closeBox(notice);
        // Each way the print ends closes the window by itself, with no further request.
        QTRY_VERIFY(!w.isVisible());
        QVERIFY(!gtk_widget_get_visible(notice));
        g_object_unref(notice);
        QVERIFY(!w.printWait()->notice());
        QVERIFY(f_->web->released());
        QVERIFY(f_->web2->released());
        const bool givenUp = printEnds.startsWith("given up");
        // Only giving up cancels the print, once, and only on the printing pane.
        QCOMPARE(f_->web->calls.count("cancelPrint"), givenUp ? 1 : 0);
        QCOMPARE(f_->web2->calls.count("cancelPrint"), 0);
        // The session ends once, after the window has closed.
        if (ended)
            QTRY_COMPARE(ended->count(), 1);
    }

    // Each pane's print is waited for; the last to end closes the window.
    void theCloseWaitsForEveryPane()
    {
        frmWeb& w = shownWindow();
        f_->web->setPrinting(true);
        f_->web2->setPrinting(true);
        // close() returns false while a print holds it.
        QVERIFY(!w.close());
        f_->web2->firePrintFinished();
        // A short wait gives any close that the first end might start time to happen, before the
        // check that it did not.
        QTest::qWait(20);
        QVERIFY(w.isVisible());
        QVERIFY(gtk_widget_get_visible(w.printWait()->notice()));
        // The last print to end closes the window.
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
        // The print starts and ends while no close is pending.
        f_->web->firePrintFinished();
        QTest::qWait(20);
        QVERIFY(w.isVisible());
        QVERIFY(!w.printWait()->notice());
        // The next close is not held: it returns true at once and releases the pane.
        QVERIFY(w.close());
        QVERIFY(f_->web->released());
    }
};

CORV_GTK_TEST_MAIN(tst_PrintWait)
#include "tst_printwait.moc"
