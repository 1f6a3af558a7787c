/*
 * Routes each WebKit download from the context's download-started signal to the pane whose view
 * started it, noting it as a Started entry until the server answers. At decide-destination the
 * entry is taken back and the download is checked in order: its view still in its pane, no prompt
 * open, the pane's gate, the pane's handlers. Then the save path is asked for, and an
 * EngineDownload is made that takes the WebKit download over. The item gets refetch and
 * partialPathFor as callbacks, each holding a QPointer to the router, so retries and partial names
 * still work through the router while it lives. Downloads the router starts for retries carry a
 * qdata mark and are skipped at their start, because their item already follows them.
 */
#include "webkit/downloadrouter.h"
#include "webkit/logging.h"

#include "core/downloadname.h"
#include "core/filemove.h"
#include "webkit/enginedownload.h"
#include "webkit/prompts.h"

#include <QDir>
#include <QFileInfo>

#include <webkit2/webkit2.h>

namespace {

// Marks the downloads the router starts again for their rows: each is its row's own.
GQuark retryQuark() { return g_quark_from_static_string("corvalent-retried-download"); }

}

struct DownloadRouter::Started {
    // Holds its own reference to the download from here until its destructor, so the download
    // lives while the router waits for its server.
    Started(WebKitDownload* download, DownloadHost* pane)
        : download(WEBKIT_DOWNLOAD(g_object_ref(download))), pane(pane),
          url(QUrl(
              QString::fromUtf8(webkit_uri_request_get_uri(webkit_download_get_request(download)))))
    {}
    ~Started() { g_object_unref(download); }

    WebKitDownload* const download;
    // A QPointer, so a pane deleted while the server is still answering reads as null at
    // decide-destination.
    const QPointer<DownloadHost> pane;
    // The address asked for, before any redirect: a retry asks for it again.
    const QUrl url;
};

DownloadRouter::DownloadRouter(WebKitWebContext* context, QObject* parent)
    : QObject(parent), context_(WEBKIT_WEB_CONTEXT(g_object_ref(context)))
{
    // The context emits download-started for every download, whichever view started it.
    g_signal_connect(
        context_, "download-started",
        G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer router) {
            static_cast<DownloadRouter*>(router)->handleContextDownloadStarted(download);
        }),
        this);
}

// Downloads still waiting for their server have no item yet, so the router cancels them;
// cancelOnce skips any already cancelled.
DownloadRouter::~DownloadRouter()
{
    g_signal_handlers_disconnect_by_data(context_, this);
    for (const std::unique_ptr<Started>& started : started_) {
        g_signal_handlers_disconnect_by_data(started->download, this);
        EngineDownload::cancelOnce(started->download);
    }
    started_.clear();
    // Balances the reference taken in the constructor.
    g_object_unref(context_);
}

void DownloadRouter::addPane(DownloadHost* pane)
{
    // Drops panes already deleted (null QPointers) before adding, so the list does not keep
    // growing.
    panes_.removeAll(nullptr);
    panes_.append(pane);
}

// Only response decisions are handled. A 200 answer with a type the view cannot show becomes a
// download (true); a supported type, or any status of 400 and up such as a 404, is left to the
// engine (false).
bool DownloadRouter::decideResponse(WebKitPolicyDecision* decision, int type)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
        return false;
    auto* answer = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const guint status =
        webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(answer));
    // An error page is the server's word, not a file.
    if (webkit_response_policy_decision_is_mime_type_supported(answer) || status >= 400)
        return false;
    webkit_policy_decision_download(decision);
    return true;
}

