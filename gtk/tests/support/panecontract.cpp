/*
 * Runs one set of behaviour checks against any BrowserPane and judges each by three things: the
 * event log's strings, the requests the lane saw arrive, and the pane's own state. Before each
 * slot, init builds a fresh pane through the lane's createPane and hooks a PaneEventLog to it.
 * Each slot then drives the pane through its public calls and asks the lane to serve and settle.
 * PaneEventLog turns each signal into one "name argument" string, so whole sequences compare as
 * plain text. ArrivedRequest looks up headers without regard to case. cleanup destroys the pane
 * before the log, and every slot relies on init having filled pane_ and log_.
 */
#include "support/panecontract.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The header text the handlers pass with every post.
const QString kFormHeader = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");

// Copies the log and drops every linkHovered entry, because hovers follow the pointer rather than
// the load. The log itself is left as it was.
QStringList loadEventsOf(const PaneEventLog& log)
{
    QStringList events = log.events;
    events.removeIf([](const QString& e) { return e.startsWith("linkHovered"); });
    return events;
}

}

// The log is the receiver of each connection, so the connections end when either the pane or the
// log is destroyed. Attaching the same pane twice would record each event twice.
void PaneEventLog::attach(BrowserPane* pane)
{
    connect(pane, &BrowserPane::linkHovered, this, &PaneEventLog::handleLinkHovered);
    connect(pane, &BrowserPane::loadStarted, this, &PaneEventLog::handleLoadStarted);
    connect(pane, &BrowserPane::loadFinished, this, &PaneEventLog::handleLoadFinished);
    // The decision arrives by reference, so the handler settles it while the signal is being
    // emitted, according to cancelDownloads.
    connect(pane, &BrowserPane::downloadRequested, this, &PaneEventLog::handleDownloadRequested);
    connect(pane, &BrowserPane::urlChanged, this, &PaneEventLog::handleUrlChanged);
    connect(pane, &BrowserPane::documentLoaded, this, &PaneEventLog::handleDocumentLoaded);
}

// Counts entries that are either the bare name or the name followed by a space and an argument.
// "loadStarted" counts argument-less entries, and "documentLoaded" counts "documentLoaded <url>"
// ones. A mere prefix such as "load" matches neither form.
qsizetype PaneEventLog::count(const QString& name) const
{
    return std::count_if(events.cbegin(), events.cend(), [&name](const QString& e) {
        return e == name || e.startsWith(name + u' ');
    });
}

// Uses the same matching rule as count, scanning from the oldest entry and returning at the first
// hit.
qsizetype PaneEventLog::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < events.size(); ++i) {
        if (events[i] == name || events[i].startsWith(name + u' '))
            return i;
    }
    return -1;
}

void PaneEventLog::handleLinkHovered(const QString& url) { events.append("linkHovered " + url); }
void PaneEventLog::handleLoadStarted() { events.append("loadStarted"); }
void PaneEventLog::handleLoadFinished() { events.append("loadFinished"); }
void PaneEventLog::handleDownloadRequested(PaneDecision& decision)
{
    events.append("downloadRequested");
    if (cancelDownloads)
        decision.cancel();
}
void PaneEventLog::handleUrlChanged(const QUrl& url)
{
    // The address is written fully encoded, so any expected string built from address() compares
    // equal only in that same form.
    events.append("urlChanged " + url.toString(QUrl::FullyEncoded));
}
void PaneEventLog::handleDocumentLoaded(const QUrl& url)
{
    events.append("documentLoaded " + url.toString(QUrl::FullyEncoded));
}

// Searches linearly in arrival order, and the first name equal to `name` ignoring case wins. A
// repeated header therefore yields its first value, and a missing one yields a null QByteArray.
QByteArray ArrivedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Runs before every slot and every data row. Clearing the driver first means the new pane cannot
// see requests or print jobs left by an earlier test.
void PaneContract::init()
{
    resetDriver();
    pane_.reset(createPane());
    // On a null pane, QVERIFY returns from init here, before any log is made.
    QVERIFY(pane_);
    // The log is created after the pane, since attach needs the pane to connect to.
    log_ = std::make_unique<PaneEventLog>();
    log_->attach(pane_.get());
}

void PaneContract::cleanup()
{
    // The pane goes first, while the log its signals reach still exists.
    pane_.reset();
    log_.reset();
}

