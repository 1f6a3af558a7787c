// The real main window on real WebKitGTK panes, against loopback servers: the start-up files,
// the login post, the service's new windows, the address box, the certificate rule, a site
// query and the close while a PDF is made.
#include "account/credentials.h"
#include "account/scrambler.h"
#include "browsing/commands.h"
#include "controls/addressboxwidget.h"
#include "controls/statusbar.h"
#include "controls/tabstripwidget.h"
#include "core/codepage.h"
#include "shell/printwait.h"
#include "support/enginewindow.h"
#include "support/gtktest.h"
#include "support/javascript.h"
#include "support/realinput.h"
#include "support/recordingserver.h"
#include "support/selfsigned.h"
#include "support/sessionbus.h"
#include "support/viewinput.h"
#include "support/webprocesses.h"
#include "tools/sitequeries.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <webkit2/webkit2.h>

namespace {

constexpr int kWait = 20000;

// A page of a few hundred sheets, whose PDF takes the engine seconds to make.
QByteArray longPage()
{
    QByteArray html = "<html><body>";
    for (int i = 0; i < 6000; ++i)
        html += "<p>Paragraph " + QByteArray::number(i) + " of a long page to print.</p>";
    return html + "</body></html>";
}

QByteArray scrambledCredentials(const QString& user, const QString& password)
{
    const QString plain = account::credentialsPlaintext(user, password);
    return codepage::encode(account::EncryptDecrypt(plain, account::kCredentialKey, [] {})).value();
}

// Print settings that print to a PDF file, as the print dialog's "Print to File" does.
void printToPdf(WebKitPrintOperation* operation, const QString& path)
{
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gchar* uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
}

// The PDF's text, or the empty text without poppler's tools or a readable file.
QString pdfText(const QString& path)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty() || !QFileInfo::exists(path))
        return {};
    QProcess text;
    text.start(pdftotext, {path, QStringLiteral("-")});
    text.waitForFinished(30000);
    return QString::fromUtf8(text.readAllStandardOutput()).simplified();
}

}

class tst_Window : public QObject {
    Q_OBJECT
    PrivateSessionBus bus_;
    RecordingServer server_;
    QTemporaryDir profileDir_;
    std::unique_ptr<WebContext> context_;
    std::unique_ptr<EngineWindow> app_;
    QList<qint64> lastProcesses_;

