#include "engine/webenginepane.h"
#include "engine/logging.h"

#include "core/typedaddress.h"
#include "engine/contextmenu.h"
#include "engine/downloadgate.h"
#include "engine/printjob.h"
#include "engine/webpage.h"
#include "engine/wheelzoom.h"
#include "platform/zoomsteps.h"

#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

WebEnginePane::WebEnginePane(QWebEngineProfile* profile, EnginePrompts* prompts,
                             QWidget* parentWidget, QObject* parent)
    : DownloadHost(parent), profile_(profile), prompts_(prompts),
      container_(new QWidget(parentWidget)), view_(new QWebEngineView(container_)),
      pages_([this](const QWebEnginePage* page) { return printJob_->printingPage(page); }),
      printJob_(new PrintJob(prompts, this)),
      wheelZoom_(new WheelZoom(
          [this](int direction) { setZoomFactor(zoomsteps::step(zoom_, direction)); }, this)),
      downloadGate_(new DownloadGate(this))
{
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    container_->setFocusProxy(view_);
    WebPage* const first = makePage();
    pages_.push(first);
    show(first);
    // A page dropped while the engine made its PDF may go now.
    connect(printJob_, &PrintJob::finished, this, [this] { pages_.busyEnded(); });
    wheelZoom_->watch(view_);
    connect(printJob_, &PrintJob::finished, this, &BrowserPane::printFinished);
    new ContextMenu(this, view_);
    downloadGate_->watch(view_);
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
    auto* page = new WebPage(profile_, prompts_);
    page->setServiceHost(serviceHost_);
    page->setZoomFactor(zoom_);
    connect(page, &WebPage::windowRequested, this, &WebEnginePane::handlePageWindowRequested);
    return page;
}

// The view shows the page and its events become the pane's; the page it replaces is
// frozen: kept whole, running nothing, until it is shown again.
void WebEnginePane::show(WebPage* page)
{
    WebPage* const hidden = page_;
    if (hidden) {
        hidden->disconnect(this);
        connect(hidden, &WebPage::windowRequested, this, &WebEnginePane::handlePageWindowRequested);
    }
    page_ = page;
    pages_.show(page);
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
    connect(page, &WebPage::found, this, &BrowserPane::findTextFinished);
    connect(page, &WebPage::newPlaceRequested, this, [this] { pages_.dropAhead(); });
}

QWidget* WebEnginePane::widget() { return container_; }

QWebEngineView* WebEnginePane::view() const { return view_; }

QWebEnginePage* WebEnginePane::page() const { return page_; }

int WebEnginePane::pageCount() const { return int(pages_.pages().size()); }

bool WebEnginePane::holdsPage(const QWebEnginePage* page) const { return pages_.reaches(page); }

bool WebEnginePane::isLoading() const { return page_ && page_->isLoading(); }

void WebEnginePane::setServiceHost(const QString& host)
{
    serviceHost_ = host;
    for (WebPage* page : pages_.pages())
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
    WebEnginePane* target = this;
    if (offSiteWindows_ && offSiteWindows_->page_ && page_
        && !page_->isServiceSite(request.requestedUrl()))
        target = offSiteWindows_;
    if (!target->page_)
        return;
    WebPage* const page = target->makePage();
    target->pages_.push(page);
    target->show(page);
    request.openIn(page);
    page->watchRequests();
    if (target != this) {
        emit target->windowArrived();
    } else if (offSiteWindows_) {
        // Where the window lands is known only once its redirects are followed. It moves
        // after the engine's question about the redirect has been answered, also when it
        // is no longer the page shown here (the page is the context: the connection lasts
        // while it is hidden, and goes with it).
        page->watchWindowLanding();
        connect(
            page, &WebPage::windowLandedOffSite, page,
            [this, page] { handlePageWindowLandedOffSite(page); }, Qt::QueuedConnection);
    }
}