// Counts documentLoaded entries before navigating, then polls for exactly one more, so earlier
// loads in the log do no harm. For example, after one earlier page, before is 1 and it waits for
// 2. A failed check returns only from loadPage, and the caller goes on with the test already
// marked failed.
void PaneContract::loadPage(const QString& path)
{
    const qsizetype before = log_->count("documentLoaded");
    QVERIFY(pane_->Navigate(address(path)).ok());
    serve(pane_.get());
    QTRY_COMPARE(log_->count("documentLoaded"), before + 1);
}

void PaneContract::navigateLoadsWithTheEventsInOrder()
{
    const QString url = address("/page");
    QVERIFY(!pane_->hasDocument());
    QCOMPARE(pane_->LocationURL(), QString());
    loadPage("/page");
    // Settling after documentLoaded lets any late or repeated event reach the log before the exact
    // comparison below.
    settle(pane_.get());

    // The hovered link's text comes and goes with the mouse, not with the load. Joined, so
    // that a failure shows the whole sequence.
    QCOMPARE(loadEventsOf(*log_).join(" | "), QStringList({"loadStarted", "urlChanged " + url,
                                                           "loadFinished", "documentLoaded " + url})
                                                  .join(" | "));
    QCOMPARE(pane_->LocationURL(), url);
    QVERIFY(pane_->hasDocument());
    // Exactly one request is expected: a pane that fetched the page twice would show 2 here.
    const QList<ArrivedRequest> requests = requestsArrived("/page");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
}

// The empty text is the one row that must succeed and still do nothing. Every other row must fail
// with NavigateRefused.
void PaneContract::navigateIgnoresEmptyAndRefusesUnreadableText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("empty: nothing to open") << QString() << false;
    QTest::newRow("unreadable") << QStringLiteral("foo bar") << true;
    QTest::newRow("only spaces") << QStringLiteral("   ") << true;
    // Script from the address box would run in the page shown, the service's included.
    QTest::newRow("javascript") << QStringLiteral("javascript:location.href='/second'") << true;
    // Leading blanks, capitals and a tab inside the scheme must all still be caught. Each script
    // targets /second, so a script that ran would show up as a request there.
    QTest::newRow("javascript, spaced and in capitals")
        << QStringLiteral(" \tJAVASCRIPT:document.title='ran';location.href='/second'") << true;
    QTest::newRow("javascript with a tab inside")
        << QStringLiteral("java\tscript:location.href='/second'") << true;
    // The engine's own pages: some crash the page, some the whole program.
    QTest::newRow("the engine's page-crash page") << QStringLiteral("chrome://crash") << true;
    QTest::newRow("its source") << QStringLiteral("view-source:chrome://kill") << true;
}

void PaneContract::navigateIgnoresEmptyAndRefusesUnreadableText()
{
    QFETCH(QString, text);
    QFETCH(bool, refused);
    loadPage("/page");
    // The log is cleared after the first load, so any event at all after the refused or empty text
    // is a failure.
    log_->events.clear();

    const Status status = pane_->Navigate(text);
    // The status must be ok exactly when the row is not refused, so the empty row must report
    // success.
    QCOMPARE(!status.ok(), refused);
    if (refused)
        QCOMPARE(status.failure().code, errors::NavigateRefused);
    serve(pane_.get());
    settle(pane_.get());
    QCOMPARE(log_->events, QStringList());
    QCOMPARE(pane_->LocationURL(), address("/page"));
    QVERIFY(pane_->hasDocument());
    // /page is still requested only once, which shows the rejected text did not cause a reload
    // either.
    QCOMPARE(requestsArrived("/page").size(), 1);
    QCOMPARE(requestsArrived("/second").size(), 0);
}

// However an address reaches load, the engine's own pages never open: some of them crash
// the page, some the whole program.
void PaneContract::loadOpensOnlyWebAddresses()
{
    loadPage("/page");
    log_->events.clear();
    // The spy catches a renderer killed by one of the engine's pages, which would not appear in
    // the event log.
    QSignalSpy gone(pane_.get(), &BrowserPane::rendererGone);
    // load returns nothing, so refusal shows only through the absence of events, of a renderer
    // loss and of any request for /second.
    for (const char* url :
         {"chrome://crash", "chrome://kill", "javascript:location.href='/second'"})
        pane_->load(QUrl(QString::fromLatin1(url)));
    serve(pane_.get());
    settle(pane_.get());
    QCOMPARE(log_->events, QStringList());
    QCOMPARE(gone.size(), 0);
    QCOMPARE(pane_->LocationURL(), address("/page"));
    QCOMPARE(requestsArrived("/second").size(), 0);
}

