// The browser pane's contract, held against the pane on the real engine, with a loopback
// server that records what arrives.
#include "engine/enginesetup.h"
#include "engine/webenginepane.h"
#include "support/javascript.h"
#include "support/noprompts.h"
#include "support/panecontract.h"
#include "support/recordingserver.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <csignal>

namespace {

// Counts the print prompts and answers each with a cancel, or with a PDF file when a path
// is set.
class CountingPrompts : public NoPrompts {
public:
    // Counts every askPrinter call, including those that return no printer; printJobsStarted
    // reports this count.
    int printersAsked = 0;
    QString pdfPath;
    std::unique_ptr<QPrinter> askPrinter(QWidget* parent) override
    {
        ++printersAsked;
        // With no path set, the answer is whatever NoPrompts gives.
        if (pdfPath.isEmpty())
            return NoPrompts::askPrinter(parent);
        // A high-resolution printer whose output goes to the PDF file at pdfPath.
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdfPath);
        return printer;
    }
};

// A page of some hundred sheets.
QByteArray longPage()
{
    QByteArray html = "<html><body>";
    // 3000 paragraphs, each numbered, so the printed page runs to many sheets.
    for (int i = 0; i < 3000; ++i)
        html += "<p>Paragraph " + QByteArray::number(i) + " of a long page to print.</p>";
    return html + "</body></html>";
}

// Every pane here comes from createPane, which builds only WebEnginePanes, so the static_cast
// holds.
WebEnginePane* engine(BrowserPane* pane) { return static_cast<WebEnginePane*>(pane); }

}

class tst_PaneContractEngine : public PaneContract {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(profileDir_.isValid());
        // Created without a parent, so cleanupTestCase deletes it itself.
        profile_ = createProfile(profileDir_.path(), nullptr);
        QVERIFY(server_.listen());
        server_.setPage("/page", "<html><body>first page</body></html>");
        server_.setPage("/second", "<html><body>second page</body></html>");
        server_.setPage("/post", "<html><body>posted</body></html>");
        server_.setPage("/long", longPage());
        server_.setResponse("/slow",
                            {200, "text/html", "<html><body>late</body></html>", {}, 60000});
        // Shown and exposed once, before any pane is built, so each pane's widget sits in a
        // visible window.
        window_ = std::make_unique<QWidget>();
        window_->resize(800, 600);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanupTestCase()
    {
        // The window, which holds the panes' widgets, goes before the profile those panes were
        // built on.
        window_.reset();
        delete profile_;
    }

protected:
    BrowserPane* createPane() override
    {
        auto* pane = new WebEnginePane(profile_, &prompts_, window_.get());
        pane->widget()->setGeometry(0, 0, 800, 600);
        pane->widget()->show();
        return pane;
    }
    QString address(const QString& path) const override { return server_.url(path).toString(); }
    // Nothing to do per pane: the server's pages are all set once in initTestCase.
    void serve(BrowserPane*) override {}
    // A round trip through the renderer: whatever a call before it set going has shown up.
    void settle(BrowserPane* pane) override
    {
        // Evaluating "1" waits for an answer from the renderer; QVERIFY fails if none comes.
        QVERIFY(evaluateJavaScriptSync(engine(pane)->page(), QStringLiteral("1")));
    }
    QList<ArrivedRequest> requestsArrived(const QString& path) const override
    {
        QList<ArrivedRequest> result;
        for (const RecordedRequest& request : server_.requestsFor(path))
            result.append({request.method, request.body, request.headers});
        return result;
    }
    bool crashRenderer(BrowserPane* pane) override
    {
        QWebEnginePage* page = engine(pane)->page();
        const qint64 pid = page->renderProcessPid();
        // No running renderer: nothing to kill, so the contract is told the crash did not happen.
        if (pid <= 0)
            return false;
        // The spy is attached before the kill, so the termination signal cannot be missed.
        QSignalSpy terminated(page, &QWebEnginePage::renderProcessTerminated);
        // True only when the kill succeeds and the engine reports the renderer gone within 10
        // seconds.
        return ::kill(pid_t(pid), SIGKILL) == 0 && terminated.wait(10000);
    }
    int printJobsStarted(BrowserPane*) const override { return prompts_.printersAsked; }
    void printToFile(BrowserPane* pane) override
    {
        // Set only for this call: the prompt answers with a PDF in the profile folder, and the
        // path is cleared again afterwards.
        prompts_.pdfPath = profileDir_.filePath(QStringLiteral("contract.pdf"));
        pane->PrintWithPrompt();
        prompts_.pdfPath.clear();
    }
    void resetDriver() override
    {
        // Resets the print count and PDF path, and forgets the requests recorded so far.
        prompts_ = CountingPrompts();
        server_.clearRequests();
    }

private:
    QTemporaryDir profileDir_;
    QWebEngineProfile* profile_ = nullptr;
    RecordingServer server_;
    CountingPrompts prompts_;
    std::unique_ptr<QWidget> window_;
};

QTEST_MAIN(tst_PaneContractEngine)
#include "tst_panecontract_engine.moc"
