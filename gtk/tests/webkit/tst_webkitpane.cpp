// The browser pane on the real engine, against a loopback server that records what
// arrives, with prompts that answer from a script instead of showing dialogs.
#include "support/gtktest.h"
#include "support/javascript.h"
#include "support/panecontract.h"
#include "support/recordingserver.h"
#include "support/scriptedprompts.h"
#include "support/selfsigned.h"
#include "support/sessionbus.h"
#include "support/viewinput.h"
#include "support/webprocesses.h"
#include "webkit/formpost.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include <webkit2/webkit2.h>

namespace {

QByteArray fullPageLink(const QByteArray& href, const QByteArray& target = {})
{
    const QByteArray targetAttribute =
        target.isEmpty() ? QByteArray() : " target=\"" + target + '"';
    return "<html><body style=\"margin:0\"><a id=\"link\" href=\"" + href + '"' + targetAttribute
           + " style=\"display:block;width:100vw;height:100vh\">link</a></body></html>";
}

// A body as a form spells it: letters, digits and * - . _ as they are, the space as "+",
// every other byte as %XX.
QByteArray formSpelling(const QByteArray& bytes)
{
    QByteArray spelt;
    for (const char c : bytes) {
        if (c == ' ')
            spelt.append('+');
        else if (QByteArrayView("*-._").contains(c) || (c >= 'a' && c <= 'z')
                 || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            spelt.append(c);
        else
            spelt.append('%' + QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0'));
    }
    return spelt;
}

const QString kFormHeader = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");

}

class tst_WebKitPane : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void typedScriptDoesNotRunInThePage();
    void theEnginesOwnPagesNeverOpen_data();
    void theEnginesOwnPagesNeverOpen();
    void errorPageIsADocumentShowingTheErrorAsText();
    void framesPageGivesOneDocumentComplete();
    void hoveredLinkBecomesStatusText();
    void pageAddressChangedByThePageIsReported();
    void formPostSendsTheFieldsItWasGiven_data();
    void formPostSendsTheFieldsItWasGiven();
    void formPostCarriesTheSitesCookiesFromAnyPage();
    void formPostStoppedBeforeItLeavesSendsNothing();
    void formPostScriptRunAgainSendsOnce();
    void ctrlWheelTakesOneStepPerNotch_data();
    void ctrlWheelTakesOneStepPerNotch();
    void zoomIsThePanesAcrossLoads();
    void findAnswersOnlyTheLatestSearch();
    void findCountsTheMatchItShows();
    void historyGoesBackForwardAndRefreshes();
    void focusGoesToThePage();
    void releaseEndsTheWebProcessAndIsSafeTwice();
    void windowDestroyedFirstLeavesAUsablePane();

    void newWindowLinkOpensInTheSamePane();
    void backReturnsToThePageThatOpenedTheWindow();
    void everyWindowKeepsItsOpenerForBack();
    void scriptWindowsWithoutTheUserAreDropped();
    void userStartedWindowsOpenInThePane_data();
    void userStartedWindowsOpenInThePane();
    void formToANewWindowKeepsItsPostBody();
    void windowsOpenOnlyWebPages_data();
    void windowsOpenOnlyWebPages();
    void serviceWindowsEndingOffSiteShowInTheSitePane_data();
    void serviceWindowsEndingOffSiteShowInTheSitePane();
    void authenticationAsksThePrompt_data();
    void authenticationAsksThePrompt();
    void certificateErrorAsksThePrompt_data();
    void certificateErrorAsksThePrompt();
    void contextMenuAddsTheWindowsEntriesAfterTheEnginesOwn_data();
    void contextMenuAddsTheWindowsEntriesAfterTheEnginesOwn();
    void localPageReadsNoOtherFileAndSendsNothing();
    void pagePrintRequestAsksThePrompt();

private:
    void loadPage(const QString& path);
    // Clicks the middle of the page until the server has seen path (a page just shown may
    // let its first click pass); the link opens one window at most, so it cannot open two.
    void clickUntilRequested(RecordingServer& target, const QString& path, qsizetype before = 0);
    void settle();
    QString address(const QString& path) const { return server.url(path).toString(); }
    WebKitWebView* view() const { return pane->view(); }
    QString title() const { return QString::fromUtf8(webkit_web_view_get_title(view())); }

    PrivateSessionBus bus;
    QTemporaryDir profileDir;
    QTemporaryDir filesDir;
    std::unique_ptr<WebContext> context;
    RecordingServer server;
    // Another origin (another port): the pages of an embedded frame such as an ad, or
    // another site.
    RecordingServer frameServer;
    ScriptedPrompts prompts;
    GtkWidget* window = nullptr;
    WebKitPane* pane = nullptr;
    PaneEventLog* log = nullptr;
};

void tst_WebKitPane::initTestCase()
{
    bus.startForThisProcess();
    QVERIFY(profileDir.isValid());
    context = std::make_unique<WebContext>(profileDir.path());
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
    server.setPage("/popup", fullPageLink("/popup-target", "_blank"));
    server.setPage("/scripted-popup",
                   "<html><body style=\"margin:0\" onclick=\"window.open('/popup-target')\">"
                   "<div style=\"width:100vw;height:100vh\">open</div></body></html>");
    // A half-written form and a link that opens a new window, full height below the field.
    server.setPage("/opener-form",
                   "<html><body style=\"margin:0\"><input id=\"field\" style=\"height:20px\">"
                   "<a href=\"/popup\" target=\"_blank\" style=\"display:block;width:100vw;"
                   "height:90vh\">link</a></body></html>");
    server.setResponse("/secret", {401,
                                   "text/html",
                                   "<html><body>no entry</body></html>",
                                   {{"WWW-Authenticate", "Basic realm=\"Corvalent test\""}}});
    server.setPage("/page",
                   "<html><head><title>First</title></head><body>first page</body></html>");
    server.setPage("/second", "<html><body>second page</body></html>");
    server.setPage("/post", "<html><body>posted</body></html>");
    server.setPage("/find", "<html><body>hello link, lovely link, little link</body></html>");
    server.setPage("/hover", fullPageLink("/hover-target"));
    server.setPage("/frames",
                   "<html><body><iframe src=\"/frame-a\"></iframe>"
                   "<iframe src=\"/frame-b\"></iframe></body></html>");
    server.setPage("/pushes",
                   "<html><body><script>history.pushState(null, '', '/pushed');"
                   "</script></body></html>");
    server.setPage("/width", "<html><body style=\"margin:0\">width</body></html>");
}

void tst_WebKitPane::cleanupTestCase() { context.reset(); }

void tst_WebKitPane::clickUntilRequested(RecordingServer& target, const QString& path,
                                         qsizetype before)
{
    for (int clicks = 0; target.requestsFor(path).size() == before && clicks < 20; ++clicks) {
        viewinput::click(GTK_WIDGET(view()), 200, 200);
        (void)QTest::qWaitFor([&] { return target.requestsFor(path).size() > before; }, 500);
    }
    QCOMPARE(target.requestsFor(path).size(), before + 1);
}

void tst_WebKitPane::init()
{
    prompts = ScriptedPrompts();
    server.clearRequests();
    frameServer.clearRequests();
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    pane = new WebKitPane(context.get(), &prompts);
    gtk_container_add(GTK_CONTAINER(window), pane->widget());
    log = new PaneEventLog;
    log->attach(pane);
    gtk_widget_show(window);
    QTRY_VERIFY(gtk_widget_get_mapped(GTK_WIDGET(view())));
}

void tst_WebKitPane::cleanup()
{
    const QList<qint64> processes = webprocesses::running();
    delete pane;
    if (window)
        gtk_widget_destroy(window);
    delete log;
    webprocesses::waitUntilEnded(processes);
}

void tst_WebKitPane::loadPage(const QString& path)
{
    const qsizetype before = log->count("documentLoaded");
    QVERIFY(pane->Navigate(address(path)).ok());
    QTRY_COMPARE(log->count("documentLoaded"), before + 1);
}

// A round trip through the web process: whatever a call before it set going has shown up.
void tst_WebKitPane::settle() { QVERIFY(evaluateJavaScriptSync(view(), QStringLiteral("1"))); }

// The pane contract holds the javascript: addresses among the texts Navigate refuses;
// here the page itself shows that nothing of the script ran in it.
void tst_WebKitPane::typedScriptDoesNotRunInThePage()
{
    loadPage("/page");
    log->events.clear();

    const Status status = pane->Navigate(
        QStringLiteral(" \tJAVASCRIPT:document.title='ran';location.href='/second'"));
    QVERIFY(!status.ok());
    QCOMPARE(status.failure().code, errors::NavigateRefused);
    settle();
    QCOMPARE(title(), QStringLiteral("First"));
    QCOMPARE(log->events, QStringList());
    QCOMPARE(server.requestsFor("/second").size(), 0);
}

void tst_WebKitPane::theEnginesOwnPagesNeverOpen_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("the engine's information page") << QUrl("webkit://gpu");
    QTest::newRow("its source") << QUrl("view-source:webkit://gpu");
    QTest::newRow("the engine's PDF viewer") << QUrl("webkit-pdfjs-viewer://pdfjs/web/viewer.html");
    QTest::newRow("another engine's crash page") << QUrl("chrome://crash");
    QTest::newRow("script") << QUrl("javascript:document.title='ran'");
}

