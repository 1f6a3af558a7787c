/*
 * Tests the two site queries, run from the menu, from Toolbar1 or with Ctrl+S, on a main window
 * built on fake panes. Each test gets a fresh fixture, loads kPage into Web on tab 2, puts text in
 * the address box and runs one command. It then checks the one post Web2 recorded: body, header
 * and target URL, and that tab 1 came to the front. checkSiteBrowserUntouched checks that Web, the
 * box text and the box's list are as before. Other cases cover form encoding and inputs the
 * command must refuse without sending anything.
 */
#include "platform/addressbox.h"
#include "platform/tabstrip.h"
#include "platform/toolbar.h"
#include "support/mainwindowfixture.h"
#include "support/menus.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Where every accepted query must be posted: the fixture's service home plus the query page.
const QString kTarget = kTestServiceHome + "/ca/features/findAddNewLinks.cfm";
// Every post must carry exactly this one header.
const HeaderList kHeader{{"Content-Type", "application/x-www-form-urlencoded"}};
const QString kPage = QStringLiteral("http://page.test/");

// The address box's list entries in order.
QStringList items(const AddressBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

}

class tst_SiteQueries : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    // Read back after setText, so comparisons use whatever the box actually kept.
    QString boxText_;

    frmWeb& w() { return *f_->window; }

    // The site-browser pane shows a page that went into the list; the address box
    // then holds `text`, as typed (a text line keeps at most 32,767 characters).
    void startWithText(const QString& text)
    {
        // start builds the window and runs Form_Load; tab 2 shows Web, and the load puts kPage in
        // the box's list, which checkSiteBrowserUntouched then expects as its only entry.
        f_->start();
        w().TabStrip1->selectTab(2);
        f_->web->fireLoad(kPage);
        w().Urlbox->setText(text);
        boxText_ = w().Urlbox->text();
        // Clearing here counts only the calls the command itself makes.
        f_->web->clearCalls();
        f_->web2->clearCalls();
    }

    void run(const QString& command, bool fromToolbar)
    {
        // Any command but "snipe" maps to the links-to-URL button or menu item.
        if (fromToolbar)
            QVERIFY(w().Toolbar1->click(command == "snipe" ? "snipe" : "linksToURL"));
        else
            (command == "snipe" ? menuItem(w(), "mnuSnipe") : menuItem(w(), "mnuLinksToURL"))
                ->trigger();
    }

    void checkSiteBrowserUntouched()
    {
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(f_->web->LocationURL(), kPage);
        QCOMPARE(w().Urlbox->text(), boxText_);
        QCOMPARE(items(w().Urlbox), QStringList{kPage});
    }

