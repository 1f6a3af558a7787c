// The browser pane on the real engine, against a loopback server that records what
// arrives, with prompts that answer from a script instead of showing dialogs.
#include "support/gtktest.h"
#include "support/javascript.h"
#include "support/panecontract.h"
#include "support/recordingserver.h"
#include "support/scriptedprompts.h"
#include "support/viewinput.h"
#include "support/webprocesses.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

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
    void ctrlWheelTakesOneStepPerNotch_data();
    void ctrlWheelTakesOneStepPerNotch();
    void zoomIsThePanesAcrossLoads();
    void findAnswersOnlyTheLatestSearch();
    void findCountsTheMatchItShows();
    void historyGoesBackForwardAndRefreshes();
    void focusGoesToThePage();
    void releaseEndsTheWebProcessAndIsSafeTwice();
    void windowDestroyedFirstLeavesAUsablePane();

private:
    void loadPage(const QString& path);
    void settle();
    QString address(const QString& path) const { return server.url(path).toString(); }
    WebKitWebView* view() const { return pane->view(); }
    QString title() const { return QString::fromUtf8(webkit_web_view_get_title(view())); }

    QTemporaryDir profileDir;
    std::unique_ptr<WebContext> context;
    RecordingServer server;
    ScriptedPrompts prompts;
    GtkWidget* window = nullptr;
    WebKitPane* pane = nullptr;
    PaneEventLog* log = nullptr;
};

void tst_WebKitPane::initTestCase()
{
    QVERIFY(profileDir.isValid());
    context = std::make_unique<WebContext>(profileDir.path());
    QVERIFY(server.listen());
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

void tst_WebKitPane::init()
{
    prompts = ScriptedPrompts();
    server.clearRequests();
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
    delete pane;
    if (window)
        gtk_widget_destroy(window);
    delete log;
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

CORV_GTK_TEST_MAIN(tst_WebKitPane)
#include "tst_webkitpane.moc"
