#include "engine/webenginepane.h"
#include "engine/logging.h"

#include "core/typedaddress.h"
#include "engine/contextmenu.h"
#include "engine/downloadgate.h"
#include "engine/downloadrouter.h"
#include "engine/printjob.h"
#include "engine/webpage.h"
#include "engine/wheelzoom.h"
#include "platform/zoomsteps.h"

#include <QVBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>
#include <utility>

WebEnginePane::WebEnginePane(QWebEngineProfile* profile, EnginePrompts* prompts,
                             QWidget* parentWidget, QObject* parent)
    : BrowserPane(parent), profile_(profile), prompts_(prompts),
      container_(new QWidget(parentWidget)), view_(new QWebEngineView(container_)),
      printJob_(new PrintJob(prompts, this)),
      wheelZoom_(new WheelZoom(
          [this](int direction) { setZoomFactor(zoomsteps::step(zoom_, direction)); }, this)),
      downloadGate_(new DownloadGate(this))
{
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    container_->setFocusProxy(view_);
    pages_.append(makePage());
    show(pages_.first());
    wheelZoom_->watch(view_);
    new ContextMenu(this, view_);
    downloadGate_->watch(view_);
    connect(printJob_, &PrintJob::finished, this, &WebEnginePane::handlePrintJobFinished);
    if (DownloadRouter* router = DownloadRouter::of(profile))
        router->addPane(this);
}

WebEnginePane::~WebEnginePane()
{
    release();
    delete container_;
}

WebPage* WebEnginePane::makePage()
{
    auto* page = new WebPage(profile_, prompts_, this);
    page->setServiceHost(serviceHost_);
    page->setZoomFactor(zoom_);
    connect(page, &WebPage::windowRequested, this, &WebEnginePane::handlePageWindowRequested);
    return page;
}

// The view shows the page, its events become the pane's, and the page it replaces is
// frozen: kept whole, running nothing, until it is shown again.
void WebEnginePane::show(WebPage* page)
{
    if (page_) {
        page_->disconnect(this);
        connect(page_, &WebPage::windowRequested, this, &WebEnginePane::handlePageWindowRequested);
    }
    WebPage* const hidden = page_;
    page_ = page;
    page->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    view_->setPage(page);
    if (hidden && hidden->lifecycleState() == QWebEnginePage::LifecycleState::Active)
        hidden->setLifecycleState(QWebEnginePage::LifecycleState::Frozen);
    page->setZoomFactor(zoom_);
    connect(page, &QWebEnginePage::loadStarted, this, &WebEnginePane::handlePageLoadStarted);
    connect(page, &QWebEnginePage::loadFinished, this, &WebEnginePane::handlePageLoadFinished);
    connect(page, &QWebEnginePage::loadingChanged, this, &WebEnginePane::handlePageLoadingChanged);
    connect(page, &QWebEnginePage::urlChanged, this, &BrowserPane::urlChanged);
    connect(page, &QWebEnginePage::linkHovered, this, &BrowserPane::linkHovered);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                handlePageRenderProcessTerminated(status);
            });
    connect(page, &QWebEnginePage::printRequested, this, &WebEnginePane::PrintWithPrompt);
    connect(page, &WebPage::newPlaceRequested, this, &WebEnginePane::dropPagesAhead);
}

// The shown page goes somewhere new, as a link followed after Back does: the pages kept
// ahead of it go, as its own history ahead goes.
void WebEnginePane::dropPagesAhead()
{
    const qsizetype shown = pages_.indexOf(page_);
    while (shown >= 0 && pages_.size() > shown + 1)
        delete pages_.takeLast();
}

QWidget* WebEnginePane::widget() { return container_; }

QWebEngineView* WebEnginePane::view() const { return view_; }

QWebEnginePage* WebEnginePane::page() const { return page_; }

bool WebEnginePane::holdsPage(const QWebEnginePage* page) const
{
    return page && std::find(pages_.cbegin(), pages_.cend(), page) != pages_.cend();
}

void WebEnginePane::setServiceHost(const QString& host)
{
    serviceHost_ = host;
    for (WebPage* page : std::as_const(pages_))
        page->setServiceHost(host);
}

void WebEnginePane::openWindowsOffSiteIn(BrowserPane* other)
{
    offSiteWindows_ = qobject_cast<WebEnginePane*>(other);
}

// The window opens as the engine opened it, so a form's POST body, the referrer and the
// engine's checks for page-started navigations all stay.
void WebEnginePane::handlePageWindowRequested(QWebEngineNewWindowRequest& request)
{
    if (offSiteWindows_ && offSiteWindows_->page_ && page_
        && !page_->isServiceSite(request.requestedUrl())) {
        offSiteWindows_->openWindow(request);
        emit offSiteWindows_->windowArrived();
        return;
    }
    openWindow(request);
}

void WebEnginePane::openWindow(QWebEngineNewWindowRequest& request)
{
    if (!page_)
        return;
    dropPagesAhead();
    while (pages_.size() > kKeptPages)
        delete pages_.takeFirst();
    WebPage* const page = makePage();
    pages_.append(page);
    show(page);
    request.openIn(page);
}

// Back and Forward go through the shown page's own history first, then to the page kept
// before (or after) it. Switching pages is a navigation to the pane's handlers.
bool WebEnginePane::switchTo(qsizetype index)
{
    if (!page_ || index < 0 || index >= pages_.size())
        return false;
    WebPage* const page = pages_.at(index);
    emit loadStarted();
    show(page);
    emit urlChanged(page->url());
    emit loadFinished();
    if (page->hasDocument())
        emit documentLoaded(page->url());
    return true;
}

