// The program's entries in the pages' context menus, on fake panes that open the menu
// as the engine would: which entries each pane offers, the site queries they send for a
// link or the page, and opening a service link in the site browser.
#include "browsing/commands.h"
#include "controls/addressboxwidget.h"
#include "controls/findbarwidget.h"
#include "controls/tabstripwidget.h"
#include "support/gtktest.h"
#include "support/mainwindowfixture.h"

namespace {

// Every query entry posts to this address under the service's home.
const QString kTarget = kTestServiceHome + "/ca/features/findAddNewLinks.cfm";
// The only header sent with each post, since the body is a form-encoded string.
const HeaderList kHeader{{"Content-Type", "application/x-www-form-urlencoded"}};
// The site browser's page; its query part shows how a page address is encoded.
const QString kPage = QStringLiteral("http://page.test/shown?a=1");
// Left in the address box so the tests can see that no entry replaces what the user typed.
const QString kTyped = QStringLiteral("typed, not entered");

// The entries' texts in menu order, so a whole menu can be compared at once.
QStringList texts(const QList<PaneContextMenu::Entry>& entries)
{
    QStringList out;
    for (const PaneContextMenu::Entry& e : entries)
        out << e.text;
    return out;
}

// Returns the first entry with exactly this text, or nullptr if there is none; the pointer refers
// into entries and is valid only while that list lives unchanged.
const PaneContextMenu::Entry* find(const QList<PaneContextMenu::Entry>& entries,
                                   const QString& text)
{
    for (const PaneContextMenu::Entry& e : entries) {
        if (e.text == text)
            return &e;
    }
    return nullptr;
}

}

class tst_PageMenus : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    frmWeb& w() { return *f_->window; }
    // Tab 1 is the service pane (web2); any other index is the site browser (web).
    FakePane* paneOnTab(int tab) { return tab == 1 ? f_->web2 : f_->web; }

    // Both panes show a page; the site browser's went into the address box's list, and
    // the box then holds text typed without Enter.
    void start(int tab)
    {
        // Tab 2 is selected while the site browser's page loads, so its address enters the box's
        // list; then the typed text is set, and only after that is the wanted tab chosen.
        f_->start();
        w().TabStrip1->selectTab(2);
        f_->web->fireLoad(kPage);
        f_->web2->fireLoad(kTestServiceHome + "/");
        w().Urlbox->setText(kTyped);
        w().TabStrip1->selectTab(tab);
        // Calls from these loads are cleared, so each test sees only what its entry did.
        f_->web->clearCalls();
        f_->web2->clearCalls();
    }

    void checkSiteBrowserUntouched()
    {
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(f_->web->LocationURL(), kPage);
        QCOMPARE(w().Urlbox->text(), kTyped);
        // The list still holds only the one address from start.
        QCOMPARE(w().Urlbox->count(), 1);
    }

