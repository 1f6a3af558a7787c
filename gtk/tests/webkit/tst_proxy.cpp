// A proxy that asks for a password: the pane asks the user with the credentials prompt,
// saying it is the proxy. The web context sends every load through the proxy, which is a
// loopback server that records what arrives. Each case has a web context of its own: the
// network layer keeps a proxy's answer for the context's life, and once the user declined
// the proxy's question it is not asked again.
#include "support/gtktest.h"
#include "support/panecontract.h"
#include "support/recordingserver.h"
#include "support/scriptedprompts.h"
#include "support/sessionbus.h"
#include "support/webprocesses.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <webkit2/webkit2.h>

namespace {

// A name nobody resolves: only the proxy knows it.
const QString kProxiedPage = QStringLiteral("http://proxied.example/page");

}

class tst_Proxy : public QObject {
    Q_OBJECT
    PrivateSessionBus bus_;
    RecordingServer proxy_;
    std::unique_ptr<QTemporaryDir> profileDir_;
    std::unique_ptr<WebContext> context_;

private Q_SLOTS:
    void initTestCase()
    {
        bus_.startForThisProcess();
        QVERIFY(proxy_.listen());
        proxy_.setResponse(kProxiedPage,
                           {407,
                            "text/html",
                            "<html><body>proxy says no</body></html>",
                            {{"Proxy-Authenticate", "Basic realm=\"Corvalent proxy\""}}});
    }
    void init()
    {
        profileDir_ = std::make_unique<QTemporaryDir>();
        context_ = std::make_unique<WebContext>(profileDir_->path());
        WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(
            proxy_.url(QString()).toString().toUtf8().constData(), nullptr);
        webkit_website_data_manager_set_network_proxy_settings(
            context_->dataManager(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
        webkit_network_proxy_settings_free(settings);
    }
    void cleanup()
    {
        context_.reset();
        profileDir_.reset();
        webprocesses::waitUntilEnded(webprocesses::running());
    }

    void proxyPasswordIsAskedForAsTheProxy_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("user answers") << true;
        QTest::newRow("user cancels") << false;
    }
    void proxyPasswordIsAskedForAsTheProxy()
    {
        QFETCH(bool, answers);
        proxy_.clearRequests();
        ScriptedPrompts prompts;
        if (answers)
            prompts.credentials = {{"proxy user", "proxy secret"}};
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
        WebKitPane pane(context_.get(), &prompts);
        gtk_container_add(GTK_CONTAINER(window), pane.widget());
        gtk_widget_show(window);
        QSignalSpy done(&pane, &BrowserPane::documentLoaded);

        QVERIFY(pane.Navigate(kProxiedPage).ok());
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        // The proxy keeps refusing: after the answer the prompt comes again and is cancelled.
        QCOMPARE(prompts.credentialQuestions.size(), answers ? 2 : 1);
        const QString proxyHost = QStringLiteral("127.0.0.1:%1").arg(proxy_.port());
        for (const QString& question : std::as_const(prompts.credentialQuestions))
            QCOMPARE(question, proxyHost + "|Corvalent proxy|" + kProxiedPage);
        const QList<RecordedRequest> requests = proxy_.requestsFor(kProxiedPage);
        QCOMPARE(requests.size(), answers ? 2 : 1);
        QVERIFY(requests.first().header("Proxy-Authorization").isNull());
        if (answers)
            QCOMPARE(requests.last().header("Proxy-Authorization"),
                     "Basic " + QByteArray("proxy user:proxy secret").toBase64());
        gtk_widget_destroy(window);
    }
};

CORV_GTK_TEST_MAIN(tst_Proxy)
#include "tst_proxy.moc"
