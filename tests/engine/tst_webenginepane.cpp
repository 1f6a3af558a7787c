// The browser pane on the real engine, against a loopback server that records what
// arrives, with prompts that answer from a script instead of showing dialogs.
#include "engine/enginesetup.h"
#include "engine/printjob.h"
#include "engine/retiredpages.h"
#include "engine/webenginepane.h"
#include "platform/prompts.h"
#include "support/javascript.h"
#include "support/panecontract.h"
#include "support/recordingserver.h"
#include "support/selfsigned.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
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
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWheelEvent>

#include <csignal>
#include <memory>
#include <optional>

namespace {

class ScriptedPrompts : public EnginePrompts {
public:
    // askPrinter hands out a PDF printer writing here; empty: the user cancels.
    QString pdfPath;
    // askPrinter hands out a printer that is no PDF file (there is no real one here: what
    // is painted on it goes nowhere).
    bool toPrinter = false;
    QString savePath;
    // One answer per question, in order; when they run out the user cancels.
    QList<QPair<QString, QString>> credentials;

    bool acceptsCertificate = false;

    int printersAsked = 0;
    // The parent of each print, password and certificate prompt, in order.
    QList<QWidget*> parents;
    QStringList suggestedPaths;
    QStringList realms;
    QStringList proxyHosts;
    QList<QUrl> certificateUrls;

    std::unique_ptr<QPrinter> askPrinter(QWidget* parent) override
    {
        ++printersAsked;
        parents.append(parent);
        if (toPrinter)
            return std::make_unique<QPrinter>(QPrinter::HighResolution);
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
    bool askCredentials(QWidget* parent, const QUrl&, const QString& realm,
                        const QString& proxyHost, QString* user, QString* password) override
    {
        parents.append(parent);
        realms.append(realm);
        proxyHosts.append(proxyHost);
        if (credentials.isEmpty())
            return false;
        std::tie(*user, *password) = credentials.takeFirst();
        return true;
    }
    bool askCertificateException(QWidget* parent, const QUrl& url, const QString&) override
    {
        parents.append(parent);
        certificateUrls.append(url);
        return acceptsCertificate;
    }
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

CannedResponse attachment(const QByteArray& disposition, const QByteArray& body = kDownloadBody,
                          bool holdBody = false)
{
    CannedResponse response{200, "application/octet-stream", body, {}, 0, holdBody};
    if (!disposition.isNull())
        response.extraHeaders.append({"Content-Disposition", disposition});
    // Otherwise the engine waits for the body to sniff its type before the download starts.
    if (holdBody)
        response.extraHeaders.append({QByteArray("X-Content-Type-Options"), "nosniff"});
    return response;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The items a pane announced, in order.
QList<DownloadItem*> accepted(const QSignalSpy& spy)
{
    QList<DownloadItem*> items;
    for (const QList<QVariant>& arguments : spy)
        items.append(arguments.at(0).value<DownloadItem*>());
    return items;
}

}

class tst_WebEnginePane : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void typedScriptDoesNotRunInThePage();
    void theEnginesOwnPagesNeverOpen_data();
    void theEnginesOwnPagesNeverOpen();
    void errorPageIsADocument();
    void framesPageGivesOneDocumentComplete();
    void hoveredLinkBecomesStatusText();
    void downloadIsSavedWhereThePromptSays_data();
    void downloadIsSavedWhereThePromptSays();
    void downloadReachesOnlyThePaneThatStartedIt();
    void promptOffersOnlyACleanNameInTheDownloadsFolder_data();
    void promptOffersOnlyACleanNameInTheDownloadsFolder();
    void promptOpensInTheFolderChosenLast();
    void sameNamesAreNumberedAndEveryFileKept();
    void retryAfterARedirectFinishesInItsOwnRow();
    void cancelledRetryNeverTakesTheNextDownload();
    void scriptDownloadsWaitForTheUser();
    void downloadOfAReleasedPageIsDropped();
    void downloadOfADroppedPageIsOffered_data();
    void downloadOfADroppedPageIsOffered();
    void resumedDownloadGoesOnInItsRow_data();
    void resumedDownloadGoesOnInItsRow();
    void newWindowLinkOpensInTheSamePane();
    void backReturnsToThePageThatOpenedTheWindow();
    void keptPagesAreFewAndTheOldestGoesFirst();
    void loadingFollowsThePageOnScreen();
    void aPageOnScreenIsHiddenAWhileBeforeItGoes();
    void scriptWindowsWithoutTheUserAreDropped();
    void userStartedWindowsOpenInThePane_data();
    void userStartedWindowsOpenInThePane();
    void formToANewWindowKeepsItsPostBody();
    void localPageReadsNoOtherFileAndSendsNothing();
    void authenticationAsksThePrompt_data();
    void authenticationAsksThePrompt();
    void certificateErrorAsksThePrompt_data();
    void certificateErrorAsksThePrompt();
    void printWritesThePageToThePrinter();
    void pagePrintRequestAsksThePrompt();
    void printJobEndsWhateverHappensToThePage_data();
    void printJobEndsWhateverHappensToThePage();
    void aDroppedPageGoesOnlyOnceItsPdfIsWritten_data();
    void aDroppedPageGoesOnlyOnceItsPdfIsWritten();
    void aPrinterGetsEveryPageAsAPicture();
    void ctrlWheelTakesOneStepPerNotch_data();
    void ctrlWheelTakesOneStepPerNotch();
    void findAnswersOnlyTheLatestSearch();
    void historyGoesBackForwardAndRefreshes();
    void releaseEndsTheRendererAndIsSafeTwice_data();
    void releaseEndsTheRendererAndIsSafeTwice();

private:
    void loadPage(const QString& path);
    void settle();
    // Clicks the full-page link of the shown page until the window it opens has asked for
    // path; that window is then the shown page.
    void openWindow(const QString& path);
    // Shows the page at path, whose full-page link opens a new window: opened as a new window
    // itself from a page before it ("Back, then a link"), or as the first page ("new windows").
    void showDroppable(const QString& how, const QString& path);
    // Drops that page from the pane's pages: Back and a link followed on the page before it,
    // or new windows after it (the first one opened by showDroppable) until it is the oldest
    // beyond the few kept.
    void dropShownPage(const QString& how);
    QWebEngineView* view() const { return pane->view(); }
    QString address(const QString& path) const { return server.url(path).toString(); }

    QTemporaryDir profileDir;
    QTemporaryDir filesDir;
    // The user's download folder (XDG_DOWNLOAD_DIR), and the settings folder naming it.
    QTemporaryDir downloadsDir;
    QTemporaryDir configDir;
    QWebEngineProfile* profile = nullptr;
    RecordingServer server;
    // Another origin (another port): the pages of an embedded frame such as an ad.
    RecordingServer frameServer;
    ScriptedPrompts prompts;
    QWidget* window = nullptr;
    WebEnginePane* pane = nullptr;
    PaneEventLog* log = nullptr;
    // The new-window requests the engine raised, as "<url> user|script", in order.
    QStringList newWindowRequests;
};

void tst_WebEnginePane::initTestCase()
{
    QVERIFY(profileDir.isValid());
    QVERIFY(filesDir.isValid());
    QVERIFY(downloadsDir.isValid() && configDir.isValid());
    QVERIFY(writeFile(configDir.filePath("user-dirs.dirs"),
                      "XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(downloadsDir.path()) + "\"\n"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir.path()));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
             downloadsDir.path());
    profile = createProfile(profileDir.path(), nullptr);
    QVERIFY(server.listen());
    QVERIFY(frameServer.listen());
    const QByteArray home = server.url(QString()).toString(QUrl::StripTrailingSlash).toUtf8();