// On a fresh pane with no history, none of these four commands may start a load or set a location.
void PaneContract::historyCommandsOnAnEmptyHistoryDoNothing()
{
    pane_->GoBack();
    pane_->GoForward();
    pane_->Stop();
    pane_->Refresh();
    serve(pane_.get());
    settle(pane_.get());
    QCOMPARE(log_->events, QStringList());
    QCOMPARE(pane_->LocationURL(), QString());
    QVERIFY(!pane_->hasDocument());
}

void PaneContract::navigate2PostsTheFormBody_data()
{
    // Builds "b=%80%81…%FF", each byte from 0x80 to 0xff written as an upper-case percent escape,
    // 128 in all. For example, 0x80 gives %80 and 0xff gives %FF.
    QByteArray everyHighByte = "b=";
    for (int byte = 0x80; byte <= 0xff; ++byte)
        everyHighByte.append('%' + QByteArray::number(byte, 16).toUpper());

    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("headers");
    // Bodies as the handlers spell them (account/formpost.h), which arrive byte for byte.
    QTest::newRow("the login's fields")
        << QByteArray("UserLogin=Zo%EB+%C5ngstr%F6m&UserPassword=p%E4%26ss%3Dw%2Brd%2520%80+x")
        << kFormHeader;
    QTest::newRow("every high byte") << everyHighByte << kFormHeader;
    QTest::newRow("empty values and a repeated name") << QByteArray("a=&a=1&b=") << kFormHeader;
    // Padding around the colon and value, plus blank lines, must still be read as the form content
    // type.
    QTest::newRow("spaces around the colon, empty lines")
        << QByteArray("x=1") << "\r\n  Content-Type :  application/x-www-form-urlencoded  \r\n\r\n";
    // With no header text at all, the post must still arrive with the form content type checked
    // below.
    QTest::newRow("no header lines") << QByteArray("x=1") << QString();
}

void PaneContract::navigate2PostsTheFormBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, headers);

    QVERIFY(pane_->Navigate2(address("/post"), 0, QString(), body, headers).ok());
    serve(pane_.get());
    // Polled, because the request may arrive only after the event loop runs.
    QTRY_COMPARE(requestsArrived("/post").size(), 1);
    const ArrivedRequest post = requestsArrived("/post").first();
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(post.body, body);
    // Every row must arrive with exactly this value, with no padding, including the padded and the
    // header-less rows.
    QCOMPARE(post.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // Counted from zero, because this slot starts on a fresh pane with no earlier load.
    QTRY_COMPARE(log_->count("documentLoaded"), 1);
    settle(pane_.get());
    // One load to the handlers, whatever the pane does to send the form.
    const QString url = address("/post");
    QCOMPARE(loadEventsOf(*log_).join(" | "), QStringList({"loadStarted", "urlChanged " + url,
                                                           "loadFinished", "documentLoaded " + url})
                                                  .join(" | "));
    QCOMPARE(pane_->LocationURL(), url);
}

// Each row is an address a post cannot go to: a non-web scheme, no scheme at all, a host with a
// space, or nothing.
void PaneContract::navigate2RefusesAddressesThatCannotTakeAPost_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << QStringLiteral("file:///tmp/post");
    QTest::newRow("about") << QStringLiteral("about:blank");
    QTest::newRow("no scheme") << QStringLiteral("127.0.0.1/post");
    QTest::newRow("unreadable") << QStringLiteral("http://exa mple.com/");
    QTest::newRow("empty") << QString();
}

void PaneContract::navigate2RefusesAddressesThatCannotTakeAPost()
{
    QFETCH(QString, url);
    loadPage("/page");
    log_->events.clear();

    const Status status =
        pane_->Navigate2(url, 0, QString(), "a=1", "Content-Type: text/plain\r\n");
    QVERIFY(!status.ok());
    QCOMPARE(status.failure().code, errors::NavigateRefused);
    serve(pane_.get());
    settle(pane_.get());
    QCOMPARE(log_->events, QStringList());
    QCOMPARE(pane_->LocationURL(), address("/page"));
    // No request to /post at all: a refusal means nothing was sent.
    QCOMPARE(requestsArrived("/post").size(), 0);
}

