#include "engine/webenginepane.h"
#include "engine/logging.h"

#include "core/typedaddress.h"
#include "engine/enginedownload.h"
#include "platform/prompts.h"
#include "platform/zoomsteps.h"

#include <QAuthenticator>
#include <QDir>
#include <QFileInfo>
#include <QPageRanges>
#include <QPrinter>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFindTextResult>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWheelEvent>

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
        if (!request->page()) {
            qCInfo(lcEngine) << "download dropped: no page started it";
            return;
        }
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
    : BrowserPane(parent), profile_(profile), prompts_(prompts),
      container_(new QWidget(parentWidget)), view_(new QWebEngineView(container_))
{
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    container_->setFocusProxy(view_);
    page_ = new QWebEnginePage(profile_, view_);
    view_->setPage(page_);
    connectPage();
    connect(view_, &QWebEngineView::printFinished, this, &WebEnginePane::handleViewPrintFinished);
    view_->installEventFilter(this);
    watchWheel();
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
    connect(page, &QWebEnginePage::pdfPrintingFinished, this,
            &WebEnginePane::handlePagePdfPrintingFinished);
    connect(page, &QWebEnginePage::findTextFinished, this,
            &WebEnginePane::handlePageFindTextFinished);
}

QWidget* WebEnginePane::widget() { return container_; }

QWebEngineView* WebEnginePane::view() const { return view_; }

QWebEnginePage* WebEnginePane::page() const { return page_; }

void WebEnginePane::setServiceHost(const QString& host) { serviceHost_ = host.toLower(); }

Status WebEnginePane::Navigate(const QString& address)
{
    if (!page_)
        return {};
    const Result<QUrl> url = urlForTypedAddress(address);
    if (!url) {
        qCInfo(lcEngine) << "Navigate refused:" << url.failure();
        return url.status();
    }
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
    const Result<QUrl> target = urlForPost(url);
    if (!target) {
        // The post data may hold a form's values: only the address is logged.
        qCInfo(lcEngine) << "Navigate2 refused:" << target.failure();
        return target.status();
    }
    // Built in this one object: a copy of a request loses its post data in Qt 6.4.
    QWebEngineHttpRequest request(target.value(), QWebEngineHttpRequest::Post);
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
    if (!hasDocument_ || printBusy_) {
        qCInfo(lcEngine) << "print skipped:" << (printBusy_ ? "a job is under way" : "no document");
        return;
    }
    // Busy from the prompt on: a modal prompt lets the page ask to print again meanwhile.
    printBusy_ = true;
    printer_ = prompts_->askPrinter(container_);
    if (!printer_ || !hasDocument_) {
        printer_.reset();
        printBusy_ = false;
        return;
    }
    // Qt's PDF output gets the engine's own PDF, whose text stays text; view->print would
    // paint pictures of the pages. A real printer still gets those pictures.
    if (printer_->outputFormat() == QPrinter::PdfFormat && !printer_->outputFileName().isEmpty()) {
        page_->printToPdf(printer_->outputFileName(), printer_->pageLayout(),
                          printer_->pageRanges());
        return;
    }
    view_->print(printer_.get());
}

bool WebEnginePane::hasDocument() const { return hasDocument_; }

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
    view_->removeEventFilter(this);
    for (QObject* child : view_->children())
        child->removeEventFilter(this);
    delete view_;
}

void WebEnginePane::findText(const QString& text, bool backward)
{
    if (!page_)
        return;
    if (text.isEmpty()) {
        stopFinding();
        return;
    }
    lastFindText_ = text;
    page_->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags());
}

void WebEnginePane::stopFinding()
{
    lastFindText_.clear();
    if (page_)
        page_->findText(QString());
}

qreal WebEnginePane::zoomFactor() const { return zoom_; }

void WebEnginePane::setZoomFactor(qreal factor)
{
    zoom_ = qBound(zoomsteps::kSteps.front(), factor, zoomsteps::kSteps.back());
    if (page_)
        page_->setZoomFactor(zoom_);
}

void WebEnginePane::reservePageTop(int height)
{
    if (container_ && container_->layout())
        container_->layout()->setContentsMargins(0, qMax(0, height), 0, 0);
}

void WebEnginePane::handlePageFindTextFinished(const QWebEngineFindTextResult& result)
{
    // The empty search that ends finding answers too; it is nobody's result.
    if (lastFindText_.isEmpty())
        return;
    emit FindTextFinished(result.activeMatch(), result.numberOfMatches());
}

// The page's render widget gets the wheel; it is made (and remade) by the view itself.
void WebEnginePane::watchWheel()
{
    if (!view_)
        return;
    for (QWidget* child : view_->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool WebEnginePane::eventFilter(QObject* watched, QEvent* event)
{
    // The view also passes events through here while its parent deletes it, when it is no
    // longer a view: ask what the object is rather than compare it with view_.
    if (event->type() == QEvent::ChildAdded && qobject_cast<QWebEngineView*>(watched))
        watchWheel();
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            if (delta != 0)
                setZoomFactor(zoomsteps::step(zoom_, delta > 0 ? 1 : -1));
            return true;
        }
    }
    return BrowserPane::eventFilter(watched, event);
}

void WebEnginePane::handleDownloadRequest(QWebEngineDownloadRequest* request)
{
    // A retried download goes back to its own place, without asking again.
    retries_.removeAll(nullptr);
    for (const QPointer<EngineDownload>& item : std::as_const(retries_)) {
        if (item->awaitingRetry() && item->url() == request->url()) {
            retries_.removeAll(item);
            item->attach(request);
            return;
        }
    }
    bool cancel = false;
    emit FileDownload(cancel);
    const QString path =
        cancel ? QString() : prompts_->askSavePath(container_, suggestedSavePath(request));
    if (path.isEmpty()) {
        qCInfo(lcEngine) << "download cancelled:"
                         << (cancel ? "by the FileDownload handler" : "no place to save it");
        request->cancel();
        return;
    }
    auto* item = new EngineDownload(
        QFileInfo(path).absoluteFilePath(), request->url(),
        [pane = QPointer<WebEnginePane>(this)](EngineDownload* retried) {
            return pane && pane->refetchDownload(retried);
        },
        this);
    item->attach(request);
    emit DownloadAccepted(item);
}

bool WebEnginePane::refetchDownload(EngineDownload* item)
{
    if (!page_)
        return false;
    retries_.append(item);
    page_->download(item->url());
    return true;
}

QString WebEnginePane::suggestedSavePath(const QWebEngineDownloadRequest* request) const
{
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    return folder.filePath(request->suggestedFileName());
}

void WebEnginePane::handlePageLoadStarted() { emit DownloadBegin(); }

void WebEnginePane::handlePageLoadFinished(bool ok)
{
    Q_UNUSED(ok);
    // The zoom is the pane's, whatever page or site it shows next.
    if (page_ && !qFuzzyCompare(page_->zoomFactor(), zoom_))
        page_->setZoomFactor(zoom_);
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

void WebEnginePane::handlePageLinkHovered(const QString& url) { emit StatusTextChange(url); }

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
    qCInfo(lcEngine) << "the renderer ended; the page is gone until Refresh";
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

void WebEnginePane::handlePagePdfPrintingFinished(const QString& filePath, bool success)
{
    Q_UNUSED(filePath);
    handleViewPrintFinished(success);
}

#include "webenginepane.moc"