    // Windows a script opens on its own: at once, from a cross-origin frame, after a timer.
    // A click in the frame opens one the user asked for.
    server.setPage("/opener", "<html><body style=\"margin:0\"><script>window.open('/top-script');"
                              "window.onmessage = function (e) { document.title = e.data; };"
                              "</script><iframe src=\"" + frameServer.url("/ad").toEncoded()
                                  + "\" style=\"display:block;border:0;width:100vw;"
                                    "height:100vh\"></iframe></body></html>");
    frameServer.setPage("/ad", "<html><body style=\"margin:0\" onclick=\"if (!window.opened) {"
                                   " window.opened = true; window.open('" + home
                                   + "/clicked'); }\"><div style=\"width:100vw;height:100vh\">ad"
                                     "</div><script>window.open('" + home + "/frame-script');"
                                     "requestAnimationFrame(function () { requestAnimationFrame("
                                     "function () { parent.postMessage('frame shown', '*'); }); });"
                                     "setTimeout(function () { window.open('" + home
                                   + "/frame-timer'); }, 0);</script></body></html>");
    server.setPage("/keylink",
                   "<html><body><a id=\"link\" href=\"/by-key\" target=\"_blank\">"
                   "go</a><script>document.getElementById('link').focus();</script>"
                   "</body></html>");
    server.setPage("/form",
                   "<html><body style=\"margin:0\"><form id=\"auto\" method=\"post\" "
                   "action=\"/posted-by-script\" target=\"_blank\"><input type=\"hidden\" "
                   "name=\"field\" value=\"auto\"></form><form method=\"post\" action=\"/posted\" "
                   "target=\"_blank\"><input type=\"hidden\" name=\"field\" value=\"a b&amp;c\">"
                   "<input type=\"submit\" style=\"display:block;width:100vw;height:100vh\" "
                   "value=\"send\"></form><script>document.getElementById('auto').submit();"
                   "</script></body></html>");

    server.setPage("/page",
                   "<html><head><title>First</title></head><body>first page</body></html>");
    server.setPage("/second", "<html><body>second page</body></html>");
    server.setPage("/find", "<html><body>hello link, lovely link, little link</body></html>");
    server.setPage("/print", "<html><body><h1>Printed by the pane</h1></body></html>");
    server.setPage("/hover", fullPageLink("/hover-target"));
    server.setPage("/popup", fullPageLink("/popup-target", "_blank"));
    // A half-written form and a link that opens a new window, full height below the field.
    server.setPage("/opener-form",
                   "<html><body style=\"margin:0\"><input id=\"field\" style=\"height:20px\">"
                   "<a href=\"/popup\" target=\"_blank\" style=\"display:block;width:100vw;"
                   "height:90vh\">link</a></body></html>");
    server.setPage("/frames",
                   "<html><body><iframe src=\"/frame-a\"></iframe>"
                   "<iframe src=\"/frame-b\"></iframe></body></html>");
    server.setResponse("/file.bin",
                       {200,
                        "application/octet-stream",
                        kDownloadBody,
                        {{"Content-Disposition", "attachment; filename=\"file.bin\""}}});
    server.setResponse("/secret", {401,
                                   "text/html",
                                   "<html><body>no entry</body></html>",
                                   {{"WWW-Authenticate", "Basic realm=\"Corvalent test\""}}});
}

void tst_WebEnginePane::cleanupTestCase() { delete profile; }

void tst_WebEnginePane::init()
{
    prompts = ScriptedPrompts();
    server.clearRequests();
    frameServer.clearRequests();
    window = new QWidget;
    window->resize(800, 600);
    pane = new WebEnginePane(profile, &prompts, window);
    pane->widget()->setGeometry(0, 0, 800, 600);
    log = new PaneEventLog;
    log->attach(pane);
    newWindowRequests.clear();
    connect(pane->page(), &QWebEnginePage::newWindowRequested, log,
            [this](QWebEngineNewWindowRequest& request) {
                newWindowRequests.append(request.requestedUrl().toString()
                                         + (request.isUserInitiated() ? " user" : " script"));
            });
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
    const qsizetype before = log->count("documentLoaded");
    QVERIFY(pane->Navigate(address(path)).ok());
    QTRY_COMPARE(log->count("documentLoaded"), before + 1);
}

// A round trip through the renderer: whatever a call before it set going has shown up.
void tst_WebEnginePane::settle()
{
    QSignalSpy loaded(pane->page(), &QWebEnginePage::loadFinished);
    QVERIFY(evaluateJavaScriptSync(pane->page(), QStringLiteral("1")));
    QVERIFY(loaded.isEmpty());
}

void tst_WebEnginePane::openWindow(const QString& path)
{
    const qsizetype before = server.requestsFor(path).size();
    // A page just shown may let the very first click pass (slow runs, sanitizer builds);
    // the link opens one window at most, so clicking until it answers cannot open two.
    for (int clicks = 0; server.requestsFor(path).size() == before && clicks < 20; ++clicks) {
        QTest::mouseClick(view()->focusProxy(), Qt::LeftButton, {}, QPoint(200, 200));
        (void)QTest::qWaitFor([&] { return server.requestsFor(path).size() > before; }, 500);
    }
    QTRY_COMPARE(server.requestsFor(path).size(), before + 1);
}

void tst_WebEnginePane::showDroppable(const QString& how, const QString& path)
{
    if (how == "Back, then a link") {
        server.setPage("/opens" + path, fullPageLink(path.toUtf8(), "_blank"));
        loadPage("/opens" + path);
        openWindow(path);
        QTRY_VERIFY(pane->LocationURL() == address(path) && pane->hasDocument());
    } else {
        // The window after it is opened now: the page may be too busy for a click later.
        loadPage(path);
        openWindow("/popup-target");
        QTRY_COMPARE(pane->LocationURL(), address("/popup-target"));
        pane->GoBack();
        QCOMPARE(pane->LocationURL(), address(path));
    }
}

void tst_WebEnginePane::dropShownPage(const QString& how)
{
    const QPointer<QWebEnginePage> dropped = pane->page();
    if (how == "Back, then a link") {
        pane->GoBack();
        QVERIFY(pane->page() != dropped);
        loadPage("/second");
    } else {
        pane->GoForward();
        QVERIFY(pane->page() != dropped);
        for (int window = 2; window <= PageStack::kKept + 1; ++window) {
            loadPage("/popup");
            openWindow("/popup-target");
        }
    }
    QVERIFY(pane->page() != dropped);
    QCOMPARE(pane->pageCount(), how == "Back, then a link" ? 1 : PageStack::kKept + 1);
}

// The pane contract holds the javascript: addresses among the texts Navigate refuses;
// here the page itself shows that nothing of the script ran in it.
void tst_WebEnginePane::typedScriptDoesNotRunInThePage()
{
    loadPage("/page");
    log->events.clear();

    const Status status = pane->Navigate(
        QStringLiteral(" \tJAVASCRIPT:document.title='ran';location.href='/second'"));
    QVERIFY(!status.ok());
    QCOMPARE(status.failure().code, errors::NavigateRefused);
    settle();
    QCOMPARE(pane->page()->title(), QStringLiteral("First"));
    QCOMPARE(log->events, QStringList());
    QCOMPARE(server.requestsFor("/second").size(), 0);
}

void tst_WebEnginePane::theEnginesOwnPagesNeverOpen_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("page crash") << QUrl("chrome://crash");
    QTest::newRow("renderer kill") << QUrl("chrome://kill");
    QTest::newRow("its source") << QUrl("view-source:chrome://crash");
}

// Even an address that reaches the pane without the address rules (core/typedaddress.h):
// the pane opens no engine page, so none of its debug pages can end the page.
void tst_WebEnginePane::theEnginesOwnPagesNeverOpen()
{
    QFETCH(QUrl, url);
    loadPage("/page");
    log->events.clear();
    QSignalSpy gone(pane, &BrowserPane::rendererGone);

    pane->load(url);
    settle();
    QTest::qWait(300);
    settle();
    QCOMPARE(gone.size(), 0);
    QCOMPARE(pane->page()->title(), QStringLiteral("First"));
    QCOMPARE(pane->LocationURL(), address("/page"));
}

void tst_WebEnginePane::errorPageIsADocument()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();

    QVERIFY(pane->Navigate(url).ok());
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    QVERIFY(pane->hasDocument());
}

void tst_WebEnginePane::framesPageGivesOneDocumentComplete()
{
    loadPage("/frames");
    QCOMPARE(server.requestsFor("/frame-a").size(), 1);
    QCOMPARE(server.requestsFor("/frame-b").size(), 1);
    settle();
    QCOMPARE(log->count("documentLoaded"), 1);
    QCOMPARE(log->events.last(), "documentLoaded " + address("/frames"));
}

void tst_WebEnginePane::hoveredLinkBecomesStatusText()
{
    loadPage("/hover");
    QWidget* content = view()->focusProxy();
    QVERIFY(content);
    QTest::mouseMove(content, QPoint(200, 200));
    QTRY_VERIFY(log->events.contains("linkHovered " + address("/hover-target")));
}

