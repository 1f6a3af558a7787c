#include "engine/webpage.h"

#include "core/sitedomain.h"
#include "platform/prompts.h"

#include <QAuthenticator>
#include <QWebEngineCertificateError>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

WebPage::WebPage(QWebEngineProfile* profile, EnginePrompts* prompts, QObject* parent)
    : QWebEnginePage(profile, parent), prompts_(prompts)
{
    connect(this, &QWebEnginePage::newWindowRequested, this, &WebPage::handleNewWindowRequested);
    connect(this, &QWebEnginePage::authenticationRequired, this,
            &WebPage::handleAuthenticationRequired);
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            &WebPage::handleProxyAuthenticationRequired);
    connect(this, &QWebEnginePage::certificateError, this, &WebPage::handleCertificateError);
}

void WebPage::setServiceHost(const QString& host)
{
    serviceDomain_ = host.isEmpty() ? QString() : registrableDomain(host);
}

QWidget* WebPage::promptParent() const { return QWebEngineView::forPage(this); }

// One the user asked for replaces this page's contents as the engine opened it, so a
// form's POST body, the referrer and the engine's checks for page-started navigations all
// stay; the page object, and with it every connection to it, remains.
void WebPage::handleNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    if (!request.isUserInitiated())
        return;
    request.openIn(this);
}

void WebPage::handleAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator)
{
    askCredentials(url, authenticator, QString());
}

void WebPage::handleProxyAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator,
                                                const QString& proxyHost)
{
    // The engine names no host for some proxies; the prompt must still say it is one.
    askCredentials(url, authenticator, proxyHost.isEmpty() ? tr("(proxy)") : proxyHost);
}

void WebPage::askCredentials(const QUrl& url, QAuthenticator* authenticator,
                             const QString& proxyHost)
{
    QString user;
    QString password;
    if (!prompts_->askCredentials(promptParent(), url, authenticator->realm(), proxyHost, &user,
                                  &password)) {
        *authenticator = QAuthenticator();
        return;
    }
    authenticator->setUser(user);
    authenticator->setPassword(password);
}

void WebPage::handleCertificateError(const QWebEngineCertificateError& error)
{
    // The copy shares the pending decision; deferring keeps it open while the prompt is up.
    QWebEngineCertificateError decision = error;
    // The account's password and site queries go to the service host, and its cookies may
    // go anywhere in its site: no exception there.
    if (!serviceDomain_.isEmpty() && isWithinDomain(decision.url().host(), serviceDomain_)) {
        decision.rejectCertificate();
        return;
    }
    decision.defer();
    if (decision.isOverridable()
        && prompts_->askCertificateException(promptParent(), decision.url(),
                                             decision.description()))
        decision.acceptCertificate();
    else
        decision.rejectCertificate();
}
