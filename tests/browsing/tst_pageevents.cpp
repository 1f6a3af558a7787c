/*
 * Drives the main window through MainWindowFixture and checks how page events from the
 * site-browser pane and keys in the address box change four things: the status bar, the window
 * caption, the address box's text and its item list. Every slot gets a new fixture from init. It
 * then calls startOnTheSiteBrowser, which selects tab 2, shows and focuses the window and clears
 * the calls recorded by both panes. After that it fires events on f_->web or presses keys on the
 * box's line edit, and compares the results. Events from f_->web2 are expected to leave everything
 * as it was.
 */
#include "platform/addressbox.h"
#include "platform/statusbar.h"
#include "platform/tabstrip.h"
#include "support/mainwindowfixture.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

namespace {

// Caption expected after NavigateComplete2 and DocumentComplete; it is compared verbatim against
// windowTitle().
const QString kCaption = QStringLiteral("Dure Rudaruza RAZ udi Zuv IRA Radu");
// Address given to the pane with setUrl and fired in events; the status and box text are expected
// to show it after NavigateComplete2.
const QString kPage = QStringLiteral("http://page.test/index.html");

// Lists the box's entries from index 0 upward, so comparisons also check their order; gives an
// empty list when count() is 0.
QStringList items(const AddressBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

}

// f_ is rebuilt in init and reset in cleanup, so list entries, status text and recorded calls
// never carry over between slots or data rows.
class tst_PageEvents : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    frmWeb& w() { return *f_->window; }
    AddressBox* box() { return f_->window->Urlbox; }
    QLineEdit* edit() { return f_->window->Urlbox->lineEdit(); }
    // Panel 1 is the one page events write; panel 2 is checked separately and must keep "Online.".
    QString status() { return f_->window->StatusBar1->panelText(1); }

    // The site-browser pane in front, its address box focused, nothing recorded yet.
    void startOnTheSiteBrowser()
    {
        // start() must come before show(), since it returns the window that is shown and waited
        // on.
        frmWeb& window = f_->start();
        window.TabStrip1->selectTab(2);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box()->setFocus();
        // Clearing here keeps calls made while starting out of the comparisons, so an expected
        // empty call list really means the event or key loaded nothing.
        f_->web->clearCalls();
        f_->web2->clearCalls();
    }

    // Puts entries into the list the way the program does, leaving the text alone.
    void fillList(const QStringList& entries)
    {
        // appendItem changes only the list, unlike setText used in the tests, which lets a row
        // check the text and the list separately.
        for (const QString& e : entries)
            box()->appendItem(e);
    }

    // Maps a table's event name to the pane method that raises it. Only StatusTextChange,
    // NavigateComplete2 and DocumentComplete use url, and topLevel false marks a frame.
    // fireDownloadRequested returning false, or an unknown name, fails the current row.
    void fire(FakePane* pane, const QString& event, const QString& url, bool topLevel)
    {
        if (event == "StatusTextChange")
            pane->fireLinkHovered(url);
        else if (event == "DownloadBegin")
            pane->fireLoadStarted();
        else if (event == "DownloadComplete")
            pane->fireLoadFinished();
        else if (event == "FileDownload")
            QVERIFY2(pane->fireDownloadRequested(), "a file download must never be cancelled");
        else if (event == "NavigateComplete2")
            pane->fireUrlChanged(url, topLevel);
        else if (event == "DocumentComplete")
            pane->fireDocumentLoaded(url, topLevel);
        else
            QFAIL(qPrintable("unknown event " + event));
    }

private slots:
    // QtTest runs init before, and cleanup after, each test function and each of its data rows.
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    void eachPageEventDoesItsRow_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("topLevel");
        QTest::addColumn<QString>("expectedStatus");
        QTest::addColumn<bool>("setsCaption");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<QStringList>("expectedList");