void tst_WebEnginePane::downloadIsSavedWhereThePromptSays_data()
{
    QTest::addColumn<bool>("handlerCancels");
    QTest::addColumn<bool>("promptAnswers");
    QTest::addColumn<bool>("replacesAFile");
    QTest::newRow("saved") << false << true << false;
    // The prompt asked before overwriting (tst_dialogprompts): that very file is replaced.
    QTest::newRow("user agreed to replace a file") << false << true << true;
    QTest::newRow("prompt cancels") << false << false << false;
    QTest::newRow("downloadRequested handler cancels") << true << true << false;
}

void tst_WebEnginePane::downloadIsSavedWhereThePromptSays()
{
    QFETCH(bool, handlerCancels);
    QFETCH(bool, promptAnswers);
    QFETCH(bool, replacesAFile);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString target = QDir(downloadsDir.path()).filePath(name + ".bin");
    if (replacesAFile)
        QVERIFY(writeFile(target, "the old file"));
    prompts.savePath = promptAnswers ? target : QString();
    log->cancelDownloads = handlerCancels;
    QPointer<QWebEngineDownloadRequest> download;
    connect(profile, &QWebEngineProfile::downloadRequested, log,
            [&download](QWebEngineDownloadRequest* request) { download = request; });

    QVERIFY(pane->Navigate(address("/file.bin")).ok());
    QTRY_VERIFY(download);
    QCOMPARE(log->count("downloadRequested"), 1);
    QTRY_COMPARE(log->count("loadFinished"), 1);
    QCOMPARE(log->count("documentLoaded"), 0);
    QVERIFY(!pane->hasDocument());

    if (handlerCancels || !promptAnswers) {
        QCOMPARE(prompts.suggestedPaths.size(), handlerCancels ? 0 : 1);
        QCOMPARE(download->state(), QWebEngineDownloadRequest::DownloadCancelled);
        QVERIFY(!QFile::exists(target));
        return;
    }
    QCOMPARE(prompts.suggestedPaths, QStringList{downloadsDir.filePath("file.bin")});
    QTRY_COMPARE(download->state(), QWebEngineDownloadRequest::DownloadCompleted);
    QTRY_COMPARE(readFile(target), kDownloadBody);
    QCOMPARE(QDir(downloadsDir.path()).entryList({name + "*"}, QDir::Files),
             QStringList{name + ".bin"});
}

void tst_WebEnginePane::downloadReachesOnlyThePaneThatStartedIt()
{
    WebEnginePane other(profile, &prompts, window);
    PaneEventLog otherLog;
    otherLog.attach(&other);
    prompts.savePath = downloadsDir.filePath("other.bin");

    QVERIFY(other.Navigate(address("/file.bin")).ok());
    QTRY_COMPARE(otherLog.count("downloadRequested"), 1);
    QTRY_COMPARE(readFile(prompts.savePath), kDownloadBody);
    QCOMPARE(log->count("downloadRequested"), 0);
}

void tst_WebEnginePane::promptOffersOnlyACleanNameInTheDownloadsFolder_data()
{
    // How the name is suggested: a Content-Disposition header, or a link's download
    // attribute (empty: the link's address names the file).
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QByteArray>("linkDownload");
    QTest::addColumn<QString>("offered");
    const auto header = [](const char* tag, const QByteArray& value, const QString& offered) {
        QTest::newRow(tag) << value << QByteArray() << offered;
    };
    const auto link = [](const char* tag, const QByteArray& value, const QString& offered) {
        QTest::newRow(tag) << QByteArray() << value << offered;
    };
    header("up into autostart", "attachment; filename=\"../.config/autostart/x.desktop\"",
           "x.desktop");
    header("absolute", "attachment; filename=\"/etc/cron.d/evil\"", "evil");
    header("parent folder", "attachment; filename=\"..\"", "download");
    header("hidden file", "attachment; filename=\".bashrc\"", "bashrc");
    header("backslashes", "attachment; filename=\"a\\\\b\\\\c.txt\"", "c.txt");
    header("percent-encoded separators", "attachment; filename*=UTF-8''..%2F..%2Fstar.txt",
           "star.txt");
    header("percent-encoded in the plain form", "attachment; filename=\"%2E%2E%2Fenc.txt\"",
           "enc.txt");
    header("right-to-left override", "attachment; filename*=UTF-8''evil%E2%80%AEfdp.exe",
           "evil_fdp.exe");
    header("unicode", "attachment; filename*=UTF-8''%D0%BE%D1%82%D1%87%D1%91%D1%82.pdf",
           QString::fromUtf8("отчёт.pdf"));
    header("no name: the address names it", QByteArray(), "named-by-address.csv");
    link("link: up and out", "../../up/evil.sh", "evil.sh");
    link("link: hidden file", ".profile", "profile");
    link("link: absolute", "/root/.ssh/authorized_keys", "authorized_keys");
}

// Whatever the server or page names, the prompt opens in the downloads folder with a clean
// base name, and nothing is written anywhere before the user answers.
void tst_WebEnginePane::promptOffersOnlyACleanNameInTheDownloadsFolder()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QByteArray, linkDownload);
    QFETCH(QString, offered);
    if (linkDownload.isNull()) {
        server.setResponse("/offered/named-by-address.csv", attachment(disposition));
        QVERIFY(pane->Navigate(address("/offered/named-by-address.csv")).ok());
    } else {
        server.setResponse("/offered/plain", attachment(QByteArray()));
        server.setPage("/offered/link",
                       "<html><body><a id=\"a\" href=\"/offered/plain\" download=\""
                           + linkDownload + "\">x</a><script>document.getElementById('a')"
                                            ".click();</script></body></html>");
        QVERIFY(pane->Navigate(address("/offered/link")).ok());
    }
    QTRY_COMPARE(prompts.suggestedPaths.size(), 1);
    QCOMPARE(prompts.suggestedPaths.first(), downloadsDir.filePath(offered));
    settle();
    QCOMPARE(QDir(downloadsDir.path()).entryList({offered + "*"}, QDir::Files), QStringList());
}

// The folder the user saved in last is where the next prompt opens, never the server's.
void tst_WebEnginePane::promptOpensInTheFolderChosenLast()
{
    server.setResponse("/chosen.bin", attachment("attachment; filename=\"../../chosen.bin\""));
    QTemporaryDir elsewhere;
    prompts.savePath = elsewhere.filePath("kept.bin");
    QVERIFY(pane->Navigate(address("/chosen.bin")).ok());
    QTRY_COMPARE(readFile(prompts.savePath), kDownloadBody);

    // Back to the downloads folder, for the tests after this one.
    prompts.savePath = downloadsDir.filePath("chosen.bin");
    QVERIFY(pane->Navigate(address("/chosen.bin")).ok());
    QTRY_COMPARE(readFile(prompts.savePath), kDownloadBody);
    QCOMPARE(prompts.suggestedPaths,
             QStringList({downloadsDir.filePath("chosen.bin"), elsewhere.filePath("chosen.bin")}));
}

// A name on disk or held by a running download is offered numbered; two downloads given
// the same name both end as files, the later one under the next free number.
void tst_WebEnginePane::sameNamesAreNumberedAndEveryFileKept()
{
    const QByteArray slowBody = "the slow one, finished last";
    server.setResponse("/report-slow",
                       attachment("attachment; filename=\"report.pdf\"", slowBody, true));
    server.setResponse("/report-fast", attachment("attachment; filename=\"report.pdf\""));
    QVERIFY(writeFile(downloadsDir.filePath("report.pdf"), "there before"));
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);

    prompts.savePath = downloadsDir.filePath("report (1).pdf");
    QVERIFY(pane->Navigate(address("/report-slow")).ok());
    QTRY_COMPARE(announced.size(), 1);
    DownloadItem* slow = accepted(announced).at(0);
    QCOMPARE(slow->state(), DownloadItem::State::Running);

    // The user types the name the running download has.
    QVERIFY(pane->Navigate(address("/report-fast")).ok());
    QTRY_COMPARE(announced.size(), 2);
    DownloadItem* fast = accepted(announced).at(1);
    QTRY_COMPARE(fast->state(), DownloadItem::State::Finished);
    QCOMPARE(prompts.suggestedPaths, QStringList({downloadsDir.filePath("report (1).pdf"),
                                                  downloadsDir.filePath("report (2).pdf")}));
    QCOMPARE(fast->filePath(), downloadsDir.filePath("report (1).pdf"));

    server.releaseHeldBodies();
    QTRY_COMPARE(slow->state(), DownloadItem::State::Finished);
    // Numbered as the engine numbers a taken name, whatever it holds already.
    QCOMPARE(slow->filePath(), downloadsDir.filePath("report (1) (1).pdf"));
    QCOMPARE(readFile(downloadsDir.filePath("report.pdf")), QByteArray("there before"));
    QCOMPARE(readFile(downloadsDir.filePath("report (1).pdf")), kDownloadBody);
    QCOMPARE(readFile(slow->filePath()), slowBody);
    QCOMPARE(QDir(downloadsDir.path()).entryList({"report*"}, QDir::Files),
             QStringList({"report (1) (1).pdf", "report (1).pdf", "report.pdf"}));
}