// Even an address that reaches the pane without the address rules (core/typedaddress.h):
// the pane opens none of the engine's own pages.
void tst_WebKitPane::theEnginesOwnPagesNeverOpen()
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
    QCOMPARE(log->events, QStringList());
    QCOMPARE(title(), QStringLiteral("First"));
    QCOMPARE(pane->LocationURL(), address("/page"));
}

void tst_WebKitPane::errorPageIsADocumentShowingTheErrorAsText()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
    closed.close();

    QVERIFY(pane->Navigate(url).ok());
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    QVERIFY(pane->hasDocument());
    QCOMPARE(pane->LocationURL(), url);
    QCOMPARE(log->events.join(" | "), QStringList({"loadStarted", "urlChanged " + url,
                                                   "loadFinished", "documentLoaded " + url})
                                          .join(" | "));
    const std::optional<QVariant> text =
        evaluateJavaScriptSync(view(), QStringLiteral("document.body.innerText"));
    QVERIFY(text);
    QVERIFY2(text->toString().contains(QStringLiteral("could not be opened")),
             qPrintable(text->toString()));
    // The message is text in the page, never markup.
    QCOMPARE(evaluateJavaScriptSync(view(), QStringLiteral("document.body.children.length")),
             QVariant(qint64(2)));
}

void tst_WebKitPane::framesPageGivesOneDocumentComplete()
{
    loadPage("/frames");
    QTRY_COMPARE(server.requestsFor("/frame-a").size(), 1);
    QTRY_COMPARE(server.requestsFor("/frame-b").size(), 1);
    settle();
    QCOMPARE(log->count("documentLoaded"), 1);
    QCOMPARE(log->events.last(), "documentLoaded " + address("/frames"));
}

void tst_WebKitPane::hoveredLinkBecomesStatusText()
{
    loadPage("/hover");
    viewinput::move(GTK_WIDGET(view()), 200, 200);
    QTRY_VERIFY(log->events.contains("linkHovered " + address("/hover-target")));
}

// A page that changes its address itself (history.pushState) is a navigation to the
// handlers: the address box follows it.
void tst_WebKitPane::pageAddressChangedByThePageIsReported()
{
    loadPage("/pushes");
    QCOMPARE(pane->LocationURL(), address("/pushed"));
    QVERIFY(log->events.contains("urlChanged " + address("/pushed")));
    log->events.clear();

    QVERIFY(evaluateJavaScriptSync(view(), QStringLiteral("location.hash = 'place'")));
    QTRY_COMPARE(pane->LocationURL(), address("/pushed#place"));
    QCOMPARE(log->events, QStringList{"urlChanged " + address("/pushed#place")});
}

