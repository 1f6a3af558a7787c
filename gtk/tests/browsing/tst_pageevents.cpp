// The site-browser pane's six events and Enter in the address box, on fake panes and
// controls wired as the window wires them: each event does its row to the status message,
// the caption, the box's text and its list; the service pane's events change nothing.
#include "support/handlersfixture.h"

#include <QTest>

namespace {

// Tests browsing::PageEvents on a HandlersFixture: events are raised on the fake panes, and their
// effects are read back from the fixture's status and caption and from the address box's text and
// list. fire turns the event names used in the data tables into FakePane calls. Every test but the
// last starts on tab 2 with the panes' calls cleared; the last builds its own PageEvents on a box
// it then destroys. kCaption is compared as given wherever an event should set the caption.
const QString kCaption = QStringLiteral("Dure Rudaruza RAZ udi Zuv IRA Radu");
// The address web reports as its own; NavigateComplete2 shows it even when a frame's address
// arrives.
const QString kPage = QStringLiteral("http://page.test/index.html");

}

class tst_PageEvents : public QObject {
    Q_OBJECT
    std::unique_ptr<HandlersFixture> f_;

    // The site-browser pane in front, nothing recorded yet.
    void startOnTheSiteBrowser()
    {
        f_->start();
        f_->tabs.selectTab(2);
        f_->web.clearCalls();
        f_->web2.clearCalls();
    }

    void fillList(const QStringList& entries)
    {
        for (const QString& e : entries)
            f_->box.appendItem(e);
    }

    // topLevel matters only to NavigateComplete2 and DocumentComplete. FileDownload fails the test
    // if the download request comes back cancelled, and an unknown name fails it too.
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

private Q_SLOTS:
    void init() { f_ = std::make_unique<HandlersFixture>(); }
    void cleanup() { f_.reset(); }