// The download's address redirects when it is fetched again (a mirror, a signed address),
// so the retried request arrives for another address: it still finds its row, asks
// nothing, and leaves alone a file saved under its name since.
void tst_WebEnginePane::retryAfterARedirectFinishesInItsOwnRow()
{
    server.setResponse("/mirror.bin",
                       attachment("attachment; filename=\"mirror.bin\"", kDownloadBody, true));
    const QString target = downloadsDir.filePath("mirror.bin");
    prompts.savePath = target;
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);
    QVERIFY(pane->Navigate(address("/mirror.bin")).ok());
    QTRY_COMPARE(announced.size(), 1);
    DownloadItem* item = accepted(announced).first();
    item->cancel();
    QTRY_COMPARE(item->state(), DownloadItem::State::Cancelled);

    QVERIFY(writeFile(target, "saved here since"));
    server.setResponse("/mirror.bin", {302, "text/plain", "", {{"Location", "/mirror-2.bin"}}, 0});
    server.setResponse("/mirror-2.bin", attachment("attachment; filename=\"mirror.bin\""));
    item->retry();
    QCOMPARE(item->state(), DownloadItem::State::Running);
    QTRY_COMPARE(item->state(), DownloadItem::State::Finished);
    QCOMPARE(server.requestsFor("/mirror-2.bin").size(), 1);
    QCOMPARE(prompts.suggestedPaths.size(), 1);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(item->filePath(), downloadsDir.filePath("mirror (1).bin"));
    QCOMPARE(readFile(item->filePath()), kDownloadBody);
    QCOMPARE(readFile(target), QByteArray("saved here since"));
}

// A retry cancelled before its request came: the row stays cancelled, the late request is
// dropped without a word, and the next download of that address is a new one, asked for.
void tst_WebEnginePane::cancelledRetryNeverTakesTheNextDownload()
{
    server.setResponse("/again.bin",
                       attachment("attachment; filename=\"again.bin\"", kDownloadBody, true));
    prompts.savePath = downloadsDir.filePath("again.bin");
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);
    QSignalSpy refused(pane, &BrowserPane::downloadRefused);
    QVERIFY(pane->Navigate(address("/again.bin")).ok());
    QTRY_COMPARE(announced.size(), 1);
    DownloadItem* first = accepted(announced).first();
    first->cancel();
    QTRY_COMPARE(first->state(), DownloadItem::State::Cancelled);

    server.setResponse("/again.bin", attachment("attachment; filename=\"again.bin\""));
    QList<QPointer<QWebEngineDownloadRequest>> requests;
    connect(profile, &QWebEngineProfile::downloadRequested, log,
            [&requests](QWebEngineDownloadRequest* request) { requests.append(request); });
    first->retry();
    first->cancel();
    QCOMPARE(first->state(), DownloadItem::State::Cancelled);
    QTRY_COMPARE(requests.size(), 1);
    QTRY_COMPARE(requests.first()->state(), QWebEngineDownloadRequest::DownloadCancelled);
    settle();
    QCOMPARE(first->state(), DownloadItem::State::Cancelled);
    QCOMPARE(prompts.suggestedPaths.size(), 1);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(refused.size(), 0);

    QVERIFY(pane->Navigate(address("/again.bin")).ok());
    QTRY_COMPARE(announced.size(), 2);
    QCOMPARE(prompts.suggestedPaths.size(), 2);
    DownloadItem* second = accepted(announced).at(1);
    QTRY_COMPARE(second->state(), DownloadItem::State::Finished);
    QCOMPARE(readFile(downloadsDir.filePath("again.bin")), kDownloadBody);
    QCOMPARE(first->state(), DownloadItem::State::Cancelled);
}

// A page that starts downloads by itself, four at a time, gets one save prompt; a click or a
// key in the pane lets one more through, and the rest are dropped with a word.
void tst_WebEnginePane::scriptDownloadsWaitForTheUser()
{
    server.setPage("/downloads-by-script",
                   "<html><body style=\"margin:0\"><div style=\"width:100vw;height:100vh\">"
                   "</div><script>var n = 0; function burst() { var left = 4;"
                   " var timer = setInterval(function () {"
                   " var a = document.createElement('a'); a.href = '/file.bin?' + n++;"
                   " a.download = 'f.bin'; document.body.appendChild(a); a.click();"
                   " if (--left == 0) clearInterval(timer); }, 50); } burst();"
                   "</script></body></html>");
    int requests = 0;
    connect(profile, &QWebEngineProfile::downloadRequested, log,
            [&requests](QWebEngineDownloadRequest*) { ++requests; });
    QSignalSpy refused(pane, &BrowserPane::downloadRefused);
    const auto burst = [&](int prompted) {
        const int until = requests + 4;
        QVERIFY(evaluateJavaScriptSync(pane->page(), QStringLiteral("burst()")));
        // Waited for as the click tests here wait: after a click QTRY's way of waiting lets
        // the page's requests stall.
        QVERIFY2(QTest::qWaitFor([&] { return requests >= until; }, 20000),
                 qPrintable(QString::number(requests)));
        settle();
        QCOMPARE(requests, until);
        QCOMPARE(prompts.suggestedPaths.size(), prompted);
        QCOMPARE(refused.size(), requests - prompted);
    };

    loadPage("/downloads-by-script");
    QTRY_COMPARE(requests, 4);
    settle();
    QCOMPARE(prompts.suggestedPaths.size(), 1);
    QCOMPARE(refused.size(), 3);
    QVERIFY2(refused.first().at(0).toString().contains("blocked"),
             qPrintable(refused.first().at(0).toString()));
    burst(1);

    QTest::mouseClick(view()->focusProxy(), Qt::LeftButton, {}, QPoint(200, 200));
    burst(2);
    QTest::keyClick(view()->focusProxy(), Qt::Key_A);
    burst(3);
    // Keys held along the way are no action of the user's.
    QTest::keyClick(view()->focusProxy(), Qt::Key_Shift);
    burst(3);
}

// A download whose page was let go before the server answered reaches the profile with no
// page behind it: it is dropped, without a prompt and without asking the request for its page.
void tst_WebEnginePane::downloadOfAReleasedPageIsDropped()
{
    CannedResponse late = attachment("attachment; filename=\"late.bin\"");
    late.delayMs = 1000;
    server.setResponse("/late.bin", late);
    server.setPage("/late-link",
                   "<html><body><a id=\"a\" href=\"/late.bin\" download>x</a>"
                   "<script>document.getElementById('a').click();</script>"
                   "</body></html>");
    QPointer<QWebEngineDownloadRequest> download;
    connect(profile, &QWebEngineProfile::downloadRequested, log,
            [&download](QWebEngineDownloadRequest* request) { download = request; });
    loadPage("/late-link");
    QTRY_COMPARE(server.requestsFor("/late.bin").size(), 1);
    pane->release();

    QTRY_VERIFY(download);
    QCOMPARE(download->state(), QWebEngineDownloadRequest::DownloadCancelled);
    QVERIFY(prompts.suggestedPaths.isEmpty());
}

void tst_WebEnginePane::downloadOfADroppedPageIsOffered_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Back, then a link") << "Back, then a link";
    QTest::newRow("new windows") << "new windows";
}