void PaneContract::navigate2RefusesHeadersAFormCannotSend_data()
{
    QTest::addColumn<QString>("headers");
    // Each row differs from kFormHeader by one thing: another type, a charset parameter, an extra
    // header, or a different header alone.
    QTest::newRow("another content type") << QStringLiteral("Content-Type: text/plain\r\n");
    QTest::newRow("the content type with a charset")
        << QStringLiteral("Content-Type: application/x-www-form-urlencoded; charset=utf-8\r\n");
    QTest::newRow("a header besides the content type") << kFormHeader + "X-Extra: yes\r\n";
    QTest::newRow("a header alone") << QStringLiteral("Referer: http://127.0.0.1/\r\n");
}

// A form sends its own content type and no other header: a post that asks for more is
// refused, not sent without it.
void PaneContract::navigate2RefusesHeadersAFormCannotSend()
{
    QFETCH(QString, headers);
    loadPage("/page");
    log_->events.clear();

    const Status status = pane_->Navigate2(address("/post"), 0, QString(), "a=1", headers);
    QVERIFY(!status.ok());
    QCOMPARE(status.failure().code, errors::NavigateRefused);
    serve(pane_.get());
    settle(pane_.get());
    QCOMPARE(log_->events, QStringList());
    QCOMPARE(pane_->LocationURL(), address("/page"));
    // Nothing may reach /post, so the refusal happens before any part of the form is sent.
    QCOMPARE(requestsArrived("/post").size(), 0);
}

// History here is /page, then the posted /post. Going back must load /page with the plain four
// events and must not send the post again, so /post stays at one request.
void PaneContract::backAfterAPostReturnsToThePageBefore()
{
    loadPage("/page");
    QVERIFY(pane_->Navigate2(address("/post"), 0, QString(), "a=1", kFormHeader).ok());
    serve(pane_.get());
    // 2, because loadPage's own load already counted as one.
    QTRY_COMPARE(log_->count("documentLoaded"), 2);
    QCOMPARE(pane_->LocationURL(), address("/post"));
    log_->events.clear();

    pane_->GoBack();
    serve(pane_.get());
    // 1, because the log was cleared once the post had loaded.
    QTRY_COMPARE(log_->count("documentLoaded"), 1);
    const QString url = address("/page");
    QCOMPARE(loadEventsOf(*log_).join(" | "), QStringList({"loadStarted", "urlChanged " + url,
                                                           "loadFinished", "documentLoaded " + url})
                                                  .join(" | "));
    QCOMPARE(pane_->LocationURL(), url);
    QCOMPARE(requestsArrived("/post").size(), 1);
}

void PaneContract::stopEndsALoadWithoutADocument()
{
    QVERIFY(pane_->Navigate(address("/slow")).ok());
    serve(pane_.get());
    // Waiting for both the request and loadStarted makes sure the load is under way before it is
    // stopped.
    QTRY_COMPARE(requestsArrived("/slow").size(), 1);
    QTRY_COMPARE(log_->count("loadStarted"), 1);
    pane_->Stop();
    serve(pane_.get());
    QTRY_COMPARE(log_->count("loadFinished"), 1);
    settle(pane_.get());
    // Stop must end the load with loadFinished but leave no documentLoaded and no document.
    QCOMPARE(log_->count("documentLoaded"), 0);
    QVERIFY(!pane_->hasDocument());

    pane_->Stop();  // nothing loads any more
    serve(pane_.get());
    settle(pane_.get());
    // Still 1: a second Stop with nothing loading must not produce another loadFinished.
    QCOMPARE(log_->count("loadFinished"), 1);
}

