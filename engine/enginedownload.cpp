#include "engine/enginedownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>

#include <filesystem>
#include <system_error>

QString partialPathFor(const QString& path)
{
    QString candidate = path + QStringLiteral(".part");
    for (int n = 1; QFileInfo::exists(candidate) && n < 1000; ++n)
        candidate = QStringLiteral("%1.%2.part").arg(path).arg(n);
    return candidate;
}

EngineDownload::EngineDownload(QString filePath, QUrl url, Refetch refetch, QObject* parent)
    : DownloadItem(parent), filePath_(std::move(filePath)), url_(std::move(url)),
      refetch_(std::move(refetch))
{}

EngineDownload::~EngineDownload()
{
    if (request_)
        request_->disconnect(this);
}

void EngineDownload::attach(QWebEngineDownloadRequest* request)
{
    if (request_)
        request_->disconnect(this);
    request_ = request;
    awaitingRetry_ = false;
    state_ = State::Running;
    reason_.clear();
    received_ = 0;
    total_ = 0;
    partialPath_ = partialPathFor(filePath_);
    const QFileInfo partial(partialPath_);
    request->setDownloadDirectory(partial.absolutePath());
    request->setDownloadFileName(partial.fileName());
    connect(request, &QWebEngineDownloadRequest::stateChanged, this,
            &EngineDownload::handleRequestStateChanged);
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this,
            &EngineDownload::handleRequestProgress);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this,
            &EngineDownload::handleRequestProgress);
    request->accept();
    emit changed();
}

void EngineDownload::cancel()
{
    if (state_ == State::Running && request_)
        request_->cancel();
}

void EngineDownload::retry()
{
    if ((state_ != State::Failed && state_ != State::Cancelled) || awaitingRetry_)
        return;
    awaitingRetry_ = true;
    if (!refetch_ || !refetch_(this)) {
        awaitingRetry_ = false;
        fail(QStringLiteral("The page that started this download is closed."));
        return;
    }
    state_ = State::Running;
    reason_.clear();
    received_ = 0;
    total_ = 0;
    emit changed();
}

void EngineDownload::handleRequestProgress()
{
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
            removePartial();
            state_ = State::Cancelled;
            emit changed();
            break;
        case QWebEngineDownloadRequest::DownloadInterrupted:
            removePartial();
            fail(request_->interruptReasonString());
            break;
        default:
            handleRequestProgress();
            break;
    }
}

// The engine may have settled on another name for the partial file than the one asked.
void EngineDownload::finish()
{
    const QString written =
        QDir(request_->downloadDirectory()).filePath(request_->downloadFileName());
    std::error_code error;
    // Replaces a file already there in one step, as the save prompt agreed.
    std::filesystem::rename(QFile::encodeName(written).toStdString(),
                            QFile::encodeName(filePath_).toStdString(), error);
    if (error) {
        QFile::remove(written);
        fail(QStringLiteral("Could not save the file: %1")
                 .arg(QString::fromStdString(error.message())));
        return;
    }
    state_ = State::Finished;
    emit changed();
}

void EngineDownload::fail(const QString& reason)
{
    state_ = State::Failed;
    reason_ = reason.isEmpty() ? QStringLiteral("The download failed.") : reason;
    emit changed();
}

void EngineDownload::removePartial()
{
    if (!request_)
        return;
    const QString written =
        QDir(request_->downloadDirectory()).filePath(request_->downloadFileName());
    if (written != filePath_)
        QFile::remove(written);
}
