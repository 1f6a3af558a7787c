// The browser pane on the real engine, against a loopback server that records what
// arrives, with prompts that answer from a script instead of showing dialogs.
#include "engine/enginesetup.h"
#include "platform/prompts.h"
#include "engine/webenginepane.h"
#include "support/recordingserver.h"

#include <QFile>
#include <QImage>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <csignal>

namespace {

class ScriptedPrompts : public EnginePrompts {
public:
    // askPrinter hands out a PDF printer writing here; empty: the user cancels.
    QString pdfPath;
    QString savePath;
    // One answer per question, in order; when they run out the user cancels.
    QList<QPair<QString, QString>> credentials;

    bool acceptsCertificate = false;

    int printersAsked = 0;
    QStringList suggestedPaths;
    QStringList realms;
    QList<QUrl> certificateUrls;

    std::unique_ptr<QPrinter> askPrinter(QWidget*) override
    {
        ++printersAsked;
        if (pdfPath.isEmpty())
            return nullptr;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath);
        return printer;
    }
    QString askSavePath(QWidget*, const QString& suggestedPath) override
    {
        suggestedPaths.append(suggestedPath);
        return savePath;
    }
    bool askCredentials(QWidget*, const QUrl&, const QString& realm, QString* user,
                        QString* password) override
    {
        realms.append(realm);
        if (credentials.isEmpty())
            return false;
        std::tie(*user, *password) = credentials.takeFirst();
        return true;
    }
    bool askCertificateException(QWidget*, const QUrl& url, const QString&) override
    {
        certificateUrls.append(url);
        return acceptsCertificate;
    }
};

// The pane's events in the order they came, as "Name argument".
class EventLog : public QObject {
    Q_OBJECT
public:
    QStringList events;
    bool cancelDownloads = false;

    void attach(BrowserPane* pane)
    {
        connect(pane, &BrowserPane::StatusTextChange, this, &EventLog::onStatusTextChange);
        connect(pane, &BrowserPane::DownloadBegin, this, &EventLog::onDownloadBegin);
        connect(pane, &BrowserPane::DownloadComplete, this, &EventLog::onDownloadComplete);
        connect(pane, &BrowserPane::FileDownload, this, &EventLog::onFileDownload);
        connect(pane, &BrowserPane::NavigateComplete2, this, &EventLog::onNavigateComplete2);
        connect(pane, &BrowserPane::DocumentComplete, this, &EventLog::onDocumentComplete);
    }
    qsizetype count(const QString& name) const
    {
        return std::count_if(events.cbegin(), events.cend(), [&name](const QString& e) {
            return e == name || e.startsWith(name + u' ');
        });
    }
    qsizetype indexOf(const QString& name) const
    {
        for (qsizetype i = 0; i < events.size(); ++i) {
            if (events[i] == name || events[i].startsWith(name + u' '))
                return i;
        }
        return -1;
    }

private:
    void onStatusTextChange(const QString& text) { events.append("StatusTextChange " + text); }
    void onDownloadBegin() { events.append("DownloadBegin"); }
    void onDownloadComplete() { events.append("DownloadComplete"); }
    void onFileDownload(bool& cancel)
    {
        events.append("FileDownload");
        cancel = cancelDownloads;
    }
    void onNavigateComplete2(const QString& url) { events.append("NavigateComplete2 " + url); }
    void onDocumentComplete(const QString& url) { events.append("DocumentComplete " + url); }
};

QByteArray fullPageLink(const QByteArray& href, const QByteArray& target = {})
{
    const QByteArray targetAttribute =
        target.isEmpty() ? QByteArray() : " target=\"" + target + '"';
    return "<html><body style=\"margin:0\"><a id=\"link\" href=\"" + href + '"' + targetAttribute
         + " style=\"display:block;width:100vw;height:100vh\">link</a></body></html>";
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool processRunning(qint64 pid)
{
    // A killed child stays a zombie until reaped: only a live state counts.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

int inkedPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += qGray(image.pixel(x, y)) < 128;
    }
    return count;
}

const QByteArray kDownloadBody("download body \x00\x01\xfe\xff end", 20);

}

