// The real main window on real Qt WebEngine panes, against a loopback server.
#include "account/credentials.h"
#include "account/scrambler.h"
#include "browsing/commands.h"
#include "core/codepage.h"
#include "engine/enginesetup.h"
#include "engine/webenginepane.h"
#include "platform/addressbox.h"
#include "platform/prompts.h"
#include "platform/statusbar.h"
#include "platform/tabstrip.h"
#include "resources/pictures.h"
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"
#include "shell/printwait.h"
#include "support/enginewindow.h"
#include "support/javascript.h"
#include "support/noprompts.h"
#include "support/recordingserver.h"
#include "support/selfsigned.h"
#include "tools/sitequeries.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// Says yes to every certificate question, as a careless user would, and remembers them.
class YesPrompts : public NoPrompts {
public:
    // Every URL the engine asked about, in order, so a test can check both that one host was never
    // asked about and that another was asked exactly once.
    QList<QUrl> certificateUrls;
    // Records the URL before answering, so the list holds every question even though all of them
    // are accepted.
    bool askCertificateException(QWidget*, const QUrl& url, const QString&) override
    {
        certificateUrls.append(url);
        return true;
    }
};

// Answers the print prompt with a PDF file.
class PdfPrompts : public NoPrompts {
public:
    QString pdfPath;
    // Hands the caller a new printer on each call, and every one writes to pdfPath, so a test sets
    // pdfPath before anything prints.
    std::unique_ptr<QPrinter> askPrinter(QWidget*) override
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // PDF output with a file name sends the print to that file, so the test can check whether
        // it exists yet and whether it has any bytes.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath);
        return printer;
    }
};

// A page of a few hundred sheets, whose PDF takes the engine seconds to make.
QByteArray longPage()
{
    QByteArray html = "<html><body>";
    // 6000 paragraphs keep PDF making busy long enough for the exit test to click Exit while
    // printing is still under way; a short page could finish first and the printing checks would
    // fail.
    for (int i = 0; i < 6000; ++i)
        html += "<p>Paragraph " + QByteArray::number(i) + " of a long page to print.</p>";
    return html + "</body></html>";
}

// Builds pd1.txt contents for a user and password: credentialsPlaintext gives the plain text,
// EncryptDecrypt scrambles it with kCredentialKey, and codepage::encode turns the result into
// bytes.
QByteArray scrambledCredentials(const QString& user, const QString& password)
{
    const QString plain = account::credentialsPlaintext(user, password);
    // value() is taken without a check, so this helper relies on the encoding succeeding for the
    // plain names and passwords the tests pass.
    return codepage::encode(account::EncryptDecrypt(plain, account::kCredentialKey, [] {})).value();
}

}

// The recording server, its pages and the WebEngine profile are made once in initTestCase and
// shared by all tests, while init gives each test slot a fresh EngineWindow and cleanup destroys
// it.
class tst_Window : public QObject {
    Q_OBJECT
    RecordingServer server_;
    // Storage for the shared profile; it lives as long as the test object, so the profile's files
    // stay for every test.
    QTemporaryDir profileDir_;
    QWebEngineProfile* profile_ = nullptr;
    // Replaced in init and reset in cleanup, so no window, pane or prompt state carries from one
    // test to the next.
    std::unique_ptr<EngineWindow> app_;

    // The server's root URL without its trailing slash; this is the service root start() is given
    // and the text the first test expects back in setInit.txt.
    QString serviceHome() const
    {
        return server_.url(QString()).toString(QUrl::StripTrailingSlash);
    }
    // On a failed write, QVERIFY returns only from this helper, so the calling test goes on,
    // though the failure is still recorded.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QVERIFY(app_->writeFile(name, bytes));
    }
    // Starts the window against this server; the TLS test needs another service root and calls
    // app_->start itself.
    frmWeb& start() { return app_->start(serviceHome()); }

