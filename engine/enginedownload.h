#pragma once
// A download on Qt WebEngine as the Downloads window sees it: one download's life, from the
// request the router hands it to its end, and again from each retry. The engine writes to a
// partial file beside the chosen one; only a finished download takes the chosen name, by a
// move that never replaces another file (a name taken meanwhile gives "name (n).ext"), so a
// cancelled or failed one never leaves half a file under it. A move that fails keeps the
// partial file and the row says where.
#include "core/filemove.h"
#include "platform/downloaditem.h"

#include <QPointer>
#include <QUrl>
#include <functional>
#include <optional>

class QWebEngineDownloadRequest;

class EngineDownload : public DownloadItem {
    Q_OBJECT
public:
    // Asks the engine to fetch the url again. Gives the token the new request carries as its
    // suggested name, or the empty text when it no longer can.
    using Refetch = std::function<QString(EngineDownload* item)>;

    EngineDownload(QString filePath, QUrl url, Refetch refetch, QObject* parent = nullptr);
    ~EngineDownload() override;

    // The file that was at the chosen path when the user chose it, agreeing to replace it:
    // the finished download may replace that very file and no other.
    void setReplaceable(std::optional<FileIdentity> file) { replaceable_ = file; }
    // Points request at partialPath and accepts it; this item follows it from now on.
    void attach(QWebEngineDownloadRequest* request, const QString& partialPath);
    const QUrl& url() const { return url_; }
    // The token of the retried request this item waits for; empty when it waits for none.
    const QString& retryToken() const { return retryToken_; }
    // Where the engine writes while the download runs; empty before and after.
    const QString& partialPath() const { return partialPath_; }
    // Whether request is a later request of the engine's for the download this item follows
    // (the engine resumed it).
    bool follows(const QWebEngineDownloadRequest* request) const;
    // Goes on with the resumed download's request, into the same partial file.
    void resume(QWebEngineDownloadRequest* request);
    // The page that was to send the retried request is gone: it will not come.
    void abandonRetry();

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
    void handleRequestDestroyed();
    void finish();
    void end(State state, const QString& reason = {});
    void removePartial();

    // The chosen path until the download finishes, then the path it took.
    QString filePath_;
    const QUrl url_;
    const Refetch refetch_;
    std::optional<FileIdentity> replaceable_;
    QPointer<QWebEngineDownloadRequest> request_;
    // The engine's id of the download request_ is for, while the item follows one.
    std::optional<quint32> downloadId_;
    QString partialPath_;
    QString retryToken_;
    State state_ = State::Running;
    qint64 received_ = 0;
    qint64 total_ = 0;
    QString reason_;
};