    // StatusTextChange shows the hovered text, empty or not, and the three download events show
    // fixed texts. NavigateComplete2 sets the caption and puts web's address in the box, whatever
    // address it reports. DocumentComplete sets the caption and appends the box's current text,
    // not the event's address, to the list.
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
        QTest::newRow("NavigateComplete2 shows the pane's address")
            << "NavigateComplete2" << kPage << true << kPage << true << kPage << before;
        QTest::newRow("NavigateComplete2 of a frame still shows the page's address")
            << "NavigateComplete2"
            << "http://frames.test/left.html" << false << kPage << true << kPage << before;
        QTest::newRow("DocumentComplete appends the box's text")
            << "DocumentComplete" << kPage << true << "Document Finished." << true << typed
            << before + QStringList{typed};
        QTest::newRow("DocumentComplete of a frame appends the box's text too")
            << "DocumentComplete"
            << "http://frames.test/left.html" << false << "Document Finished." << true << typed
            << before + QStringList{typed};
    }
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
        // Gives NavigateComplete2 an address to show that differs from the frame addresses in the
        // rows.
        f_->web.setUrl(kPage);
        fillList({"http://earlier.test/"});
        f_->box.setText("typed text");
        // Seeded so that a row which leaves status or caption alone shows the old value.
        f_->status = "before";
        f_->caption = "another caption";

        fire(&f_->web, event, url, topLevel);

        QCOMPARE(f_->status, expectedStatus);
        QCOMPARE(f_->caption, setsCaption ? kCaption : QStringLiteral("another caption"));
        QCOMPARE(f_->box.text(), expectedText);
        QCOMPARE(f_->box.items(), expectedList);
        // No event makes web load anything.
        QCOMPARE(f_->web.calls, QStringList());
        QCOMPARE(f_->tabs.SelectedIndex(), 2);
    }

    // Each event overwrites the status, so a hovered text replaces "Opening Page....." and the
    // later load events replace the hovered text in turn. The list gets kPage once, from
    // DocumentComplete appending the box text that NavigateComplete2 set.
    void theLastEventToWriteTheStatusWins()
    {
        startOnTheSiteBrowser();
        f_->web.fireLoadStarted();
        f_->web.fireLinkHovered("Connecting...");
        QCOMPARE(f_->status, QStringLiteral("Connecting..."));
        f_->web.fireUrlChanged(kPage);
        f_->web.fireLinkHovered("http://hovered.test/");
        f_->web.fireLoadFinished();
        QCOMPARE(f_->status, QStringLiteral("Download Finished..."));
        f_->web.fireDocumentLoaded(kPage);
        QCOMPARE(f_->status, QStringLiteral("Document Finished."));
        f_->web.fireLinkHovered("http://hovered.test/");
        QCOMPARE(f_->status, QStringLiteral("http://hovered.test/"));
        QCOMPARE(f_->box.items(), QStringList{kPage});
    }

    // Enter as the box reports it: the text opens as it stands and is appended, refused or
    // not; no other key does anything.
    void enterOpensTheTextAndAppendsIt_data()
    {
        QTest::addColumn<QStringList>("listBefore");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("expectedCalls");
        QTest::addColumn<QStringList>("expectedList");
        const QString a = QStringLiteral("http://a.test/");
        QTest::newRow("Enter") << QStringList() << a << 13 << QStringList{"load(" + a + ")"}
                               << QStringList{a};
        QTest::newRow("the text goes unchanged, spaces and all")
            << QStringList() << "  http://a.test/x " << 13 << QStringList{"load(http://a.test/x)"}
            << QStringList{"  http://a.test/x "};
        QTest::newRow("an empty box opens nothing and appends an empty entry")
            << QStringList() << "" << 13 << QStringList() << QStringList{""};
        QTest::newRow("an address already listed is appended again")
            << QStringList{a} << a << 13 << QStringList{"load(" + a + ")"} << QStringList{a, a};
        QTest::newRow("a refused address is not appended")
            << QStringList{a} << "javascript:alert(1)" << 13 << QStringList() << QStringList{a};
        QTest::newRow("a letter") << QStringList{a} << "http://b.test" << int('x') << QStringList()
                                  << QStringList{a};
        QTest::newRow("Esc") << QStringList{a} << "http://b.test" << 27 << QStringList()
                             << QStringList{a};
    }
    void enterOpensTheTextAndAppendsIt()
    {
        QFETCH(QStringList, listBefore);
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(QStringList, expectedCalls);
        QFETCH(QStringList, expectedList);
        startOnTheSiteBrowser();
        fillList(listBefore);
        f_->box.setText(text);
        // Passed by reference; the check below shows that the handler leaves the key code
        // unchanged.
        int keyAscii = code;
        const Status s = f_->pageEvents->Urlbox_KeyPress(keyAscii);
        QCOMPARE(f_->web.calls, expectedCalls);
        QCOMPARE(f_->box.items(), expectedList);
        // The key is never swallowed, and a refusal is the handler's result.
        QCOMPARE(keyAscii, code);
        // The Status fails only for Enter on non-empty text that loaded nothing, for example
        // javascript:alert(1).
        QCOMPARE(s.ok(), code != 13 || !expectedCalls.isEmpty() || text.isEmpty());
        QCOMPARE(f_->web2.calls, QStringList());
    }

    // Enter appends the box's text once, and the load's DocumentComplete appends it again, so
    // kPage is listed twice; type returning 13 shows the key was passed on.
    void aVisitStartedWithEnterAddsTwoEntries()
    {
        startOnTheSiteBrowser();
        f_->box.setText(kPage);
        QCOMPARE(f_->box.type(13), 13);
        f_->web.fireLoad(kPage);
        QCOMPARE(f_->box.items(), (QStringList{kPage, kPage}));
        QCOMPARE(f_->box.text(), kPage);
    }

    // Each DocumentComplete, for the two frames and for the page, appends the box's text, which
    // the frames' NavigateComplete2 left at kPage: three entries for one page.
    void framesCompletingAddThePageOncePerDocument()
    {
        startOnTheSiteBrowser();
        f_->web.fireLoadStarted();
        f_->web.fireUrlChanged(kPage);
        f_->web.fireUrlChanged("http://frames.test/left.html", false);
        f_->web.fireDocumentLoaded("http://frames.test/left.html", false);
        f_->web.fireUrlChanged("http://frames.test/right.html", false);
        f_->web.fireDocumentLoaded("http://frames.test/right.html", false);
        f_->web.fireDocumentLoaded(kPage);
        QCOMPARE(f_->box.items(), (QStringList{kPage, kPage, kPage}));
        QCOMPARE(f_->box.text(), kPage);
    }

    // Text typed after NavigateComplete2 is what DocumentComplete appends, and it stays in the
    // box; typing alone loads nothing.
    void textTypedBeforeTheDocumentCompletesIsAppended()
    {
        startOnTheSiteBrowser();
        f_->web.fireUrlChanged(kPage);
        f_->box.setText(QString());
        for (const QChar c : QStringLiteral("half typed"))
            f_->box.type(c.unicode());
        f_->web.fireDocumentLoaded(kPage);
        QCOMPARE(f_->box.items(), QStringList{"half typed"});
        QCOMPARE(f_->box.text(), QStringLiteral("half typed"));
        QCOMPARE(f_->web.calls, QStringList());
    }

    // With tab 1 shown, web2's events leave everything as web's load left it: the status stays
    // "Document Finished.", the box keeps kPage with one entry, and the caption stays as seeded.
    void theServicePanesEventsChangeNothing()
    {
        startOnTheSiteBrowser();
        f_->web.fireLoad(kPage);
        f_->tabs.selectTab(1);
        f_->caption = "another caption";
        f_->web2.fireLinkHovered("http://service.test/hovered");
        f_->web2.fireLoad("http://service.test/other");
        f_->web2.fireUrlChanged("http://service.test/frame", false);
        f_->web2.fireDocumentLoaded("http://service.test/frame", false);
        QVERIFY(f_->web2.fireDownloadRequested());
        QCOMPARE(f_->status, QStringLiteral("Document Finished."));
        QCOMPARE(f_->box.text(), kPage);
        QCOMPARE(f_->box.items(), QStringList{kPage});
        QCOMPARE(f_->caption, QStringLiteral("another caption"));
    }

    // Ten thousand loads of the same page give ten thousand entries: the list neither drops
    // duplicates nor stops at any size.
    void theListKeepsEveryDuplicate()
    {
        startOnTheSiteBrowser();
        const int loads = 10000;
        for (int i = 0; i < loads; ++i)
            f_->web.fireLoad(kPage);
        QCOMPARE(f_->box.items().size(), loads);
        QCOMPARE(f_->box.items().first(), kPage);
        QCOMPARE(f_->box.items().last(), kPage);
        QCOMPARE(f_->box.text(), kPage);
    }

    void eventsAfterTheBoxIsGoneChangeNothingElse()
    {
        f_->start();
        auto box = std::make_unique<FakeAddressBox>();
        QString status;
        // A separate PageEvents on web and on a box this test owns; the first callback catches the
        // status, and the last one ignores what it is given.
        browsing::PageEvents events(
            &f_->web, box.get(), [&](const QString& text) { status = text; }, [](auto&) {});
        events.wireEvents();
        // The box is destroyed while its handlers stay wired to web.
        box.reset();
        f_->web.fireLoad(kPage);
        // The load's status stops at DownloadComplete's text: with the box gone, DocumentComplete
        // writes no status.
        QCOMPARE(status, QStringLiteral("Download Finished..."));
    }
};

QTEST_GUILESS_MAIN(tst_PageEvents)
#include "tst_pageevents.moc"