// A window opened on the service's site whose address led elsewhere (a click-through
// address of a listed site) opens in the site browser, as a direct link to that site does:
// this pane shows again what it showed before.
void WebEnginePane::handlePageWindowLandedOffSite(WebPage* page)
{
    WebEnginePane* const target = offSiteWindows_;
    if (!target || !target->page_ || !pages_.holds(page))
        return;
    const bool shown = page == page_;
    pages_.take(page);
    if (shown) {
        if (WebPage* const before = pages_.shown()) {
            showKept(before);
        } else {
            WebPage* const blank = makePage();
            pages_.push(blank);
            show(blank);
        }
    }
    page->disconnect(this);
    target->openWindowHere(page);
}

void WebEnginePane::openWindowHere(WebPage* page)
{
    connect(page, &WebPage::windowRequested, this, &WebEnginePane::handlePageWindowRequested);
    pages_.push(page);
    show(page);
    if (page->isLoading())
        emit loadStarted();
    else
        emit urlChanged(page->url());
    emit windowArrived();
}

// Back and Forward go through the shown page's own history first, then to the page kept
// before (or after) it; showing another page is a navigation to the pane's handlers.
bool WebEnginePane::showBeside(int step)
{
    WebPage* const page = pages_.beside(step);
    if (!page)
        return false;
    showKept(page);
    return true;
}

// A kept page still loading ends its load with the pane's events, as the shown one does.
void WebEnginePane::showKept(WebPage* page)
{
    emit loadStarted();
    show(page);
    emit urlChanged(page->url());
    if (page->isLoading())
        return;
    emit loadFinished();
    if (page->hasDocument())
        emit documentLoaded(page->url());
}

void WebEnginePane::GoBack()
{
    if (page_ && !page_->history()->canGoBack() && showBeside(-1))
        return;
    triggerPageAction(QWebEnginePage::Back);
}

void WebEnginePane::GoForward()
{
    if (page_ && !page_->history()->canGoForward() && showBeside(1))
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

// The engine fails hard when a page stops while it makes the page's PDF: the print job
// holds the Stop back until it is over.
void WebEnginePane::Stop()
{
    downloadGate_->open();
    printJob_->stopPage(page_);
}

void WebEnginePane::Refresh() { triggerPageAction(QWebEnginePage::Reload); }

void WebEnginePane::PrintWithPrompt()
{
    if (!hasDocument()) {
        qCInfo(lcEngine) << "print skipped: no document";
        return;
    }
    // The prompt's parent outlives the view, which goes with release().
    printJob_->start(page_, view_->window(), [this] { return hasDocument(); });
}

bool WebEnginePane::isPrinting() const { return printJob_->printing(); }

void WebEnginePane::cancelPrint()
{
    // The engine goes on making the PDF, and a Stop meanwhile brings it down.
    printGivenUp_ = printGivenUp_ || printJob_->printing();
    printJob_->abandon();
}

bool WebEnginePane::hasDocument() const { return page_ && page_->hasDocument(); }

void WebEnginePane::release()
{
    // A page stopped or deleted while the engine makes its PDF fails hard: the PDF first.
    printJob_->waitUntilPdfMade();
    if (!page_)
        return;
    if (!printJob_->printing() && !printGivenUp_)
        page_->triggerAction(QWebEnginePage::Stop);
    printJob_->abandon();
    page_->disconnect(this);
    // Deleting a page ends its web contents, and with them its renderer process.
    pages_.clear();
    // The view goes with the window when the window is deleted before the pane.
    if (view_) {
        wheelZoom_->unwatch(view_);
        downloadGate_->unwatch(view_);
        delete view_;
    }
}

void WebEnginePane::findText(const QString& text, bool backward)
{
    if (page_)
        page_->find(text, backward);
}

void WebEnginePane::stopFinding() { findText(QString(), false); }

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

void WebEnginePane::handlePageLoadStarted() { emit loadStarted(); }

void WebEnginePane::handlePageLoadFinished()
{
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
    if (terminationStatus != QWebEnginePage::NormalTerminationStatus)
        emit rendererGone();
}
