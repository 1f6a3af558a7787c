#pragma once
// The browser pane on WebKitGTK: one WebKitWebView on the program's web context, inside a
// container widget that stays the same for the pane's whole life. The pane adapts the view
// to the pane interface and holds its lifetime; the page's policy (new windows,
// certificates, passwords), find, the Ctrl+wheel zoom, the context menu, the print job and
// the form post are rooms of their own.
//
// A new window the user opens loads in this view as the page's own request (its method,
// body and referrer kept), so the engine's back-forward list takes it after its opener and
// Back returns there. New windows from a pane that sends them elsewhere (the service pane,
// for pages that end outside the service's site) open in that other pane.
//
// Lifetimes: the web context and the prompts are not owned and must outlive the pane.
// release() destroys the view, which ends its page in the web process; the container stays.
// A view being printed goes only once the print is over (webkit/printjob.h), out of sight.
// When the window holding the container is destroyed first, the view goes with it, a print
// under way too, and the pane lets go of it as release() would. While the engine prints
// the view's page, the next page the pane opens (an address, a post, Back, Forward, Refresh)
// opens in a fresh view, which starts with no history: in the printed view it would cut the
// print short.
#include "webkit/downloadrouter.h"

#include <QPointer>
#include <QUrl>

class ContextMenu;
class DownloadGate;
class EnginePrompts;
class FormPost;
class PageFind;
class PagePolicy;
class PrintJob;
class WebContext;
class WheelZoom;
typedef struct _GError GError;
typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitBackForwardListItem WebKitBackForwardListItem;
typedef struct _WebKitURIRequest WebKitURIRequest;

class WebKitPane : public DownloadHost {
    Q_OBJECT
public:
    WebKitPane(WebContext* context, EnginePrompts* prompts, QObject* parent = nullptr);
    ~WebKitPane() override;

    GtkWidget* widget() override { return container_; }
    void load(const QUrl& url) override;
    void post(const QUrl& url, const QByteArray& body, const HeaderList& headers) override;
    QUrl url() const override { return url_; }
    void GoBack() override;
    void GoForward() override;
    void Stop() override;
    void Refresh() override;
    void PrintWithPrompt() override;
    bool isPrinting() const override;
    void cancelPrint() override;
    bool hasDocument() const override { return hasDocument_; }
    bool isLoading() const override { return loading_; }
    void release() override;
    bool hasPageFocus() const override;
    void focusPage() override;
    void findText(const QString& text, bool backward) override;
    void stopFinding() override;
    qreal zoomFactor() const override { return zoom_; }
    void setZoomFactor(qreal factor) override;
    void openWindowsOffSiteIn(BrowserPane* other) override;

    // The pane's view, or null after release().
    WebKitWebView* view() const { return view_; }
    // The host of the service home address: a certificate error within its site is refused
    // with no prompt, and new windows of pages within it stay here when openWindowsOffSiteIn
    // names another pane. Empty (the default): every host is asked about.
    void setServiceHost(const QString& host);
    // For the web context's download router.
    bool holdsView(const WebKitWebView* view) const override;
    EnginePrompts* prompts() const override { return prompts_; }
    GtkWindow* promptParent() const override;
    bool passDownloadGate() override;
    bool allowsDownload() override;
    void acceptDownload(DownloadItem* item) override;
    void refuseDownload(const QString& text) override;

private:
    // destroyed: the view is going already, with its window.
    void letGoOfView(bool destroyed);
    void makeView();
    void leavePrintedView();
    bool openHistoryItemAwayFromPrint(WebKitBackForwardListItem* item);
    void wireView();
    // The pane itself sets the view loading (a load, a step in history, a post): whatever
    // the pane was preparing for the load before is forgotten.
    void beginOwnLoad();
    QUrl engineUrl() const;
    // Loads a new window's request here, unless its address is one a window may not open:
    // only web pages, and local files from a local page.
    bool openWindow(WebKitURIRequest* request, const QUrl& openerUrl);
    void handleViewLoadChanged(int loadEvent);
    bool handleViewLoadFailed(const char* failingUri, const GError* error);
    void handleViewUriChanged();
    void handleViewMouseTargetChanged(const QString& link);
    void handleViewWebProcessTerminated(int reason);
    void handlePolicyWindowRequested(WebKitURIRequest* request);
    void handlePolicyWindowLeftSite(WebKitURIRequest* request);
    void handlePolicyCertificateQuestionPending();
    void handlePolicyCertificateAnswered(const QUrl& url, bool accepted,
                                         const QString& description);
    void handleFormPostFailed();
    void showErrorPage(const QUrl& url, const QString& text);

    WebContext* const context_;
    EnginePrompts* const prompts_;
    GtkWidget* const container_;
    WebKitWebView* view_ = nullptr;
    PagePolicy* const policy_;
    PageFind* const find_;
    WheelZoom* const wheelZoom_;
    ContextMenu* const contextMenu_;
    PrintJob* const printJob_;
    DownloadGate* const downloadGate_;
    FormPost* const formPost_;
    QPointer<WebKitPane> offSiteWindows_;
    // The address of the document shown, as the handlers know it: it changes when a load
    // commits, not when one is asked for, and stays when the web process goes.
    QUrl url_;
    QString hoveredLink_;
    qreal zoom_ = 1.0;
    bool loading_ = false;
    bool hasDocument_ = false;
    // The engine load under way failed or was stopped: it shows no new document.
    bool loadFailed_ = false;
    // The next engine load is the pane's own continuation of the one under way (an error
    // page, a certificate accepted, a form submitted): one load to the handlers.
    bool continuing_ = false;
    // The load under way waits for the user's answer about a certificate.
    bool awaitingCertificate_ = false;
    // A load that waits for the web context's content rules.
    QMetaObject::Connection waitingLoad_;
};