void tst_WebKitPane::formPostSendsTheFieldsItWasGiven_data()
{
    QByteArray everyByte;
    for (int byte = 0; byte <= 0xff; ++byte) {
        if (byte != '\r' && byte != '\n')
            everyByte.append(char(byte));
    }

    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("arrives");
    const auto same = [](const char* tag, const QByteArray& body) {
        QTest::newRow(tag) << body << body;
    };
    // Spelt as a form spells it, as the handlers spell every body: byte for byte.
    same("a plus is a space", "a=1+2");
    same("an encoded plus", "a=1%2B2");
    same("an encoded ampersand", "a=x%26y&b=2");
    same("an encoded percent", "a=100%25");
    same("an encoded equals sign", "a%3Db=c%3Dd");
    same("high bytes", "a=%E9%80%FF%A0");
    same("the five bytes Windows-1252 leaves undefined", "a=%81%8D%8F%90%9D");
    same("empty values", "a=&b=");
    same("repeated names", "a=1&a=2&a=1");
    same("star, dash, dot and underscore stay, the tilde is encoded", "a=*-._%7E");
    same("a field named as the charset's", "_charset_=mine");
    same("an empty body", "");
    same("every byte but the line breaks", "all=" + formSpelling(everyByte));
    // Spelt otherwise: the same fields in the form's spelling.
    QTest::newRow("a field without an equals sign") << QByteArray("a&b=1") << QByteArray("a=&b=1");
    QTest::newRow("empty fields between ampersands")
        << QByteArray("&a=1&&b=2&") << QByteArray("a=1&b=2");
    QTest::newRow("lower-case escapes") << QByteArray("a=%e9%2b") << QByteArray("a=%E9%2B");
    QTest::newRow("a letter escaped") << QByteArray("a=%41") << QByteArray("a=A");
    QTest::newRow("raw high bytes") << QByteArray("a=\xe9\x80") << QByteArray("a=%E9%80");
    QTest::newRow("a raw space") << QByteArray("a=1 2") << QByteArray("a=1+2");
    QTest::newRow("a percent sign without digits")
        << QByteArray("a=50%&b=%G1") << QByteArray("a=50%25&b=%25G1");
    // A line break goes as CR LF, as from any form.
    QTest::newRow("a line feed") << QByteArray("a=x%0Ay") << QByteArray("a=x%0D%0Ay");
    QTest::newRow("a carriage return") << QByteArray("a=x%0Dy") << QByteArray("a=x%0D%0Ay");
}

// The body goes as a form built from its fields: what the server receives, byte for byte.
void tst_WebKitPane::formPostSendsTheFieldsItWasGiven()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, arrives);

    QVERIFY(pane->Navigate2(address("/post"), 0, QString(), body, kFormHeader).ok());
    QTRY_COMPARE(server.requestsFor("/post").size(), 1);
    const RecordedRequest post = server.requestsFor("/post").first();
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(post.body, arrives);
    QCOMPARE(post.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QTRY_COMPARE(log->count("documentLoaded"), 1);
}

// The post comes from a document of the service's own origin, whatever the pane showed: its
// strictest cookies go along, and the request is same-origin.
void tst_WebKitPane::formPostCarriesTheSitesCookiesFromAnyPage()
{
    server.setResponse("/login", {200,
                                  "text/html",
                                  "<html><body>in</body></html>",
                                  {{"Set-Cookie", "strict=1; SameSite=Strict; Path=/"},
                                   {"Set-Cookie", "lax=2; SameSite=Lax; Path=/"}}});
    loadPage("/login");
    // Another site: "localhost" is not 127.0.0.1's.
    QUrl elsewhere = server.url("/second");
    elsewhere.setHost(QStringLiteral("localhost"));
    QVERIFY(pane->Navigate(elsewhere.toString()).ok());
    QTRY_COMPARE(log->count("documentLoaded"), 2);

    QVERIFY(pane->Navigate2(address("/post"), 0, QString(), "a=1", kFormHeader).ok());
    QTRY_COMPARE(server.requestsFor("/post").size(), 1);
    const RecordedRequest post = server.requestsFor("/post").first();
    QCOMPARE(post.header("Cookie"), QByteArray("strict=1; lax=2"));
    QCOMPARE(post.header("Origin"),
             server.url(QString()).toString(QUrl::StripTrailingSlash).toUtf8());
    QTRY_COMPARE(log->count("documentLoaded"), 3);

    // Back goes to the page shown before the post.
    pane->GoBack();
    QTRY_COMPARE(log->count("documentLoaded"), 4);
    QCOMPARE(pane->LocationURL(), elsewhere.toString());
}

void tst_WebKitPane::formPostStoppedBeforeItLeavesSendsNothing()
{
    loadPage("/page");
    log->events.clear();
    QVERIFY(pane->Navigate2(address("/post"), 0, QString(), "a=1", kFormHeader).ok());
    pane->Stop();
    QTRY_VERIFY(!pane->isLoading());
    QTest::qWait(500);
    settle();
    QCOMPARE(server.requestsFor("/post").size(), 0);
    QCOMPARE(log->count("documentLoaded"), 0);
    QCOMPARE(log->count("loadStarted"), log->count("loadFinished"));
    QCOMPARE(pane->LocationURL(), address("/page"));

    // The pane posts again afterwards.
    QVERIFY(pane->Navigate2(address("/post"), 0, QString(), "a=2", kFormHeader).ok());
    QTRY_COMPARE(server.requestsFor("/post").size(), 1);
    QCOMPARE(server.requestsFor("/post").first().body, QByteArray("a=2"));
}