private slots:
    // A fresh fixture for each test and each data row, so no window, pane or state file carries
    // over.
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    void queryPostsTheBoxText_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("fromToolbar");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expectedBody");

        // "searchType=0&keyword=" is 21 bytes, the body for empty text.
        QTest::newRow("empty text: the bare 21 bytes")
            << "snipe" << false << "" << QByteArray("searchType=0&keyword=");
        QTest::newRow("empty text, links to URL")
            << "linksToURL" << false << "" << QByteArray("searchType=1&keyword=");
        // Each space becomes its own '+', so runs of spaces keep their length.
        QTest::newRow("spaces arrive as +")
            << "snipe" << false << " a b  c " << QByteArray("searchType=0&keyword=+a+b++c+");
        QTest::newRow("an address with a query stays one keyword field")
            << "snipe" << false << "http://a.example/p?x=1&y=2"
            << QByteArray("searchType=0&keyword=http%3A%2F%2Fa.example%2Fp%3Fx%3D1%26y%3D2");
        QTest::newRow("the same address, links to URL")
            << "linksToURL" << false << "http://a.example/p?x=1&y=2"
            << QByteArray("searchType=1&keyword=http%3A%2F%2Fa.example%2Fp%3Fx%3D1%26y%3D2");
        // '%' becomes %25 and '+' becomes %2B, so neither is read as encoding on the far side.
        QTest::newRow("% and + keep their meaning")
            << "snipe" << false << "100% a+b" << QByteArray("searchType=0&keyword=100%25+a%2Bb");
        // '*', '-', '.' and '_' stay as they are, while '~' is encoded as %7E.
        QTest::newRow("unreserved characters as they are")
            << "snipe" << false << "aZ09*-._~" << QByteArray("searchType=0&keyword=aZ09*-._%7E");
        // In Windows-1252 é is the single byte E9 and € is 80, not their UTF-8 bytes.
        QTest::newRow("Windows-1252 characters as their bytes")
            << "linksToURL" << false << QString::fromUtf8("café€")
            << QByteArray("searchType=1&keyword=caf%E9%80");
        QTest::newRow("from Toolbar1, site info")
            << "snipe" << true << "http://a.example/"
            << QByteArray("searchType=0&keyword=http%3A%2F%2Fa.example%2F");
        QTest::newRow("from Toolbar1, links to URL")
            << "linksToURL" << true << "a b" << QByteArray("searchType=1&keyword=a+b");
        // 32,747 letters plus the 21-byte prefix make exactly 32,768 bytes, the largest body
        // accepted.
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

        run(command, fromToolbar);

        QCOMPARE(f_->web2->posts.size(), 1);
        const FakePane::Post& post = f_->web2->posts.first();
        QCOMPARE(post.body, expectedBody);
        QCOMPARE(post.headers, kHeader);
        QCOMPARE(post.url, QUrl(kTarget));
        QCOMPARE(f_->web2->calls.size(), 1);
        // Tab 1 shows the service pane, Web2.
        QCOMPARE(w().TabStrip1->SelectedIndex(), 1);
        checkSiteBrowserUntouched();
    }

    void theTwoQueriesDifferOnlyInTheDigit()
    {
        const QString text = QStringLiteral("http://a.example/p?x=1&y=2 z");
        startWithText(text);
        menuItem(w(), "mnuSnipe")->trigger();
        menuItem(w(), "mnuLinksToURL")->trigger();
        QCOMPARE(f_->web2->posts.size(), 2);
        QByteArray siteInfo = f_->web2->posts[0].body;
        const QByteArray links = f_->web2->posts[1].body;
        // Index 11 is the digit right after the 11 characters of "searchType=".
        QCOMPARE(siteInfo.at(11), '0');
        QCOMPARE(links.at(11), '1');
        // With the digit made equal the bodies match, so the keyword part is the same for both
        // commands.
        siteInfo[11] = '1';
        QCOMPARE(siteInfo, links);
    }

    void aBodyThatCannotBePackedSendsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("serviceHome");
        const QString home = kTestServiceHome;
        QTest::newRow("40,000 characters") << QString(40000, 'a') << home;
        // 32,748 letters plus the 21-byte prefix make 32,769 bytes, one over.
        QTest::newRow("one character over the limit") << QString(32768 - 20, 'a') << home;
        // Each '&' encodes to three bytes, so 10,923 of them alone come to 32,769 bytes.
        QTest::newRow("over the limit once encoded") << QString(10923, '&') << home;
        QTest::newRow("a character outside Windows-1252")
            << QString::fromUtf8("http://a.example/中") << home;
        // A service home that is not HTTP, so the service pane refuses the post.
        QTest::newRow("the service pane refuses the post")
            << QString("http://a.example/") << QString("ftp://service.test");
    }
    void aBodyThatCannotBePackedSendsNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, serviceHome);
        f_->serviceHome = serviceHome;
        startWithText(text);
        // No Click at all shows the command did not even try to switch tabs.
        QSignalSpy tabClicks(w().TabStrip1, &TabStrip::Click);

        menuItem(w(), "mnuSnipe")->trigger();
        // The menu item and the toolbar button are both run, and neither may send.
        QVERIFY(w().Toolbar1->click("linksToURL"));

        QCOMPARE(f_->web2->calls, QStringList());
        QCOMPARE(w().TabStrip1->SelectedIndex(), 2);
        QCOMPARE(tabClicks.count(), 0);
        checkSiteBrowserUntouched();
    }

    void fromTheServiceTabTheHiddenBoxTextIsSent()
    {
        startWithText(kPage);
        // Tab 1 hides the address box, yet the command still reads its text.
        w().TabStrip1->selectTab(1);
        QVERIFY(w().Urlbox->isHidden());

        menuItem(w(), "mnuLinksToURL")->trigger();

        QCOMPARE(f_->web2->posts.size(), 1);
        QCOMPARE(f_->web2->posts.first().body,
                 QByteArray("searchType=1&keyword=http%3A%2F%2Fpage.test%2F"));
        QCOMPARE(w().TabStrip1->SelectedIndex(), 1);
        checkSiteBrowserUntouched();
    }

    void ctrlSGetsSiteInfo_data()
    {
        QTest::addColumn<bool>("typingInTheAddressBox");
        QTest::newRow("typing in the address box") << true;
        QTest::newRow("focus elsewhere") << false;
    }
    void ctrlSGetsSiteInfo()
    {
        QFETCH(bool, typingInTheAddressBox);
        startWithText("a.example");
        w().show();
        // Key clicks only reach the shortcut once the window is active.
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QWidget* target = &w();
        // Ctrl+S must also work while the box's line edit has focus, where a text field could take
        // the key for itself.
        if (typingInTheAddressBox) {
            w().Urlbox->setFocus();
            target = w().Urlbox->lineEdit();
        }

        QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);

        QCOMPARE(f_->web2->posts.size(), 1);
        QCOMPARE(f_->web2->posts.first().body, QByteArray("searchType=0&keyword=a.example"));
        QCOMPARE(w().TabStrip1->SelectedIndex(), 1);
        checkSiteBrowserUntouched();
    }
};

QTEST_MAIN(tst_SiteQueries)
#include "tst_sitequeries.moc"