// A page asks for a download by itself (a link to save) and the server answers only after
// the page was dropped from the pane's pages. Qt WebEngine 6.4 then reads the page the
// request came from: the page is kept until the download has arrived, which is offered as
// any other, and goes after it.
void tst_WebEnginePane::downloadOfADroppedPageIsOffered()
{
    QFETCH(QString, how);
    CannedResponse late = attachment("attachment; filename=\"late.bin\"");
    late.holdAnswer = true;
    server.setResponse("/late-save.bin", late);
    server.setPage("/saves-late",
                   "<html><body style=\"margin:0\"><a href=\"/popup-target\" target=\"_blank\" "
                   "style=\"display:block;width:100vw;height:100vh\">window</a><a id=\"save\" "
                   "href=\"/late-save.bin\" download></a><script>document.getElementById("
                   "'save').click();</script></body></html>");
    prompts.savePath = downloadsDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".bin");
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);
    showDroppable(how, "/saves-late");
    QTRY_COMPARE(server.requestsFor("/late-save.bin").size(), 1);
    const QPointer<QWebEnginePage> asked = pane->page();

    dropShownPage(how);
    QTest::qWait(RetiredPages::kSettleMs + 500);
    QVERIFY(asked);
    server.releaseHeldBodies();
    QTRY_COMPARE(announced.size(), 1);
    QCOMPARE(prompts.suggestedPaths, QStringList{downloadsDir.filePath("late.bin")});
    QTRY_COMPARE(readFile(prompts.savePath), kDownloadBody);
    QTRY_VERIFY_WITH_TIMEOUT(!asked, RetiredPages::kSettleMs + 5000);
}

// The network breaks a download off; the engine resumes it by itself, through a new request
// for the same download. It goes on in its row: no second prompt, nothing blocked, and its
// Cancel and Retry work.
void tst_WebEnginePane::resumedDownloadGoesOnInItsRow_data()
{
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("resumed to its end") << false;
    QTest::newRow("resumed, cancelled, retried") << true;
}

void tst_WebEnginePane::resumedDownloadGoesOnInItsRow()
{
    QFETCH(bool, cancelled);
    QByteArray body;
    for (int i = 0; body.size() < 200000; ++i)
        body += QByteArray::number(i) + ' ';
    const qsizetype broken = 60000;
    const HttpHeaders resumable{{"Content-Disposition", "attachment; filename=\"resumed.bin\""},
                                {"ETag", "\"v1\""},
                                {"Accept-Ranges", "bytes"},
                                {"X-Content-Type-Options", "nosniff"}};
    CannedResponse first{200, "application/octet-stream", body, resumable};
    first.breakAfter = broken;
    CannedResponse rest{206, "application/octet-stream", body.mid(broken), resumable};
    rest.extraHeaders.append({"Content-Range", "bytes " + QByteArray::number(broken) + '-'
                                                   + QByteArray::number(body.size() - 1) + '/'
                                                   + QByteArray::number(body.size())});
    // Cancelled while it runs: the rest waits until then.
    rest.holdBody = cancelled;
    server.setResponses("/resumed.bin",
                        {first, rest, {200, "application/octet-stream", body, resumable}});
    prompts.savePath = downloadsDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".bin");
    QSignalSpy announced(pane, &BrowserPane::downloadAccepted);
    QSignalSpy refused(pane, &BrowserPane::downloadRefused);

    QList<QPointer<QWebEngineDownloadRequest>> requests;
    connect(profile, &QWebEngineProfile::downloadRequested, log,
            [&requests](QWebEngineDownloadRequest* request) { requests.append(request); });

    QVERIFY(pane->Navigate(address("/resumed.bin")).ok());
    QTRY_COMPARE(announced.size(), 1);
    DownloadItem* item = accepted(announced).first();
    QTRY_COMPARE(server.requestsFor("/resumed.bin").size(), 2);
    QCOMPARE(server.requestsFor("/resumed.bin").at(1).header("Range"),
             "bytes=" + QByteArray::number(broken) + '-');
    // The engine's request for the rest is taken up, not blocked as a new download.
    QTRY_COMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1)->id(), requests.at(0)->id());
    QTRY_VERIFY(requests.at(1)->state() == QWebEngineDownloadRequest::DownloadInProgress
                || requests.at(1)->state() == QWebEngineDownloadRequest::DownloadCompleted);
    if (cancelled) {
        QTRY_COMPARE(item->receivedBytes(), qint64(broken));
        QCOMPARE(item->state(), DownloadItem::State::Running);
        item->cancel();
        QTRY_COMPARE(item->state(), DownloadItem::State::Cancelled);
        item->retry();
        QCOMPARE(server.requestsFor("/resumed.bin").size(), 2);
    }
    QTRY_COMPARE(item->state(), DownloadItem::State::Finished);
    QCOMPARE(readFile(prompts.savePath), body);
    QCOMPARE(server.requestsFor("/resumed.bin").size(), cancelled ? 3 : 2);
    QCOMPARE(prompts.suggestedPaths.size(), 1);
    QCOMPARE(announced.size(), 1);
    QCOMPARE(refused.size(), 0);
    QCOMPARE(QDir(downloadsDir.path())
                 .entryList({QString::fromLatin1(QTest::currentDataTag()) + "*"}, QDir::Files),
             QStringList{QFileInfo(prompts.savePath).fileName()});
}

void tst_WebEnginePane::newWindowLinkOpensInTheSamePane()
{
    loadPage("/popup");
    // A page just shown may let the very first click pass (slow runs, sanitizer builds);
    // the link opens one window at most, so clicking until it answers cannot open two.
    for (int clicks = 0; server.requestsFor("/popup-target").isEmpty() && clicks < 20; ++clicks) {
        QTest::mouseClick(view()->focusProxy(), Qt::LeftButton, {}, QPoint(200, 200));
        (void)QTest::qWaitFor([&] { return !server.requestsFor("/popup-target").isEmpty(); }, 500);
    }
    QTRY_COMPARE(pane->LocationURL(), address("/popup-target"));
    QTRY_COMPARE(log->count("documentLoaded"), 2);
    QCOMPARE(server.requestsFor("/popup-target").size(), 1);
}

// The page that opened a window is kept as it was: Back shows it again with what was typed
// in it (no reload, no lost form), and Forward brings the window back; both are navigations
// to the pane's handlers.
void tst_WebEnginePane::backReturnsToThePageThatOpenedTheWindow()
{
    loadPage("/opener-form");
    QVERIFY(evaluateJavaScriptSync(pane->page(),
                                   "document.getElementById('field').value = 'half written'"));
    const QWebEnginePage* opener = pane->page();
    for (int clicks = 0; server.requestsFor("/popup").isEmpty() && clicks < 20; ++clicks) {
        QTest::mouseClick(view()->focusProxy(), Qt::LeftButton, {}, QPoint(200, 200));
        (void)QTest::qWaitFor([&] { return !server.requestsFor("/popup").isEmpty(); }, 500);
    }
    QTRY_COMPARE(pane->LocationURL(), address("/popup"));
    QVERIFY(pane->page() != opener);
    QCOMPARE(pane->pageCount(), 2);
    log->events.clear();

    pane->GoBack();
    QCOMPARE(pane->page(), opener);
    QCOMPARE(pane->LocationURL(), address("/opener-form"));
    QCOMPARE(log->events.join(" | "),
             QStringList({"loadStarted", "urlChanged " + address("/opener-form"), "loadFinished",
                          "documentLoaded " + address("/opener-form")})
                 .join(" | "));
    QCOMPARE(evaluateJavaScriptSync(pane->page(), "document.getElementById('field').value"),
             QVariant(QStringLiteral("half written")));
    QCOMPARE(server.requestsFor("/opener-form").size(), 1);
    QVERIFY(pane->hasDocument());

    pane->GoForward();
    QCOMPARE(pane->LocationURL(), address("/popup"));
    QCOMPARE(server.requestsFor("/popup").size(), 1);
    pane->GoForward();  // nothing further
    QCOMPARE(pane->LocationURL(), address("/popup"));

    // A page followed after Back replaces the window ahead of it.
    pane->GoBack();
    loadPage("/second");
    QCOMPARE(pane->pageCount(), 1);
    pane->GoForward();
    QCOMPARE(pane->LocationURL(), address("/second"));
}