class tst_WebEnginePane : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void navigateRaisesEventsInOrder();
    void navigateIgnoresEmptyAndRefusesUnreadableText_data();
    void navigateIgnoresEmptyAndRefusesUnreadableText();
    void errorPageIsADocument();
    void stoppedLoadIsNoDocument();
    void framesPageGivesOneDocumentComplete();
    void navigate2PostsBodyAndHeaders_data();
    void navigate2PostsBodyAndHeaders();
    void navigate2RefusesAddressesThatCannotTakeAPost_data();
    void navigate2RefusesAddressesThatCannotTakeAPost();
    void headerLinesAreParsed_data();
    void headerLinesAreParsed();
    void hoveredLinkBecomesStatusText();
    void downloadIsSavedWhereThePromptSays_data();
    void downloadIsSavedWhereThePromptSays();
    void downloadReachesOnlyThePaneThatStartedIt();
    void newWindowLinkOpensInTheSamePane();
    void authenticationAsksThePrompt_data();
    void authenticationAsksThePrompt();
    void certificateErrorAsksThePrompt_data();
    void certificateErrorAsksThePrompt();
    void printWithoutDocumentAsksNothing();
    void printWritesThePageToThePrinter();
    void pagePrintRequestAsksThePrompt();
    void historyGoesBackForwardAndRefreshes();
    void killedRendererComesBackOnRefresh();
    void releaseEndsTheRendererAndIsSafeTwice();

private:
    void loadPage(const QString& path);
    void settle();
    QWebEngineView* view() const { return pane->view(); }
    QString address(const QString& path) const { return server.url(path).toString(); }

    QTemporaryDir profileDir;
    QTemporaryDir filesDir;
    QWebEngineProfile* profile = nullptr;
    RecordingServer server;
    ScriptedPrompts prompts;
    QWidget* window = nullptr;
    WebEnginePane* pane = nullptr;
    EventLog* log = nullptr;
};

void tst_WebEnginePane::initTestCase()
{
    QVERIFY(profileDir.isValid());
    QVERIFY(filesDir.isValid());
    profile = createProfile(profileDir.path(), nullptr);
    QVERIFY(server.listen());

    server.setPage("/page",
                   "<html><head><title>First</title></head><body>first page</body></html>");
    server.setPage("/second", "<html><body>second page</body></html>");
    server.setPage("/print", "<html><body><h1>Printed by the pane</h1></body></html>");
    server.setPage("/hover", fullPageLink("/hover-target"));
    server.setPage("/popup", fullPageLink("/popup-target", "_blank"));
    server.setPage("/frames", "<html><body><iframe src=\"/frame-a\"></iframe>"
                              "<iframe src=\"/frame-b\"></iframe></body></html>");
    server.setResponse("/file.bin",
                       {200, "application/octet-stream", kDownloadBody,
                        {{"Content-Disposition", "attachment; filename=\"file.bin\""}}});
    server.setResponse("/slow", {200, "text/html", "<html><body>late</body></html>", {}, 60000});
    server.setResponse("/secret", {401, "text/html", "<html><body>no entry</body></html>",
                                   {{"WWW-Authenticate", "Basic realm=\"Corvalent test\""}}});
}

void tst_WebEnginePane::cleanupTestCase()
{
    delete profile;
}

