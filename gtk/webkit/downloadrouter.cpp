#include "webkit/downloadrouter.h"
#include "webkit/logging.h"

#include <webkit2/webkit2.h>

DownloadRouter::DownloadRouter(WebKitWebContext* context, QObject* parent)
    : QObject(parent), context_(WEBKIT_WEB_CONTEXT(g_object_ref(context)))
{
    g_signal_connect(
        context_, "download-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer router) {
            static_cast<DownloadRouter*>(router)->handleContextDownloadStarted(download);
        }),
        this);
}

DownloadRouter::~DownloadRouter()
{
    g_signal_handlers_disconnect_by_data(context_, this);
    g_object_unref(context_);
}

void DownloadRouter::addPane(DownloadHost* pane) { panes_.append(pane); }

DownloadHost* DownloadRouter::paneOf(WebKitDownload* download) const
{
    const WebKitWebView* view = webkit_download_get_web_view(download);
    if (!view)
        return nullptr;
    for (const QPointer<DownloadHost>& pane : panes_) {
        if (pane && pane->holdsView(view))
            return pane;
    }
    return nullptr;
}

void DownloadRouter::handleContextDownloadStarted(WebKitDownload* download)
{
    DownloadHost* pane = paneOf(download);
    if (!pane) {
        qCInfo(lcWebKit) << "a download no pane started was cancelled";
        webkit_download_cancel(download);
        return;
    }
    if (!pane->allowsDownload()) {
        webkit_download_cancel(download);
        return;
    }
    if (saver_) {
        saver_(pane, download);
        return;
    }
    webkit_download_cancel(download);
    pane->refuseDownload(tr("The download was not saved: this program saves no downloads yet"));
}
