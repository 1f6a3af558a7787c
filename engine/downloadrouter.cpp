#include "engine/downloadrouter.h"
#include "engine/logging.h"

#include "core/downloadname.h"
#include "core/filemove.h"
#include "engine/enginedownload.h"
#include "engine/webpage.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <algorithm>

namespace {

// A free name beside path for the partial file: path + ".part", or with a number. While it
// runs the engine writes to that name + ".download", which must be free too.
QString partialPathFor(const QString& path, const std::function<bool(const QString&)>& taken)
{
    const auto free = [&taken](const QString& candidate) {
        return !taken(candidate) && !fileIdentity(candidate + QStringLiteral(".download"));
    };
    QString candidate = path + QStringLiteral(".part");
    for (int n = 1; !free(candidate) && n < 1000; ++n)
        candidate = QStringLiteral("%1.%2.part").arg(path).arg(n);
    return candidate;
}

}

DownloadRouter::DownloadRouter(QWebEngineProfile* profile) : QObject(profile)
{
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            &DownloadRouter::handleProfileDownloadRequested);
}

DownloadRouter* DownloadRouter::of(QWebEngineProfile* profile)
{
    return profile->findChild<DownloadRouter*>(QString(), Qt::FindDirectChildrenOnly);
}

void DownloadRouter::addPane(DownloadHost* pane)
{
    panes_.removeAll(nullptr);
    panes_.append(pane);
}

void DownloadRouter::handleProfileDownloadRequested(QWebEngineDownloadRequest* request)
{
    if (takeResumed(request) || takeRetried(request))
        return;
    // Qt 6.4 cannot tell a request whose page is gone, and asking it for its page then
    // crashes. A pane deletes a page it dropped only once no download can come from it
    // (engine/retiredpages.h); one that let go of all its pages shows none, and with no
    // pane showing a page the request cannot be a pane's anyway.
    panes_.removeAll(nullptr);
    if (std::none_of(panes_.cbegin(), panes_.cend(),
                     [](const QPointer<DownloadHost>& pane) { return pane->page(); })) {
        qCInfo(lcEngine) << "download dropped: no pane shows a page";
        request->cancel();
        return;
    }
    QWebEnginePage* const page = request->page();
    if (!page) {
        qCInfo(lcEngine) << "download dropped: no page started it";
        return;
    }
    if (auto* webPage = qobject_cast<WebPage*>(page))
        webPage->downloadArrived(request->url());
    for (const QPointer<DownloadHost>& pane : std::as_const(panes_)) {
        if (pane && pane->holdsPage(page)) {
            accept(pane, request);
            return;
        }
    }
}

// The engine resumes a download the network broke off through a new request with the same
// id; the one the row followed hears nothing more. The row follows the new one, into the
// same partial file; one whose row has ended is cancelled.
bool DownloadRouter::takeResumed(QWebEngineDownloadRequest* request)
{
    downloads_.removeAll(nullptr);
    for (const QPointer<EngineDownload>& item : std::as_const(downloads_)) {
        if (!item->follows(request))
            continue;
        if (item->state() == DownloadItem::State::Running) {
            item->resume(request);
        } else {
            qCInfo(lcEngine) << "resumed download dropped: its row has ended";
            request->cancel();
        }
        return true;
    }
    return false;
}

// A retried download goes back to its own row, without asking again; one whose row
// stopped waiting (cancelled, or its page closed) goes nowhere.
bool DownloadRouter::takeRetried(QWebEngineDownloadRequest* request)
{
    const QString token = request->suggestedFileName();
    if (!retryTokens_.contains(token))
        return false;
    downloads_.removeAll(nullptr);
    for (const QPointer<EngineDownload>& item : std::as_const(downloads_)) {
        if (item->retryToken() == token) {
            item->attach(request, partialPathFor(item->filePath(), isTakenTest()));
            return true;
        }
    }
    qCInfo(lcEngine) << "retried download dropped: its row no longer waits for it";
    request->cancel();
    return true;
}

void DownloadRouter::accept(DownloadHost* pane, QWebEngineDownloadRequest* request)
{
    if (prompting_) {
        qCInfo(lcEngine) << "download dropped: a save prompt is open";
        request->cancel();
        pane->refuseDownload(
            QStringLiteral("A download was blocked: another download is waiting for your answer."));
        return;
    }
    if (!pane->passDownloadGate()) {
        qCInfo(lcEngine) << "download dropped: the page started it without the user";
        request->cancel();
        pane->refuseDownload(
            QStringLiteral("A download the page started by itself was blocked. Click the page "
                           "or press a key in it to allow the next one."));
        return;
    }
    if (!pane->allowsDownload()) {
        qCInfo(lcEngine) << "download cancelled by a downloadRequested handler";
        request->cancel();
        return;
    }
    const QPointer<DownloadHost> owner(pane);
    const QPointer<QWebEngineDownloadRequest> asked(request);
    const QString path = askSavePath(pane, request);
    if (!asked)
        return;
    if (path.isEmpty() || !owner) {
        qCInfo(lcEngine) << "download cancelled: no place to save it";
        request->cancel();
        return;
    }
    const QString target = QFileInfo(path).absoluteFilePath();
    lastFolder_ = QFileInfo(target).absolutePath();
    auto* item = new EngineDownload(
        target, request->url(),
        [router = QPointer<DownloadRouter>(this), owner](EngineDownload* retried) {
            return router && owner ? router->refetch(owner, retried) : QString();
        },
        pane);
    // A file there now is one the user agreed to replace (the prompt asks first).
    item->setReplaceable(fileIdentity(target));
    downloads_.removeAll(nullptr);
    downloads_.append(item);
    item->attach(request, partialPathFor(target, isTakenTest()));
    pane->acceptDownload(item);
}

// The prompt runs an event loop of its own: requests arriving meanwhile find it open.
QString DownloadRouter::askSavePath(DownloadHost* pane, QWebEngineDownloadRequest* request)
{
    const QString suggested =
        QDir(downloadFolder(lastFolder_)).filePath(safeDownloadName(request->suggestedFileName()));
    const QString free = firstFreePath(suggested, isTakenTest());
    const QPointer<DownloadRouter> self(this);
    prompting_ = true;
    const QString path =
        pane->prompts()->askSavePath(pane->widget(), free.isEmpty() ? suggested : free);
    if (self)
        prompting_ = false;
    return path;
}

QString DownloadRouter::refetch(DownloadHost* pane, EngineDownload* item)
{
    QWebEnginePage* page = pane->page();
    if (!page)
        return {};
    const QString token =
        QStringLiteral("retry-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    retryTokens_.insert(token);
    connect(page, &QObject::destroyed, item, &EngineDownload::abandonRetry, Qt::UniqueConnection);
    if (auto* webPage = qobject_cast<WebPage*>(page))
        webPage->expectRequest(item->url());
    page->download(item->url(), token);
    return token;
}

std::function<bool(const QString&)> DownloadRouter::isTakenTest() const
{
    return [this](const QString& path) { return isTaken(path); };
}

bool DownloadRouter::isTaken(const QString& path) const
{
    if (fileIdentity(path))
        return true;
    for (const QPointer<EngineDownload>& item : downloads_) {
        if (item && item->state() == DownloadItem::State::Running
            && (item->filePath() == path || item->partialPath() == path))
            return true;
    }
    return false;
}