    QString serviceHome() const
    {
        return server_.url(QString()).toString(QUrl::StripTrailingSlash);
    }
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QVERIFY(app_->writeFile(name, bytes));
    }
    frmWeb& start() { return app_->start(serviceHome()); }
    static WebKitPane* webkitPane(BrowserPane* pane) { return static_cast<WebKitPane*>(pane); }
    static QString title(const frmWeb& w)
    {
        return QString::fromUtf8(gtk_window_get_title(w.window()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        bus_.startForThisProcess();
        QVERIFY(server_.listen());
        server_.setPage("/", "<html><body>service home</body></html>");
        server_.setPage("/service-start", "<html><body>first run</body></html>");
        server_.setPage("/home", "<html><body>homepage</body></html>");
        server_.setPage("/typed",
                        "<html><head><title>Typed page</title></head><body>typed</body></html>");
        server_.setPage("/links",
                        "<html><body><a id=\"next\" href=\"/typed\">next</a>"
                        "<a id=\"away\" href=\"/frames\" target=\"_blank\">frames</a>"
                        "</body></html>");
        server_.setPage("/frames",
                        "<html><body><iframe src=\"/typed\"></iframe>"
                        "<iframe src=\"/home\"></iframe></body></html>");
        server_.setPage("/ca/features/logincheck.cfm", "<html><body>logged in</body></html>");
        server_.setPage("/member",
                        "<html><head><title>Member</title></head><body>member site"
                        "</body></html>");
        server_.setPage("/more", "<html><body>more of the service</body></html>");
        server_.setPage("/ca/features/findAddNewLinks.cfm", "<html><body>links</body></html>");
        server_.setPage("/long", longPage());
        context_ = std::make_unique<WebContext>(profileDir_.path());
    }
    void cleanupTestCase() { context_.reset(); }
    void init()
    {
        // A new view's first loads wait for the last test's web processes to be gone.
        webprocesses::waitUntilEnded(lastProcesses_);
        app_ = std::make_unique<EngineWindow>(context_.get());
        server_.clearRequests();
    }
    void cleanup()
    {
        lastProcesses_ = webprocesses::running();
        app_.reset();
    }

    void bothPanesOpenTheAddressesOfTheTwoFiles()
    {
        writeFile("setInit.txt", server_.url("/service-start").toString().toLatin1());
        writeFile("setHomepage.txt", server_.url("/home").toString().toLatin1());
        frmWeb& w = start();
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/service-start").size(), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/home").size(), 1, kWait);
        // The site-browser pane's loads reach the address box and its list.
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 1, kWait);
        QCOMPARE(w.Urlbox->itemText(0), server_.url("/home").toString());
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Document Finished."));
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(w.Web2->url(), server_.url("/service-start"), kWait);
        QFile init(app_->appDir->path() + "/setInit.txt");
        QVERIFY(init.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLatin1(init.readAll()), serviceHome());
    }

    void storedCredentialsLogInWithExactBytes()
    {
        writeFile("pd1.txt", scrambledCredentials("demo user", "p&ss+w%rd qm"));
        frmWeb& w = start();
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/ca/features/logincheck.cfm").size(), 1,
                                  kWait);
        const RecordedRequest login = server_.requestsFor("/ca/features/logincheck.cfm").first();
        QCOMPARE(login.method, QByteArray("POST"));
        QCOMPARE(login.body, QByteArray("UserLogin=demo+user&UserPassword=p%26ss%2Bw%25rd+qm"));
        QCOMPARE(login.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
    }

    void noCredentialsNoPost()
    {
        writeFile("setInit.txt", serviceHome().toLatin1());
        start();
        QTRY_VERIFY_WITH_TIMEOUT(!server_.requestsFor("/").isEmpty(), kWait);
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
            server_.setResponse("/out",
                                {302, "text/plain", "", {{"Location", target.toEncoded()}}});
        }
        server_.setPage("/service-links",
                        "<html><body style=\"margin:0\"><a href=\"" + link.toEncoded()
                            + "\" target=\"_blank\" style=\"display:block;width:100vw;"
                              "height:100vh\">member</a></body></html>");
        writeFile("setInit.txt", server_.url("/service-links").toString().toLatin1());
        frmWeb& w = start();
        WebKitPane* service = webkitPane(w.Web2);
        WebKitPane* site = webkitPane(w.Web);
        QTRY_VERIFY_WITH_TIMEOUT(service->hasDocument(), kWait);
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);

        // Clicked until the window asks for the link's address: one window only.
        const QString path = clickThrough ? "/out" : otherSite ? "/member" : "/more";
        for (int clicks = 0; server_.requestsFor(path).isEmpty() && clicks < 20; ++clicks) {
            viewinput::click(GTK_WIDGET(service->view()), 100, 100);
            (void)QTest::qWaitFor([&] { return !server_.requestsFor(path).isEmpty(); }, 500);
        }
        const QString opened = target.toString();
        if (otherSite) {
            QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->text(), opened, kWait);
            QCOMPARE(w.TabStrip1->SelectedIndex(), 2);
            QVERIFY(gtk_widget_is_visible(w.Web->widget()));
            QVERIFY(!gtk_widget_is_visible(w.Web2->widget()));
            QCOMPARE(site->LocationURL(), opened);
            QCOMPARE(service->LocationURL(), server_.url("/service-links").toString());
            QTRY_COMPARE(w.Urlbox->count(), 1);
            QCOMPARE(w.Urlbox->itemText(0), opened);
            QTRY_COMPARE(w.StatusBar1->panelText(1), QStringLiteral("Document Finished."));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(service->LocationURL(), opened, kWait);
            QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
            QCOMPARE(site->LocationURL(), QString());
            QCOMPARE(w.Urlbox->count(), 0);
        }
        QCOMPARE(server_.requestsFor(path).size(), 1);
    }

    // Typed through the X server into the address box, as the user types.
    void enterInTheAddressBoxOpensTheTypedAddress()
    {
        frmWeb& w = start();
        w.TabStrip1->selectTab(2);
        QVERIFY(realinput::activate(GTK_WIDGET(w.window())));
        const QString typed = server_.url("/typed").toString();
        gtk_widget_grab_focus(w.Urlbox->entry());
        QTRY_VERIFY(gtk_widget_has_focus(w.Urlbox->entry()));
        realinput::typeText(typed);
        realinput::keyClick(GDK_KEY_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 2, kWait);
        QCOMPARE(w.Urlbox->itemText(0), typed);
        QCOMPARE(w.Urlbox->itemText(1), typed);
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Document Finished."));
        QCOMPARE(title(w), QStringLiteral("Dure Rudaruza RAZ udi Zuv IRA Radu"));
        QCOMPARE(server_.requestsFor("/typed").size(), 1);
    }

    // Links inside the page, one asking for a new window, then a page of frames: the
    // address box, status and list follow the whole page, one entry per page.
    void linksAndFramesUpdateTheAddressBox()
    {
        writeFile("setHomepage.txt", server_.url("/links").toString().toLatin1());
        frmWeb& w = start();
        w.TabStrip1->selectTab(2);
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 1, kWait);
        WebKitPane* pane = webkitPane(w.Web);
        QVERIFY(evaluateJavaScriptSync(pane->view(), "document.getElementById('next').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 2, kWait);
        QCOMPARE(w.Urlbox->text(), server_.url("/typed").toString());
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Document Finished."));

        QVERIFY(w.Web->Navigate(server_.url("/links").toString()).ok());
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 3, kWait);
        // A new window opens only for the user: Enter on the focused link.
        QVERIFY(realinput::activate(GTK_WIDGET(w.window())));
        pane->focusPage();
        QTRY_VERIFY_WITH_TIMEOUT(pane->hasPageFocus(), kWait);
        QVERIFY(evaluateJavaScriptSync(pane->view(), "document.getElementById('away').focus()"));
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluateJavaScriptSync(pane->view(), "document.activeElement.id").value_or(QVariant()),
            QVariant(QStringLiteral("away")), kWait);
        viewinput::key(GTK_WIDGET(pane->view()), GDK_KEY_Return);
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->text(), server_.url("/frames").toString(), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 4, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/home").size(), 1, kWait);
        QTest::qWait(300);
        QCOMPARE(w.Urlbox->count(), 4);
        QCOMPARE(w.Urlbox->itemText(3), server_.url("/frames").toString());
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Document Finished."));
        QCOMPARE(title(w), QStringLiteral("Dure Rudaruza RAZ udi Zuv IRA Radu"));
    }

    // A javascript: address in either file never runs: the panes refuse it as an address
    // that cannot be opened, and start-up goes on.
    void javaScriptAddressesInTheFilesNeverRun()
    {
        const QByteArray beacon = server_.url("/ran").toEncoded();
        writeFile("setInit.txt", "JavaScript:void(new Image().src='" + beacon + "?init')");
        writeFile("setHomepage.txt", " javascript:void(new Image().src='" + beacon + "?home')");
        frmWeb& w = start();
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Ready."));
        // Both panes still work; whatever ran at start would have reached the server first.
        w.TabStrip1->selectTab(2);
        QVERIFY(w.Web->Navigate(server_.url("/typed").toString()).ok());
        QVERIFY(w.Web2->Navigate(server_.url("/home").toString()).ok());
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/typed").size(), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/home").size(), 1, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(w.Urlbox->count(), 1, kWait);
        QCOMPARE(server_.requestsFor("/ran").size(), 0);
        QCOMPARE(w.Urlbox->itemText(0), server_.url("/typed").toString());
    }

    // The service host's certificate is never overridden: with stored credentials and a
    // user who would say yes, the stand-in gets no request at all, neither the login post
    // nor a site query. Another host's certificate error still asks.
    void serviceCertificateErrorIsNeverOverridden()
    {
        SelfSignedCertificate tls;
        if (const QString missing = tls.make(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        RecordingServer service;
        QVERIFY(service.listenTls(tls.certificate, tls.key));
        app_->prompts.acceptsCertificate = true;
        writeFile("pd1.txt", scrambledCredentials("demo user", "secret"));
        frmWeb& w = app_->start(service.url(QString()).toString(QUrl::StripTrailingSlash));
        QSignalSpy serviceDone(w.Web2, &BrowserPane::documentLoaded);
        // A TLS handshake with a fresh certificate can take seconds on a loaded machine.
        QTRY_COMPARE_WITH_TIMEOUT(serviceDone.size(), 1, 30000);
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);

        w.Urlbox->setText("http://a.example/");
        QVERIFY(w.siteQueries()->mnuSnipe_Click().ok());
        QTRY_COMPARE_WITH_TIMEOUT(serviceDone.size(), 2, 30000);
        QVERIFY(w.Web2->Navigate(service.url("/faq.cfm").toString()).ok());
        QTRY_COMPARE_WITH_TIMEOUT(serviceDone.size(), 3, 30000);
        QCOMPARE(app_->prompts.certificateUrls, QList<QUrl>());
        QCOMPARE(service.requests().size(), 0);

        // The same stand-in by another name is another host: the user is asked, says yes.
        QUrl other = service.url("/other");
        other.setHost("localhost");
        QVERIFY(w.Web->Navigate(other.toString()).ok());
        QTRY_COMPARE_WITH_TIMEOUT(service.requestsFor("/other").size(), 1, 30000);
        QCOMPARE(app_->prompts.certificateUrls.size(), 1);
        QCOMPARE(app_->prompts.certificateUrls.first().host(), QStringLiteral("localhost"));
        QCOMPARE(service.requests().size(), 1);
        // The question was modal to the main window.
        QCOMPARE(app_->prompts.parents, QList<GtkWindow*>{w.window()});
    }

    void aSiteQueryPostsTheAddressBoxText()
    {
        frmWeb& w = start();
        w.TabStrip1->selectTab(2);
        w.Urlbox->setText("http://a.example/p?x=1&y=2");
        QVERIFY(w.siteQueries()->mnuLinksToURL_Click().ok());
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/ca/features/findAddNewLinks.cfm").size(), 1,
                                  kWait);
        const RecordedRequest q = server_.requestsFor("/ca/features/findAddNewLinks.cfm").first();
        QCOMPARE(q.method, QByteArray("POST"));
        QCOMPARE(q.body,
                 QByteArray("searchType=1&keyword=http%3A%2F%2Fa.example%2Fp%3Fx%3D1%26y%3D2"));
        QCOMPARE(q.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
        QCOMPARE(w.Urlbox->text(), QStringLiteral("http://a.example/p?x=1&y=2"));
        QTRY_COMPARE_WITH_TIMEOUT(w.Web2->url(), server_.url("/ca/features/findAddNewLinks.cfm"),
                                  kWait);
    }

    void exitWhileAPdfIsMadeWaitsForIt_data()
    {
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("until the PDF is written") << false;
        QTest::newRow("given up") << true;
    }
    // File > Exit while the engine makes the page's PDF: the window stays, says so, and
    // closes by itself once the PDF is written; "Exit Without Printing" closes it at once,
    // and no PDF is left.
    void exitWhileAPdfIsMadeWaitsForIt()
    {
        QFETCH(bool, givenUp);
        QTemporaryDir printed;
        const QString pdfPath = printed.filePath("page.pdf");
        app_->prompts.print = [pdfPath](WebKitPrintOperation* operation) {
            printToPdf(operation, pdfPath);
            return true;
        };
        writeFile("setHomepage.txt", server_.url("/long").toString().toLatin1());
        frmWeb& w = start();
        QSignalSpy siteDone(w.Web, &BrowserPane::documentLoaded);
        QTRY_COMPARE_WITH_TIMEOUT(siteDone.size(), 1, kWait);
        QSignalSpy printDone(w.Web, &BrowserPane::printFinished);
        QSignalSpy closed(&w, &frmWeb::closed);

        w.Web->PrintWithPrompt();
        QCOMPARE(app_->prompts.printsAsked, 1);
        QVERIFY(w.Web->isPrinting());
        w.commands()->mnuExit_Click();
        QVERIFY(w.isVisible());
        QCOMPARE(closed.size(), 0);
        GtkWidget* notice = w.printWait()->notice();
        QVERIFY(notice);
        QVERIFY(gtk_widget_get_visible(notice));
        // The engine writes the file as it goes: it may be there, but not whole.
        const QString lastParagraph = QStringLiteral("Paragraph 5999 of a long page to print.");
        QVERIFY(!pdfText(pdfPath).contains(lastParagraph));

        if (givenUp) {
            gtk_button_clicked(GTK_BUTTON(w.printWait()->giveUpButton()));
            QVERIFY(!w.isVisible());
            QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(pdfPath), kWait);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 60000);
            QVERIFY(QFileInfo(pdfPath).size() > 0);
            if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
                QVERIFY2(pdfText(pdfPath).contains(lastParagraph),
                         qPrintable(pdfText(pdfPath).right(200)));
        }
        QCOMPARE(closed.size(), 1);
        QCOMPARE(printDone.size(), 1);
        QCOMPARE(printDone.first().at(0).toString(), QString());
        QVERIFY(!w.printWait()->notice());
        QVERIFY(!w.Web->isPrinting());
        QVERIFY(!webkitPane(w.Web)->view());
    }
};

CORV_GTK_TEST_MAIN(tst_Window)
#include "tst_window.moc"