void tst_WebEnginePane::init()
{
    prompts = ScriptedPrompts();
    server.clearRequests();
    window = new QWidget;
    window->resize(800, 600);
    pane = new WebEnginePane(profile, &prompts, window);
    pane->widget()->setGeometry(0, 0, 800, 600);
    log = new EventLog;
    log->attach(pane);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void tst_WebEnginePane::cleanup()
{
    delete pane;
    delete window;
    delete log;
}

void tst_WebEnginePane::loadPage(const QString& path)
{
    const qsizetype before = log->count("DocumentComplete");
    QVERIFY(pane->Navigate(address(path)).ok());
    QTRY_COMPARE(log->count("DocumentComplete"), before + 1);
}

// A round trip through the renderer: whatever a call before it set going has shown up.
void tst_WebEnginePane::settle()
{
    QSignalSpy loaded(pane->page(), &QWebEnginePage::loadFinished);
    bool answered = false;
    pane->page()->runJavaScript(QStringLiteral("1"),
                                [&answered](const QVariant&) { answered = true; });
    QTRY_VERIFY(answered);
    QVERIFY(loaded.isEmpty());
}

void tst_WebEnginePane::navigateRaisesEventsInOrder()
{
    const QString url = address("/page");
    QVERIFY(!pane->hasDocument());
    loadPage("/page");

    QCOMPARE(log->count("DownloadBegin"), 1);
    QCOMPARE(log->count("DownloadComplete"), 1);
    QVERIFY(log->events.contains("NavigateComplete2 " + url));
    QVERIFY(log->indexOf("DownloadBegin") < log->indexOf("DownloadComplete"));
    QVERIFY(log->indexOf("DownloadComplete") < log->indexOf("DocumentComplete"));
    QCOMPARE(log->events.last(), "DocumentComplete " + url);
    QCOMPARE(pane->LocationURL(), url);
    QVERIFY(pane->hasDocument());
    QCOMPARE(server.requestsFor("/page").size(), 1);
}

void tst_WebEnginePane::navigateIgnoresEmptyAndRefusesUnreadableText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("unreadable") << QStringLiteral("foo bar") << true;
    QTest::newRow("only spaces") << QStringLiteral("   ") << true;
}

void tst_WebEnginePane::navigateIgnoresEmptyAndRefusesUnreadableText()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    loadPage("/page");
    log->events.clear();

    const Status status = pane->Navigate(text);
    QCOMPARE(!status.ok(), refused);
    if (refused)
        QCOMPARE(status.failure().code, errors::NavigateRefused);
    settle();
    QCOMPARE(log->events, QStringList());
    QCOMPARE(pane->LocationURL(), address("/page"));
}

void tst_WebEnginePane::errorPageIsADocument()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();

    QVERIFY(pane->Navigate(url).ok());
    QTRY_COMPARE(log->count("DocumentComplete"), 1);
    QVERIFY(pane->hasDocument());
}

void tst_WebEnginePane::stoppedLoadIsNoDocument()
{
    QVERIFY(pane->Navigate(address("/slow")).ok());
    QTRY_COMPARE(server.requestsFor("/slow").size(), 1);
    QTRY_COMPARE(log->count("DownloadBegin"), 1);
    pane->Stop();
    QTRY_COMPARE(log->count("DownloadComplete"), 1);
    QCOMPARE(log->count("DocumentComplete"), 0);
    QVERIFY(!pane->hasDocument());
}

void tst_WebEnginePane::framesPageGivesOneDocumentComplete()
{
    loadPage("/frames");
    QCOMPARE(server.requestsFor("/frame-a").size(), 1);
    QCOMPARE(server.requestsFor("/frame-b").size(), 1);
    settle();
    QCOMPARE(log->count("DocumentComplete"), 1);
    QCOMPARE(log->events.last(), "DocumentComplete " + address("/frames"));
}

void tst_WebEnginePane::navigate2PostsBodyAndHeaders_data()
{
    QByteArray everyHighByte;
    for (int byte = 0x80; byte <= 0xff; ++byte)
        everyHighByte.append(char(byte));

    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("headers");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("form with plus and high bytes")
        << "a=1+2&b=%41+" + everyHighByte << "Content-Type: application/x-www-form-urlencoded\r\n"
        << QByteArray("application/x-www-form-urlencoded");
    QTest::newRow("spaces around the colon, empty lines")
        << QByteArray("x=1") << "\r\n  Content-Type :  text/plain  \r\n\r\nX-Extra: yes\r\n"
        << QByteArray("text/plain");
}

void tst_WebEnginePane::navigate2PostsBodyAndHeaders()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, headers);
    QFETCH(QByteArray, contentType);

    QVERIFY(pane->Navigate2(address("/post"), 0, QString(), body, headers).ok());
    QTRY_COMPARE(server.requestsFor("/post").size(), 1);
    const RecordedRequest request = server.requestsFor("/post").first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("Content-Type"), contentType);
    if (headers.contains("X-Extra"))
        QCOMPARE(request.header("X-Extra"), QByteArray("yes"));
    QTRY_COMPARE(log->count("DocumentComplete"), 1);
}

