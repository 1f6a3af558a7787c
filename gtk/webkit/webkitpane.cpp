#include "webkit/webkitpane.h"
#include "webkit/logging.h"

#include "core/typedaddress.h"
#include "platform/zoomsteps.h"
#include "webkit/contextmenu.h"
#include "webkit/downloadgate.h"
#include "webkit/formpost.h"
#include "webkit/pagefind.h"
#include "webkit/pagepolicy.h"
#include "webkit/printjob.h"
#include "webkit/webcontext.h"
#include "webkit/wheelzoom.h"

#include <QTimer>

#include <webkit2/webkit2.h>

WebKitPane::WebKitPane(WebContext* context, EnginePrompts* prompts, QObject* parent)
    : DownloadHost(parent), context_(context), prompts_(prompts),
      container_(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)))),
      policy_(new PagePolicy(
          prompts, [this] { return promptParent(); }, this)),
      find_(new PageFind(this)),
      wheelZoom_(new WheelZoom(
          [this](int direction) { setZoomFactor(zoomsteps::step(zoom_, direction)); }, this)),
      contextMenu_(new ContextMenu(this, this)), printJob_(new PrintJob(prompts, this)),
      downloadGate_(new DownloadGate(this)), formPost_(new FormPost(this))
{
    gtk_widget_show(container_);
    makeView();
    connect(policy_, &PagePolicy::windowRequested, this, &WebKitPane::handlePolicyWindowRequested,
            Qt::DirectConnection);
    connect(policy_, &PagePolicy::windowLeftSite, this, &WebKitPane::handlePolicyWindowLeftSite,
            Qt::DirectConnection);
    connect(policy_, &PagePolicy::certificateQuestionPending, this,
            &WebKitPane::handlePolicyCertificateQuestionPending);
    connect(policy_, &PagePolicy::certificateAnswered, this,
            &WebKitPane::handlePolicyCertificateAnswered);
    connect(find_, &PageFind::found, this, &BrowserPane::findTextFinished);
    connect(printJob_, &PrintJob::finished, this,
            [this](bool, const QString& why) { Q_EMIT printFinished(why); });
    connect(formPost_, &FormPost::failed, this, &WebKitPane::handleFormPostFailed);
    if (DownloadRouter* router = context_->downloads())
        router->addPane(this);
}

WebKitPane::~WebKitPane()
{
    release();
    gtk_widget_destroy(container_);
    g_object_unref(container_);
}

void WebKitPane::makeView()
{
    view_ = WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_->context(), "settings", context_->settings(),
        "user-content-manager", context_->contentManager(), nullptr)));
    webkit_web_view_set_zoom_level(view_, zoom_);
    gtk_box_pack_start(GTK_BOX(container_), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_widget_show(GTK_WIDGET(view_));
    wireView();
    policy_->attach(view_);
    find_->attach(view_);
    wheelZoom_->attach(view_);
    contextMenu_->attach(view_);
    printJob_->attach(view_, [this] { PrintWithPrompt(); });
    downloadGate_->attach(view_);
}

void WebKitPane::wireView()
{
    g_signal_connect(view_, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent loadEvent, gpointer pane) {
                         static_cast<WebKitPane*>(pane)->handleViewLoadChanged(loadEvent);
                     }),
                     this);
    g_signal_connect(view_, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* failingUri,
                                    GError* error, gpointer pane) -> gboolean {
                         return static_cast<WebKitPane*>(pane)->handleViewLoadFailed(failingUri,
                                                                                     error);
                     }),
                     this);
    g_signal_connect(view_, "notify::uri", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer pane) {
                         static_cast<WebKitPane*>(pane)->handleViewUriChanged();
                     }),
                     this);
    g_signal_connect(
        view_, "mouse-target-changed",
        G_CALLBACK(+[](WebKitWebView*, WebKitHitTestResult* hit, guint, gpointer pane) {
            const char* link = webkit_hit_test_result_context_is_link(hit)
                                   ? webkit_hit_test_result_get_link_uri(hit)
                                   : nullptr;
            static_cast<WebKitPane*>(pane)->handleViewMouseTargetChanged(QString::fromUtf8(link));
        }),
        this);
    g_signal_connect(
        view_, "web-process-terminated",
        G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer pane) {
            static_cast<WebKitPane*>(pane)->handleViewWebProcessTerminated(reason);
        }),
        this);
    // The window holding the container went first, and the view with it.
    g_signal_connect(view_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer pane) {
                         static_cast<WebKitPane*>(pane)->letGoOfView(true);
                     }),
                     this);
}