// Every new window keeps the page before it; past a few, the oldest goes.
void tst_WebEnginePane::keptPagesAreFewAndTheOldestGoesFirst()
{
    loadPage("/popup");
    QList<QPointer<QWebEnginePage>> shown{pane->page()};
    for (int window = 1; window <= PageStack::kKept + 2; ++window) {
        const qsizetype before = server.requestsFor("/popup-target").size();
        for (int clicks = 0; server.requestsFor("/popup-target").size() == before && clicks < 20;
             ++clicks) {
            QTest::mouseClick(view()->focusProxy(), Qt::LeftButton, {}, QPoint(200, 200));
            (void)QTest::qWaitFor([&] { return server.requestsFor("/popup-target").size() > before; },
                            500);
        }
        QTRY_COMPARE(pane->LocationURL(), address("/popup-target"));
        shown.append(pane->page());
        QCOMPARE(pane->pageCount(), qMin(window + 1, PageStack::kKept + 1));
        // The window's own page links on: the next window opens from it.
        loadPage("/popup");
    }
    // Dropped pages go once nothing can reach them any more.
    QTRY_VERIFY_WITH_TIMEOUT(!shown.first() && !shown.at(1), RetiredPages::kSettleMs + 5000);
    QVERIFY(shown.last());
    for (int back = 0; back < PageStack::kKept + 5; ++back)
        pane->GoBack();
    QCOMPARE(pane->page(), shown.at(shown.size() - 1 - PageStack::kKept).data());
}

// Back and Forward across kept pages: whether the pane is loading is the shown page's
// state, not that of the page it showed before (Esc stops a load only while there is one).
void tst_WebEnginePane::loadingFollowsThePageOnScreen()
{
    CannedResponse held;
    held.body = "<html><body>answered late</body></html>";
    held.holdAnswer = true;
    server.setResponse("/answered-late", held);
    loadPage("/popup");
    openWindow("/popup-target");
    QTRY_COMPARE(log->count("documentLoaded"), 2);
    QVERIFY(pane->Navigate(address("/answered-late")).ok());
    QTRY_COMPARE(server.requestsFor("/answered-late").size(), 1);
    QVERIFY(pane->isLoading());
    log->events.clear();

    pane->GoBack();
    QCOMPARE(pane->LocationURL(), address("/popup"));
    QVERIFY(!pane->isLoading());
    QCOMPARE(log->count("loadFinished"), 1);
    pane->GoForward();
    QVERIFY(pane->isLoading());
    QCOMPARE(log->count("loadFinished"), 1);

    server.releaseHeldBodies();
    QTRY_COMPARE(log->count("documentLoaded"), 2);
    QVERIFY(!pane->isLoading());
    QCOMPARE(pane->LocationURL(), address("/answered-late"));
    QCOMPARE(log->events.last(), "documentLoaded " + address("/answered-late"));
}

// Qt WebEngine 6.4 can abort when a frame reaches a page going away: a page dropped just
// after it was on screen (Back, then at once somewhere new) goes no sooner than a few frames
// after it was hidden.
void tst_WebEnginePane::aPageOnScreenIsHiddenAWhileBeforeItGoes()
{
    loadPage("/popup");
    openWindow("/popup-target");
    QTRY_COMPARE(log->count("documentLoaded"), 2);
    QPointer<QWebEnginePage> dropped = pane->page();
    QVERIFY(dropped->isVisible());
    QElapsedTimer clock;
    clock.start();
    qint64 hidden = -1;
    qint64 deleted = -1;
    connect(dropped, &QWebEnginePage::visibleChanged, log, [&](bool visible) {
        if (!visible && hidden < 0)
            hidden = clock.elapsed();
    });
    connect(dropped, &QObject::destroyed, log, [&] { deleted = clock.elapsed(); });

    pane->GoBack();
    QVERIFY(hidden >= 0);
    QVERIFY(pane->Navigate(address("/second")).ok());
    QTRY_VERIFY_WITH_TIMEOUT(deleted >= 0, RetiredPages::kSettleMs + 5000);
    QVERIFY2(deleted - hidden >= qint64(PageStack::kLastFrameMs),
             qPrintable(QStringLiteral("deleted %1 ms after it was hidden").arg(deleted - hidden)));
}

// Nothing a script opens by itself gets a window or a load: not from the page, not from
// a cross-origin frame, not from a timer, not a form it submits.
void tst_WebEnginePane::scriptWindowsWithoutTheUserAreDropped()
{
    loadPage("/opener");
    QTRY_COMPARE(newWindowRequests.size(), 3);
    loadPage("/form");
    QTRY_COMPARE(newWindowRequests.size(), 4);
    settle();
    QCOMPARE(newWindowRequests,
             QStringList({address("/top-script") + " script", address("/frame-script") + " script",
                          address("/frame-timer") + " script",
                          address("/posted-by-script") + " script"}));
    for (const char* path : {"/top-script", "/frame-script", "/frame-timer", "/posted-by-script"})
        QVERIFY2(server.requestsFor(path).isEmpty(), path);
    QCOMPARE(pane->LocationURL(), address("/form"));
    QCOMPARE(log->count("documentLoaded"), 2);
}

void tst_WebEnginePane::userStartedWindowsOpenInThePane_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<bool>("referrerIsTheFrame");
    QTest::newRow("click in a cross-origin frame") << "/opener" << false << "/clicked" << true;
    QTest::newRow("Enter on a link") << "/keylink" << true << "/by-key" << false;
}

// The opened page arrives as a navigation the page started (its referrer is sent) and
// raises the pane's events like any other page.
void tst_WebEnginePane::userStartedWindowsOpenInThePane()
{
    QFETCH(QString, page);
    QFETCH(bool, byKey);
    QFETCH(QString, opened);
    QFETCH(bool, referrerIsTheFrame);
    loadPage(page);
    if (referrerIsTheFrame)
        QTRY_COMPARE(frameServer.requestsFor("/ad").size(), 1);
    settle();
    log->events.clear();
    const qsizetype scripted = newWindowRequests.size();
    QSignalSpy gone(pane, &BrowserPane::rendererGone);

    QWidget* content = view()->focusProxy();
    QVERIFY(content);
    view()->setFocus();
    if (byKey) {
        QTest::keyClick(content, Qt::Key_Return);
    } else {
        QTRY_COMPARE(pane->page()->title(), QStringLiteral("frame shown"));
        // A frame shown for the first time may let the very first click pass; the frame
        // opens one window at most, so clicking until it answers cannot open two.
        for (int clicks = 0; newWindowRequests.size() == scripted && clicks < 20; ++clicks) {
            QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(200, 200));
            (void)QTest::qWaitFor([&] { return newWindowRequests.size() > scripted; }, 500);
        }
    }
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    QCOMPARE(newWindowRequests.mid(scripted), QStringList{address(opened) + " user"});
    QCOMPARE(pane->LocationURL(), address(opened));
    QCOMPARE(log->events.last(), "documentLoaded " + address(opened));
    QVERIFY(log->events.contains("urlChanged " + address(opened)));
    QVERIFY(log->indexOf("loadStarted") >= 0);
    QVERIFY(log->indexOf("loadStarted") < log->indexOf("loadFinished"));
    QVERIFY(pane->hasDocument());
    // The page the opened one replaced goes quietly: nothing says the page stopped.
    settle();
    QCOMPARE(gone.size(), 0);

    const QList<RecordedRequest> requests = server.requestsFor(opened);
    QCOMPARE(requests.size(), 1);
    const QString referrer = referrerIsTheFrame ? frameServer.url("/").toString() : address(page);
    QCOMPARE(QString::fromUtf8(requests.first().header("Referer")), referrer);
}

void tst_WebEnginePane::formToANewWindowKeepsItsPostBody()
{
    loadPage("/form");
    settle();
    log->events.clear();
    QTest::mouseClick(view()->focusProxy(), Qt::LeftButton, {}, QPoint(200, 200));
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    QCOMPARE(pane->LocationURL(), address("/posted"));

    const QList<RecordedRequest> requests = server.requestsFor("/posted");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("POST"));
    QCOMPARE(requests.first().body, QByteArray("field=a+b%26c"));
    QCOMPARE(requests.first().header("Content-Type"),
             QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(QString::fromUtf8(requests.first().header("Referer")), address("/form"));
    QVERIFY(server.requestsFor("/posted-by-script").isEmpty());
}