void tst_WebEnginePane::navigate2RefusesAddressesThatCannotTakeAPost_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << QStringLiteral("file:///tmp/post");
    QTest::newRow("about") << QStringLiteral("about:blank");
    QTest::newRow("no scheme") << QStringLiteral("127.0.0.1/post");
    QTest::newRow("unreadable") << QStringLiteral("http://exa mple.com/");
}

void tst_WebEnginePane::navigate2RefusesAddressesThatCannotTakeAPost()
{
    QFETCH(QString, url);
    loadPage("/page");
    log->events.clear();

    const Status status = pane->Navigate2(url, 0, QString(), "a=1", "Content-Type: text/plain\r\n");
    QVERIFY(!status.ok());
    QCOMPARE(status.failure().code, errors::NavigateRefused);
    settle();
    QCOMPARE(log->events, QStringList());
    QCOMPARE(pane->LocationURL(), address("/page"));
}

void tst_WebEnginePane::headerLinesAreParsed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<HeaderList>("expected");
    QTest::newRow("empty") << QString() << HeaderList();
    QTest::newRow("two lines") << QStringLiteral("A: 1\r\nB: 2\r\n")
                               << HeaderList{{"A", "1"}, {"B", "2"}};
    QTest::newRow("colon in the value") << QStringLiteral("Referer: http://h/p")
                                        << HeaderList{{"Referer", "http://h/p"}};
    QTest::newRow("no colon, no name") << QStringLiteral("junk\r\n: v\r\nC:\r\n")
                                       << HeaderList{{"C", ""}};
}

void tst_WebEnginePane::headerLinesAreParsed()
{
    QFETCH(QString, text);
    QFETCH(HeaderList, expected);
    QCOMPARE(parseHeaderLines(text), expected);
}

void tst_WebEnginePane::hoveredLinkBecomesStatusText()
{
    loadPage("/hover");
    QWidget* content = view()->focusProxy();
    QVERIFY(content);
    QTest::mouseMove(content, QPoint(200, 200));
    QTRY_VERIFY(log->events.contains("StatusTextChange " + address("/hover-target")));
}

void tst_WebEnginePane::downloadIsSavedWhereThePromptSays_data()
{
    QTest::addColumn<bool>("handlerCancels");
    QTest::addColumn<bool>("promptAnswers");
    QTest::newRow("saved") << false << true;
    QTest::newRow("prompt cancels") << false << false;
    QTest::newRow("FileDownload handler cancels") << true << true;
}

void tst_WebEnginePane::downloadIsSavedWhereThePromptSays()
{
    QFETCH(bool, handlerCancels);
    QFETCH(bool, promptAnswers);
    const QString target = filesDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".bin");
    prompts.savePath = promptAnswers ? target : QString();
    log->cancelDownloads = handlerCancels;
    QPointer<QWebEngineDownloadRequest> download;
    connect(profile, &QWebEngineProfile::downloadRequested, log,
            [&download](QWebEngineDownloadRequest* request) { download = request; });

    QVERIFY(pane->Navigate(address("/file.bin")).ok());
    QTRY_VERIFY(download);
    QCOMPARE(log->count("FileDownload"), 1);
    QTRY_COMPARE(log->count("DownloadComplete"), 1);
    QCOMPARE(log->count("DocumentComplete"), 0);
    QVERIFY(!pane->hasDocument());

    if (handlerCancels || !promptAnswers) {
        QCOMPARE(prompts.suggestedPaths.size(), handlerCancels ? 0 : 1);
        QCOMPARE(download->state(), QWebEngineDownloadRequest::DownloadCancelled);
        QVERIFY(!QFile::exists(target));
        return;
    }
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QCOMPARE(prompts.suggestedPaths, QStringList{downloads + "/file.bin"});
    QTRY_COMPARE(download->state(), QWebEngineDownloadRequest::DownloadCompleted);
    QCOMPARE(readFile(target), kDownloadBody);
}

