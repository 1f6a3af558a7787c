// The browser pane's contract, held against the fake pane the widget tests run on. The
// driver plays the network and the renderer: it answers what the fake was asked to do
// with the events the engine would raise.
#include "core/typedaddress.h"
#include "support/fakepane.h"
#include "support/panecontract.h"

#include <QTest>

class tst_PaneContractFake : public PaneContract {
    Q_OBJECT

protected:
    BrowserPane* createPane() override { return new FakePane; }
    QString address(const QString& path) const override { return "http://pages.test" + path; }

    void serve(BrowserPane* pane) override
    {
        auto* fake = static_cast<FakePane*>(pane);
        for (; servedCalls_ < fake->calls.size(); ++servedCalls_) {
            const QString call = fake->calls[servedCalls_];
            if (call.startsWith("Navigate(")) {
                const Result<QUrl> url = urlForTypedAddress(call.mid(9).chopped(1));
                if (url && !url.value().isEmpty())
                    load(fake, url.value().toString(QUrl::FullyEncoded));
            } else if (call.startsWith("Navigate2(")) {
                const FakePane::Navigate2Call post = fake->navigate2Calls[servedPosts_++];
                if (post.sent)
                    load(fake, post.url, arrived(post));
            } else if (call == "Refresh" && !fake->LocationURL().isEmpty()) {
                load(fake, fake->LocationURL());
            }
        }
    }
    void settle(BrowserPane*) override { QCoreApplication::processEvents(); }
    QList<ArrivedRequest> requestsArrived(const QString& path) const override
    {
        QList<ArrivedRequest> result;
        for (const auto& [url, request] : requests_) {
            if (url == address(path))
                result.append(request);
        }
        return result;
    }
    bool crashRenderer(BrowserPane* pane) override
    {
        static_cast<FakePane*>(pane)->crashRenderer();
        return true;
    }
    int printJobsStarted(BrowserPane* pane) const override
    {
        return static_cast<FakePane*>(pane)->printJobs;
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
        requests_.append({url, request});
        if (QUrl(url).path() == "/slow")
            fake->fireDownloadBegin();
        else
            fake->fireLoad(url);
    }
    // The "Name: value" lines as a server would read them.
    static ArrivedRequest arrived(const FakePane::Navigate2Call& call)
    {
        ArrivedRequest post{"POST", call.postData, {}};
        for (const QString& line : call.headers.split("\r\n")) {
            const qsizetype colon = line.indexOf(u':');
            if (colon > 0 && !line.left(colon).trimmed().isEmpty())
                post.headers.append({line.left(colon).trimmed().toLatin1(),
                                     line.mid(colon + 1).trimmed().toLatin1()});
        }
        return post;
    }

    qsizetype servedCalls_ = 0;
    qsizetype servedPosts_ = 0;
    QList<QPair<QString, ArrivedRequest>> requests_;
};

QTEST_MAIN(tst_PaneContractFake)
#include "tst_panecontract_fake.moc"