// A saved page opened from the disk tries every way to read the file beside it and to
// send something to a server; it gets neither.
void tst_WebEnginePane::localPageReadsNoOtherFileAndSendsNothing()
{
    const QByteArray secret = "the neighbouring secret";
    QFile neighbour(filesDir.filePath("secret.txt"));
    QVERIFY(neighbour.open(QIODevice::WriteOnly));
    neighbour.write(secret);
    neighbour.close();
    const QByteArray remote = server.url("/leak").toEncoded();
    const QByteArray page =
        "<html><head><title>saved</title></head><body><iframe id=\"frame\" src=\"secret.txt\">"
        "</iframe><script>\n"
        "var results = {};\n"
        "fetch('secret.txt').then(function (r) { return r.text(); })"
        "  .then(function (t) { results.fetch = t; }, function () { results.fetch = 'refused'; });\n"
        "var xhr = new XMLHttpRequest();\n"
        "xhr.onload = function () { results.xhr = xhr.responseText; };\n"
        "xhr.onerror = function () { results.xhr = 'refused'; };\n"
        "try { xhr.open('GET', 'secret.txt'); xhr.send(); } catch (e) { results.xhr = 'refused'; }\n"
        "document.getElementById('frame').onload = function () {\n"
        "  try { results.frame = this.contentDocument.body.innerText; }\n"
        "  catch (e) { results.frame = 'refused'; } };\n"
        "fetch('" + remote + "?fetch', {mode: 'no-cors'})"
        "  .then(function () { results.send = 'sent'; }, function () { results.send = 'refused'; });\n"
        "var image = new Image();\n"
        "image.onload = image.onerror = function () { results.image = 'done'; };\n"
        "image.src = '" + remote + "?image';\n"
        "</script></body></html>";
    const QString pagePath = filesDir.filePath("saved.html");
    QFile pageFile(pagePath);
    QVERIFY(pageFile.open(QIODevice::WriteOnly));
    pageFile.write(page);
    pageFile.close();

    // Opened by its bare path, as typed: local pages still open.
    QVERIFY(pane->Navigate(pagePath).ok());
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    QCOMPARE(pane->LocationURL(), QUrl::fromLocalFile(pagePath).toString(QUrl::FullyEncoded));
    QCOMPARE(pane->page()->title(), QStringLiteral("saved"));

    const auto readResults = [this] {
        const std::optional<QVariant> answer =
            evaluateJavaScriptSync(pane->page(), QStringLiteral("JSON.stringify(results)"), 5000);
        return QJsonDocument::fromJson(answer.value_or(QVariant()).toString().toUtf8()).object();
    };
    QJsonObject results;
    QTRY_VERIFY_WITH_TIMEOUT((results = readResults()).size() == 5, 20000);
    for (const QString& way : {"fetch", "xhr", "frame"})
        QVERIFY2(!results.value(way).toString().contains(QString::fromUtf8(secret)),
                 qPrintable(way + ": " + results.value(way).toString()));
    settle();
    QCOMPARE(server.requestsFor("/leak").size(), 0);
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
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    // The server keeps refusing: after the answer the prompt is asked again and cancelled.
    QCOMPARE(prompts.realms, QStringList(answers ? 2 : 1, "Corvalent test"));
    // The prompts belong to the pane's window, which outlives the view: one open when the
    // view goes is never deleted inside its own event loop.
    QCOMPARE(prompts.parents, QList<QWidget*>(answers ? 2 : 1, window));
    const QList<RecordedRequest> requests = server.requestsFor("/secret");
    QCOMPARE(requests.size(), answers ? 2 : 1);
    QVERIFY(requests.first().header("Authorization").isNull());
    if (answers)
        QCOMPARE(requests.last().header("Authorization"),
                 "Basic " + QByteArray("user:secret").toBase64());
}

void tst_WebEnginePane::certificateErrorAsksThePrompt_data()
{
    QTest::addColumn<QString>("serviceHost");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("accepts");
    QTest::addColumn<bool>("asked");
    const QString ip = QStringLiteral("127.0.0.1");
    QTest::newRow("user declines") << QString() << ip << false << true;
    QTest::newRow("user accepts") << QString() << ip << true << true;
    QTest::newRow("another host is the service's, user accepts")
        << QStringLiteral("corvalent.example") << ip << true << true;
    // Within the service's site: no prompt, no exception, nothing sent, whatever the user
    // says. The engine takes every name under "localhost" to this machine.
    QTest::newRow("service host, user would accept") << ip << ip << true << false;
    QTest::newRow("a host under the service's, user would accept")
        << QStringLiteral("localhost") << QStringLiteral("sub.localhost") << true << false;
    QTest::newRow("the service host's parent, user would accept")
        << QStringLiteral("www.site.localhost") << QStringLiteral("site.localhost") << true
        << false;
    QTest::newRow("another site beside the service's, user accepts")
        << QStringLiteral("site.localhost") << QStringLiteral("other.localhost") << true << true;
}

void tst_WebEnginePane::certificateErrorAsksThePrompt()
{
    QFETCH(QString, serviceHost);
    QFETCH(QString, host);
    QFETCH(bool, accepts);
    QFETCH(bool, asked);
    SelfSignedCertificate tls;
    if (const QString missing = tls.make(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    RecordingServer tlsServer;
    QVERIFY(tlsServer.listenTls(tls.certificate, tls.key));
    prompts.acceptsCertificate = accepts;
    pane->setServiceHost(serviceHost);
    QUrl secure = tlsServer.url("/secure");
    secure.setHost(host);

    QVERIFY(pane->Navigate(secure.toString()).ok());
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    QCOMPARE(prompts.certificateUrls.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(prompts.certificateUrls.first().host(), host);
    QCOMPARE(prompts.parents, QList<QWidget*>(asked ? 1 : 0, window));
    QCOMPARE(tlsServer.requestsFor("/secure").size(), asked && accepts ? 1 : 0);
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
    pane->PrintWithPrompt();  // one job at a time
    QCOMPARE(prompts.printersAsked, 1);
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(1).toBool(), true);

    const QString sheet = filesDir.filePath("page");
    QCOMPARE(QProcess::execute(
                 pdftoppm, {"-r", "30", "-gray", "-png", "-singlefile", prompts.pdfPath, sheet}),
             0);
    QVERIFY(inkedPixels(QImage(sheet + ".png")) > 0);

    prompts.pdfPath.clear();
    pane->PrintWithPrompt();  // the job is over: the next print asks again
    QCOMPARE(prompts.printersAsked, 2);
}

void tst_WebEnginePane::pagePrintRequestAsksThePrompt()
{
    loadPage("/print");
    pane->page()->runJavaScript(QStringLiteral("window.print()"));
    QTRY_COMPARE(prompts.printersAsked, 1);
    QCOMPARE(prompts.parents, QList<QWidget*>{window});
}

void tst_WebEnginePane::printJobEndsWhateverHappensToThePage_data()
{
    QTest::addColumn<QString>("interruption");
    QTest::addColumn<bool>("toPrinter");
    for (const bool toPrinter : {false, true}) {
        // A renderer killed while the engine makes the PDF sometimes takes the engine down
        // with it, whatever the program does: no row for it.
        for (const char* interruption : {"Stop", "a navigation"})
            QTest::addRow("%s, %s", interruption, toPrinter ? "to a printer" : "to a PDF file")
                << QString::fromLatin1(interruption) << toPrinter;
    }
}

// The engine forgets a job whose page goes elsewhere before the PDF is made, and fails hard
// when the page is stopped meanwhile; the pane's job ends all the same (a Stop waits for
// it), and the next Print asks and prints.
void tst_WebEnginePane::printJobEndsWhateverHappensToThePage()
{
    QFETCH(QString, interruption);
    QFETCH(bool, toPrinter);
    loadPage("/print");
    prompts.pdfPath = filesDir.filePath("interrupted.pdf");
    prompts.toPrinter = toPrinter;
    pane->PrintWithPrompt();
    QCOMPARE(prompts.printersAsked, 1);

    if (interruption == "Stop") {
        pane->Stop();
        if (!toPrinter)
            QTRY_VERIFY(QFileInfo(prompts.pdfPath).size() > 0);
    } else {
        // To another site, so that another renderer takes over.
        QUrl elsewhere = server.url("/second");
        elsewhere.setHost(QStringLiteral("localhost"));
        QVERIFY(pane->Navigate(elsewhere.toString()).ok());
        QTRY_COMPARE(log->count("documentLoaded"), 2);
    }
    settle();

    prompts.toPrinter = false;
    prompts.pdfPath = filesDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pdf");
    QSignalSpy finished(pane->page(), &QWebEnginePage::pdfPrintingFinished);
    // The engine may still be making the first PDF: Print is asked until it asks, within the
    // time a job outlives its page going elsewhere.
    QTRY_VERIFY_WITH_TIMEOUT((pane->PrintWithPrompt(), prompts.printersAsked == 2),
                             PrintJob::kGoneElsewhereMs + 5000);
    QTRY_VERIFY(std::any_of(finished.cbegin(), finished.cend(), [&](const QList<QVariant>& args) {
        return args.at(0).toString() == prompts.pdfPath && args.at(1).toBool();
    }));
    QVERIFY(QFileInfo(prompts.pdfPath).size() > 0);
}

void tst_WebEnginePane::aDroppedPageGoesOnlyOnceItsPdfIsWritten_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Back, then a link") << "Back, then a link";
    QTest::newRow("new windows") << "new windows";
}

// The engine fails hard when a page goes while it makes the page's PDF: a page dropped from
// the pane's pages meanwhile waits, hidden, until the PDF is written.
void tst_WebEnginePane::aDroppedPageGoesOnlyOnceItsPdfIsWritten()
{
    QFETCH(QString, how);
    QByteArray long_page =
        "<html><body style=\"margin:0\"><a href=\"/popup-target\" "
        "target=\"_blank\" style=\"display:block;width:100vw;height:100vh\">"
        "window</a>";
    for (int section = 0; section < 1500; ++section)
        long_page += "<h2>Section " + QByteArray::number(section) + "</h2><p>"
                     + QByteArray(600, 'x').replace("xxxxxx", "words ") + "</p>";
    server.setPage("/long", long_page + "</body></html>");
    showDroppable(how, "/long");
    const QPointer<QWebEnginePage> printed = pane->page();
    prompts.pdfPath = filesDir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".pdf");
    QSignalSpy finished(printed.data(), &QWebEnginePage::pdfPrintingFinished);
    pane->PrintWithPrompt();
    QCOMPARE(prompts.printersAsked, 1);

    dropShownPage(how);
    QVERIFY2(finished.isEmpty(), "the PDF was made before the page was dropped: a longer page");
    QVERIFY(printed);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QCOMPARE(finished.first().at(1).toBool(), true);
    QVERIFY(QFileInfo(prompts.pdfPath).size() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!printed, RetiredPages::kSettleMs + 5000);
    // The job is over: the next Print asks again.
    prompts.pdfPath.clear();
    pane->PrintWithPrompt();
    QCOMPARE(prompts.printersAsked, 2);
}