private slots:
    void initTestCase()
    {
        initResources();
        // The server must be listening before server_.url gives addresses that the pages and files
        // below can point at.
        QVERIFY(server_.listen());
        server_.setPage("/", "<html><body>service home</body></html>");
        server_.setPage("/service-start", "<html><body>first run</body></html>");
        server_.setPage("/home", "<html><body>homepage</body></html>");
        server_.setPage("/typed",
                        "<html><head><title>Typed page</title></head><body>typed</body></html>");
        // A same-window link to /typed and a target=_blank link to /frames, both used by
        // linksAndFramesUpdateTheAddressBox.
        server_.setPage("/links",
                        "<html><body><a id=\"next\" href=\"/typed\">next</a>"
                        "<a id=\"away\" href=\"/frames\" target=\"_blank\">frames</a>"
                        "</body></html>");
        // Two iframes loading /typed and /home, so a test can tell whether frame loads add entries
        // to the address box.
        server_.setPage("/frames",
                        "<html><body><iframe src=\"/typed\"></iframe>"
                        "<iframe src=\"/home\"></iframe></body></html>");
        // Targets of the login post and the link search; the tests read their recorded requests,
        // not these pages.
        server_.setPage("/ca/features/logincheck.cfm", "<html><body>logged in</body></html>");
        server_.setPage("/member",
                        "<html><head><title>Member</title></head><body>member site"
                        "</body></html>");
        server_.setPage("/more", "<html><body>more of the service</body></html>");
        server_.setPage("/ca/features/findAddNewLinks.cfm", "<html><body>links</body></html>");
        server_.setPage("/long", longPage());
        // One profile for the whole run, kept under profileDir_.
        profile_ = createProfile(profileDir_.path(), this);
    }
    void init()
    {
        app_ = std::make_unique<EngineWindow>(profile_);
        // Clearing per test means counts such as requestsFor("/home").size() == 1 refer to this
        // test's requests alone.
        server_.clearRequests();
    }
    void cleanup() { app_.reset(); }

    void bothPanesOpenTheAddressesOfTheTwoFiles()
    {
        writeFile("setInit.txt", server_.url("/service-start").toString().toLatin1());
        writeFile("setHomepage.txt", server_.url("/home").toString().toLatin1());
        frmWeb& w = start();
        // Both files are read at start: the service pane asks for /service-start and the site pane
        // for /home.
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/service-start").size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/home").size(), 1, 20000);
        // The site-browser pane's loads reach the address box and its list.
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 1, 20000);
        // Only the site-browser pane's load reaches the list, so it holds one entry and not two.
        QCOMPARE(w.Urlbox->itemText(0), server_.url("/home").toString());
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Document Finished."));
        // Tab 1 is the service pane's tab and tab 2 the site browser's, as the other tests show.
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
        QFile init(app_->appDir->path() + "/setInit.txt");
        QVERIFY(init.open(QIODevice::ReadOnly));
        // After start, setInit.txt holds the service root, not the /service-start address written
        // before.
        QCOMPARE(QString::fromLatin1(init.readAll()), serviceHome());
    }

    void storedCredentialsLogInWithExactBytes()
    {
        // The password's &, +, % and spaces test form encoding of the stored credentials.
        writeFile("pd1.txt", scrambledCredentials("demo user", "p&ss+w%rd qm"));
        frmWeb& w = start();
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/ca/features/logincheck.cfm").size(), 1,
                                  20000);
        const RecordedRequest login = server_.requestsFor("/ca/features/logincheck.cfm").first();
        QCOMPARE(login.method, QByteArray("POST"));
        // Traced: space becomes +, & becomes %26, + becomes %2B and % becomes %25, so "p&ss+w%rd
        // qm" is sent as p%26ss%2Bw%25rd+qm.
        QCOMPARE(login.body, QByteArray("UserLogin=demo+user&UserPassword=p%26ss%2Bw%25rd+qm"));
        QCOMPARE(login.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
    }

    void noCredentialsNoPost()
    {
        writeFile("setInit.txt", serviceHome().toLatin1());
        start();
        QTRY_VERIFY_WITH_TIMEOUT(!server_.requestsFor("/").isEmpty(), 20000);
        // The absence of a request cannot be waited for with QTRY, so a fixed 300 ms gives a late
        // login post time to show up.
        QTest::qWait(300);
        QVERIFY(server_.requestsFor("/ca/features/logincheck.cfm").isEmpty());
    }

    // A service page's link that opens a new window: to another site (a member site) it opens
    // in the site browser, which comes to the front with its address, also when the link is
    // the service's own click-through address that redirects there; to the service itself
    // it stays in the service pane.
    void newWindowsFromTheServiceOpenWhereTheyBelong_data()
    {
        QTest::addColumn<bool>("otherSite");
        QTest::addColumn<bool>("clickThrough");
        QTest::newRow("a member site") << true << false;
        QTest::newRow("a member site through a click-through address") << true << true;
        QTest::newRow("the service itself") << false << false;
        QTest::newRow("the service itself through a click-through address") << false << true;
    }
    void newWindowsFromTheServiceOpenWhereTheyBelong()
    {
        QFETCH(bool, otherSite);
        QFETCH(bool, clickThrough);
        // Another site: another host name for this same server.
        QUrl target = server_.url(otherSite ? "/member" : "/more");
        if (otherSite)
            target.setHost(QStringLiteral("localhost"));
        QUrl link = target;
        if (clickThrough) {
            link = server_.url("/out");
            // /out answers 302 with the target as its Location, so the window asks first for the
            // service's own address and reaches the target only by redirect.
            server_.setResponse("/out",
                                {302, "text/plain", "", {{"Location", target.toEncoded()}}});
        }
        // Body margin 0 and a block link 100vw by 100vh make a click at (100,100) land on the link
        // whatever the layout.
        server_.setPage("/service-links",
                        "<html><body style=\"margin:0\"><a href=\"" + link.toEncoded()
                            + "\" target=\"_blank\" style=\"display:block;width:100vw;"
                              "height:100vh\">member</a></body></html>");
        writeFile("setInit.txt", server_.url("/service-links").toString().toLatin1());
        frmWeb& w = start();
        auto* service = qobject_cast<WebEnginePane*>(w.Web2);
        auto* site = qobject_cast<WebEnginePane*>(w.Web);
        QTRY_VERIFY_WITH_TIMEOUT(service->hasDocument(), 20000);
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);

        // Clicked until the window asks for the link's address: one window only.
        const QString path = clickThrough ? "/out" : otherSite ? "/member" : "/more";
        // Clicks are repeated, up to 20 with 500 ms each, in case early clicks reach the view
        // before it takes input; the loop stops at the first request, so only one new window is
        // asked for.
        for (int clicks = 0; server_.requestsFor(path).isEmpty() && clicks < 20; ++clicks) {
            QTest::mouseClick(service->view()->focusProxy(), Qt::LeftButton, {}, QPoint(100, 100));
            (void)QTest::qWaitFor([&] { return !server_.requestsFor(path).isEmpty(); }, 500);
        }
        const QString opened = target.toString();
        if (otherSite) {
            QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->text(), opened, 20000);
            // The site browser's tab comes to the front for another site.
            QCOMPARE(w.TabStrip1->SelectedIndex(), 2);
            QVERIFY(!w.Web->widget()->isHidden());
            QCOMPARE(site->LocationURL(), opened);
            // The service pane stays on the page whose link was clicked.
            QCOMPARE(service->LocationURL(), server_.url("/service-links").toString());
            QTRY_COMPARE(w.Urlbox->count(), 1);
            QCOMPARE(w.Urlbox->itemText(0), opened);
            QTRY_COMPARE(w.StatusBar1->panelText(1), QStringLiteral("Document Finished."));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(service->LocationURL(), opened, 20000);
            QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
            // The site pane has loaded nothing, so its address is empty and the list stays empty.
            QCOMPARE(site->LocationURL(), QString());
            QCOMPARE(w.Urlbox->count(), 0);
        }
    }

    void enterInTheAddressBoxOpensTheTypedAddress()
    {
        frmWeb& w = start();
        // Selecting tab 2 first makes the typed address go to the site browser.
        w.TabStrip1->selectTab(2);
        const QString typed = server_.url("/typed").toString();
        w.Urlbox->setFocus();
        QTest::keyClicks(w.Urlbox, typed);
        QTest::keyClick(w.Urlbox, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 2, 20000);
        QCOMPARE(w.Urlbox->itemText(0), typed);
        QCOMPARE(w.Urlbox->itemText(1), typed);
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Document Finished."));
        // The window title stays the window's own, not the page's <title> of "Typed page".
        QCOMPARE(w.windowTitle(), QStringLiteral("Dure Rudaruza RAZ udi Zuv IRA Radu"));
    }

    // Links inside the page, one asking for a new window, then a page of frames: the
    // address box, status and list follow the whole page, one entry per page.
    void linksAndFramesUpdateTheAddressBox()
    {
        writeFile("setHomepage.txt", server_.url("/links").toString().toLatin1());
        frmWeb& w = start();
        w.TabStrip1->selectTab(2);
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 1, 20000);
        auto* pane = qobject_cast<WebEnginePane*>(w.Web);
        QVERIFY(pane);
        // runJavaScript returns at once, so the test waits on the list count instead of the call.
        pane->page()->runJavaScript("document.getElementById('next').click()");
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 2, 20000);
        QCOMPARE(w.Urlbox->text(), server_.url("/typed").toString());
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Document Finished."));

        // Navigate reports success through ok(); a failed call fails the test here.
        QVERIFY(w.Web->Navigate(server_.url("/links").toString()).ok());
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 3, 20000);
        // A new window opens only for the user: Enter on the focused link.
        QVERIFY(evaluateJavaScriptSync(pane->page(), "document.getElementById('away').focus()"));
        pane->view()->setFocus();
        QTest::keyClick(pane->view()->focusProxy(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->text(), server_.url("/frames").toString(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 4, 20000);
        // The /home request comes from the frames page's second iframe; waiting for it makes sure
        // the frames have loaded before the count is checked.
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/home").size(), 1, 20000);
        QTest::qWait(300);
        // Still four entries after the frame loads: one per page, none per frame.
        QCOMPARE(w.Urlbox->count(), 4);
        QCOMPARE(w.Urlbox->itemText(3), server_.url("/frames").toString());
        QCOMPARE(w.windowTitle(), QStringLiteral("Dure Rudaruza RAZ udi Zuv IRA Radu"));
    }

    // A javascript: address in either file never runs: the panes refuse it as an address
    // that cannot be opened, and start-up goes on.
    void javaScriptAddressesInTheFilesNeverRun()
    {
        const QByteArray beacon = server_.url("/ran").toEncoded();
        // Two spellings, one with mixed case and one with a leading space, each with its own
        // query, so a request to /ran would show which file's script ran.
        writeFile("setInit.txt", "JavaScript:void(new Image().src='" + beacon + "?init')");
        writeFile("setHomepage.txt", " javascript:void(new Image().src='" + beacon + "?home')");
        frmWeb& w = start();
        // "Ready." right after start shows that neither pane reported a finished document.
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Ready."));
        // Both panes still work; whatever ran at start would have reached the server first.
        w.TabStrip1->selectTab(2);
        QVERIFY(w.Web->Navigate(server_.url("/typed").toString()).ok());
        QVERIFY(w.Web2->Navigate(server_.url("/home").toString()).ok());
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/typed").size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/home").size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 1, 20000);
        // No request to /ran, though both panes have since loaded pages.
        QCOMPARE(server_.requestsFor("/ran").size(), 0);
        QCOMPARE(w.Urlbox->itemText(0), server_.url("/typed").toString());
    }

    // The service host's certificate is never overridden: with stored credentials and a
    // user who would say yes, the stand-in gets no request at all, neither the login post
    // nor a site query. Another host's certificate error still asks.
    void serviceCertificateErrorIsNeverOverridden()
    {
        SelfSignedCertificate tls;
        // make() returns a non-empty message when the certificate cannot be made, and the test is
        // then skipped.
        if (const QString missing = tls.make(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        RecordingServer service;
        QVERIFY(service.listenTls(tls.certificate, tls.key));
        YesPrompts prompts;
        // Prompts that accept every certificate, so only the window itself can keep requests from
        // reaching the service host.
        app_->promptsInUse = &prompts;
        writeFile("pd1.txt", scrambledCredentials("demo user", "secret"));
        frmWeb& w = app_->start(service.url(QString()).toString(QUrl::StripTrailingSlash));
        // Counts loads finished by the service pane, which still complete when the TLS handshake
        // is refused: 1 after start, 2 after the site query, 3 after the FAQ page.
        QSignalSpy serviceDone(w.Web2, &BrowserPane::documentLoaded);
        QTRY_COMPARE_WITH_TIMEOUT(serviceDone.size(), 1, 20000);
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);

        w.Urlbox->setText("http://a.example/");
        QVERIFY(w.siteQueries()->mnuSnipe_Click().ok());
        QTRY_COMPARE_WITH_TIMEOUT(serviceDone.size(), 2, 20000);
        QVERIFY(w.Web2->Navigate(service.url("/faq.cfm").toString()).ok());
        QTRY_COMPARE_WITH_TIMEOUT(serviceDone.size(), 3, 20000);
        QCOMPARE(prompts.certificateUrls, QList<QUrl>());
        // No request at all reached the service host, neither the login post nor the site query.
        QCOMPARE(service.requests().size(), 0);

        // The same stand-in by another name is another host: the user is asked, says yes.
        QUrl other = service.url("/other");
        // The same server under another host name gets one question, is accepted, and receives
        // exactly one request.
        other.setHost("localhost");
        QVERIFY(w.Web->Navigate(other.toString()).ok());
        QTRY_COMPARE_WITH_TIMEOUT(service.requestsFor("/other").size(), 1, 20000);
        QCOMPARE(prompts.certificateUrls.size(), 1);
        QCOMPARE(prompts.certificateUrls.first().host(), QStringLiteral("localhost"));
        QCOMPARE(service.requests().size(), 1);
    }

    void aSiteQueryPostsTheAddressBoxText()
    {
        frmWeb& w = start();
        w.TabStrip1->selectTab(2);
        // Traced: the query, ampersand and slashes are encoded in the post, giving
        // keyword=http%3A%2F%2Fa.example%2Fp%3Fx%3D1%26y%3D2.
        w.Urlbox->setText("http://a.example/p?x=1&y=2");
        QVERIFY(w.siteQueries()->mnuLinksToURL_Click().ok());
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/ca/features/findAddNewLinks.cfm").size(), 1,
                                  20000);
        const RecordedRequest q = server_.requestsFor("/ca/features/findAddNewLinks.cfm").first();
        QCOMPARE(q.method, QByteArray("POST"));
        QCOMPARE(q.body,
                 QByteArray("searchType=1&keyword=http%3A%2F%2Fa.example%2Fp%3Fx%3D1%26y%3D2"));
        QCOMPARE(q.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The result opens in the service tab, while the address box keeps the text it was given.
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
        QCOMPARE(w.Urlbox->text(), QStringLiteral("http://a.example/p?x=1&y=2"));
    }

    void exitWhileAPdfIsMadeWaitsForIt_data()
    {
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("until the PDF is written") << false;
        QTest::newRow("given up") << true;
    }
    // File > Exit while the engine makes the page's PDF: the window stays, says so, and
    // closes by itself once the PDF is written; "Exit Without Printing" closes it at once.
    void exitWhileAPdfIsMadeWaitsForIt()
    {
        QFETCH(bool, givenUp);
        QTemporaryDir printed;
        PdfPrompts prompts;
        // The PDF goes into a temporary directory removed when the test ends.
        prompts.pdfPath = printed.filePath("page.pdf");
        app_->promptsInUse = &prompts;
        writeFile("setHomepage.txt", server_.url("/long").toString().toLatin1());
        frmWeb& w = start();
        QSignalSpy siteDone(w.Web, &BrowserPane::documentLoaded);
        // Printing starts only once the long page has loaded in the site pane.
        QTRY_COMPARE_WITH_TIMEOUT(siteDone.size(), 1, 20000);

        w.Web->PrintWithPrompt();
        // Printing has started but not finished when the call returns.
        QVERIFY(w.Web->isPrinting());
        w.commands()->mnuExit_Click();
        QVERIFY(w.isVisible());
        QMessageBox* notice = w.printWait()->notice();
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        // No PDF yet, so Exit was indeed clicked while printing was still under way.
        QVERIFY(!QFileInfo::exists(prompts.pdfPath));

        if (givenUp) {
            // The notice's first button is the one that closes the window at once, without waiting
            // for the PDF.
            notice->buttons().first()->click();
            QVERIFY(!w.isVisible());
        } else {
            // Up to 60 s is allowed, since making the long page's PDF takes the engine seconds.
            QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 60000);
            QVERIFY(QFileInfo(prompts.pdfPath).size() > 0);
        }
        QVERIFY(!notice->isVisible());
        QVERIFY(!w.Web->isPrinting());
        // Whichever way the window closed, the pane no longer holds a page.
        QVERIFY(!static_cast<WebEnginePane*>(w.Web)->page());
    }
};

// QTEST_MAIN supplies main with an application object, which the widget and WebEngine tests need.
QTEST_MAIN(tst_Window)
#include "tst_window.moc"
