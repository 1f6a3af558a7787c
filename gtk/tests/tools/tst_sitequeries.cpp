// The two site queries on fake panes and controls: the address box's text posted as a form
// to the service's query page in the service pane, which then comes to the front; a body
// that cannot be packed or a refused post sends nothing and changes no tab. The site
// browser is never touched.
#include "support/handlersfixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString kTarget = kTestServiceHome + "/ca/features/findAddNewLinks.cfm";
// A post's whole header list must equal this one entry, since the body is sent form-encoded.
const HeaderList kHeader{{"Content-Type", "application/x-www-form-urlencoded"}};
// The page the site browser shows in every test; checkSiteBrowserUntouched expects it to stay the
// location and the box's only list item.
const QString kPage = QStringLiteral("http://page.test/");

}

// init builds a new fixture for each test function and data row and cleanup drops it, so no pane,
// tab or box state carries over between rows.
class tst_SiteQueries : public QObject {
    Q_OBJECT
    std::unique_ptr<HandlersFixture> f_;
    // The text as read back from the box after setText, so the later check compares against what
    // the box itself reported.
    QString boxText_;

    // The site-browser pane shows a page that went into the list; the address box then
    // holds `text`, as typed.
    void startWithText(const QString& text)
    {
        f_->start();
        // Tab 2 is the site-browser pane; a query that succeeds must bring tab 1 forward, which
        // the tests check with SelectedIndex().
        f_->tabs.selectTab(2);
        // The load puts kPage into the box's list; checkSiteBrowserUntouched expects exactly that
        // one item.
        f_->web.fireLoad(kPage);
        f_->box.setText(text);
        boxText_ = f_->box.text();
        // Both call logs start empty here, so they record only what the command under test does.
        f_->web.clearCalls();
        f_->web2.clearCalls();
    }

    // fromToolbar goes through Toolbar1_ButtonClick by command name; otherwise the menu handler
    // runs, and any command other than "snipe" goes to links-to-URL. Results are dropped because
    // each test checks the effects on the panes and tabs instead.
    void run(const QString& command, bool fromToolbar)
    {
        if (fromToolbar)
            f_->commands->Toolbar1_ButtonClick(command);
        else if (command == "snipe")
            (void)f_->siteQueries->mnuSnipe_Click();
        else
            (void)f_->siteQueries->mnuLinksToURL_Click();
    }

    // The site browser and the address box must come out of every query as startWithText left
    // them: no calls, the same location, the same text, the one list item.
    void checkSiteBrowserUntouched()
    {
        QCOMPARE(f_->web.calls, QStringList());
        QCOMPARE(f_->web.LocationURL(), kPage);
        QCOMPARE(f_->box.text(), boxText_);
        QCOMPARE(f_->box.items(), QStringList{kPage});
    }

private Q_SLOTS:
    void init() { f_ = std::make_unique<HandlersFixture>(); }
    void cleanup() { f_.reset(); }

    void queryPostsTheBoxText_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("fromToolbar");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expectedBody");