QUrl WebKitPane::engineUrl() const
{
    return view_ ? QUrl(QString::fromUtf8(webkit_web_view_get_uri(view_))) : QUrl();
}

// The pane's own loads are the user's: the next page may ask for a download once.
void WebKitPane::beginOwnLoad()
{
    downloadGate_->open();
    disconnect(waitingLoad_);
    formPost_->abandon();
    awaitingCertificate_ = false;
}

// The engine opens some of its own addresses whatever the page: they are stopped here,
// whatever called load.
void WebKitPane::load(const QUrl& url)
{
    if (!isWebAddress(url)) {
        qCInfo(lcWebKit) << "refused to open an address that is not a web address";
        return;
    }
    if (!view_)
        return;
    // A page from disk waits for the rules that keep it off the web (webkit/webcontext.h),
    // and does not open without them.
    const bool fromDisk =
        url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https");
    if (fromDisk && context_->contentRulesFailed()) {
        qCInfo(lcWebKit) << "refused to open a page from disk without its content rules";
        return;
    }
    if (fromDisk && !context_->contentRulesReady()) {
        disconnect(waitingLoad_);
        waitingLoad_ = connect(
            context_, &WebContext::contentRulesReadied, this, [this, url] { load(url); },
            Qt::SingleShotConnection);
        return;
    }
    leavePrintedView();
    beginOwnLoad();
    webkit_web_view_load_uri(view_, url.toString(QUrl::FullyEncoded).toUtf8().constData());
}

// The engine cuts a print short when its view opens another page: while it prints, the
// pane's next page opens in a fresh view, and the printed one stays with the print job,
// out of sight, until the print is over. The fresh view starts with no history.
void WebKitPane::leavePrintedView()
{
    if (!printJob_->prints(view_))
        return;
    qCInfo(lcWebKit) << "another page opens while the page prints: in a fresh view";
    const bool focused = hasPageFocus();
    letGoOfView(false);
    makeView();
    if (focused)
        focusPage();
}

// Back or Forward while the page prints: the page before or after it opens in a fresh view.
bool WebKitPane::openHistoryItemAwayFromPrint(WebKitBackForwardListItem* item)
{
    if (!item || !printJob_->prints(view_))
        return false;
    load(QUrl(QString::fromUtf8(webkit_back_forward_list_item_get_uri(item))));
    return true;
}

// Only a form's content type can go with a form: BrowserPane::Navigate2 refuses any other
// header before it gets here.
void WebKitPane::post(const QUrl& url, const QByteArray& body, const HeaderList& headers)
{
    Q_UNUSED(headers);
    if (!view_)
        return;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        qCInfo(lcWebKit) << "refused to post to an address that is not http or https";
        return;
    }
    leavePrintedView();
    beginOwnLoad();
    formPost_->start(view_, url, body);
}

void WebKitPane::GoBack()
{
    if (!view_ || !webkit_web_view_can_go_back(view_))
        return;
    if (openHistoryItemAwayFromPrint(
            webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(view_))))
        return;
    beginOwnLoad();
    webkit_web_view_go_back(view_);
}

void WebKitPane::GoForward()
{
    if (!view_ || !webkit_web_view_can_go_forward(view_))
        return;
    if (openHistoryItemAwayFromPrint(webkit_back_forward_list_get_forward_item(
            webkit_web_view_get_back_forward_list(view_))))
        return;
    beginOwnLoad();
    webkit_web_view_go_forward(view_);
}

void WebKitPane::Stop()
{
    if (!view_)
        return;
    downloadGate_->open();
    const bool preparing = formPost_->isPreparing();
    formPost_->stop();
    webkit_web_view_stop_loading(view_);
    // The post's blank document may have loaded already: then no engine load is left for
    // the Stop to end, and the pane ends it.
    if (preparing && loading_ && !webkit_web_view_is_loading(view_)) {
        loading_ = false;
        Q_EMIT loadFinished();
    }
}

void WebKitPane::Refresh()
{
    if (!view_ || url_.isEmpty())
        return;
    if (printJob_->prints(view_)) {
        // A copy: leaving the printed view clears the pane's address.
        const QUrl url = url_;
        load(url);
        return;
    }
    beginOwnLoad();
    webkit_web_view_reload(view_);
}

void WebKitPane::PrintWithPrompt()
{
    if (!view_ || !hasDocument_) {
        qCInfo(lcWebKit) << "print skipped: no document";
        return;
    }
    printJob_->start(view_, promptParent(), [this] { return view_ && hasDocument_; });
}

bool WebKitPane::isPrinting() const { return printJob_->printing(); }

