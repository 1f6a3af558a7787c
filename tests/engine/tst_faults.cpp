// Faults the real engine meets: a service that is not there, one that answers late,
// and a renderer process that dies.
#include "browsing/commands.h"
#include "engine/enginesetup.h"
#include "engine/webenginepane.h"
#include "platform/prompts.h"
#include "platform/statusbar.h"
#include "platform/tabstrip.h"
#include "platform/toolbar.h"
#include "resources/pictures.h"
#include "shell/dialogwindows.h"
#include "shell/frmweb.h"
#include "support/enginewindow.h"
#include "support/recordingserver.h"
#include "tools/sitequeries.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <sys/types.h>
#include <csignal>

namespace {

// A loopback port with nothing listening on it.
quint16 closedPort()
{
    // Listens on a loopback port the system picks, then closes it when probe is destroyed at
    // return, leaving a port number with no listener for connections to fail against.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The event loop keeps turning: a zero timer fires within the given time.
bool responsiveWithin(int ms)
{
    // The zero timer fires only while events are processed, which qWait does in 10 ms steps; false
    // means the loop stayed blocked for the whole time.
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    QElapsedTimer t;
    t.start();
    while (!fired && t.elapsed() < ms)
        QTest::qWait(10);
    return fired;
}

}

// One profile serves every test. init builds a new EngineWindow and clears the server's request
// log, and cleanup destroys the window, so each request count belongs to one test.
class tst_Faults : public QObject {
    Q_OBJECT
    RecordingServer server_;
    QTemporaryDir profileDir_;
    QWebEngineProfile* profile_ = nullptr;
    std::unique_ptr<EngineWindow> app_;

    void writeFile(const QString& name, const QString& text)
    {
        QVERIFY(app_->writeFile(name, text.toLatin1()));
    }
    frmWeb& start(const QString& serviceHome) { return app_->start(serviceHome); }
    static WebEnginePane* engine(BrowserPane* pane) { return qobject_cast<WebEnginePane*>(pane); }

private slots:
    void initTestCase()
    {
        initResources();
        QVERIFY(server_.listen());
        server_.setPage("/", "<html><body>service</body></html>");
        server_.setPage("/site", "<html><body>site</body></html>");
        server_.setPage("/other", "<html><body>other</body></html>");
        CannedResponse slow;
        slow.body = "<html><body>late</body></html>";
        // The delay is longer than any wait in these tests, so the answer is still pending when a
        // test stops the load and exits.
        slow.delayMs = 30000;
        server_.setResponse("/slow", slow);
        // Parented to the test object, so it outlives every EngineWindow built on it.
        profile_ = createProfile(profileDir_.path(), this);
    }
    void init()
    {
        app_ = std::make_unique<EngineWindow>(profile_);
        server_.clearRequests();
    }
    void cleanup() { app_.reset(); }

    void unreachableServiceLeavesTheWindowWorking()
    {
        // setInit.txt names the missing service and setHomepage.txt a working page, so only the
        // service side meets the failure.
        const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        writeFile("setInit.txt", nowhere + "/");
        writeFile("setHomepage.txt", server_.url("/site").toString());
        frmWeb& w = start(nowhere);
        QSignalSpy serviceDone(w.Web2, &BrowserPane::loadFinished);
        // The service pane reports a finished load even though the connection fails.
        QVERIFY(serviceDone.wait(20000));
        QVERIFY(responsiveWithin(1000));
        // A site query to the missing service fails inside the pane, not in the window.
        QSignalSpy queryDone(w.Web2, &BrowserPane::loadFinished);
        QVERIFY(w.siteQueries()->mnuSnipe_Click().ok());
        QVERIFY(queryDone.wait(20000));
        QVERIFY(responsiveWithin(1000));
        w.commands()->mnuStop_Click();
        // Even after the failures and the stop, the homepage is requested exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/site").size(), 1, 20000);
        w.commands()->mnuExit_Click();
        QVERIFY(!w.isVisible());
    }

    void slowServiceCanBeStoppedAndLeft()
    {
        writeFile("setInit.txt", server_.url("/slow").toString());
        // The service home is the server's root without a trailing slash.
        frmWeb& w = start(server_.url(QString()).toString(QUrl::StripTrailingSlash));
        // Waiting for the request shows the load is under way before it is stopped.
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/slow").size(), 1, 20000);
        QVERIFY(responsiveWithin(1000));
        QSignalSpy stopped(w.Web2, &BrowserPane::loadFinished);
        w.commands()->mnuStop_Click();  // tab 1 is selected: the service pane stops
        QVERIFY(stopped.wait(10000));
        // Stop again while nothing loads, then leave while the server still holds the answer.
        w.commands()->mnuStop_Click();
        w.commands()->mnuExit_Click();
        QVERIFY(!w.isVisible());
    }

    void killedRendererComesBackOnRefresh_data()
    {
        QTest::addColumn<bool>("fromToolbar");
        QTest::newRow("toolbar refresh") << true;
        QTest::newRow("menu refresh") << false;
    }
    // Kills the service pane's renderer with SIGKILL. The window must report it and the other pane
    // must still load. Refresh, from the toolbar or the menu, must start a new renderer.
    void killedRendererComesBackOnRefresh()
    {
        QFETCH(bool, fromToolbar);
        writeFile("setInit.txt", server_.url("/").toString());
        writeFile("setHomepage.txt", server_.url("/site").toString());
        frmWeb& w = start(server_.url(QString()).toString(QUrl::StripTrailingSlash));
        QTRY_VERIFY_WITH_TIMEOUT(engine(w.Web2)->hasDocument() && engine(w.Web)->hasDocument(),
                                 20000);
        QWebEnginePage* servicePage = engine(w.Web2)->page();
        // The pid reads zero until the render process runs, so the test waits before killing it.
        QTRY_VERIFY_WITH_TIMEOUT(servicePage->renderProcessPid() > 0, 10000);
        QSignalSpy died(servicePage, &QWebEnginePage::renderProcessTerminated);
        QCOMPARE(::kill(static_cast<pid_t>(servicePage->renderProcessPid()), SIGKILL), 0);
        QVERIFY(died.wait(10000));
        QVERIFY(responsiveWithin(1000));
        QCOMPARE(w.StatusBar1->panelText(1),
                 QStringLiteral("The Corvalent page stopped working. Press Refresh to load it "
                                "again."));

        // The other pane keeps working.
        w.TabStrip1->selectTab(2);
        QVERIFY(w.Web->Navigate(server_.url("/other").toString()).ok());
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/other").size(), 1, 20000);

        // Refresh brings the killed pane back.
        w.TabStrip1->selectTab(1);
        // Counting before the refresh means exactly one new request for the root shows the refresh
        // reloaded the killed page.
        const int before = server_.requestsFor("/").size();
        if (fromToolbar)
            w.Toolbar2->click("refresh");
        else
            w.commands()->mnuRefresh_Click();
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/").size(), before + 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(engine(w.Web2)->hasDocument(), 20000);
        // A positive pid again shows that a new render process serves the page.
        QVERIFY(servicePage->renderProcessPid() > 0);
    }
};

QTEST_MAIN(tst_Faults)
#include "tst_faults.moc"