// The pane runs the post's script again when the engine gives no answer for it, though the
// first run may have sent the form: however often it runs, its document posts once. The
// service holds its answer, so the blank document is still there for the second run.
void tst_WebKitPane::formPostScriptRunAgainSendsOnce()
{
    CannedResponse held;
    held.body = "<html><body>posted</body></html>";
    held.holdAnswer = true;
    server.setResponse(QStringLiteral("/post-held"), held);
    const QUrl action(address("/post-held"));
    QUrl blank = action.adjusted(QUrl::RemovePath);
    blank.setPath(QStringLiteral("/"));
    blank.setFragment(QStringLiteral("run-again"));
    webkit_web_view_load_html(view(), "<!DOCTYPE html><html><body></body></html>",
                              blank.toString(QUrl::FullyEncoded).toUtf8().constData());
    QTRY_VERIFY(!webkit_web_view_is_loading(view())
                && QUrl(QString::fromUtf8(webkit_web_view_get_uri(view()))) == blank);
    const QString script =
        FormPost::submitScript(action, {{QStringLiteral("a"), QStringLiteral("1")}}, blank);
    const char* world = "run-again";
    QCOMPARE(evaluateJavaScriptSync(view(), script, 10000, world), QVariant(true));
    QTRY_COMPARE(server.requestsFor("/post-held").size(), 1);
    QCOMPARE(evaluateJavaScriptSync(view(), script, 10000, world), QVariant(true));
    QTest::qWait(1000);
    QCOMPARE(server.requestsFor("/post-held").size(), 1);
    server.releaseHeldBodies();
    QTRY_VERIFY(!webkit_web_view_is_loading(view()));
    QCOMPARE(server.requestsFor("/post-held").size(), 1);
    QCOMPARE(server.requestsFor("/post-held").first().body, QByteArray("a=1"));
}

void tst_WebKitPane::ctrlWheelTakesOneStepPerNotch_data()
{
    // Turns in notches, up (zoom in) positive; a smooth turn unless stepped.
    QTest::addColumn<QList<double>>("turns");
    QTest::addColumn<bool>("stepped");
    QTest::addColumn<qreal>("zoom");
    QTest::newRow("a notch up") << QList<double>{1} << false << 1.1;
    QTest::newRow("a notch down") << QList<double>{-1} << false << 0.9;
    QTest::newRow("two notches at once") << QList<double>{2} << false << 1.25;
    QTest::newRow("eight touchpad turns make a notch") << QList<double>(8, 0.125) << false << 1.1;
    QTest::newRow("seven are less than a notch") << QList<double>(7, 0.125) << false << 1.0;
    QTest::newRow("a short swipe: three notches") << QList<double>(24, 0.125) << false << 1.5;
    QTest::newRow("back and forth stays put")
        << QList<double>{0.75, -0.75, 0.75, -0.75} << false << 1.0;
    QTest::newRow("a wheel's steps, up twice and down once")
        << QList<double>{1, 1, -1} << true << 1.1;
}

// A touchpad or a high-resolution wheel sends many small turns: each notch is one step.
void tst_WebKitPane::ctrlWheelTakesOneStepPerNotch()
{
    QFETCH(QList<double>, turns);
    QFETCH(bool, stepped);
    QFETCH(qreal, zoom);
    loadPage("/page");
    for (const double turn : turns) {
        if (stepped)
            viewinput::scroll(GTK_WIDGET(view()), turn > 0 ? GDK_SCROLL_UP : GDK_SCROLL_DOWN, 0,
                              GDK_CONTROL_MASK);
        else
            viewinput::scroll(GTK_WIDGET(view()), GDK_SCROLL_SMOOTH, -turn, GDK_CONTROL_MASK);
    }
    QCOMPARE(pane->zoomFactor(), zoom);
    QCOMPARE(webkit_web_view_get_zoom_level(view()), zoom);

    // Without Ctrl the wheel is the page's.
    viewinput::scroll(GTK_WIDGET(view()), GDK_SCROLL_SMOOTH, -3, GdkModifierType(0));
    QCOMPARE(pane->zoomFactor(), zoom);
}

// The page sees the zoom (its CSS pixels grow), on every page the pane shows next, and the
// zoom keeps within its steps.
void tst_WebKitPane::zoomIsThePanesAcrossLoads()
{
    loadPage("/width");
    const std::optional<QVariant> unzoomed = evaluateJavaScriptSync(view(), "window.innerWidth");
    QVERIFY(unzoomed && unzoomed->toInt() > 0);
    pane->setZoomFactor(2.0);
    loadPage("/second");
    loadPage("/width");
    QCOMPARE(webkit_web_view_get_zoom_level(view()), 2.0);
    QTRY_COMPARE(evaluateJavaScriptSync(view(), "window.innerWidth").value_or(0).toInt(),
                 unzoomed->toInt() / 2);

    pane->setZoomFactor(9);
    QCOMPARE(pane->zoomFactor(), 5.0);
    pane->setZoomFactor(0.01);
    QCOMPARE(pane->zoomFactor(), 0.25);
    QCOMPARE(webkit_web_view_get_zoom_level(view()), 0.25);
}

// Typing finds as it goes: each letter starts a new search, and the engine answers every
// one. Only the search for the text as it stands answers.
void tst_WebKitPane::findAnswersOnlyTheLatestSearch()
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

// The count follows the match the page shows (selected), forward and backward, around.
void tst_WebKitPane::findCountsTheMatchItShows()
{
    loadPage("/find");
    QSignalSpy found(pane, &BrowserPane::findTextFinished);
    // Where the selected match starts in the page's text, or -1.
    const auto shownAt = [this] {
        return evaluateJavaScriptSync(
                   view(),
                   QStringLiteral("(function () { var s = getSelection();"
                                  " if (!s.rangeCount) return -1;"
                                  " var r = s.getRangeAt(0), before = document.createRange();"
                                  " before.setStart(document.body, 0);"
                                  " before.setEnd(r.startContainer, r.startOffset);"
                                  " return before.toString().length; })()"))
            .value_or(-2)
            .toInt();
    };
    const auto find = [&](const char* text, bool backward) {
        const qsizetype before = found.size();
        pane->findText(QString::fromLatin1(text), backward);
        if (!QTest::qWaitFor([&] { return found.size() > before; }, 5000))
            return QList<QVariant>();
        return found.last();
    };
    // "hello link, lovely link, little link": the links start at 6, 19 and 32.
    const QList<int> links{6, 19, 32};
    const QList<QPair<bool, int>> steps{{false, 1}, {false, 2}, {false, 3}, {false, 1},
                                        {true, 3},  {true, 2},  {true, 1},  {true, 3}};
    for (const auto& [backward, active] : steps) {
        QCOMPARE(find("LINK", backward), (QList<QVariant>{active, 3}));
        QCOMPARE(shownAt(), links.at(active - 1));
    }
    QCOMPARE(find("lovely", false), (QList<QVariant>{1, 1}));
    QCOMPARE(find("nowhere", false), (QList<QVariant>{0, 0}));
    QCOMPARE(find("nowhere", false), (QList<QVariant>{0, 0}));
    QCOMPARE(find("little", true), (QList<QVariant>{1, 1}));
    // Finding ends: no answer, and the next search is a new one.
    const qsizetype answers = found.size();
    pane->stopFinding();
    settle();
    QCOMPARE(found.size(), answers);
    QCOMPARE(find("link", false), (QList<QVariant>{1, 3}));
    QCOMPARE(shownAt(), links.at(0));
}