// What Esc relies on: a handler of either signal already reads the new state.
void PaneContract::isLoadingFromLoadStartedToLoadFinished()
{
    QStringList seen;
    // Tying the lambdas' connections to a local receiver cuts them when this slot returns, before
    // cleanup deletes the pane.
    QObject receiver;
    BrowserPane* pane = pane_.get();
    // Reads isLoading inside the signal handler itself, so each entry shows the state at emission
    // time, for example "loadStarted loading".
    const auto record = [&seen, pane](const char* event) {
        seen << QString::fromLatin1(event) + (pane->isLoading() ? " loading" : " idle");
    };
    connect(pane, &BrowserPane::loadStarted, &receiver, [record] { record("loadStarted"); });
    connect(pane, &BrowserPane::loadFinished, &receiver, [record] { record("loadFinished"); });
    QVERIFY(!pane->isLoading());

    loadPage("/page");
    QVERIFY(!pane->isLoading());
    QVERIFY(pane->Navigate(address("/slow")).ok());
    serve(pane);
    // 2, because loadPage's load already logged one loadStarted.
    QTRY_COMPARE(log_->count("loadStarted"), 2);
    QVERIFY(pane->isLoading());
    pane->Stop();
    serve(pane);
    QTRY_COMPARE(log_->count("loadFinished"), 2);
    QVERIFY(!pane->isLoading());
    // The first pair comes from loadPage's load, and the second from /slow and its Stop.
    QCOMPARE(seen.join(" | "), QStringLiteral("loadStarted loading | loadFinished idle | "
                                              "loadStarted loading | loadFinished idle"));
}

void PaneContract::refreshBringsThePageBackAfterACrash()
{
    loadPage("/page");
    QSignalSpy gone(pane_.get(), &BrowserPane::rendererGone);
    QVERIFY(crashRenderer(pane_.get()));
    // Polled, as the loss of the renderer may be reported only after the event loop runs.
    QTRY_COMPARE(gone.size(), 1);
    QVERIFY(!pane_->hasDocument());
    log_->events.clear();

    // The log was cleared after the crash, so the only documentLoaded counted is the one from this
    // Refresh.
    pane_->Refresh();
    serve(pane_.get());
    QTRY_COMPARE(log_->count("documentLoaded"), 1);
    QCOMPARE(log_->events.last(), "documentLoaded " + address("/page"));
    QVERIFY(pane_->hasDocument());
    QCOMPARE(pane_->LocationURL(), address("/page"));
}

void PaneContract::printNeedsADocument()
{
    // A fresh pane, a load still in progress and a finished page are checked in turn; only the
    // last may start a job.
    pane_->PrintWithPrompt();
    QCOMPARE(printJobsStarted(pane_.get()), 0);

    QVERIFY(pane_->Navigate(address("/slow")).ok());
    serve(pane_.get());
    QTRY_COMPARE(log_->count("loadStarted"), 1);
    pane_->PrintWithPrompt();
    QCOMPARE(printJobsStarted(pane_.get()), 0);
    // Ends the pending /slow load before the next navigate.
    pane_->Stop();

    loadPage("/page");
    pane_->PrintWithPrompt();
    QCOMPARE(printJobsStarted(pane_.get()), 1);
}

void PaneContract::aPrintLastsUntilItIsOver_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("printed") << "printed";
    QTest::newRow("given up") << "given up";
    // As the window's close does once the print is over or given up: the pane lets the
    // engine finish the PDF rather than lose it.
    QTest::newRow("released") << "released";
}

// The window holds its close while a pane prints: a print lasts from the prompt's answer
// until printFinished, which comes once, however the print ends; none of these ends is a
// print lost, with words for the user.
void PaneContract::aPrintLastsUntilItIsOver()
{
    QFETCH(QString, end);
    loadPage("/long");
    QSignalSpy finished(pane_.get(), &BrowserPane::printFinished);
    QVERIFY(!pane_->isPrinting());
    printToFile(pane_.get());
    // isPrinting turns true as soon as printToFile has answered the prompt, before any serve.
    QVERIFY(pane_->isPrinting());
    QCOMPARE(finished.size(), 0);

    if (end == "printed") {
        serve(pane_.get());
    } else if (end == "given up") {
        pane_->cancelPrint();
        // Given up, the print reports printFinished at once, within cancelPrint itself, unlike the
        // other two ends.
        QCOMPARE(finished.size(), 1);
    } else {
        pane_->release();
    }
    // Allows up to 30 seconds, since the engine may take a while to write the /long page's PDF.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QVERIFY(!pane_->isPrinting());
    // An empty first argument: none of these ends reports an error text.
    QCOMPARE(finished.first().at(0).toString(), QString());
    // A cancel after the print is over must not emit printFinished a second time.
    pane_->cancelPrint();
    // For the printed and given-up ends, settle gives any second emission time to arrive before
    // the final count.
    if (end != "released")
        settle(pane_.get());
    QCOMPARE(finished.size(), 1);
}