        const QString typed = QStringLiteral("typed text");
        const QStringList before{"http://earlier.test/"};
        QTest::newRow("StatusTextChange shows the component's text")
            << "StatusTextChange"
            << "http://hovered.test/link" << true << "http://hovered.test/link" << false << typed
            << before;
        QTest::newRow("StatusTextChange with an empty text")
            << "StatusTextChange"
            << "" << true << "" << false << typed << before;
        QTest::newRow("DownloadBegin")
            << "DownloadBegin"
            << "" << true << "Opening Page....." << false << typed << before;
        QTest::newRow("DownloadComplete")
            << "DownloadComplete"
            << "" << true << "Download Finished..." << false << typed << before;
        QTest::newRow("FileDownload leaves Cancel false")
            << "FileDownload"
            << "" << true << "Beginning Download....." << false << typed << before;
        // The status and text come from the pane's address, kPage from setUrl, not from a separate
        // source; the list is unchanged.
        QTest::newRow("NavigateComplete2 shows the pane's address")
            << "NavigateComplete2" << kPage << true << kPage << true << kPage << before;
        // The event carries a frame's address, yet kPage is expected, because the pane's own
        // address is what gets shown.
        QTest::newRow("NavigateComplete2 of a frame still shows the page's address")
            << "NavigateComplete2"
            << "http://frames.test/left.html" << false << kPage << true << kPage << before;
        // DocumentComplete appends whatever the box holds, here the typed text, not the completed
        // document's address.
        QTest::newRow("DocumentComplete appends the box's text")
            << "DocumentComplete" << kPage << true << "Document Finished." << true << typed
            << before + QStringList{typed};
        QTest::newRow("DocumentComplete of a frame appends the box's text too")
            << "DocumentComplete"
            << "http://frames.test/left.html" << false << "Document Finished." << true << typed
            << before + QStringList{typed};
    }
    // Presets every observed value to something an event must either overwrite or leave, so each
    // comparison can tell which it did.
    void eachPageEventDoesItsRow()
    {
        QFETCH(QString, event);
        QFETCH(QString, url);
        QFETCH(bool, topLevel);
        QFETCH(QString, expectedStatus);
        QFETCH(bool, setsCaption);
        QFETCH(QString, expectedText);
        QFETCH(QStringList, expectedList);

        startOnTheSiteBrowser();
        f_->web->setUrl(kPage);
        fillList({"http://earlier.test/"});
        box()->setText("typed text");
        w().StatusBar1->setPanelText(1, "before");
        w().setWindowTitle("another caption");

        fire(f_->web, event, url, topLevel);

        QCOMPARE(status(), expectedStatus);
        QCOMPARE(w().windowTitle(), setsCaption ? kCaption : QStringLiteral("another caption"));
        QCOMPARE(box()->text(), expectedText);
        QCOMPARE(items(box()), expectedList);
        // No page event touches panel 2.
        QCOMPARE(w().StatusBar1->panelText(2), QStringLiteral("Online."));
        // No page event makes the pane load anything.
        QCOMPARE(f_->web->calls, QStringList());
    }

    // Trace: loadStarted writes "Opening Page.....", then the hover overwrites it with
    // "Connecting...". After urlChanged and another hover, loadFinished overwrites with "Download
    // Finished...". documentLoaded writes "Document Finished.", and a later hover replaces even
    // that.
    void theLastEventToWriteTheStatusWins()
    {
        startOnTheSiteBrowser();
        f_->web->fireLoadStarted();
        f_->web->fireLinkHovered("Connecting...");
        QCOMPARE(status(), QStringLiteral("Connecting..."));
        f_->web->fireUrlChanged(kPage);
        f_->web->fireLinkHovered("http://hovered.test/");
        f_->web->fireLoadFinished();
        QCOMPARE(status(), QStringLiteral("Download Finished..."));
        f_->web->fireDocumentLoaded(kPage);
        QCOMPARE(status(), QStringLiteral("Document Finished."));
        f_->web->fireLinkHovered("http://hovered.test/");
        QCOMPARE(status(), QStringLiteral("http://hovered.test/"));
        // Only one entry: urlChanged set the text to kPage and documentLoaded appended it once;
        // urlChanged and hovers append nothing.
        QCOMPARE(items(box()), QStringList{kPage});
    }

    // Keys reach the address box as real key presses on its text line.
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
            << QStringList() << a << int(Qt::Key_Return) << QStringList{"load(" + a + ")"} << a
            << QStringList{a};
        QTest::newRow("keypad Enter does the same")
            << QStringList() << a << int(Qt::Key_Enter) << QStringList{"load(" + a + ")"} << a
            << QStringList{a};
        // The pane reads the address out of the text; the list keeps the text as typed.
        QTest::newRow("the text goes unchanged, spaces and all")
            << QStringList() << "  http://a.test/x " << int(Qt::Key_Return)
            << QStringList{"load(http://a.test/x)"} << "  http://a.test/x "
            << QStringList{"  http://a.test/x "};
        // Even empty text is appended when Return is pressed, though nothing is loaded.
        QTest::newRow("an empty box opens nothing and appends an empty entry")
            << QStringList() << "" << int(Qt::Key_Return) << QStringList() << "" << QStringList{""};
        // The list is compared case-sensitively, so an entry spelled differently does not stop the
        // append.
        QTest::newRow("the typed case is kept while the list holds another spelling")
            << QStringList{"HTTP://A.TEST/PATH"} << "http://a.test/Path" << int(Qt::Key_Return)
            << QStringList{"load(http://a.test/Path)"} << "http://a.test/Path"
            << QStringList{"HTTP://A.TEST/PATH", "http://a.test/Path"};
        // No de-duplication: the same address ends up in the list twice.
        QTest::newRow("an address already listed is appended again")
            << QStringList{a} << a << int(Qt::Key_Return) << QStringList{"load(" + a + ")"} << a
            << QStringList{a, a};
        // The pane reads no address in these: nothing loads and the list keeps nothing.
        QTest::newRow("a refused address is not appended")
            << QStringList{a} << "javascript:alert(1)" << int(Qt::Key_Return) << QStringList()
            << "javascript:alert(1)" << QStringList{a};
        QTest::newRow("words are not an address")
            << QStringList{a} << "  just words " << int(Qt::Key_Return) << QStringList()
            << "  just words " << QStringList{a};
        // From here on keys other than Return and Enter only edit the text: no load and no new
        // entry.
        QTest::newRow("a letter is only typed")
            << QStringList{a} << "http://b.test" << int(Qt::Key_X) << QStringList()
            << "http://b.testx" << QStringList{a};
        QTest::newRow("a space is only typed")
            << QStringList{a} << "http://b.test" << int(Qt::Key_Space) << QStringList()
            << "http://b.test " << QStringList{a};
        QTest::newRow("Backspace only deletes")
            << QStringList{a} << "http://b.test" << int(Qt::Key_Backspace) << QStringList()
            << "http://b.tes" << QStringList{a};
        QTest::newRow("Escape does nothing here")
            << QStringList{a} << "http://b.test" << int(Qt::Key_Escape) << QStringList()
            << "http://b.test" << QStringList{a};
    }
    // Types the text as key presses, checks that typing alone loaded nothing, then sends the one
    // key of the row.
    void keysInTheAddressBox()
    {
        QFETCH(QStringList, listBefore);
        QFETCH(QString, typed);
        QFETCH(int, key);
        QFETCH(QStringList, expectedCalls);
        QFETCH(QString, expectedText);
        QFETCH(QStringList, expectedList);

        startOnTheSiteBrowser();
        fillList(listBefore);
        // fillList leaves the text alone, so it is cleared here before typing.
        box()->clearEditText();
        QTest::keyClicks(edit(), typed);
        QCOMPARE(f_->web->calls, QStringList());

        QTest::keyClick(edit(), Qt::Key(key));

        QCOMPARE(f_->web->calls, expectedCalls);
        QCOMPARE(box()->text(), expectedText);
        QCOMPARE(items(box()), expectedList);
        // The address box drives only the site-browser pane.
        QCOMPARE(f_->web2->calls, QStringList());
    }

    // Both ways of choosing entry 1 must set the text without loading it.
    void pickingAnEntryDoesNotOpenIt_data()
    {
        QTest::addColumn<bool>("withThePopup");
        QTest::newRow("clicked in the drop-down list") << true;
        QTest::newRow("chosen with the arrow key") << false;
    }
    // Choosing an entry only sets the text; the following Return loads it and appends it, so the
    // list grows from two entries to three.
    void pickingAnEntryDoesNotOpenIt()
    {
        QFETCH(bool, withThePopup);
        startOnTheSiteBrowser();
        const QStringList list{"http://one.test/", "http://two.test/"};
        fillList(list);
        // Starting at index 0 makes the Down key move to entry 1, the same entry the popup click
        // picks.
        box()->setCurrentIndex(0);

        if (withThePopup) {
            box()->showPopup();
            QAbstractItemView* view = box()->view();
            // The popup shows and hides asynchronously, so QTRY_VERIFY polls instead of checking
            // once.
            QTRY_VERIFY(view->isVisible());
            // Clicks the centre of row 1's rectangle on the viewport, where the view takes mouse
            // input.
            const QRect second = view->visualRect(view->model()->index(1, 0));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
            QTRY_VERIFY(!view->isVisible());
        } else {
            QTest::keyClick(edit(), Qt::Key_Down);
        }

        QCOMPARE(box()->text(), QStringLiteral("http://two.test/"));
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(items(box()), list);

        QTest::keyClick(edit(), Qt::Key_Return);
        QCOMPARE(f_->web->calls, QStringList{"load(http://two.test/)"});
        QCOMPARE(items(box()), list + QStringList{"http://two.test/"});
    }

    // Return appends kPage once, and the load fired afterwards appends the box text, still kPage,
    // a second time.
    void aVisitStartedWithEnterAddsTwoEntries()
    {
        startOnTheSiteBrowser();
        box()->clearEditText();
        QTest::keyClicks(edit(), kPage);
        QTest::keyClick(edit(), Qt::Key_Return);
        f_->web->fireLoad(kPage);
        QCOMPARE(items(box()), (QStringList{kPage, kPage}));
        QCOMPARE(box()->text(), kPage);
    }

    // Each DocumentComplete appends the box text, top-level or frame. With two frames and the page
    // itself that gives three copies of kPage.
    void framesCompletingAddThePageOncePerDocument()
    {
        startOnTheSiteBrowser();
        f_->web->fireLoadStarted();
        f_->web->fireUrlChanged(kPage);
        f_->web->fireUrlChanged("http://frames.test/left.html", false);
        f_->web->fireDocumentLoaded("http://frames.test/left.html", false);
        f_->web->fireUrlChanged("http://frames.test/right.html", false);
        f_->web->fireDocumentLoaded("http://frames.test/right.html", false);
        f_->web->fireDocumentLoaded(kPage);
        QCOMPARE(items(box()), (QStringList{kPage, kPage, kPage}));
        QCOMPARE(box()->text(), kPage);
    }

    // Text typed after urlChanged replaces kPage; documentLoaded appends what the box holds then
    // and loads nothing.
    void textTypedBeforeTheDocumentCompletesIsAppended()
    {
        startOnTheSiteBrowser();
        f_->web->fireUrlChanged(kPage);
        box()->clearEditText();
        QTest::keyClicks(edit(), "half typed");
        f_->web->fireDocumentLoaded(kPage);
        QCOMPARE(items(box()), QStringList{"half typed"});
        QCOMPARE(box()->text(), QStringLiteral("half typed"));
        QCOMPARE(f_->web->calls, QStringList());
    }

    // After web has loaded kPage, tab 1 is selected and every kind of event is fired on web2. The
    // status keeps web's last "Document Finished.", and the text, list and preset caption stay
    // unchanged.
    void theServicePanesEventsChangeNothing()
    {
        startOnTheSiteBrowser();
        f_->web->fireLoad(kPage);
        w().TabStrip1->selectTab(1);
        w().setWindowTitle("another caption");
        f_->web2->fireLinkHovered("http://service.test/hovered");
        f_->web2->fireLoad("http://service.test/other");
        f_->web2->fireUrlChanged("http://service.test/frame", false);
        f_->web2->fireDocumentLoaded("http://service.test/frame", false);
        QVERIFY(f_->web2->fireDownloadRequested());
        QCOMPARE(status(), QStringLiteral("Document Finished."));
        QCOMPARE(box()->text(), kPage);
        QCOMPARE(items(box()), QStringList{kPage});
        QCOMPARE(w().windowTitle(), QStringLiteral("another caption"));
    }

    // Ten thousand loads of one address give ten thousand entries, so the list is neither
    // de-duplicated nor capped at any smaller size.
    void theListKeepsEveryDuplicate()
    {
        startOnTheSiteBrowser();
        const int loads = 10000;
        for (int i = 0; i < loads; ++i)
            f_->web->fireLoad(kPage);
        QCOMPARE(box()->count(), loads);
        QCOMPARE(box()->itemText(0), kPage);
        QCOMPARE(box()->itemText(loads - 1), kPage);
        QCOMPARE(box()->text(), kPage);
    }
};

// QTEST_MAIN creates the application object that the shown windows and key events need.
QTEST_MAIN(tst_PageEvents)
#include "tst_pageevents.moc"