void tst_WebKitPane::historyGoesBackForwardAndRefreshes()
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
    QCOMPARE(log->count("loadStarted"), 5);
    QCOMPARE(log->count("loadFinished"), 5);
}

void tst_WebKitPane::focusGoesToThePage()
{
    loadPage("/page");
    GtkWidget* other = gtk_entry_new();
    gtk_container_remove(GTK_CONTAINER(window), pane->widget());
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(box), other, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), pane->widget(), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(other);
    QVERIFY(!pane->hasPageFocus());

    pane->focusPage();
    QVERIFY(pane->hasPageFocus());
    gtk_widget_grab_focus(other);
    QVERIFY(!pane->hasPageFocus());
}

void tst_WebKitPane::releaseEndsTheWebProcessAndIsSafeTwice()
{
    loadPage("/page");
    const QList<qint64> processes = webprocesses::running();
    QVERIFY(!processes.isEmpty());

    pane->release();
    pane->release();
    QTRY_VERIFY_WITH_TIMEOUT(std::none_of(processes.cbegin(), processes.cend(),
                                          [](qint64 pid) { return webprocesses::isRunning(pid); }),
                             10000);
    QVERIFY(!pane->view());
    QVERIFY(!pane->hasDocument());
    QVERIFY(!pane->isLoading());
    QCOMPARE(pane->LocationURL(), QString());
    QVERIFY(GTK_IS_WIDGET(pane->widget()));

    log->events.clear();
    QVERIFY(pane->Navigate(address("/second")).ok());
    QVERIFY(pane->Navigate2(address("/post"), 0, QString(), "a=1", QString()).ok());
    pane->GoBack();
    pane->GoForward();
    pane->Stop();
    pane->Refresh();
    pane->PrintWithPrompt();
    pane->findText(QStringLiteral("page"), false);
    pane->setZoomFactor(2);
    pane->focusPage();
    QVERIFY(!pane->hasPageFocus());
    gtk_widget_hide(pane->widget());
    gtk_widget_show(pane->widget());
    QTest::qWait(300);
    QCOMPARE(prompts.printsAsked, 0);
    QCOMPARE(log->events, QStringList());
    QCOMPARE(server.requestsFor("/second").size(), 0);
    QCOMPARE(server.requestsFor("/post").size(), 0);
}

// As when the main window is closed before the panes are deleted: the view goes with the
// window, and the pane lets go of it as release() does.
void tst_WebKitPane::windowDestroyedFirstLeavesAUsablePane()
{
    loadPage("/page");
    gtk_widget_destroy(window);
    window = nullptr;
    QVERIFY(!pane->view());
    QVERIFY(!pane->hasDocument());
    QCOMPARE(pane->LocationURL(), QString());
    QVERIFY(pane->Navigate(address("/second")).ok());
    pane->Refresh();
    QTest::qWait(200);
    QCOMPARE(server.requestsFor("/second").size(), 0);
}

void tst_WebKitPane::newWindowLinkOpensInTheSamePane()
{
    for (const char* page : {"/popup", "/scripted-popup"}) {
        const qsizetype before = server.requestsFor("/popup-target").size();
        loadPage(QString::fromLatin1(page));
        clickUntilRequested(server, "/popup-target", before);
        QTRY_COMPARE(pane->LocationURL(), address("/popup-target"));
        QTRY_VERIFY(log->events.last() == "documentLoaded " + address("/popup-target"));
    }
}

// The page that opened a window stays in the back-forward list before it: Back shows it
// again with what was typed in it, and Forward brings the window back; both are navigations
// to the pane's handlers.
void tst_WebKitPane::backReturnsToThePageThatOpenedTheWindow()
{
    loadPage("/opener-form");
    QVERIFY(
        evaluateJavaScriptSync(view(), "document.getElementById('field').value = 'half written'"));
    clickUntilRequested(server, "/popup");
    QTRY_COMPARE(log->count("documentLoaded"), 2);
    QCOMPARE(pane->LocationURL(), address("/popup"));
    log->events.clear();

    pane->GoBack();
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    QCOMPARE(pane->LocationURL(), address("/opener-form"));
    QCOMPARE(log->events.join(" | "),
             QStringList({"loadStarted", "urlChanged " + address("/opener-form"), "loadFinished",
                          "documentLoaded " + address("/opener-form")})
                 .join(" | "));
    QCOMPARE(evaluateJavaScriptSync(view(), "document.getElementById('field').value"),
             QVariant(QStringLiteral("half written")));
    QVERIFY(pane->hasDocument());

    pane->GoForward();
    QTRY_COMPARE(log->count("documentLoaded"), 2);
    QCOMPARE(pane->LocationURL(), address("/popup"));
    pane->GoForward();  // nothing further
    settle();
    QCOMPARE(log->count("loadStarted"), 2);

    // A page followed after Back replaces the window ahead of it.
    pane->GoBack();
    QTRY_COMPARE(log->count("documentLoaded"), 3);
    loadPage("/second");
    pane->GoForward();
    settle();
    QCOMPARE(pane->LocationURL(), address("/second"));
    QCOMPARE(log->count("loadStarted"), 4);
}

