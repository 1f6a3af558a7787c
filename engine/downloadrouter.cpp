#include "engine/downloadrouter.h"
#include "engine/logging.h"

#include "engine/enginedownload.h"
#include "engine/webenginepane.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

DownloadRouter::DownloadRouter(QWebEngineProfile* profile) : QObject(profile)
{
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            &DownloadRouter::handleProfileDownloadRequested);
}

DownloadRouter* DownloadRouter::of(QWebEngineProfile* profile)
{
    return profile->findChild<DownloadRouter*>(QString(), Qt::FindDirectChildrenOnly);
}

void DownloadRouter::addPane(WebEnginePane* pane)
{
    panes_.removeAll(nullptr);
    panes_.append(pane);
}

void DownloadRouter::handleProfileDownloadRequested(QWebEngineDownloadRequest* request)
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
    if (!request->page()) {
        qCInfo(lcEngine) << "download dropped: no page started it";
        return;
    }
    for (const QPointer<WebEnginePane>& pane : std::as_const(panes_)) {
        if (pane && pane->page() == request->page()) {
            accept(pane, request);
            return;
        }
    }
}

void DownloadRouter::accept(WebEnginePane* pane, QWebEngineDownloadRequest* request)
{
    const bool allowed = pane->allowsDownload();
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    const QString path = allowed ? pane->prompts()->askSavePath(
                             pane->widget(), folder.filePath(request->suggestedFileName()))
                                 : QString();
    if (path.isEmpty()) {
        qCInfo(lcEngine) << "download cancelled:"
                         << (allowed ? "no place to save it" : "by a downloadRequested handler");
        request->cancel();
        return;
    }
    auto* item = new EngineDownload(
        QFileInfo(path).absoluteFilePath(), request->url(),
        [router = QPointer<DownloadRouter>(this), owner = QPointer<WebEnginePane>(pane)](
            EngineDownload* retried) { return router && owner && router->refetch(owner, retried); },
        pane);
    item->attach(request);
    pane->acceptDownload(item);
}

bool DownloadRouter::refetch(WebEnginePane* pane, EngineDownload* item)
{
    if (!pane->page())
        return false;
    retries_.append(item);
    pane->page()->download(item->url());
    return true;
}
