// The browser pane's contract, held against the pane on WebKitGTK, with a loopback server
// that records what arrives.
#include "support/gtktest.h"
#include "support/javascript.h"
#include "support/panecontract.h"
#include "support/recordingserver.h"
#include "support/scriptedprompts.h"
#include "support/sessionbus.h"
#include "support/webprocesses.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include <webkit2/webkit2.h>

namespace {

// Holds because createPane only ever makes WebKitPane objects, so every pane handed back to this
// driver is one.
WebKitPane* webkit(BrowserPane* pane) { return static_cast<WebKitPane*>(pane); }

}

class tst_PaneContractWebKit : public PaneContract {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        bus_.startForThisProcess();
        QVERIFY(profileDir_.isValid());
        context_ = std::make_unique<WebContext>(profileDir_.path());
        QVERIFY(server_.listen());
        server_.setPage("/page", "<html><body>first page</body></html>");
        server_.setPage("/second", "<html><body>second page</body></html>");
        server_.setPage("/post", "<html><body>posted</body></html>");
        QByteArray longPage = "<html><body>";
        // 3000 paragraphs make a page far taller than the 800 by 600 window.
        for (int i = 0; i < 3000; ++i)
            longPage += "<p>Paragraph " + QByteArray::number(i) + " of a long page.</p>";
        server_.setPage("/long", longPage + "</body></html>");
        server_.setResponse("/slow",
                            {200, "text/html", "<html><body>late</body></html>", {}, 60000});
        // One window serves every test: createPane adds each new pane's widget to it, and
        // cleanupTestCase destroys it.
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
        gtk_widget_show(window_);
    }
    void cleanupTestCase()
    {
        // The window and any pane widget in it go before the context they were made with.
        gtk_widget_destroy(window_);
        context_.reset();
    }

protected:
    BrowserPane* createPane() override
    {
        // Waits for the previous pane's web processes to end, so that webprocesses::running() in
        // crashRenderer finds only this pane's processes.
        webprocesses::waitUntilEnded(lastProcesses_);
        auto* pane = new WebKitPane(context_.get(), &prompts_);
        // Snapshots the processes still running when the pane goes, for the next createPane to
        // wait on.
        connect(pane, &QObject::destroyed, this,
                [this] { lastProcesses_ = webprocesses::running(); });
        gtk_container_add(GTK_CONTAINER(window_), pane->widget());
        return pane;
    }
    QString address(const QString& path) const override { return server_.url(path).toString(); }
    // Does nothing, since initTestCase already set up every path the contract asks for.
    void serve(BrowserPane*) override {}
    // A round trip through the web process: whatever a call before it set going has shown up.
    void settle(BrowserPane* pane) override
    {
        QVERIFY(evaluateJavaScriptSync(webkit(pane)->view(), QStringLiteral("1")));
    }
    QList<ArrivedRequest> requestsArrived(const QString& path) const override
    {
        QList<ArrivedRequest> result;
        // Copies each recorded request's method, body and headers into the contract's own type, in
        // the order the server returns them.
        for (const RecordedRequest& request : server_.requestsFor(path))
            result.append({request.method, request.body, request.headers});
        return result;
    }
    // The pane is the only one: every web process of this test is its.
    bool crashRenderer(BrowserPane*) override
    {
        const QList<qint64> processes = webprocesses::running();
        for (const qint64 pid : processes)
            ::kill(pid_t(pid), SIGKILL);
        // Reports false when no web process was running, so there was nothing to kill.
        return !processes.isEmpty();
    }
    // Counts the print prompts asked, so a prompt that opens and prints nothing still counts.
    int printJobsStarted(BrowserPane*) const override { return prompts_.printsAsked; }
    void printToFile(BrowserPane* pane) override
    {
        // Scripts the next print prompt to answer by printing to contract.pdf in the profile
        // directory and returning true.
        prompts_.print = [path = profileDir_.filePath("contract.pdf")](
                             WebKitPrintOperation* operation) {
            GtkPrintSettings* settings = gtk_print_settings_new();
            gtk_print_settings_set_printer(settings, "Print to File");
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
            gchar* uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
            gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
            g_free(uri);
            webkit_print_operation_set_print_settings(operation, settings);
            g_object_unref(settings);
            return true;
        };
        // The prompt set above answers this call.
        pane->PrintWithPrompt();
    }
    void resetDriver() override
    {
        // A fresh ScriptedPrompts drops any print answer scripted earlier, and clearing the
        // server's requests keeps requestsArrived to what the next test sends.
        prompts_ = ScriptedPrompts();
        server_.clearRequests();
    }

private:
    PrivateSessionBus bus_;
    QTemporaryDir profileDir_;
    std::unique_ptr<WebContext> context_;
    RecordingServer server_;
    ScriptedPrompts prompts_;
    GtkWidget* window_ = nullptr;
    // The web processes the last pane left behind.
    QList<qint64> lastProcesses_;
};

CORV_GTK_TEST_MAIN(tst_PaneContractWebKit)
#include "tst_panecontract_webkit.moc"
