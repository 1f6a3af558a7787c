// A proxy that asks for a password: the pane asks the user with the credentials prompt,
// saying it is the proxy. A process of its own: the engine reads the application proxy
// when its profile starts, and then sends every load to a named host through it.
#include "engine/enginesetup.h"
#include "engine/webenginepane.h"
#include "support/noprompts.h"
#include "support/recordingserver.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

namespace {

class CredentialPrompts : public NoPrompts {
public:
    QList<QPair<QString, QString>> answers;
    QStringList asked;  // "<proxy host>|<realm>|<address>"
    bool askCredentials(QWidget*, const QUrl& url, const QString& realm, const QString& proxyHost,
                        QString* user, QString* password) override
    {
        asked.append(proxyHost + u'|' + realm + u'|' + url.toString());
        if (answers.isEmpty())
            return false;
        std::tie(*user, *password) = answers.takeFirst();
        return true;
    }
};

// A name the engine does not look up itself while a proxy is set: the proxy gets it.
const QString kProxiedPage = QStringLiteral("http://proxied.example/page");

}

class tst_Proxy : public QObject {
    Q_OBJECT
    RecordingServer proxy_;
    QTemporaryDir profileDir_;
    QWebEngineProfile* profile_ = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(proxy_.listen());
        proxy_.setResponse(kProxiedPage,
                           {407,
                            "text/html",
                            "<html><body>proxy says no</body></html>",
                            {{"Proxy-Authenticate", "Basic realm=\"Corvalent proxy\""}}});
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy_.port()));
        profile_ = createProfile(profileDir_.path(), this);
    }
    void cleanupTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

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
        CredentialPrompts prompts;
        if (answers)
            prompts.answers = {{"proxy user", "proxy secret"}};
        QWidget window;
        window.resize(400, 300);
        WebEnginePane pane(profile_, &prompts, &window);
        QSignalSpy done(&pane, &BrowserPane::documentLoaded);
        window.show();

        QVERIFY(pane.Navigate(kProxiedPage).ok());
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 20000);
        // The proxy keeps refusing: after the answer the prompt comes again and is cancelled.
        QCOMPARE(prompts.asked.size(), answers ? 2 : 1);
        for (const QString& question : std::as_const(prompts.asked)) {
            QVERIFY2(question.startsWith(QStringLiteral("127.0.0.1")), qPrintable(question));
            QVERIFY2(question.contains(QStringLiteral("|Corvalent proxy|")), qPrintable(question));
        }
        const QList<RecordedRequest> requests = proxy_.requestsFor(kProxiedPage);
        QCOMPARE(requests.size(), answers ? 2 : 1);
        QVERIFY(requests.first().header("Proxy-Authorization").isNull());
        if (answers)
            QCOMPARE(requests.last().header("Proxy-Authorization"),
                     "Basic " + QByteArray("proxy user:proxy secret").toBase64());
    }
};

QTEST_MAIN(tst_Proxy)
#include "tst_proxy.moc"
