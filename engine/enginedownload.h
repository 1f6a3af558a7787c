#pragma once
// A download on Qt WebEngine as the Downloads window sees it. The engine writes to a
// partial file beside the chosen one; only a finished download is renamed to the chosen
// name, so a cancelled or failed one never leaves half a file under it (nor replaces a
// file that was there).
#include "platform/downloaditem.h"

#include <QPointer>
#include <QUrl>
#include <functional>

class QWebEngineDownloadRequest;

class EngineDownload : public DownloadItem {
    Q_OBJECT
public:
    // Asks the engine to fetch the url again; false when it no longer can.
    using Refetch = std::function<bool(EngineDownload* item)>;

    EngineDownload(QString filePath, QUrl url, Refetch refetch, QObject* parent = nullptr);
    ~EngineDownload() override;

    // Points request at the partial file and accepts it; this item follows it from now on.
    void attach(QWebEngineDownloadRequest* request);
    const QUrl& url() const { return url_; }
    // Waiting for the engine to hand the retried request over.
    bool awaitingRetry() const { return awaitingRetry_; }

    QString filePath() const override { return filePath_; }
    State state() const override { return state_; }
    qint64 receivedBytes() const override { return received_; }
    qint64 totalBytes() const override { return total_; }
    QString failureReason() const override { return reason_; }
    void cancel() override;
    void retry() override;

private:
    void handleRequestStateChanged();
    void handleRequestProgress();
    void finish();
    void fail(const QString& reason);
    void removePartial();

    const QString filePath_;
    const QUrl url_;
    const Refetch refetch_;
    QPointer<QWebEngineDownloadRequest> request_;
    QString partialPath_;
    State state_ = State::Running;
    qint64 received_ = 0;
    qint64 total_ = 0;
    QString reason_;
    bool awaitingRetry_ = false;
};

// A free name beside path for the partial file: path + ".part", or with a number.
QString partialPathFor(const QString& path);
