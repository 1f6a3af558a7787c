// The browser pane's contract, held against the fake pane the widget tests run on. The
// driver plays the network and the renderer: it answers what the fake was asked to do
// with the events the engine would raise.
#include "support/fakepane.h"
#include "support/gtktest.h"
#include "support/panecontract.h"

// Drives the shared pane contract against FakePane, whose recorded calls stand in for requests.
// Each serve answers only the calls recorded since the previous one, with the events the engine
// would raise.
class tst_PaneContractFake : public PaneContract {
    Q_OBJECT

protected:
    BrowserPane* createPane() override { return new FakePane; }
    QString address(const QString& path) const override { return "http://pages.test" + path; }

    void serve(BrowserPane* pane) override
    {
        // The cast relies on createPane having built a FakePane; every pane the contract hands
        // back comes from there.
        auto* fake = static_cast<FakePane*>(pane);
        // servedCalls_ persists across serve calls, so each recorded call is answered exactly
        // once; resetDriver puts it back to zero between tests.
        for (; servedCalls_ < fake->calls.size(); ++servedCalls_) {
            const QString call = fake->calls[servedCalls_];
            if (call.startsWith("load("))
                load(fake, call.mid(5).chopped(1));
            else if (call.startsWith("post("))
                load(fake, call.mid(5).chopped(1), arrived(fake->posts[servedPosts_++]));
            else if ((call == "GoBack" || call == "GoForward") && !fake->historyStep().isEmpty())
                load(fake, fake->historyStep().toString(QUrl::FullyEncoded));
            else if (call == "Refresh" && !fake->LocationURL().isEmpty())
                load(fake, fake->LocationURL());
            else if (call == "PrintWithPrompt" && fake->isPrinting())
                fake->firePrintFinished();
        }
    }
    // Only pending events are processed; the fake raises its events synchronously from serve, so
    // nothing else needs waiting for.
    void settle(BrowserPane*) override { QCoreApplication::processEvents(); }
    QList<ArrivedRequest> requestsArrived(const QString& path) const override
    {
        QList<ArrivedRequest> result;
        // Requests are matched on the full address, kept in arrival order, with duplicates kept.
        for (const auto& [url, request] : requests_) {
            if (url == address(path))
                result.append(request);
        }
        return result;
    }
    bool crashRenderer(BrowserPane* pane) override
    {
        static_cast<FakePane*>(pane)->fireRendererGone();
        return true;
    }
    int printJobsStarted(BrowserPane* pane) const override
    {
        return static_cast<FakePane*>(pane)->printJobs;
    }
    void printToFile(BrowserPane* pane) override
    {
        auto* fake = static_cast<FakePane*>(pane);
        // The call is recorded first, and the printing flag is set only when a document is shown,
        // so a later serve fires print-finished only in that case.
        fake->PrintWithPrompt();
        fake->setPrinting(fake->hasDocument());
    }
    void resetDriver() override
    {
        servedCalls_ = 0;
        servedPosts_ = 0;
        requests_.clear();
    }

private:
    // The request arrives; "/slow" never answers: its load begins and stays open.
    void load(FakePane* fake, const QString& url, const ArrivedRequest& request = {"GET", {}, {}})
    {
        // The request is recorded before any event fires, so a "/slow" load that never finishes
        // still counts as arrived.
        requests_.append({url, request});
        // Only the path is compared, so a query string or fragment on "/slow" still keeps the load
        // open.
        if (QUrl(url).path() == "/slow")
            fake->fireLoadStarted();
        else
            fake->fireLoad(url);
    }
    static ArrivedRequest arrived(const FakePane::Post& post)
    {
        return {"POST", post.body, post.sent};
    }

    qsizetype servedCalls_ = 0;
    // Indexes fake->posts; each "post(" call takes the next one, so posts and post calls must be
    // recorded in the same order.
    qsizetype servedPosts_ = 0;
    QList<QPair<QString, ArrivedRequest>> requests_;
};

CORV_GTK_TEST_MAIN(tst_PaneContractFake)
#include "tst_panecontract_fake.moc"