// Every window keeps the page that opened it for Back, however many open in a row: the
// engine's back-forward list holds them all, one page on screen at a time.
void tst_WebKitPane::everyWindowKeepsItsOpenerForBack()
{
    constexpr int kWindows = 5;
    loadPage("/popup");
    for (int window = 1; window <= kWindows; ++window) {
        clickUntilRequested(server, "/popup-target", window - 1);
        QTRY_COMPARE(pane->LocationURL(), address("/popup-target"));
        if (window < kWindows)
            loadPage("/popup");
    }
    QTRY_COMPARE(log->count("documentLoaded"), 2 * kWindows);
    for (int back = 1; back < 2 * kWindows; ++back) {
        pane->GoBack();
        QTRY_COMPARE(log->count("documentLoaded"), 2 * kWindows + back);
        QCOMPARE(pane->LocationURL(), address(back % 2 ? "/popup" : "/popup-target"));
    }
    pane->GoBack();  // the first page: nothing before it
    settle();
    QCOMPARE(log->count("loadStarted"), 4 * kWindows - 1);
}

// Nothing a script opens by itself gets a window or a load: not from the page, not from
// a cross-origin frame, not from a timer, not a form it submits.
void tst_WebKitPane::scriptWindowsWithoutTheUserAreDropped()
{
    loadPage("/opener");
    QTRY_COMPARE(frameServer.requestsFor("/ad").size(), 1);
    QTRY_COMPARE(title(), QStringLiteral("frame shown"));
    loadPage("/form");
    settle();
    QTest::qWait(500);
    settle();
    for (const char* path : {"/top-script", "/frame-script", "/frame-timer", "/posted-by-script"})
        QVERIFY2(server.requestsFor(path).isEmpty(), path);
    QCOMPARE(pane->LocationURL(), address("/form"));
    QCOMPARE(log->count("documentLoaded"), 2);
}

void tst_WebKitPane::userStartedWindowsOpenInThePane_data()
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
void tst_WebKitPane::userStartedWindowsOpenInThePane()
{
    QFETCH(QString, page);
    QFETCH(bool, byKey);
    QFETCH(QString, opened);
    QFETCH(bool, referrerIsTheFrame);
    loadPage(page);
    if (referrerIsTheFrame) {
        QTRY_COMPARE(frameServer.requestsFor("/ad").size(), 1);
        QTRY_COMPARE(title(), QStringLiteral("frame shown"));
    }
    settle();
    log->events.clear();
    QSignalSpy gone(pane, &BrowserPane::rendererGone);

    if (byKey) {
        gtk_window_present(GTK_WINDOW(window));
        pane->focusPage();
        viewinput::key(GTK_WIDGET(view()), GDK_KEY_Return);
    } else {
        clickUntilRequested(server, opened);
    }
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    QCOMPARE(pane->LocationURL(), address(opened));
    QCOMPARE(log->events.join(" | "),
             QStringList({"loadStarted", "urlChanged " + address(opened), "loadFinished",
                          "documentLoaded " + address(opened)})
                 .join(" | "));
    QVERIFY(pane->hasDocument());
    settle();
    QCOMPARE(gone.size(), 0);

    const QList<RecordedRequest> requests = server.requestsFor(opened);
    QCOMPARE(requests.size(), 1);
    const QString referrer = referrerIsTheFrame ? frameServer.url("/").toString() : address(page);
    QCOMPARE(QString::fromUtf8(requests.first().header("Referer")), referrer);
}