void WebKitPane::cancelPrint() { printJob_->giveUp(); }

void WebKitPane::release() { letGoOfView(false); }

void WebKitPane::letGoOfView(bool destroyed)
{
    if (!view_)
        return;
    disconnect(waitingLoad_);
    formPost_->abandon();
    policy_->detach();
    find_->detach();
    wheelZoom_->detach();
    contextMenu_->detach();
    printJob_->detach();
    downloadGate_->detach();
    WebKitWebView* const view = std::exchange(view_, nullptr);
    g_signal_handlers_disconnect_by_data(view, this);
    // Destroying the view closes its page, and the web process lets go of it; a print under
    // way keeps it until the print is over.
    if (destroyed) {
        gtk_widget_destroy(GTK_WIDGET(view));
        g_object_unref(view);
    } else {
        printJob_->keepUntilOver(view);
    }
    url_.clear();
    hoveredLink_.clear();
    loading_ = false;
    hasDocument_ = false;
    loadFailed_ = false;
    continuing_ = false;
    awaitingCertificate_ = false;
}

bool WebKitPane::hasPageFocus() const { return view_ && gtk_widget_is_focus(GTK_WIDGET(view_)); }

void WebKitPane::focusPage()
{
    if (view_)
        gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void WebKitPane::findText(const QString& text, bool backward) { find_->find(text, backward); }

void WebKitPane::stopFinding() { find_->stop(); }

void WebKitPane::setZoomFactor(qreal factor)
{
    zoom_ = qBound(zoomsteps::kSteps.front(), factor, zoomsteps::kSteps.back());
    if (view_)
        webkit_web_view_set_zoom_level(view_, zoom_);
}

void WebKitPane::setServiceHost(const QString& host) { policy_->setServiceHost(host); }

void WebKitPane::openWindowsOffSiteIn(BrowserPane* other)
{
    offSiteWindows_ = qobject_cast<WebKitPane*>(other);
}

bool WebKitPane::holdsView(const WebKitWebView* view) const { return view && view == view_; }

GtkWindow* WebKitPane::promptParent() const
{
    GtkWidget* const top = gtk_widget_get_toplevel(container_);
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

bool WebKitPane::passDownloadGate() { return downloadGate_->pass(); }

bool WebKitPane::allowsDownload()
{
    PaneDecision decision;
    Q_EMIT downloadRequested(decision);
    return !decision.isCancelled();
}

void WebKitPane::acceptDownload(DownloadItem* item) { Q_EMIT downloadAccepted(item); }

void WebKitPane::refuseDownload(const QString& text) { Q_EMIT downloadRefused(text); }

// The engine's events become the pane's: loadStarted and loadFinished in pairs, one pair
// for what the handlers see as one load (an error page, a post's blank document, an
// accepted certificate continue the load under way); urlChanged when a document commits;
// documentLoaded when a page or an error page is shown, never after a load that ended
// stopped (the user's Stop, or a load that became a download).
void WebKitPane::handleViewLoadChanged(int loadEvent)
{
    const QPointer<WebKitPane> alive(this);
    const bool preparing = formPost_->isPreparing();
    switch (loadEvent) {
        case WEBKIT_LOAD_STARTED:
            loadFailed_ = false;
            formPost_->handleLoadStarted(view_);
            if (!loading_) {
                loading_ = true;
                Q_EMIT loadStarted();
            }
            return;
        case WEBKIT_LOAD_COMMITTED:
            if (preparing)
                return;
            find_->stop();
            url_ = engineUrl();
            // The zoom is the pane's, whatever page or site it shows next.
            if (webkit_web_view_get_zoom_level(view_) != zoom_)
                webkit_web_view_set_zoom_level(view_, zoom_);
            Q_EMIT urlChanged(url_);
            return;
        case WEBKIT_LOAD_FINISHED:
            if (preparing) {
                formPost_->handleLoadFinished(view_);
                return;
            }
            if (continuing_) {
                continuing_ = false;
                return;
            }
            if (!loading_)
                return;
            // The page changed its address itself while it loaded (history.pushState).
            if (const QUrl now = engineUrl(); !loadFailed_ && !now.isEmpty() && now != url_) {
                url_ = now;
                Q_EMIT urlChanged(url_);
                if (!alive)
                    return;
            }
            loading_ = false;
            Q_EMIT loadFinished();
            if (!alive || loadFailed_)
                return;
            hasDocument_ = true;
            Q_EMIT documentLoaded(url_);
            return;
        default:
            return;
    }
}

bool WebKitPane::handleViewLoadFailed(const char* failingUri, const GError* error)
{
    loadFailed_ = true;
    const bool stopped =
        g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)
        || g_error_matches(error, WEBKIT_POLICY_ERROR,
                           WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
        || g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
    if (formPost_->isPreparing()) {
        // A load the post replaced was cancelled; anything else ends the post.
        if (!stopped)
            formPost_->abandon();
        return true;
    }
    if (stopped)
        return true;
    continuing_ = true;
    showErrorPage(QUrl(QString::fromUtf8(failingUri)), QString::fromUtf8(error->message));
    return true;
}

// The engine's own error page writes the message into the page as markup; this one holds
// it as text.
void WebKitPane::showErrorPage(const QUrl& url, const QString& text)
{
    const QString html =
        QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title>"
            "</head><body><h1>%2</h1><p>%3</p></body></html>")
            .arg(url.host().toHtmlEscaped(), tr("The page could not be opened").toHtmlEscaped(),
                 text.toHtmlEscaped());
    webkit_web_view_load_alternate_html(view_, html.toUtf8().constData(),
                                        url.toString(QUrl::FullyEncoded).toUtf8().constData(),
                                        nullptr);
}

// The address changes too when a load is asked for, when one is redirected and when the
// web process goes: only a change with no load under way is the page's own (a link to a
// place in the page, history.pushState). The check waits for the load events of the same
// moment.
void WebKitPane::handleViewUriChanged()
{
    QTimer::singleShot(0, this, [this] {
        if (!view_ || loading_ || formPost_->isPreparing() || webkit_web_view_is_loading(view_))
            return;
        const QUrl now = engineUrl();
        if (now.isEmpty() || now == url_)
            return;
        url_ = now;
        Q_EMIT urlChanged(url_);
    });
}

void WebKitPane::handleViewMouseTargetChanged(const QString& link)
{
    if (link == hoveredLink_)
        return;
    hoveredLink_ = link;
    Q_EMIT linkHovered(link);
}

void WebKitPane::handleViewWebProcessTerminated(int reason)
{
    formPost_->abandon();
    find_->stop();
    loading_ = false;
    continuing_ = false;
    hasDocument_ = false;
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
        return;
    // The shown document went with its web process; Refresh brings it back.
    qCInfo(lcWebKit) << "the web process ended; the page is gone until Refresh";
    Q_EMIT rendererGone();
}

void WebKitPane::handleFormPostFailed()
{
    if (!loading_)
        return;
    loading_ = false;
    Q_EMIT loadFinished();
}

// The window opens as the page asked for it (its method, body and referrer kept), in place
// of the page that opened it, which stays in the back-forward list before it.
void WebKitPane::handlePolicyWindowRequested(WebKitURIRequest* request)
{
    const QUrl requested(QString::fromUtf8(webkit_uri_request_get_uri(request)));
    if (offSiteWindows_ && offSiteWindows_->view_ && !policy_->isServiceSite(requested)) {
        if (offSiteWindows_->openWindow(request, url_))
            Q_EMIT offSiteWindows_->windowArrived();
        return;
    }
    if (offSiteWindows_)
        policy_->followWindowLoad();
    openWindow(request, url_);
}

void WebKitPane::handlePolicyWindowLeftSite(WebKitURIRequest* request)
{
    if (offSiteWindows_ && offSiteWindows_->openWindow(request, url_))
        Q_EMIT offSiteWindows_->windowArrived();
}

bool WebKitPane::openWindow(WebKitURIRequest* request, const QUrl& openerUrl)
{
    if (!view_)
        return false;
    const QUrl url(QString::fromUtf8(webkit_uri_request_get_uri(request)));
    const bool web =
        url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    const bool localFromLocal =
        url.scheme() == QLatin1String("file") && openerUrl.scheme() == QLatin1String("file");
    if (!web && !localFromLocal) {
        qCInfo(lcWebKit) << "dropped a window for an address a window may not open";
        return false;
    }
    beginOwnLoad();
    webkit_web_view_load_request(view_, request);
    return true;
}

void WebKitPane::handlePolicyCertificateQuestionPending()
{
    continuing_ = true;
    loadFailed_ = true;
    awaitingCertificate_ = true;
}

void WebKitPane::handlePolicyCertificateAnswered(const QUrl& url, bool accepted,
                                                 const QString& description)
{
    if (!view_ || !awaitingCertificate_)
        return;
    awaitingCertificate_ = false;
    if (accepted)
        webkit_web_view_load_uri(view_, url.toString(QUrl::FullyEncoded).toUtf8().constData());
    else
        showErrorPage(url,
                      tr("The certificate of %1 is not trusted: %2.").arg(url.host(), description));
}