void tst_WebEnginePane::downloadReachesOnlyThePaneThatStartedIt()
{
    WebEnginePane other(profile, &prompts, window);
    EventLog otherLog;
    otherLog.attach(&other);
    prompts.savePath = filesDir.filePath("other.bin");

    QVERIFY(other.Navigate(address("/file.bin")).ok());
    QTRY_COMPARE(otherLog.count("FileDownload"), 1);
    QTRY_COMPARE(readFile(prompts.savePath), kDownloadBody);
    QCOMPARE(log->count("FileDownload"), 0);
}

void tst_WebEnginePane::newWindowLinkOpensInTheSamePane()
{
    loadPage("/popup");
    QTest::mouseClick(view()->focusProxy(), Qt::LeftButton, {}, QPoint(200, 200));
    QTRY_COMPARE(pane->LocationURL(), address("/popup-target"));
    QTRY_COMPARE(log->count("DocumentComplete"), 2);
    QCOMPARE(server.requestsFor("/popup-target").size(), 1);
}

void tst_WebEnginePane::authenticationAsksThePrompt_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("user answers") << true;
    QTest::newRow("user cancels") << false;
}

void tst_WebEnginePane::authenticationAsksThePrompt()
{
    QFETCH(bool, answers);
    if (answers)
        prompts.credentials = {{"user", "secret"}};

    QVERIFY(pane->Navigate(address("/secret")).ok());
    QTRY_COMPARE(log->count("DocumentComplete"), 1);
    // The server keeps refusing: after the answer the prompt is asked again and cancelled.
    QCOMPARE(prompts.realms, QStringList(answers ? 2 : 1, "Corvalent test"));
    const QList<RecordedRequest> requests = server.requestsFor("/secret");
    QCOMPARE(requests.size(), answers ? 2 : 1);
    QVERIFY(requests.first().header("Authorization").isNull());
    if (answers)
        QCOMPARE(requests.last().header("Authorization"),
                 "Basic " + QByteArray("user:secret").toBase64());
}

void tst_WebEnginePane::certificateErrorAsksThePrompt_data()
{
    QTest::addColumn<bool>("accepts");
    QTest::newRow("user declines") << false;
    QTest::newRow("user accepts") << true;
}

void tst_WebEnginePane::certificateErrorAsksThePrompt()
{
    QFETCH(bool, accepts);
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty())
        QSKIP("openssl is not installed");
    // A fresh self-signed certificate each time: the engine remembers a user's exception.
    QTemporaryDir keys;
    const QString certPath = keys.filePath("cert.pem");
    const QString keyPath = keys.filePath("key.pem");
    QCOMPARE(QProcess::execute(openssl, {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                                         "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1",
                                         "-subj", "/CN=127.0.0.1", "-keyout", keyPath, "-out",
                                         certPath}),
             0);
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    RecordingServer tlsServer;
    QVERIFY(tlsServer.listenTls(QSslCertificate(&certFile), QSslKey(&keyFile, QSsl::Ec)));
    prompts.acceptsCertificate = accepts;

    QVERIFY(pane->Navigate(tlsServer.url("/secure").toString()).ok());
    QTRY_COMPARE(log->count("DocumentComplete"), 1);
    QCOMPARE(prompts.certificateUrls.size(), 1);
    QCOMPARE(prompts.certificateUrls.first().host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(tlsServer.requestsFor("/secure").size(), accepts ? 1 : 0);
}

void tst_WebEnginePane::printWithoutDocumentAsksNothing()
{
    prompts.pdfPath = filesDir.filePath("never.pdf");
    pane->PrintWithPrompt();
    QCOMPARE(prompts.printersAsked, 0);

    QVERIFY(pane->Navigate(address("/slow")).ok());
    QTRY_COMPARE(log->count("DownloadBegin"), 1);
    pane->PrintWithPrompt();
    QCOMPARE(prompts.printersAsked, 0);
}