void tst_WebKitPane::formToANewWindowKeepsItsPostBody()
{
    loadPage("/form");
    settle();
    log->events.clear();
    clickUntilRequested(server, "/posted");
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    QCOMPARE(pane->LocationURL(), address("/posted"));

    const QList<RecordedRequest> requests = server.requestsFor("/posted");
    QCOMPARE(requests.first().method, QByteArray("POST"));
    QCOMPARE(requests.first().body, QByteArray("field=a+b%26c"));
    QCOMPARE(requests.first().header("Content-Type"),
             QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(QString::fromUtf8(requests.first().header("Referer")), address("/form"));
    QVERIFY(server.requestsFor("/posted-by-script").isEmpty());

    // Back returns to the form.
    pane->GoBack();
    QTRY_COMPARE(log->count("documentLoaded"), 2);
    QCOMPARE(pane->LocationURL(), address("/form"));
}

void tst_WebKitPane::windowsOpenOnlyWebPages_data()
{
    QTest::addColumn<QByteArray>("href");
    QTest::addColumn<bool>("opens");
    QTest::newRow("a web page") << QByteArray("/popup-target") << true;
    QTest::newRow("a local file") << QByteArray("file:///etc/hostname") << false;
    QTest::newRow("a script") << QByteArray("javascript:document.title='ran'") << false;
    QTest::newRow("a data page") << QByteArray("data:text/html,<title>ran</title>") << false;
    QTest::newRow("the engine's own page") << QByteArray("webkit://gpu") << false;
}

// A window the user opens loads as the pane's own request would: the pane lets it open
// only a web page, so no page can open a local file or the engine's own pages this way.
void tst_WebKitPane::windowsOpenOnlyWebPages()
{
    QFETCH(QByteArray, href);
    QFETCH(bool, opens);
    server.setPage("/window-to", fullPageLink(href, "_blank"));
    loadPage("/window-to");
    log->events.clear();
    if (opens) {
        clickUntilRequested(server, "/popup-target");
        QTRY_COMPARE(log->count("documentLoaded"), 1);
        return;
    }
    for (int clicks = 0; clicks < 5; ++clicks) {
        viewinput::click(GTK_WIDGET(view()), 200, 200);
        QTest::qWait(200);
    }
    settle();
    QCOMPARE(log->count("loadStarted"), 0);
    QCOMPARE(pane->LocationURL(), address("/window-to"));
    QVERIFY(title() != QStringLiteral("ran"));
}

void tst_WebKitPane::serviceWindowsEndingOffSiteShowInTheSitePane_data()
{
    // The service is 127.0.0.1; "localhost" is another site, on the other server.
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("ends");
    QTest::addColumn<bool>("inSitePane");
    QTest::newRow("a service page") << "/popup-target"
                                    << "/popup-target" << false;
    QTest::newRow("another site") << "other:/elsewhere"
                                  << "other:/elsewhere" << true;
    QTest::newRow("a service address that redirects to another site") << "/out"
                                                                      << "other:/elsewhere" << true;
    QTest::newRow("redirects within the service, then off it") << "/out-twice"
                                                               << "other:/elsewhere" << true;
    QTest::newRow("a redirect within the service") << "/out-within"
                                                   << "/popup-target" << false;
}

// A window from a service page shows in the site browser when its page ends off the
// service's site, redirects included: no foreign page shows in the service pane, and the
// service pane stays on its page.
void tst_WebKitPane::serviceWindowsEndingOffSiteShowInTheSitePane()
{
    QFETCH(QString, href);
    QFETCH(QString, ends);
    QFETCH(bool, inSitePane);
    QUrl otherSite = frameServer.url("/elsewhere");
    otherSite.setHost(QStringLiteral("localhost"));
    const auto resolve = [&](const QString& path) {
        if (!path.startsWith(QLatin1String("other:")))
            return address(path);
        QUrl url = otherSite;
        url.setPath(path.mid(6));
        return url.toString();
    };
    frameServer.setPage("/elsewhere", "<html><body>elsewhere</body></html>");
    server.setResponse("/out", {302, "text/plain", "", {{"Location", otherSite.toEncoded()}}});
    server.setResponse("/out-twice", {302, "text/plain", "", {{"Location", "/out"}}});
    server.setResponse("/out-within", {302, "text/plain", "", {{"Location", "/popup-target"}}});
    server.setPage("/links", fullPageLink(resolve(href).toUtf8(), "_blank"));

    GtkWidget* siteWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(siteWindow), 400, 300);
    WebKitPane site(context.get(), &prompts);
    gtk_container_add(GTK_CONTAINER(siteWindow), site.widget());
    gtk_widget_show(siteWindow);
    PaneEventLog siteLog;
    siteLog.attach(&site);
    QSignalSpy arrived(&site, &BrowserPane::windowArrived);
    pane->setServiceHost(QStringLiteral("127.0.0.1"));
    pane->openWindowsOffSiteIn(&site);

    loadPage("/links");
    log->events.clear();
    const QString endsAt = resolve(ends);
    for (int clicks = 0; !pane->isLoading() && !site.isLoading() && siteLog.events.isEmpty()
                         && log->events.isEmpty() && clicks < 20;
         ++clicks) {
        viewinput::click(GTK_WIDGET(view()), 200, 200);
        QTest::qWait(300);
    }
    if (inSitePane) {
        QTRY_COMPARE(siteLog.count("documentLoaded"), 1);
        QCOMPARE(site.LocationURL(), endsAt);
        QCOMPARE(arrived.size(), 1);
        settle();
        QTest::qWait(300);
        QCOMPARE(log->count("documentLoaded"), 0);
        QCOMPARE(log->count("urlChanged"), 0);
        QCOMPARE(log->count("loadStarted"), log->count("loadFinished"));
        QCOMPARE(pane->LocationURL(), address("/links"));
    } else {
        QTRY_COMPARE(log->count("documentLoaded"), 1);
        QCOMPARE(pane->LocationURL(), endsAt);
        QCOMPARE(arrived.size(), 0);
        QCOMPARE(siteLog.events, QStringList());
    }
    QCOMPARE(frameServer.requestsFor("/elsewhere").size(), inSitePane ? 1 : 0);
    if (href != ends)
        QCOMPARE(server.requestsFor(href).size(), 1);
    gtk_widget_destroy(siteWindow);
}

void tst_WebKitPane::authenticationAsksThePrompt_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("user answers") << true;
    QTest::newRow("user cancels") << false;
}

void tst_WebKitPane::authenticationAsksThePrompt()
{
    QFETCH(bool, answers);
    if (answers)
        prompts.credentials = {{"user", "secret"}};

    QVERIFY(pane->Navigate(address("/secret")).ok());
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    // The server keeps refusing: after the answer the prompt is asked again and cancelled.
    QCOMPARE(prompts.credentialQuestions,
             QStringList(answers ? 2 : 1, "|Corvalent test|" + address("/secret")));
    const QList<RecordedRequest> requests = server.requestsFor("/secret");
    QCOMPARE(requests.size(), answers ? 2 : 1);
    QVERIFY(requests.first().header("Authorization").isNull());
    if (answers)
        QCOMPARE(requests.last().header("Authorization"),
                 "Basic " + QByteArray("user:secret").toBase64());
    // The site's own answer shows, and the prompts were modal to the main window.
    QCOMPARE(title(), QString());
    QCOMPARE(evaluateJavaScriptSync(view(), "document.body.innerText"),
             QVariant(QStringLiteral("no entry")));
    for (GtkWindow* parent : std::as_const(prompts.parents))
        QCOMPARE(parent, GTK_WINDOW(window));
}

void tst_WebKitPane::certificateErrorAsksThePrompt_data()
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

// Whatever the answer, the handlers see one load: the page, or the error page saying why.
void tst_WebKitPane::certificateErrorAsksThePrompt()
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
    tlsServer.setPage("/secure", "<html><body>secure page</body></html>");
    prompts.acceptsCertificate = accepts;
    pane->setServiceHost(serviceHost);
    QUrl secure = tlsServer.url("/secure");
    secure.setHost(host);

    QVERIFY(pane->Navigate(secure.toString()).ok());
    // A TLS handshake with a fresh certificate can take seconds on a loaded machine.
    QTRY_COMPARE_WITH_TIMEOUT(log->count("documentLoaded"), 1, 30000);
    QCOMPARE(prompts.certificateUrls.size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(prompts.certificateUrls.first().host(), host);
    // The test server asks for a certificate of the user's too: the program has none to give,
    // and asks nothing about it.
    QCOMPARE(prompts.credentialQuestions, QStringList());
    QCOMPARE(prompts.parents, QList<GtkWindow*>(asked ? 1 : 0, GTK_WINDOW(window)));
    QCOMPARE(tlsServer.requestsFor("/secure").size(), asked && accepts ? 1 : 0);
    const QString url = secure.toString();
    QCOMPARE(log->events.join(" | "), QStringList({"loadStarted", "urlChanged " + url,
                                                   "loadFinished", "documentLoaded " + url})
                                          .join(" | "));
    const QString text =
        evaluateJavaScriptSync(view(), "document.body.innerText").value_or(QVariant()).toString();
    QVERIFY2(text.contains(asked && accepts ? "secure page" : "could not be opened"),
             qPrintable(text));
}