// A printer gets the engine's PDF painted page by page; here the printer writes a PDF file
// of those pictures, checked for ink.
void tst_WebEnginePane::aPrinterGetsEveryPageAsAPicture()
{
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty())
        QSKIP("pdftoppm is not installed");
    loadPage("/print");
    auto pdf = std::make_shared<std::optional<QByteArray>>();
    pane->page()->printToPdf([pdf](const QByteArray& bytes) { *pdf = bytes; });
    QTRY_VERIFY(pdf->has_value());
    QVERIFY(!pdf->value().isEmpty());

    QPrinter printer(QPrinter::HighResolution);
    printer.setResolution(100);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(filesDir.filePath("pictures.pdf"));
    QVERIFY(paintPdfPages(pdf->value(), &printer));
    QVERIFY(!paintPdfPages("not a PDF", &printer));

    const QString sheet = filesDir.filePath("pictures");
    QCOMPARE(QProcess::execute(pdftoppm, {"-r", "30", "-gray", "-png", "-singlefile",
                                          printer.outputFileName(), sheet}),
             0);
    QVERIFY(inkedPixels(QImage(sheet + ".png")) > 0);
}

void tst_WebEnginePane::ctrlWheelTakesOneStepPerNotch_data()
{
    QTest::addColumn<QList<int>>("turns");
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("a notch up") << QList<int>{120} << 1.1;
    QTest::newRow("a notch down") << QList<int>{-120} << 0.9;
    QTest::newRow("two notches at once") << QList<int>{240} << 1.25;
    QTest::newRow("eight touchpad turns make a notch") << QList<int>(8, 15) << 1.1;
    QTest::newRow("seven are less than a notch") << QList<int>(7, 15) << 1.0;
    QTest::newRow("a short swipe: three notches") << QList<int>(24, 15) << 1.5;
    QTest::newRow("back and forth stays put") << QList<int>{90, -90, 90, -90} << 1.0;
}

// A touchpad or a high-resolution wheel sends many small turns: each notch is one step.
void tst_WebEnginePane::ctrlWheelTakesOneStepPerNotch()
{
    QFETCH(QList<int>, turns);
    QFETCH(qreal, zoom);
    loadPage("/page");
    QWidget* render = view()->focusProxy();
    QVERIFY(render);
    const QPointF middle(render->width() / 2.0, render->height() / 2.0);
    for (const int turn : turns) {
        QWheelEvent wheel(middle, render->mapToGlobal(middle), {}, {0, turn}, Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(render, &wheel);
    }
    QCOMPARE(pane->zoomFactor(), zoom);
}

// Typing finds as it goes: each letter starts a new search, and the engine still answers
// the ones it dropped (with no matches). Only the search for the text as it stands answers.
void tst_WebEnginePane::findAnswersOnlyTheLatestSearch()
{
    loadPage("/find");
    QSignalSpy found(pane, &BrowserPane::findTextFinished);
    for (const char* typed : {"l", "li", "lin", "link"})
        pane->findText(QString::fromLatin1(typed), false);
    QTRY_VERIFY(!found.isEmpty());
    settle();
    QTest::qWait(300);
    for (const QList<QVariant>& answer : std::as_const(found))
        QCOMPARE(answer, (QList<QVariant>{1, 3}));
}

void tst_WebEnginePane::historyGoesBackForwardAndRefreshes()
{
    pane->GoBack();  // nothing to go back to
    pane->GoForward();
    pane->Refresh();
    loadPage("/page");
    loadPage("/second");

    pane->GoBack();
    QTRY_COMPARE(log->count("documentLoaded"), 3);
    QCOMPARE(pane->LocationURL(), address("/page"));
    pane->GoForward();
    QTRY_COMPARE(log->count("documentLoaded"), 4);
    QCOMPARE(pane->LocationURL(), address("/second"));

    const qsizetype fetched = server.requestsFor("/second").size();
    pane->Refresh();
    QTRY_COMPARE(log->count("documentLoaded"), 5);
    QCOMPARE(server.requestsFor("/second").size(), fetched + 1);
    QCOMPARE(pane->LocationURL(), address("/second"));
}

void tst_WebEnginePane::releaseEndsTheRendererAndIsSafeTwice_data()
{
    QTest::addColumn<bool>("printing");
    QTest::addColumn<bool>("toPrinter");
    QTest::newRow("page on screen") << false << false;
    // As at File -> Exit while the engine makes the page's PDF: the engine fails hard when
    // the page goes first, and the file asked for would be lost.
    QTest::newRow("print to a PDF file under way") << true << false;
    QTest::newRow("print to a printer under way") << true << true;
}

void tst_WebEnginePane::releaseEndsTheRendererAndIsSafeTwice()
{
    QFETCH(bool, printing);
    QFETCH(bool, toPrinter);
    loadPage("/page");
    const qint64 pid = pane->page()->renderProcessPid();
    QVERIFY(pid > 0);
    QVERIFY(pane->page()->isVisible());
    const QString printed = filesDir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    if (printing) {
        prompts.pdfPath = printed;
        prompts.toPrinter = toPrinter;
        pane->PrintWithPrompt();
        QCOMPARE(prompts.printersAsked, 1);
    }

    pane->release();
    QCOMPARE(QFileInfo(printed).size() > 0, printing && !toPrinter);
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
    QCOMPARE(prompts.printersAsked, printing ? 1 : 0);
    pane->widget()->hide();
    pane->widget()->show();
    QVERIFY(pane->widget()->findChildren<QWebEnginePage*>().isEmpty());
    QCOMPARE(server.requestsFor("/second").size(), 0);
}

QTEST_MAIN(tst_WebEnginePane)
#include "tst_webenginepane.moc"
