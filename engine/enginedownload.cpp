/*
 * Follows one engine request at a time for one row of the Downloads window. attach points the
 * request at the partial file, hooks its progress, state and destruction signals, and accepts it.
 * The state handlers feed finish or end. end is the only way out of Running, and every change
 * emits changed. retry drops the request and waits for the router to attach the refetched one by
 * its token. A resumed request is recognised through follows and taken on by resume.
 */
#include "engine/enginedownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>

EngineDownload::EngineDownload(QString filePath, QUrl url, Refetch refetch, QObject* parent)
    : DownloadItem(parent), filePath_(std::move(filePath)), url_(std::move(url)),
      refetch_(std::move(refetch))
{}

EngineDownload::~EngineDownload()
{
    // The request can outlive this item; its signals stop reaching it here.
    if (request_)
        request_->disconnect(this);
}

void EngineDownload::attach(QWebEngineDownloadRequest* request, const QString& partialPath)
{
    // A resumed or retried download replaces the request; the old one must no longer drive this
    // row.
    if (request_)
        request_->disconnect(this);
    request_ = request;
    // Kept so that follows can tell a later request of the engine's for this same download.
    downloadId_ = request->id();
    // The awaited request has come, so the router no longer matches this row by token.
    retryToken_.clear();
    state_ = State::Running;
    reason_.clear();
    received_ = 0;
    total_ = 0;
    partialPath_ = partialPath;
    const QFileInfo partial(partialPath_);
    request->setDownloadDirectory(partial.absolutePath());
    request->setDownloadFileName(partial.fileName());
    connect(request, &QWebEngineDownloadRequest::stateChanged, this,
            &EngineDownload::handleRequestStateChanged);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            &EngineDownload::handleRequestProgress);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this,
            &EngineDownload::handleRequestProgress);
    connect(request, &QObject::destroyed, this, &EngineDownload::handleRequestDestroyed);
    // Accepted only once it points at the partial file and is connected.
    request->accept();
    emit changed();
}

bool EngineDownload::follows(const QWebEngineDownloadRequest* request) const
{
    // Example: an item that attached a request with id 7 follows a new request with id 7, but not
    // that same request again. While a retry is awaited there is no id, so it follows nothing.
    return downloadId_ && request != request_ && request->id() == *downloadId_;
}

void EngineDownload::resume(QWebEngineDownloadRequest* request)
{
    // A copy, so that attach's argument does not alias the member it assigns.
    const QString partial = partialPath_;
    attach(request, partial);
}

void EngineDownload::cancel()
{
    // The request's own cancellation comes back through handleRequestStateChanged, which ends the
    // row.
    if (state_ != State::Running)
        return;
    // A retry still on its way has no request to cancel: the row ends here, and the
    // request, when it comes, finds no row waiting.
    if (request_)
        request_->cancel();
    else
        end(State::Cancelled);
}

void EngineDownload::retry()
{
    if (state_ != State::Failed && state_ != State::Cancelled)
        return;
    if (request_)
        request_->disconnect(this);
    request_ = nullptr;
    // Until the refetched request attaches, follows answers false.
    downloadId_.reset();
    state_ = State::Running;
    reason_.clear();
    received_ = 0;
    total_ = 0;
    // An empty token means no request will come: the row fails at once instead of waiting.
    retryToken_ = refetch_ ? refetch_(this) : QString();
    if (retryToken_.isEmpty()) {
        end(State::Failed, QStringLiteral("The page that started this download is closed."));
        return;
    }
    emit changed();
}

void EngineDownload::abandonRetry()
{
    if (state_ == State::Running && !retryToken_.isEmpty())
        end(State::Failed, QStringLiteral("The page that started this download is closed."));
}

void EngineDownload::handleRequestProgress()
{
    // Signals arriving after end leave the counts as they stood.
    if (!request_ || state_ != State::Running)
        return;
    received_ = request_->receivedBytes();
    total_ = request_->totalBytes();
    emit changed();
}

void EngineDownload::handleRequestStateChanged()
{
    if (!request_ || state_ != State::Running)
        return;
    switch (request_->state()) {
        case QWebEngineDownloadRequest::DownloadCompleted:
            received_ = request_->receivedBytes();
            total_ = request_->totalBytes();
            finish();
            break;
        case QWebEngineDownloadRequest::DownloadCancelled:
            // Cancelled and interrupted downloads leave no partial file behind.
            removePartial();
            end(State::Cancelled);
            break;
        case QWebEngineDownloadRequest::DownloadInterrupted:
            removePartial();
            end(State::Failed, request_->interruptReasonString());
            break;
        default:
            handleRequestProgress();
            break;
    }
}

void EngineDownload::handleRequestDestroyed()
{
    // Only a request lost while it runs fails the row; a row awaiting a retry has already let its
    // request go.
    if (state_ == State::Running && retryToken_.isEmpty())
        end(State::Failed, QStringLiteral("The download stopped."));
}

// The engine may have settled on another name for the partial file than the one asked.
void EngineDownload::finish()
{
    const QString written =
        QDir(request_->downloadDirectory()).filePath(request_->downloadFileName());
    // Takes filePath_ or a numbered free name beside it, replacing only the file recorded by
    // setReplaceable.
    const Result<QString> moved = moveToFreeName(written, filePath_, replaceable_);
    if (!moved) {
        end(State::Failed,
            QStringLiteral("Could not save it as %1: %2. What was downloaded is kept in %3.")
                .arg(QFileInfo(filePath_).fileName(), moved.failure().message,
                     QDir::toNativeSeparators(written)));
        return;
    }
    filePath_ = moved.value();
    end(State::Finished);
}

// Every end: no retry is awaited any more and nothing is written.
void EngineDownload::end(State state, const QString& reason)
{
    state_ = state;
    retryToken_.clear();
    partialPath_.clear();
    // Only a failure keeps a reason, and a failure without one gets a default text.
    reason_ = state != State::Failed ? QString()
              : reason.isEmpty()     ? QStringLiteral("The download failed.")
                                     : reason;
    emit changed();
}

void EngineDownload::removePartial()
{
    if (!request_)
        return;
    const QString written =
        QDir(request_->downloadDirectory()).filePath(request_->downloadFileName());
    // Never removes the chosen file itself, should the engine have written under that name.
    if (written != filePath_)
        QFile::remove(written);
}