void DownloadRouter::handleContextDownloadStarted(WebKitDownload* download)
{
    // A retry's item already follows it, so the router neither notes nor asks for it.
    if (g_object_get_qdata(G_OBJECT(download), retryQuark()))
        return;
    const WebKitWebView* view = webkit_download_get_web_view(download);
    DownloadHost* pane = nullptr;
    // Panes deleted meanwhile are skipped; if more than one pane holds the view, the last one
    // wins.
    for (const QPointer<DownloadHost>& candidate : std::as_const(panes_)) {
        if (candidate && view && candidate->holdsView(view))
            pane = candidate;
    }
    if (!pane) {
        qCInfo(lcWebKit) << "download cancelled: no pane's view started it";
        EngineDownload::cancelOnce(download);
        return;
    }
    // Noted before connecting, so decide-destination and failed can find the entry.
    started_.push_back(std::make_unique<Started>(download, pane));
    g_signal_connect(
        download, "decide-destination",
        G_CALLBACK(+[](WebKitDownload* download, gchar* suggested, gpointer router) -> gboolean {
            return static_cast<DownloadRouter*>(router)->handleDownloadDecideDestination(
                download, QString::fromUtf8(suggested));
        }),
        this);
    g_signal_connect(download, "failed",
                     G_CALLBACK(+[](WebKitDownload* download, GError*, gpointer router) {
                         static_cast<DownloadRouter*>(router)->handleDownloadFailed(download);
                     }),
                     this);
}

std::unique_ptr<DownloadRouter::Started> DownloadRouter::takeStarted(WebKitDownload* download)
{
    // Disconnects the router's handlers first, so from here only the EngineDownload hears this
    // download; null means it was never noted or was already taken.
    g_signal_handlers_disconnect_by_data(download, this);
    for (auto it = started_.begin(); it != started_.end(); ++it) {
        if ((*it)->download == download) {
            std::unique_ptr<Started> started = std::move(*it);
            started_.erase(it);
            return started;
        }
    }
    return nullptr;
}

// Failed before the server answered: nothing was asked and nothing written.
void DownloadRouter::handleDownloadFailed(WebKitDownload* download)
{
    qCInfo(lcWebKit) << "download failed before its server answered";
    // Dropping the entry releases its reference to the download.
    takeStarted(download);
}

// Always answered here (true): the engine's own answer would save into the downloads
// folder under the server's name without asking.
bool DownloadRouter::handleDownloadDecideDestination(WebKitDownload* download,
                                                     const QString& suggested)
{
    // The entry is released when this returns; EngineDownload::take holds its own reference.
    const std::unique_ptr<Started> started = takeStarted(download);
    if (!started) {
        EngineDownload::cancelOnce(download);
        return true;
    }
    DownloadHost* const pane = started->pane;
    const WebKitWebView* view = webkit_download_get_web_view(download);
    // The checks run in this order so that a download refused for a missing view or an open prompt
    // does not use up the pane's gate.
    if (!pane || !view || !pane->holdsView(view))
        return refuse(pane, download, "the view that started it is gone",
                      tr("A download was dropped: the page that started it is closed."));
    if (prompting_)
        return refuse(pane, download, "a save prompt is open",
                      tr("A download was blocked: another download is waiting for your answer."));
    if (!pane->passDownloadGate())
        return refuse(pane, download, "the page started it without the user",
                      tr("A download the page started by itself was blocked. Click the page "
                         "or press a key in it to allow the next one."));
    // No status text here: the handlers themselves decided.
    if (!pane->allowsDownload()) {
        qCInfo(lcWebKit) << "download cancelled by a downloadRequested handler";
        EngineDownload::cancelOnce(download);
        return true;
    }

    // The prompt's nested loop may delete the router or the pane, so both are checked again after
    // it.
    const QPointer<DownloadRouter> self(this);
    const QPointer<DownloadHost> owner(pane);
    const QString path = askSavePath(pane, suggested);
    if (!self || path.isEmpty() || !owner) {
        qCInfo(lcWebKit) << "download cancelled: no place to save it";
        EngineDownload::cancelOnce(download);
        return true;
    }
    const QString target = QFileInfo(path).absoluteFilePath();
    // The chosen folder becomes the next prompt's starting folder.
    lastFolder_ = QFileInfo(target).absolutePath();
    const EngineDownload::Engine engine{
        [self](const QUrl& url) { return self ? self->refetch(url) : nullptr; },
        [self](const QString& at) {
            // Once the router is gone there is no retry (null), and the partial name falls back to
            // path + ".part" unchecked.
            return self ? self->partialPathFor(at) : at + QStringLiteral(".part");
        }};
    // The item's parent is the pane.
    auto* item = new EngineDownload(target, started->url, engine, pane);
    // A file there now is one the user agreed to replace (the prompt asks first).
    item->setReplaceable(fileIdentity(target));
    downloads_.removeAll(nullptr);
    downloads_.append(item);
    // Takes its own reference, sets the partial destination, and from now on hears the download's
    // signals.
    item->take(download);
    pane->acceptDownload(item);
    return true;
}