private Q_SLOTS:
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    void eachPaneOffersItsEntries_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("blankPage");
        QTest::addColumn<QStringList>("entries");
        // Both panes offer the same two entries on a link.
        const QStringList onLink{"Get site info for this link", "Get links to this link"};
        QTest::newRow("site browser, on a link") << 2 << "http://a.example/" << false << onLink;
        // An empty link means the click was not on a link, and the site browser then offers
        // entries for its own page.
        QTest::newRow("site browser, elsewhere")
            << 2 << "" << false << QStringList{"Get site info", "Get links to URL"};
        // A site browser with no address offers nothing.
        QTest::newRow("site browser, blank") << 2 << "" << true << QStringList();
        // The service pane puts its open entry in front of the two link entries, and offers
        // nothing off a link.
        QTest::newRow("service pane, on a link")
            << 1 << "http://a.example/" << false
            << QStringList{"Open link in Site Browser"} + onLink;
        QTest::newRow("service pane, elsewhere") << 1 << "" << false << QStringList();
    }
    void eachPaneOffersItsEntries()
    {
        QFETCH(int, tab);
        QFETCH(QString, link);
        QFETCH(bool, blankPage);
        QFETCH(QStringList, entries);
        start(tab);
        if (blankPage)
            paneOnTab(tab)->setUrl(QUrl());

        // Opening the menu sends nothing to either pane.
        QCOMPARE(texts(paneOnTab(tab)->fireContextMenuRequested(QUrl(link))), entries);
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(f_->web2->calls, QStringList());
    }

    // The same query as the menu item's, for the link's or the page's address as the
    // address box shows a page's (fully encoded), whatever the box holds.
    void queryEntriesPostTheirAddress_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("body");
        const QString link = QStringLiteral("http://a.example/p?x=1&y=2 z");
        // The link is first put in its encoded form, where the space becomes %20, and that string
        // is then form-encoded: "y=2 z" ends as "y%3D2%2520z", and "&" becomes "%26".
        const QByteArray encoded = "http%3A%2F%2Fa.example%2Fp%3Fx%3D1%26y%3D2%2520z";
        // searchType=0 asks for site info and 1 asks for links, whichever pane the link came from.
        QTest::newRow("site browser link, site info") << 2 << link << "Get site info for this link"
                                                      << "searchType=0&keyword=" + encoded;
        QTest::newRow("site browser link, links") << 2 << link << "Get links to this link"
                                                  << "searchType=1&keyword=" + encoded;
        QTest::newRow("service link, site info") << 1 << link << "Get site info for this link"
                                                 << "searchType=0&keyword=" + encoded;
        QTest::newRow("service link, links") << 1 << link << "Get links to this link"
                                             << "searchType=1&keyword=" + encoded;
        // The host is sent in its ASCII form, and the path's non-ASCII character is
        // percent-encoded, with its % signs encoded once more.
        QTest::newRow("a link to a host beyond ASCII")
            << 2 << QString::fromUtf8("http://bücher.example/€") << "Get links to this link"
            << QByteArray(
                   "searchType=1&keyword=http%3A%2F%2Fxn--bcher-kva.example%2F%25E2%2582%25AC");
        // With no link, the page's own address is sent.
        QTest::newRow("the page, site info")
            << 2 << ""
            << "Get site info"
            << QByteArray("searchType=0&keyword=http%3A%2F%2Fpage.test%2Fshown%3Fa%3D1");
        QTest::newRow("the page, links")
            << 2 << ""
            << "Get links to URL"
            << QByteArray("searchType=1&keyword=http%3A%2F%2Fpage.test%2Fshown%3Fa%3D1");
    }
    void queryEntriesPostTheirAddress()
    {
        QFETCH(int, tab);
        QFETCH(QString, link);
        QFETCH(QString, entry);
        QFETCH(QByteArray, body);
        start(tab);
        // Counts the tab strip's Click signals to check that the switch goes through its handler.
        int clicks = 0;
        connect(w().TabStrip1, &TabStrip::Click, this, [&clicks] { ++clicks; });
        const QList<PaneContextMenu::Entry> entries =
            paneOnTab(tab)->fireContextMenuRequested(QUrl(link));
        const PaneContextMenu::Entry* chosen = find(entries, entry);
        QVERIFY(chosen);

        chosen->choose();

        // Whichever pane the menu came from, the query goes to the service pane as a single post.
        QCOMPARE(f_->web2->calls, QStringList{"post(" + kTarget + ")"});
        QCOMPARE(f_->web2->posts.first().body, body);
        QCOMPARE(f_->web2->posts.first().headers, kHeader);
        // The service tab is selected through one Click, and its find bar's place is shown.
        QCOMPARE(w().TabStrip1->SelectedIndex(), 1);
        QCOMPARE(clicks, 1);
        QVERIFY(gtk_widget_get_visible(w().Web2FindBar->area()));
        // The site browser's calls, address, typed text and list are all untouched.
        checkSiteBrowserUntouched();
    }

    void openLinkInSiteBrowser_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("siteBrowserCalls");
        QTest::addColumn<int>("tabAfter");
        // A web link loads in the site browser exactly as written, and that tab is selected.
        QTest::newRow("a web link")
            << "http://a.example/p?q=a%20b" << QStringList{"load(http://a.example/p?q=a%20b)"} << 2;
        // A javascript: link loads nothing, and the service tab stays selected.
        QTest::newRow("a script link is refused")
            << "javascript:location.href='http://a.example/'" << QStringList() << 1;
    }
    void openLinkInSiteBrowser()
    {
        QFETCH(QString, link);
        QFETCH(QStringList, siteBrowserCalls);
        QFETCH(int, tabAfter);
        // Only the service pane offers "Open link in Site Browser".
        start(1);
        const QList<PaneContextMenu::Entry> entries =
            f_->web2->fireContextMenuRequested(QUrl(link));
        const PaneContextMenu::Entry* open = find(entries, "Open link in Site Browser");
        QVERIFY(open);

        open->choose();

        QCOMPARE(f_->web->calls, siteBrowserCalls);
        // The service pane itself gets no call.
        QCOMPARE(f_->web2->calls, QStringList());
        QCOMPARE(w().TabStrip1->SelectedIndex(), tabAfter);
    }

    // A menu still open when the window goes does nothing when chosen.
    void entriesOutliveTheWindowSafely()
    {
        start(1);
        const QList<PaneContextMenu::Entry> entries =
            f_->web2->fireContextMenuRequested(QUrl("http://a.example/"));
        // On a link the service pane offers three entries: open plus the two queries.
        QCOMPARE(entries.size(), 3);
        // The window is destroyed while the entries are still held, and then each one is chosen;
        // nothing is checked afterwards, so the test passes when every choice returns.
        f_->window.reset();
        for (const PaneContextMenu::Entry& e : entries)
            e.choose();
    }
};

CORV_GTK_TEST_MAIN(tst_PageMenus)
#include "tst_pagemenus.moc"