// A PDF file gets the engine's own PDF; the sheet is checked for ink (its text is checked
// in tst_pagetools).
void tst_WebEnginePane::printWritesThePageToThePrinter()
{
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty())
        QSKIP("pdftoppm is not installed");
    loadPage("/print");
    prompts.pdfPath = filesDir.filePath("page.pdf");
    QSignalSpy finished(pane->page(), &QWebEnginePage::pdfPrintingFinished);

    pane->PrintWithPrompt();
    pane->PrintWithPrompt(); // one job at a time
    QCOMPARE(prompts.printersAsked, 1);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(1).toBool(), true);

    const QString sheet = filesDir.filePath("page");
    QCOMPARE(QProcess::execute(pdftoppm, {"-r", "30", "-gray", "-png", "-singlefile",
                                          prompts.pdfPath, sheet}),
             0);
    QVERIFY(inkedPixels(QImage(sheet + ".png")) > 0);

    prompts.pdfPath.clear();
    pane->PrintWithPrompt(); // the job is over: the next print asks again
    QCOMPARE(prompts.printersAsked, 2);
}

void tst_WebEnginePane::pagePrintRequestAsksThePrompt()
{
    loadPage("/print");
    pane->page()->runJavaScript(QStringLiteral("window.print()"));
    QTRY_COMPARE(prompts.printersAsked, 1);
}

void tst_WebEnginePane::historyGoesBackForwardAndRefreshes()
{
    pane->GoBack(); // nothing to go back to
    pane->GoForward();
    pane->Refresh();
    loadPage("/page");
    loadPage("/second");

    pane->GoBack();
    QTRY_COMPARE(log->count("DocumentComplete"), 3);
    QCOMPARE(pane->LocationURL(), address("/page"));
    pane->GoForward();
    QTRY_COMPARE(log->count("DocumentComplete"), 4);
    QCOMPARE(pane->LocationURL(), address("/second"));

    const qsizetype fetched = server.requestsFor("/second").size();
    pane->Refresh();
    QTRY_COMPARE(log->count("DocumentComplete"), 5);
    QCOMPARE(server.requestsFor("/second").size(), fetched + 1);
    QCOMPARE(pane->LocationURL(), address("/second"));
}

void tst_WebEnginePane::killedRendererComesBackOnRefresh()
{
    loadPage("/page");
    const qint64 pid = pane->page()->renderProcessPid();
    QVERIFY(pid > 0);
    QSignalSpy terminated(pane->page(), &QWebEnginePage::renderProcessTerminated);

    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    QTRY_COMPARE(terminated.size(), 1);
    QVERIFY(!pane->hasDocument());

    pane->Refresh();
    QTRY_COMPARE(log->count("DocumentComplete"), 2);
    QVERIFY(pane->hasDocument());
    QVERIFY(pane->page()->renderProcessPid() > 0);
    QVERIFY(pane->page()->renderProcessPid() != pid);
}

void tst_WebEnginePane::releaseEndsTheRendererAndIsSafeTwice()
{
    loadPage("/page");
    const qint64 pid = pane->page()->renderProcessPid();
    QVERIFY(pid > 0);

    pane->release();
    pane->release();
    QTRY_VERIFY(!processRunning(pid));
    QVERIFY(!pane->page());
    QVERIFY(!pane->view());
    QVERIFY(!pane->hasDocument());
    QCOMPARE(pane->LocationURL(), QString());

    prompts.pdfPath = filesDir.filePath("released.pdf");
    QVERIFY(pane->Navigate(address("/second")).ok());
    QVERIFY(pane->Navigate2(address("/post"), 0, QString(), "a=1", QString()).ok());
    pane->GoBack();
    pane->GoForward();
    pane->Stop();
    pane->Refresh();
    pane->PrintWithPrompt();
    QCOMPARE(prompts.printersAsked, 0);
    pane->widget()->hide();
    pane->widget()->show();
    QVERIFY(pane->widget()->findChildren<QWebEnginePage*>().isEmpty());
    QCOMPARE(server.requestsFor("/second").size(), 0);
}

QTEST_MAIN(tst_WebEnginePane)
#include "tst_webenginepane.moc"