void tst_WebKitPane::contextMenuAddsTheWindowsEntriesAfterTheEnginesOwn_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("link");
    QTest::newRow("on a link") << "/hover"
                               << "/hover-target";
    QTest::newRow("elsewhere on the page") << "/page" << QString();
}

// The windows' entries follow the engine's own, after a separator, as actions of the
// menu; choosing one runs it.
void tst_WebKitPane::contextMenuAddsTheWindowsEntriesAfterTheEnginesOwn()
{
    QFETCH(QString, page);
    QFETCH(QString, link);
    loadPage(page);
    QObject receiver;
    QStringList chosen;
    QList<QPair<QUrl, QUrl>> asked;
    connect(
        pane, &BrowserPane::contextMenuRequested, &receiver,
        [&](PaneContextMenu& menu) {
            asked.append({menu.linkUrl(), menu.pageUrl()});
            menu.addEntry(QStringLiteral("First entry"), &receiver, [&] { chosen << "first"; });
            menu.addEntry(QStringLiteral("Second entry"), &receiver, [&] { chosen << "second"; });
        },
        Qt::DirectConnection);

    // What the menu holds as it would show; it does not show.
    struct Shown {
        bool done = false;
        QStringList items;  // "-" for a separator, "engine" for the engine's own, else the label
        QList<GAction*> actions;
    } shown;
    const gulong handler = g_signal_connect(
        view(), "context-menu",
        G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                       gpointer data) -> gboolean {
            auto* shown = static_cast<Shown*>(data);
            for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
                auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
                GAction* action = webkit_context_menu_item_get_gaction(entry);
                if (webkit_context_menu_item_is_separator(entry)) {
                    shown->items << "-";
                } else if (action
                           && QByteArray(g_action_get_name(action)).startsWith("corvalent-")) {
                    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
                    shown->items << QString::fromUtf8(
                        gtk_action_get_label(webkit_context_menu_item_get_action(entry)));
                    G_GNUC_END_IGNORE_DEPRECATIONS
                    shown->actions << G_ACTION(g_object_ref(action));
                } else {
                    shown->items << "engine";
                }
            }
            shown->done = true;
            return TRUE;
        }),
        &shown);
    viewinput::click(GTK_WIDGET(view()), 200, 200, 3);
    QTRY_VERIFY(shown.done);
    g_signal_handler_disconnect(view(), handler);

    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked.first().first, link.isEmpty() ? QUrl() : QUrl(address(link)));
    QCOMPARE(asked.first().second, QUrl(address(page)));
    QVERIFY2(shown.items.size() > 3 && shown.items.first() == "engine",
             qPrintable(shown.items.join(", ")));
    QCOMPARE(shown.items.mid(shown.items.size() - 3),
             QStringList({"-", "First entry", "Second entry"}));
    g_action_activate(shown.actions.at(1), nullptr);
    QCOMPARE(chosen, QStringList{"second"});
    for (GAction* action : std::as_const(shown.actions))
        g_object_unref(action);
}

// A saved page opened from the disk tries every way to read the file beside it and to
// send something to a server; it gets neither. Its own pictures still show, and a link in
// it, once clicked, still goes to the web.
void tst_WebKitPane::localPageReadsNoOtherFileAndSendsNothing()
{
    QVERIFY(filesDir.isValid());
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
        "var own = new Image();\n"
        "own.onload = function () { results.own = 'shown'; };\n"
        "own.onerror = function () { results.own = 'refused'; };\n"
        "own.src = 'own.svg';\n"
        "</script><a id=\"away\" href=\"" + server.url("/away").toEncoded() + "\">away</a>"
        "</body></html>";
    QFile picture(filesDir.filePath("own.svg"));
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>");
    picture.close();
    const QString pagePath = filesDir.filePath("saved.html");
    QFile pageFile(pagePath);
    QVERIFY(pageFile.open(QIODevice::WriteOnly));
    pageFile.write(page);
    pageFile.close();

    // Opened by its bare path, as typed: local pages still open.
    QVERIFY(pane->Navigate(pagePath).ok());
    QTRY_COMPARE(log->count("documentLoaded"), 1);
    QCOMPARE(pane->LocationURL(), QUrl::fromLocalFile(pagePath).toString(QUrl::FullyEncoded));
    QCOMPARE(title(), QStringLiteral("saved"));

    const auto readResults = [this] {
        const std::optional<QVariant> answer =
            evaluateJavaScriptSync(view(), QStringLiteral("JSON.stringify(results)"), 5000);
        return QJsonDocument::fromJson(answer.value_or(QVariant()).toString().toUtf8()).object();
    };
    QJsonObject results;
    QTRY_VERIFY_WITH_TIMEOUT((results = readResults()).size() == 6, 20000);
    for (const QString& way : {"fetch", "xhr", "frame"})
        QVERIFY2(!results.value(way).toString().contains(QString::fromUtf8(secret)),
                 qPrintable(way + ": " + results.value(way).toString()));
    QCOMPARE(results.value("own").toString(), QStringLiteral("shown"));
    settle();
    QCOMPARE(server.requestsFor("/leak").size(), 0);

    QVERIFY(
        evaluateJavaScriptSync(view(), QStringLiteral("document.getElementById('away').click()")));
    QTRY_COMPARE(server.requestsFor("/away").size(), 1);
}

// A page's own print request (window.print()) takes the way of the Print command: the
// print prompt, modal to the main window, once a document is shown.
void tst_WebKitPane::pagePrintRequestAsksThePrompt()
{
    loadPage("/page");
    QVERIFY(evaluateJavaScriptSync(view(), QStringLiteral("window.print()")));
    QTRY_COMPARE(prompts.printsAsked, 1);
    QCOMPARE(prompts.parents, QList<GtkWindow*>{GTK_WINDOW(window)});
    pane->PrintWithPrompt();
    QCOMPARE(prompts.printsAsked, 2);
}

CORV_GTK_TEST_MAIN(tst_WebKitPane)
#include "tst_webkitpane.moc"
