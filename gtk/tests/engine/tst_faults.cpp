// Faults the real engine meets: a service that is not there, one that answers late,
// and a web process that dies.
#include "browsing/commands.h"
#include "controls/statusbar.h"
#include "controls/tabstripwidget.h"
#include "controls/toolbar.h"
#include "support/enginewindow.h"
#include "support/gtktest.h"
#include "support/recordingserver.h"
#include "support/sessionbus.h"
#include "support/webprocesses.h"
#include "tools/sitequeries.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// A loopback port with nothing listening on it.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// The event loop keeps turning: a zero timer fires within the given time.
bool responsiveWithin(int ms)
{
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    QElapsedTimer t;
    t.start();
    while (!fired && t.elapsed() < ms)
        QTest::qWait(10);
    return fired;
}

}

class tst_Faults : public QObject {
    Q_OBJECT
    PrivateSessionBus bus_;
    RecordingServer server_;
    QTemporaryDir profileDir_;
    std::unique_ptr<WebContext> context_;
    std::unique_ptr<EngineWindow> app_;
    QList<qint64> lastProcesses_;

    void writeFile(const QString& name, const QString& text)
    {
        QVERIFY(app_->writeFile(name, text.toLatin1()));
    }
    frmWeb& start(const QString& serviceHome) { return app_->start(serviceHome); }

private Q_SLOTS:
    void initTestCase()
    {
        bus_.startForThisProcess();
        QVERIFY(server_.listen());
        server_.setPage("/", "<html><body>service</body></html>");
        server_.setPage("/site", "<html><body>site</body></html>");
        server_.setPage("/other", "<html><body>other</body></html>");
        CannedResponse slow;
        slow.body = "<html><body>late</body></html>";
        slow.delayMs = 30000;
        server_.setResponse("/slow", slow);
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

    void unreachableServiceLeavesTheWindowWorking()
    {
        const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
        writeFile("setInit.txt", nowhere + "/");
        writeFile("setHomepage.txt", server_.url("/site").toString());
        frmWeb& w = start(nowhere);
        QSignalSpy serviceDone(w.Web2, &BrowserPane::loadFinished);
        QVERIFY(serviceDone.wait(20000));
        QVERIFY(responsiveWithin(1000));
        // A site query to the missing service fails inside the pane, not in the window.
        QSignalSpy queryDone(w.Web2, &BrowserPane::loadFinished);
        QVERIFY(w.siteQueries()->mnuSnipe_Click().ok());
        QVERIFY(queryDone.wait(20000));
        QVERIFY(responsiveWithin(1000));
        w.commands()->mnuStop_Click();
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/site").size(), 1, 20000);
        w.commands()->mnuExit_Click();
        QVERIFY(!w.isVisible());
    }

    void slowServiceCanBeStoppedAndLeft()
    {
        writeFile("setInit.txt", server_.url("/slow").toString());
        frmWeb& w = start(server_.url(QString()).toString(QUrl::StripTrailingSlash));
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/slow").size(), 1, 20000);
        QVERIFY(responsiveWithin(1000));
        QSignalSpy stopped(w.Web2, &BrowserPane::loadFinished);
        w.commands()->mnuStop_Click();  // the service's tab is selected: its pane stops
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
    void killedRendererComesBackOnRefresh()
    {
        QFETCH(bool, fromToolbar);
        // The service pane loads first and alone: the web processes then running are its own.
        writeFile("setInit.txt", server_.url("/").toString());
        frmWeb& w = start(server_.url(QString()).toString(QUrl::StripTrailingSlash));
        QTRY_VERIFY_WITH_TIMEOUT(w.Web2->hasDocument(), 20000);
        const QList<qint64> serviceProcesses = webprocesses::running();
        QVERIFY(!serviceProcesses.isEmpty());
        QVERIFY(w.Web->Navigate(server_.url("/site").toString()).ok());
        QTRY_VERIFY_WITH_TIMEOUT(w.Web->hasDocument(), 20000);

        QSignalSpy died(w.Web2, &BrowserPane::rendererGone);
        for (qint64 pid : serviceProcesses)
            QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        QVERIFY(died.wait(10000));
        QVERIFY(responsiveWithin(1000));
        QCOMPARE(w.StatusBar1->panelText(1),
                 QStringLiteral("The Corvalent page stopped working. Press Refresh to load it "
                                "again."));

        // The other pane keeps working.
        w.TabStrip1->selectTab(2);
        QVERIFY(w.Web->Navigate(server_.url("/other").toString()).ok());
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/other").size(), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w.Web->hasDocument(), 20000);

        // Refresh brings the killed pane back: the engine may take the page from its cache
        // instead of asking the server again.
        w.TabStrip1->selectTab(1);
        QVERIFY(!w.Web2->hasDocument());
        QSignalSpy back(w.Web2, &BrowserPane::documentLoaded);
        if (fromToolbar)
            QVERIFY(w.Toolbar2->click(QStringLiteral("refresh")));
        else
            w.commands()->mnuRefresh_Click();
        QTRY_VERIFY_WITH_TIMEOUT(!back.isEmpty(), 20000);
        QCOMPARE(back.last().at(0).toUrl(), server_.url("/"));
        QVERIFY(w.Web2->hasDocument());
        QCOMPARE(w.Web2->url(), server_.url("/"));
    }
};

CORV_GTK_TEST_MAIN(tst_Faults)
#include "tst_faults.moc"
