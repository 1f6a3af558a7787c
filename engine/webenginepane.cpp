#include "engine/webenginepane.h"
#include "engine/logging.h"

#include "engine/contextmenu.h"
#include "engine/downloadgate.h"
#include "engine/downloadrouter.h"
#include "engine/printjob.h"
#include "engine/webpage.h"
#include "engine/wheelzoom.h"
#include "platform/zoomsteps.h"

#include <QVBoxLayout>
#include <QWebEngineFindTextResult>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineView>

namespace {

bool isDocumentShown(const QWebEngineLoadingInfo& info)
{
    // A load that ended stopped (the user's Stop, or a load that became a file
    // download) leaves no new document; a failed one shows its error page.
    return info.status() == QWebEngineLoadingInfo::LoadSucceededStatus
           || info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
}

}

WebEnginePane::WebEnginePane(QWebEngineProfile* profile, EnginePrompts* prompts,
                             QWidget* parentWidget, QObject* parent)
    : BrowserPane(parent), prompts_(prompts), container_(new QWidget(parentWidget)),
      view_(new QWebEngineView(container_)), page_(new WebPage(profile, prompts, view_)),
      printJob_(new PrintJob(prompts, this)),
      wheelZoom_(new WheelZoom(
          [this](int direction) { setZoomFactor(zoomsteps::step(zoom_, direction)); }, this)),
      downloadGate_(new DownloadGate(this))
{
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    container_->setFocusProxy(view_);
    view_->setPage(page_);
    connectPage();
    wheelZoom_->watch(view_);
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

void WebEnginePane::connectPage()
{
    WebPage* page = page_;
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
    connect(page, &QWebEnginePage::findTextFinished, this,
            &WebEnginePane::handlePageFindTextFinished);
}

QWidget* WebEnginePane::widget() { return container_; }

QWebEngineView* WebEnginePane::view() const { return view_; }

QWebEnginePage* WebEnginePane::page() const { return page_; }

void WebEnginePane::setServiceHost(const QString& host)
{
    if (page_)
        page_->setServiceHost(host);
}

// The program's own loads and history steps are the user's: the next page may ask for a
// download once.
void WebEnginePane::load(const QUrl& url)
{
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

void WebEnginePane::GoBack() { triggerPageAction(QWebEnginePage::Back); }
void WebEnginePane::GoForward() { triggerPageAction(QWebEnginePage::Forward); }
void WebEnginePane::Stop() { triggerPageAction(QWebEnginePage::Stop); }
void WebEnginePane::Refresh() { triggerPageAction(QWebEnginePage::Reload); }

void WebEnginePane::PrintWithPrompt()
{
    if (!hasDocument_) {
        qCInfo(lcEngine) << "print skipped: no document";
        return;
    }
    printJob_->start(view_, [this] { return hasDocument_; });
}

bool WebEnginePane::hasDocument() const { return hasDocument_; }

void WebEnginePane::release()
{
    hasDocument_ = false;
    loading_ = false;
    if (!page_)
        return;
    page_->triggerAction(QWebEnginePage::Stop);
    page_->disconnect(this);
    // Deleting the page ends its web contents, and with them its renderer process.
    delete page_;
    wheelZoom_->unwatch(view_);
    downloadGate_->unwatch(view_);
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

bool WebEnginePane::passDownloadGate() { return downloadGate_->pass(); }

bool WebEnginePane::allowsDownload()
{
    PaneDecision decision;
    emit downloadRequested(decision);
    return !decision.isCancelled();
}

void WebEnginePane::acceptDownload(DownloadItem* item) { emit downloadAccepted(item); }

void WebEnginePane::reservePageTop(int height)
{
    if (container_ && container_->layout())
        container_->layout()->setContentsMargins(0, qMax(0, height), 0, 0);
}
void WebEnginePane::refuseDownload(const QString& text) { emit downloadRefused(text); }

void WebEnginePane::handlePageFindTextFinished(const QWebEngineFindTextResult& result)
{
    // The empty search that ends finding answers too; it is nobody's result.
    if (lastFindText_.isEmpty())
        return;
    emit findTextFinished(result.activeMatch(), result.numberOfMatches());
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

// Qt raises loadingChanged right after loadFinished, with the status that tells a
// shown page from a stopped load.
void WebEnginePane::handlePageLoadingChanged(const QWebEngineLoadingInfo& info)
{
    if (!isDocumentShown(info))
        return;
    hasDocument_ = true;
    emit documentLoaded(info.url());
}

void WebEnginePane::handlePageRenderProcessTerminated(int terminationStatus)
{
    // The shown document went with its renderer; Refresh brings it back.
    qCInfo(lcEngine) << "the renderer ended; the page is gone until Refresh";
    hasDocument_ = false;
    loading_ = false;
    if (terminationStatus != QWebEnginePage::NormalTerminationStatus)
        emit rendererGone();
}
