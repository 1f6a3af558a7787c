#include "engine/webenginepane.h"

#include "platform/prompts.h"
#include "core/typedaddress.h"

#include <QAuthenticator>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {

// downloadRequested belongs to the profile, not to a page: one router per profile hands
// each request to the pane whose page started it. A request no pane takes is dropped.
class DownloadRouter : public QObject {
    Q_OBJECT
public:
    static void add(QWebEngineProfile* profile, WebEnginePane* pane)
    {
        auto* router = profile->findChild<DownloadRouter*>(QString(), Qt::FindDirectChildrenOnly);
        if (!router)
            router = new DownloadRouter(profile);
        router->panes_.removeAll(nullptr);
        router->panes_.append(pane);
    }

private:
    explicit DownloadRouter(QWebEngineProfile* profile) : QObject(profile)
    {
        connect(profile, &QWebEngineProfile::downloadRequested, this,
                &DownloadRouter::handleProfileDownloadRequested);
    }

    void handleProfileDownloadRequested(QWebEngineDownloadRequest* request)
    {
        if (!request->page())
            return;
        for (const QPointer<WebEnginePane>& pane : std::as_const(panes_)) {
            if (pane && pane->page() == request->page()) {
                pane->handleDownloadRequest(request);
                return;
            }
        }
    }

    QList<QPointer<WebEnginePane>> panes_;
};

bool isDocumentShown(const QWebEngineLoadingInfo& info)
{
    // A load that ended stopped (the user's Stop, or a load that became a file
    // download) leaves no new document; a failed one shows its error page.
    return info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
        || info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
}

}

HeaderList parseHeaderLines(const QString& headers)
{
    HeaderList result;
    const QStringList lines = headers.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString name = line.left(colon).trimmed();
        if (name.isEmpty())
            continue;
        result.append({name.toLatin1(), line.mid(colon + 1).trimmed().toLatin1()});
    }
    return result;
}

WebEnginePane::WebEnginePane(QWebEngineProfile* profile, EnginePrompts* prompts,
                             QWidget* parentWidget, QObject* parent)
    : BrowserPane(parent)
    , profile_(profile)
    , prompts_(prompts)
    , container_(new QWidget(parentWidget))
    , view_(new QWebEngineView(container_))
{
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    container_->setFocusProxy(view_);
    page_ = new QWebEnginePage(profile_, view_);
    view_->setPage(page_);
    connectPage();
    connect(view_, &QWebEngineView::printFinished, this, &WebEnginePane::handleViewPrintFinished);
    DownloadRouter::add(profile_, this);
}

WebEnginePane::~WebEnginePane()
{
    release();
    delete container_;
}

void WebEnginePane::connectPage()
{
    QWebEnginePage* page = page_;
    connect(page, &QWebEnginePage::loadStarted, this, &WebEnginePane::handlePageLoadStarted);
    connect(page, &QWebEnginePage::loadFinished, this, &WebEnginePane::handlePageLoadFinished);
    connect(page, &QWebEnginePage::loadingChanged, this, &WebEnginePane::handlePageLoadingChanged);
    connect(page, &QWebEnginePage::urlChanged, this, &WebEnginePane::handlePageUrlChanged);
    connect(page, &QWebEnginePage::linkHovered, this, &WebEnginePane::handlePageLinkHovered);
    connect(page, &QWebEnginePage::newWindowRequested, this,
            &WebEnginePane::handlePageNewWindowRequested);
    connect(page, &QWebEnginePage::authenticationRequired, this,
            &WebEnginePane::handlePageAuthenticationRequired);
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            &WebEnginePane::handlePageProxyAuthenticationRequired);
    connect(page, &QWebEnginePage::certificateError, this,
            &WebEnginePane::handlePageCertificateError);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                handlePageRenderProcessTerminated(status);
            });
    connect(page, &QWebEnginePage::printRequested, this, &WebEnginePane::PrintWithPrompt);
}

QWidget* WebEnginePane::widget()
{
    return container_;
}

QWebEngineView* WebEnginePane::view() const
{
    return view_;
}

QWebEnginePage* WebEnginePane::page() const
{
    return page_;
}

void WebEnginePane::setServiceHost(const QString& host)
{
    serviceHost_ = host.toLower();
}

Status WebEnginePane::Navigate(const QString& address)
{
    if (!page_)
        return {};
    const Result<QUrl> url = urlForTypedAddress(address);
    if (!url)
        return url.status();
    if (!url.value().isEmpty())
        page_->load(url.value());
    return {};
}

Status WebEnginePane::Navigate2(const QString& url, qint16 flags, const QString& targetFrameName,
                                const QByteArray& postData, const QString& headers)
{
    Q_UNUSED(flags);
    Q_UNUSED(targetFrameName);
    if (!page_)
        return {};
    const QUrl target(url, QUrl::StrictMode);
    if (!target.isValid() || (target.scheme() != u"http" && target.scheme() != u"https"))
        return Status::fail(errors::NavigateRefused,
                            QStringLiteral("Cannot post to the address \"%1\".").arg(url));
    // Built in this one object: a copy of a request loses its post data in Qt 6.4.
    QWebEngineHttpRequest request(target, QWebEngineHttpRequest::Post);
    request.setPostData(postData);
    for (const auto& [name, value] : parseHeaderLines(headers))
        request.setHeader(name, value);
    page_->load(request);
    return {};
}

