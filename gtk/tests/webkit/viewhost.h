/*
 * Plugs a bare web view into the download router as a DownloadHost. The view's load signals drive
 * hasDocument_ and documentLoaded, and its policy decisions go to DownloadRouter::decideResponse.
 * The gate and print job hang off the same view. release tears the view down in a fixed order and
 * leaves each method that uses it a no-op, so release may run before the destructor and more than
 * once.
 */
#pragma once
// A browser pane cut down to what the download and print rooms need: a bare web view on
// the test's web context, with its download gate and print job, answering the router as
// the WebKitGTK pane answers it. Its own loads open the gate, as the pane's do.
#include "platform/browserpane.h"
#include "webkit/downloadgate.h"
#include "webkit/downloadrouter.h"
#include "webkit/printjob.h"

#include <webkit2/webkit2.h>

class ViewHost : public DownloadHost {
    Q_OBJECT
public:
    // Both widgets are ref-sunk, so the host holds its own reference to each until release and the
    // destructor drop them.
    ViewHost(WebKitWebContext* context, EnginePrompts* prompts, DownloadRouter* router)
        : prompts_(prompts),
          container_(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)))),
          view_(WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(context)))),
          gate(new DownloadGate(this)), printJob(new PrintJob(prompts, this))
    {
        gtk_box_pack_start(GTK_BOX(container_), GTK_WIDGET(view_), TRUE, TRUE, 0);
        gtk_widget_show_all(container_);
        g_signal_connect(view_, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer host) {
                             static_cast<ViewHost*>(host)->handleViewLoadChanged(event);
                         }),
                         this);
        // Returning FALSE lets later handlers and the engine's own failure handling go on; only
        // the flag is set.
        g_signal_connect(view_, "load-failed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*,
                                        gpointer host) -> gboolean {
                             static_cast<ViewHost*>(host)->loadFailed_ = true;
                             return FALSE;
                         }),
                         this);
        // Connected with no user data, so release's disconnect by this pointer leaves it in place;
        // it ends with the view.
        g_signal_connect(view_, "decide-policy",
                         G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, gpointer) -> gboolean {
                             return DownloadRouter::decideResponse(decision, type);
                         }),
                         nullptr);
        gate->attach(view_);
        printJob->attach(view_, [this] { PrintWithPrompt(); });
        router->addPane(this);
    }
    ~ViewHost() override
    {
        // The view goes first, while the box holding it still exists; then the box is destroyed
        // and its sunk reference dropped.
        release();
        gtk_widget_destroy(container_);
        g_object_unref(container_);
    }

    WebKitWebView* view() const { return view_; }

    GtkWidget* widget() override { return container_; }
    void load(const QUrl& url) override
    {
        if (!view_)
            return;
        // Opened before the load starts, so a download this navigation leads to passes the gate.
        gate->open();
        webkit_web_view_load_uri(view_, url.toString(QUrl::FullyEncoded).toUtf8().constData());
    }
    void post(const QUrl&, const QByteArray&, const HeaderList&) override {}
    QUrl url() const override
    {
        return view_ ? QUrl(QString::fromUtf8(webkit_web_view_get_uri(view_))) : QUrl();
    }
    void GoBack() override {}
    void GoForward() override {}
    void Stop() override
    {
        gate->open();
        if (view_)
            webkit_web_view_stop_loading(view_);
    }
    void Refresh() override {}
    void PrintWithPrompt() override
    {
        // Nothing happens without a loaded document; the callback lets the job check again later
        // that the view still exists and holds one.
        if (view_ && hasDocument_)
            printJob->start(view_, promptParent(), [this] { return view_ && hasDocument_; });
    }
    bool hasDocument() const override { return hasDocument_; }
    bool isLoading() const override { return false; }
    void release() override
    {
        if (!view_)
            return;
        // The gate and print job let go of the view before it dies, and disconnecting by this
        // pointer stops the load handlers from reaching this host afterwards.
        gate->detach();
        printJob->detach();
        g_signal_handlers_disconnect_by_data(view_, this);
        // From here view_ is null, so the other methods treat the host as released.
        WebKitWebView* const view = std::exchange(view_, nullptr);
        hasDocument_ = false;
        gtk_widget_destroy(GTK_WIDGET(view));
        g_object_unref(view);
    }
    bool hasPageFocus() const override { return false; }
    void focusPage() override {}
    void findText(const QString&, bool) override {}
    void stopFinding() override {}
    qreal zoomFactor() const override { return 1; }
    void setZoomFactor(qreal) override {}
    void openWindowsOffSiteIn(BrowserPane*) override {}

    bool holdsView(const WebKitWebView* view) const override { return view && view == view_; }
    EnginePrompts* prompts() const override { return prompts_; }
    GtkWindow* promptParent() const override
    {
        // Outside a window the top-level is the box itself, so no parent is given.
        GtkWidget* top = gtk_widget_get_toplevel(container_);
        return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
    }
    bool passDownloadGate() override { return gate->pass(); }
    bool allowsDownload() override
    {
        PaneDecision decision;
        Q_EMIT downloadRequested(decision);
        return !decision.isCancelled();
    }
    void acceptDownload(DownloadItem* item) override { Q_EMIT downloadAccepted(item); }
    void refuseDownload(const QString& text) override { Q_EMIT downloadRefused(text); }

private:
    void handleViewLoadChanged(WebKitLoadEvent event)
    {
        // Each new load clears the flag, so an earlier load's failure never marks this one.
        if (event == WEBKIT_LOAD_STARTED)
            loadFailed_ = false;
        if (event != WEBKIT_LOAD_FINISHED)
            return;
        // loadFinished fires for failed loads too; documentLoaded only for loads that did not
        // fail. Once set, hasDocument_ stays true until release, even if a later load fails.
        Q_EMIT loadFinished();
        if (loadFailed_)
            return;
        hasDocument_ = true;
        Q_EMIT documentLoaded(url());
    }

    EnginePrompts* const prompts_;
    GtkWidget* const container_;
    WebKitWebView* view_;
    bool hasDocument_ = false;
    bool loadFailed_ = false;

public:
    DownloadGate* const gate;
    PrintJob* const printJob;
};