        // "searchType=0&keyword=" is 10 + 1 + 1 + 1 + 7 + 1 = 21 bytes; the longest row below
        // subtracts that 21 from the limit.
        QTest::newRow("empty text: the bare 21 bytes")
            << "snipe" << false << "" << QByteArray("searchType=0&keyword=");
        QTest::newRow("empty text, links to URL")
            << "linksToURL" << false << "" << QByteArray("searchType=1&keyword=");
        // Each space becomes its own +, leading, trailing and doubled ones included.
        QTest::newRow("spaces arrive as +")
            << "snipe" << false << " a b  c " << QByteArray("searchType=0&keyword=+a+b++c+");
        // ':', '/', '?', '=' and '&' are escaped, so the address cannot split the body into extra
        // form fields.
        QTest::newRow("an address with a query stays one keyword field")
            << "snipe" << false << "http://a.example/p?x=1&y=2"
            << QByteArray("searchType=0&keyword=http%3A%2F%2Fa.example%2Fp%3Fx%3D1%26y%3D2");
        QTest::newRow("the same address, links to URL")
            << "linksToURL" << false << "http://a.example/p?x=1&y=2"
            << QByteArray("searchType=1&keyword=http%3A%2F%2Fa.example%2Fp%3Fx%3D1%26y%3D2");
        // '%' becomes %25 and '+' becomes %2B, so neither is read back as an escape or a space.
        QTest::newRow("% and + keep their meaning")
            << "snipe" << false << "100% a+b" << QByteArray("searchType=0&keyword=100%25+a%2Bb");
        // Letters, digits and "*-._" pass through as they are, while '~' is expected escaped.
        QTest::newRow("unreserved characters as they are")
            << "snipe" << false << "aZ09*-._~" << QByteArray("searchType=0&keyword=aZ09*-._%7E");
        // Each of the two non-ASCII characters is expected as one escaped byte, not a multi-byte
        // UTF-8 sequence.
        QTest::newRow("Windows-1252 characters as their bytes")
            << "linksToURL" << false << QString::fromUtf8("café€")
            << QByteArray("searchType=1&keyword=caf%E9%80");
        QTest::newRow("from Toolbar1, site info")
            << "snipe" << true << "http://a.example/"
            << QByteArray("searchType=0&keyword=http%3A%2F%2Fa.example%2F");
        QTest::newRow("from Toolbar1, links to URL")
            << "linksToURL" << true << "a b" << QByteArray("searchType=1&keyword=a+b");
        // 32768 - 21 = 32747 letters plus the 21-byte prefix give a body of exactly 32768 bytes,
        // the largest expected to be sent.
        const QByteArray longest(32768 - 21, 'a');
        QTest::newRow("a body of exactly 32,768 characters")
            << "snipe" << false << QString::fromLatin1(longest)
            << "searchType=0&keyword=" + longest;
    }
    void queryPostsTheBoxText()
    {
        QFETCH(QString, command);
        QFETCH(bool, fromToolbar);
        QFETCH(QString, text);
        QFETCH(QByteArray, expectedBody);
        startWithText(text);
        // Created after setup, so only Click signals raised by the command are counted.
        QSignalSpy tabClicks(&f_->tabs, &TabStrip::Click);

        run(command, fromToolbar);

        QCOMPARE(f_->web2.posts.size(), 1);
        const FakePane::Post& post = f_->web2.posts.first();
        QCOMPARE(post.body, expectedBody);
        QCOMPARE(post.headers, kHeader);
        QCOMPARE(post.url, QUrl(kTarget));
        // The post must be the service pane's only call.
        QCOMPARE(f_->web2.calls.size(), 1);
        QCOMPARE(f_->tabs.SelectedIndex(), 1);
        QCOMPARE(tabClicks.size(), 1);
        checkSiteBrowserUntouched();
    }

    // Sends both queries for the same text and checks that the bodies match once the digit is made
    // equal.
    void theTwoQueriesDifferOnlyInTheDigit()
    {
        const QString text = QStringLiteral("http://a.example/p?x=1&y=2 z");
        startWithText(text);
        (void)f_->siteQueries->mnuSnipe_Click();
        (void)f_->siteQueries->mnuLinksToURL_Click();
        QCOMPARE(f_->web2.posts.size(), 2);
        QByteArray siteInfo = f_->web2.posts[0].body;
        const QByteArray links = f_->web2.posts[1].body;
        // Index 11 is the character right after "searchType=" (10 + 1 characters), which is the
        // query digit.
        QCOMPARE(siteInfo.at(11), '0');
        QCOMPARE(links.at(11), '1');
        siteInfo[11] = '1';
        QCOMPARE(siteInfo, links);
    }

    void aBodyThatCannotBePackedSendsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("serviceHome");
        const QString home = kTestServiceHome;
        // Each row must fail before anything is posted.
        QTest::newRow("40,000 characters") << QString(40000, 'a') << home;
        // 32768 - 20 = 32748 letters plus the 21-byte prefix make 32769 bytes, one over the limit.
        QTest::newRow("one character over the limit") << QString(32768 - 20, 'a') << home;
        // Each '&' escapes to three bytes: 10923 × 3 + 21 = 32790, over the limit, though the raw
        // 10944 characters would fit.
        QTest::newRow("over the limit once encoded") << QString(10923, '&') << home;
        QTest::newRow("a character outside Windows-1252")
            << QString::fromUtf8("http://a.example/中") << home;
        QTest::newRow("the service pane refuses the post")
            << QString("http://a.example/") << QString("ftp://service.test");
    }
    void aBodyThatCannotBePackedSendsNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, serviceHome);
        // Set before startWithText, so it is in place when the fixture starts.
        f_->serviceHome = serviceHome;
        startWithText(text);
        QSignalSpy tabClicks(&f_->tabs, &TabStrip::Click);

        QVERIFY(!f_->siteQueries->mnuSnipe_Click().ok());
        // The toolbar path returns no result, so only its effects below show it failed as well.
        f_->commands->Toolbar1_ButtonClick("linksToURL");

        QCOMPARE(f_->web2.calls, QStringList());
        // The site-browser tab stays in front and no Click is raised.
        QCOMPARE(f_->tabs.SelectedIndex(), 2);
        QCOMPARE(tabClicks.count(), 0);
        checkSiteBrowserUntouched();
    }

    void fromTheServiceTabTheBoxTextIsSent()
    {
        // The box then holds kPage, whose escaped form is the expected body below.
        startWithText(kPage);
        // The service tab is already in front when the query runs; the box text is still sent and
        // tab 1 stays selected.
        f_->tabs.selectTab(1);

        (void)f_->siteQueries->mnuLinksToURL_Click();

        QCOMPARE(f_->web2.posts.size(), 1);
        QCOMPARE(f_->web2.posts.first().body,
                 QByteArray("searchType=1&keyword=http%3A%2F%2Fpage.test%2F"));
        QCOMPARE(f_->tabs.SelectedIndex(), 1);
        checkSiteBrowserUntouched();
    }

    // A link's or a page's address from the context menu, in place of the box's text.
    void aQueryForAnotherAddressPostsThatAddress_data()
    {
        QTest::addColumn<int>("query");
        QTest::addColumn<QByteArray>("expectedBody");
        QTest::newRow("site info") << int(tools::SiteQuery::SiteInfo)
                                   << QByteArray("searchType=0&keyword=http%3A%2F%2Fl.test%2F");
        QTest::newRow("links to it") << int(tools::SiteQuery::LinksToUrl)
                                     << QByteArray("searchType=1&keyword=http%3A%2F%2Fl.test%2F");
    }
    void aQueryForAnotherAddressPostsThatAddress()
    {
        QFETCH(int, query);
        QFETCH(QByteArray, expectedBody);
        startWithText("the box's text");
        // sendFor posts the given address and ignores the box's text.
        QVERIFY(f_->siteQueries->sendFor(tools::SiteQuery(query), "http://l.test/").ok());
        QCOMPARE(f_->web2.posts.size(), 1);
        QCOMPARE(f_->web2.posts.first().body, expectedBody);
        QCOMPARE(f_->tabs.SelectedIndex(), 1);
        checkSiteBrowserUntouched();
    }

    void aClosingWindowSendsNothing()
    {
        f_->start();
        f_->box.setText("http://a.example/");
        // Built with nullptr as the service pane; the menu query must then fail with
        // InvalidArgument and reach no pane.
        auto queries =
            std::make_unique<tools::SiteQueries>(kTestServiceHome, &f_->box, nullptr, &f_->tabs);
        QCOMPARE(queries->mnuSnipe_Click().failure().code, errors::InvalidArgument);
        QCOMPARE(f_->web2.calls, QStringList());
    }
};

// No GUI application is created; the fixture's panes and controls are fakes.
QTEST_GUILESS_MAIN(tst_SiteQueries)
#include "tst_sitequeries.moc"
