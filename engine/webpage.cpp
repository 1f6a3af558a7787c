#include "engine/webpage.h"

#include "core/sitedomain.h"
#include "engine/requestwatch.h"
#include "platform/prompts.h"

#include <QAuthenticator>
#include <QPointer>
#include <QWebEngineCertificateError>
#include <QWebEngineFindTextResult>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

WebPage::WebPage(QWebEngineProfile* profile, EnginePrompts* prompts, QObject* parent)
    : QWebEnginePage(profile, parent), prompts_(prompts),
      requestWatch_(new RequestWatch([this](const QUrl& url) { handleTopLevelRequest(url); }, this))
{
    connect(this, &QWebEnginePage::newWindowRequested, this, &WebPage::handleNewWindowRequested);
    connect(this, &QWebEnginePage::authenticationRequired, this,
            &WebPage::handleAuthenticationRequired);
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            &WebPage::handleProxyAuthenticationRequired);
    connect(this, &QWebEnginePage::certificateError, this, &WebPage::handleCertificateError);
    connect(this, &QWebEnginePage::loadingChanged, this, &WebPage::handleLoadingChanged);
    connect(this, &QWebEnginePage::loadStarted, this, [this] { loading_ = true; });
    connect(this, &QWebEnginePage::loadFinished, this, &WebPage::handleLoadEnded);
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this] {
        hasDocument_ = false;
        // No loadFinished follows.
        handleLoadEnded();
    });
    loadEnded_.start();
    watchRequests();
}

// The web contents a page adopts come without the watch of the ones they replace.
void WebPage::watchRequests() { setUrlRequestInterceptor(requestWatch_); }

void WebPage::handleLoadEnded()
{
    loading_ = false;
    loadEnded_.restart();
}

// Qt raises loadingChanged right after loadFinished, with the status that tells a shown
// page from a stopped load: a load that ended stopped (the user's Stop, or a load that
// became a file download) leaves no new document; a failed one shows its error page.
bool WebPage::isDocumentShown(const QWebEngineLoadingInfo& info)
{
    return info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
           || info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
}

void WebPage::handleLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (isDocumentShown(info))
        hasDocument_ = true;
}

void WebPage::setServiceHost(const QString& host)
{
    serviceDomain_ = host.isEmpty() ? QString() : registrableDomain(host);
}

bool WebPage::isServiceSite(const QUrl& url) const
{
    return !serviceDomain_.isEmpty() && isWithinDomain(url.host(), serviceDomain_);
}

// The view's window, which outlives the view: a prompt inside its own event loop is never
// deleted with the view.
QWidget* WebPage::promptParent() const
{
    QWidget* view = QWebEngineView::forPage(this);
    return view ? view->window() : nullptr;
}

void WebPage::find(const QString& text, bool backward)
{
    const quint64 search = ++search_;
    if (text.isEmpty()) {
        findText(QString());
        return;
    }
    findText(text, backward ? FindBackward : FindFlags(),
             [page = QPointer<WebPage>(this), search](const QWebEngineFindTextResult& result) {
                 if (page && search == page->search_)
                     emit page->found(result.activeMatch(), result.numberOfMatches());
             });
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (isMainFrame) {
        if (type != NavigationTypeBackForward && type != NavigationTypeReload)
            emit newPlaceRequested();
        followWindowLanding(url, type);
    }
    const bool accepted = QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    if (accepted && isMainFrame)
        expectRequest(url);
    return accepted;
}

namespace {

QUrl requested(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); }

}

// A navigation that makes no request (a page of the engine's, a local file) leaves its
// address here; the few newest are kept.
void WebPage::expectRequest(const QUrl& url)
{
    constexpr qsizetype kExpected = 16;
    expected_.append(requested(url));
    if (expected_.size() > kExpected)
        expected_.removeFirst();
}

void WebPage::handleTopLevelRequest(const QUrl& url)
{
    if (!expected_.removeOne(requested(url)))
        downloadsAsked_.append(requested(url));
}

void WebPage::downloadArrived(const QUrl& url)
{
    if (downloadsAsked_.removeOne(requested(url)))
        emit downloadsAskedChanged();
}

void WebPage::watchWindowLanding() { landing_ = Landing::Opening; }

// The engine asks here about every step of a main-frame navigation, redirects included,
// before it goes: the page has not shown anything of the new address yet.
void WebPage::followWindowLanding(const QUrl& url, NavigationType type)
{
    if (landing_ == Landing::None)
        return;
    if (landing_ == Landing::Redirects && type != NavigationTypeRedirect) {
        landing_ = Landing::None;
        return;
    }
    landing_ = Landing::Redirects;
    if (!isServiceSite(url)) {
        landing_ = Landing::None;
        emit windowLandedOffSite();
    }
}

void WebPage::handleNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    if (request.isUserInitiated())
        emit windowRequested(request);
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
    if (isServiceSite(decision.url())) {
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