void WebEnginePane::GoBack()
{
    if (page_ && !page_->history()->canGoBack() && switchTo(pages_.indexOf(page_) - 1))
        return;
    triggerPageAction(QWebEnginePage::Back);
}

void WebEnginePane::GoForward()
{
    if (page_ && !page_->history()->canGoForward() && switchTo(pages_.indexOf(page_) + 1))
        return;
    triggerPageAction(QWebEnginePage::Forward);
}

// The engine acts on its debug addresses before any navigation check of the page: they
// are stopped here, whatever called load. The program's own loads and history steps are
// the user's: the next page may ask for a download once.
void WebEnginePane::load(const QUrl& url)
{
    if (!isWebAddress(url)) {
        qCInfo(lcEngine) << "refused to open an address that is not a web address";
        return;
    }
    downloadGate_->open();
    if (page_)
        page_->load(url);
}

void WebEnginePane::post(const QUrl& url, const QByteArray& body, const HeaderList& headers)
{
    if (!page_)
        return;
    downloadGate_->open();
    // Built in this one object: a copy of a request loses its post data in Qt 6.4.
    QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
    request.setPostData(body);
    for (const auto& [name, value] : headers)
        request.setHeader(name, value);
    page_->load(request);
}

QUrl WebEnginePane::url() const { return page_ ? page_->url() : QUrl(); }

void WebEnginePane::triggerPageAction(int action)
{
    downloadGate_->open();
    if (page_)
        page_->triggerAction(QWebEnginePage::WebAction(action));
}

void WebEnginePane::Stop()
{
    if (printJob_->printing()) {
        stopAfterPrint_ = true;
        return;
    }
    triggerPageAction(QWebEnginePage::Stop);
}

void WebEnginePane::handlePrintJobFinished()
{
    if (std::exchange(stopAfterPrint_, false))
        triggerPageAction(QWebEnginePage::Stop);
}

void WebEnginePane::Refresh() { triggerPageAction(QWebEnginePage::Reload); }

void WebEnginePane::PrintWithPrompt()
{
    if (!hasDocument()) {
        qCInfo(lcEngine) << "print skipped: no document";
        return;
    }
    printJob_->start(page_, view_, [this] { return hasDocument(); });
}

bool WebEnginePane::hasDocument() const { return page_ && page_->hasDocument(); }

void WebEnginePane::release()
{
    if (!page_)
        return;
    // Deleting a page stops it; a Stop first would fail hard in a print under way.
    if (!printJob_->printing())
        page_->triggerAction(QWebEnginePage::Stop);
    printJob_->abandon();
    page_->disconnect(this);
    loading_ = false;
    // Deleting a page ends its web contents, and with them its renderer process.
    qDeleteAll(std::exchange(pages_, {}));
    // The view goes with the window when the window is deleted before the pane.
    if (view_) {
        wheelZoom_->unwatch(view_);
        downloadGate_->unwatch(view_);
        delete view_;
    }
}

// Typing finds as it goes, each letter a new search; the engine still answers the searches
// it dropped for a newer one, with no matches. Only the newest search's answer counts.
void WebEnginePane::findText(const QString& text, bool backward)
{
    if (!page_)
        return;
    if (text.isEmpty()) {
        stopFinding();
        return;
    }
    const quint64 search = ++findSearch_;
    page_->findText(
        text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
        [pane = QPointer<WebEnginePane>(this), search](const QWebEngineFindTextResult& result) {
            if (pane && search == pane->findSearch_)
                emit pane->findTextFinished(result.activeMatch(), result.numberOfMatches());
        });
}

void WebEnginePane::stopFinding()
{
    // The empty search that ends finding answers too; it is nobody's result.
    ++findSearch_;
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

bool WebEnginePane::allowsDownload()
{
    PaneDecision decision;
    emit downloadRequested(decision);
    return !decision.isCancelled();
}

bool WebEnginePane::passDownloadGate() { return downloadGate_->pass(); }

void WebEnginePane::acceptDownload(DownloadItem* item) { emit downloadAccepted(item); }

void WebEnginePane::refuseDownload(const QString& text) { emit downloadRefused(text); }

void WebEnginePane::reservePageTop(int height)
{
    if (container_ && container_->layout())
        container_->layout()->setContentsMargins(0, qMax(0, height), 0, 0);
}

void WebEnginePane::handlePageLoadStarted()
{
    loading_ = true;
    emit loadStarted();
}

void WebEnginePane::handlePageLoadFinished()
{
    loading_ = false;
    // The zoom is the pane's, whatever page or site it shows next.
    if (page_ && !qFuzzyCompare(page_->zoomFactor(), zoom_))
        page_->setZoomFactor(zoom_);
    emit loadFinished();
}

void WebEnginePane::handlePageLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (WebPage::isDocumentShown(info))
        emit documentLoaded(info.url());
}

void WebEnginePane::handlePageRenderProcessTerminated(int terminationStatus)
{
    // The shown document went with its renderer; Refresh brings it back.
    qCInfo(lcEngine) << "the renderer ended; the page is gone until Refresh";
    loading_ = false;
    if (terminationStatus != QWebEnginePage::NormalTerminationStatus)
        emit rendererGone();
}
