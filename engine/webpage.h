#pragma once
// A pane's page and what it allows. Only a new window the user asked for (a click, a key)
// opens, as the page-started navigation it is; one that a script opens by itself is
// dropped, as a popup blocker drops it. A certificate error within the service's site (its
// registrable domain: the service host, its parent and every host under it, where its
// cookies may go) is never overridable, so nothing of the account goes over such a
// connection; elsewhere the user is asked. Sites and proxies that ask for a password get
// the prompt.
#include <QString>
#include <QWebEnginePage>

class EnginePrompts;
class QAuthenticator;
class QWebEngineCertificateError;
class QWebEngineNewWindowRequest;

class WebPage : public QWebEnginePage {
    Q_OBJECT
public:
    // The prompts are not owned and must outlive the page.
    WebPage(QWebEngineProfile* profile, EnginePrompts* prompts, QObject* parent = nullptr);

    // The host of the service home address. Empty (the default): every host is asked about.
    void setServiceHost(const QString& host);

private:
    void handleNewWindowRequested(QWebEngineNewWindowRequest& request);
    void handleAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator);
    void handleProxyAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator,
                                           const QString& proxyHost);
    void askCredentials(const QUrl& url, QAuthenticator* authenticator, const QString& proxyHost);
    void handleCertificateError(const QWebEngineCertificateError& error);
    QWidget* promptParent() const;

    EnginePrompts* const prompts_;
    QString serviceDomain_;
};