// Always true: the destination has been answered (by cancelling) whenever a download is refused.
bool DownloadRouter::refuse(DownloadHost* pane, WebKitDownload* download, const char* why,
                            const QString& text)
{
    qCInfo(lcWebKit) << "download dropped:" << why;
    EngineDownload::cancelOnce(download);
    if (pane)
        pane->refuseDownload(text);
    return true;
}

// The prompt may run an event loop of its own: downloads answered meanwhile find it open.
QString DownloadRouter::askSavePath(DownloadHost* pane, const QString& suggested)
{
    // The suggestion reduced to a safe base name, inside the downloads folder or the last chosen
    // one.
    const QString offered = QDir(downloadFolder(lastFolder_)).filePath(safeDownloadName(suggested));
    // Numbered past names that files or running downloads already use; an empty result falls back
    // to the plain offer.
    const QString free = firstFreePath(offered, [this](const QString& at) { return isTaken(at); });
    const QPointer<DownloadRouter> self(this);
    // Stays set through the nested loop, so downloads answered meanwhile are refused.
    prompting_ = true;
    const QString path =
        pane->prompts()->askSavePath(pane->promptParent(), free.isEmpty() ? offered : free);
    // If the prompt's loop deleted the router, its members must not be touched.
    if (self)
        prompting_ = false;
    return path;
}

// From the web context, not a view: the view that started the download may be gone.
WebKitDownload* DownloadRouter::refetch(const QUrl& url)
{
    WebKitDownload* download = webkit_web_context_download_uri(
        context_, url.toString(QUrl::FullyEncoded).toUtf8().constData());
    // Marked so handleContextDownloadStarted returns early for it: the row's item follows it
    // instead.
    g_object_set_qdata(G_OBJECT(download), retryQuark(), GINT_TO_POINTER(1));
    return download;
}

// A free name beside path for the partial file: path + ".part", or with a number. The
// engine writes beside it, under the same name with ".wkdownload", which must be free too.
QString DownloadRouter::partialPathFor(const QString& path) const
{
    // Both the partial name and the engine's own ".wkdownload" file beside it must be unused.
    const auto free = [this](const QString& candidate) {
        return !isTaken(candidate) && !fileIdentity(candidate + QStringLiteral(".wkdownload"));
    };
    QString candidate = path + QStringLiteral(".part");
    // For "/d/a.pdf" the tries are "/d/a.pdf.part", "/d/a.pdf.1.part", "/d/a.pdf.2.part" and so
    // on; after n reaches 999 the last candidate is returned as it is.
    for (int n = 1; !free(candidate) && n < 1000; ++n)
        candidate = QStringLiteral("%1.%2.part").arg(path).arg(n);
    return candidate;
}

bool DownloadRouter::isTaken(const QString& path) const
{
    if (fileIdentity(path))
        return true;
    // Paths of items no longer running are free again, both their final and their partial names.
    for (const QPointer<EngineDownload>& item : downloads_) {
        if (item && item->state() == DownloadItem::State::Running
            && (item->filePath() == path || item->partialPath() == path))
            return true;
    }
    return false;
}