void WebEnginePane::GoBack()
{
    if (page_)
        page_->triggerAction(QWebEnginePage::Back);
}

void WebEnginePane::GoForward()
{
    if (page_)
        page_->triggerAction(QWebEnginePage::Forward);
}

void WebEnginePane::Stop()
{
    if (page_)
        page_->triggerAction(QWebEnginePage::Stop);
}

void WebEnginePane::Refresh()
{
    if (page_)
        page_->triggerAction(QWebEnginePage::Reload);
}

void WebEnginePane::PrintWithPrompt()
{
    if (!hasDocument_ || printBusy_)
        return;
    // Busy from the prompt on: a modal prompt lets the page ask to print again meanwhile.
    printBusy_ = true;
    printer_ = prompts_->askPrinter(container_);
    if (!printer_ || !hasDocument_) {
        printer_.reset();
        printBusy_ = false;
        return;
    }
    view_->print(printer_.get());
}

bool WebEnginePane::hasDocument() const
{
    return hasDocument_;
}

QString WebEnginePane::LocationURL() const
{
    return page_ ? page_->url().toString(QUrl::FullyEncoded) : QString();
}

void WebEnginePane::release()
{
    hasDocument_ = false;
    if (!page_)
        return;
    page_->triggerAction(QWebEnginePage::Stop);
    page_->disconnect(this);
    // Deleting the page ends its web contents, and with them its renderer process.
    delete page_;
    delete view_;
}

void WebEnginePane::handleDownloadRequest(QWebEngineDownloadRequest* request)
{
    bool cancel = false;
    emit FileDownload(cancel);
    const QString path =
        cancel ? QString() : prompts_->askSavePath(container_, suggestedSavePath(request));
    if (path.isEmpty()) {
        request->cancel();
        return;
    }
    const QFileInfo target(path);
    request->setDownloadDirectory(target.absolutePath());
    request->setDownloadFileName(target.fileName());
    request->accept();
}

QString WebEnginePane::suggestedSavePath(const QWebEngineDownloadRequest* request) const
{
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    return folder.filePath(request->suggestedFileName());
}

void WebEnginePane::handlePageLoadStarted()
{
    emit DownloadBegin();
}

void WebEnginePane::handlePageLoadFinished(bool ok)
{
    Q_UNUSED(ok);
    emit DownloadComplete();
}

// Qt raises loadingChanged right after loadFinished, with the status that tells a
// shown page from a stopped load.
void WebEnginePane::handlePageLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (!isDocumentShown(info))
        return;
    hasDocument_ = true;
    emit DocumentComplete(info.url().toString(QUrl::FullyEncoded));
}

void WebEnginePane::handlePageUrlChanged(const QUrl& url)
{
    emit NavigateComplete2(url.toString(QUrl::FullyEncoded));
}

void WebEnginePane::handlePageLinkHovered(const QString& url)
{
    emit StatusTextChange(url);
}

// A window a script opens without the user's click is dropped, as a popup blocker drops
// it. One the user asked for replaces this pane's page as the engine opened it, so a
// form's POST body, the referrer and the engine's checks for page-started navigations
// all stay; the page object, and with it every connection above, remains.
void WebEnginePane::handlePageNewWindowRequested(QWebEngineNewWindowRequest& request)
{
    if (!request.isUserInitiated())
        return;
    request.openIn(page_);
}

void WebEnginePane::handlePageAuthenticationRequired(const QUrl& url, QAuthenticator* authenticator)
{
    askCredentials(url, authenticator, QString());
}

void WebEnginePane::handlePageProxyAuthenticationRequired(const QUrl& url,
                                                          QAuthenticator* authenticator,
                                                          const QString& proxyHost)
{
    // The engine names no host for some proxies; the prompt must still say it is one.
    askCredentials(url, authenticator, proxyHost.isEmpty() ? tr("(proxy)") : proxyHost);
}

void WebEnginePane::askCredentials(const QUrl& url, QAuthenticator* authenticator,
                                   const QString& proxyHost)
{
    QString user;
    QString password;
    if (!prompts_->askCredentials(container_, url, authenticator->realm(), proxyHost, &user,
                                  &password)) {
        *authenticator = QAuthenticator();
        return;
    }
    authenticator->setUser(user);
    authenticator->setPassword(password);
}

void WebEnginePane::handlePageCertificateError(const QWebEngineCertificateError& error)
{
    // The copy shares the pending decision; deferring keeps it open while the prompt is up.
    QWebEngineCertificateError decision = error;
    // The account's password and site queries go to the service host: no exception there.
    if (!serviceHost_.isEmpty() && decision.url().host().toLower() == serviceHost_) {
        decision.rejectCertificate();
        return;
    }
    decision.defer();
    if (decision.isOverridable()
        && prompts_->askCertificateException(container_, decision.url(), decision.description()))
        decision.acceptCertificate();
    else
        decision.rejectCertificate();
}

void WebEnginePane::handlePageRenderProcessTerminated(int terminationStatus)
{
    // The shown document went with its renderer; Refresh brings it back.
    hasDocument_ = false;
    if (terminationStatus != QWebEnginePage::NormalTerminationStatus)
        emit RendererGone();
}

void WebEnginePane::handleViewPrintFinished(bool success)
{
    Q_UNUSED(success);
    printer_.reset();
    printBusy_ = false;
}

#include "webenginepane.moc"
