#pragma once
// A download on WebKitGTK as the Downloads window sees it: one download's life, from the
// WebKitDownload the router hands it to its end, and again from each retry. The engine
// writes to a partial file beside the chosen one (an empty placeholder under the partial
// name, the bytes in the same name with ".wkdownload"); only a finished download takes the
// chosen name, by a move that never replaces another file (a name taken meanwhile gives
// "name (n).ext"), so a cancelled or failed one never leaves half a file under it. A move
// that fails keeps the partial file and the row says where.
//
// WebKitGTK reports a download whose connection broke off before its announced length as
// finished: such a download fails here, and its partial file goes.
#include "core/filemove.h"
#include "platform/downloaditem.h"

#include <QUrl>
#include <functional>
#include <optional>

typedef struct _GError GError;
typedef struct _WebKitDownload WebKitDownload;

class EngineDownload : public DownloadItem {
    Q_OBJECT
public:
    // What the item asks of the engine's side.
    struct Engine {
        // Starts the download of the address again: a new download, which the item takes
        // (a reference of its own), or null when it cannot.
        std::function<WebKitDownload*(const QUrl& url)> refetch;
        // A free name for the partial file of a download to path.
        std::function<QString(const QString& path)> partialPathFor;
    };

    // Cancels the engine's download, once: a second cancel of the same download brings
    // WebKitGTK down once the first has ended.
    static void cancelOnce(WebKitDownload* download);

    EngineDownload(QString filePath, QUrl url, Engine engine, QObject* parent = nullptr);
    // A download still running is cancelled: nothing follows it any more.
    ~EngineDownload() override;

    // The file that was at the chosen path when the user chose it, agreeing to replace it:
    // the finished download may replace that very file and no other.
    void setReplaceable(std::optional<FileIdentity> file) { replaceable_ = file; }
    // Follows download from here on, and points it at a fresh partial file. Called while
    // the engine asks where the download goes (decide-destination).
    void take(WebKitDownload* download);
    const QUrl& url() const { return url_; }
    // Where the engine writes while the download runs; empty before and after.
    const QString& partialPath() const { return partialPath_; }
    // The engine's download this item follows now, or null.
    WebKitDownload* download() const { return download_; }

    QString filePath() const override { return filePath_; }
    State state() const override { return state_; }
    qint64 receivedBytes() const override { return received_; }
    qint64 totalBytes() const override { return total_; }
    QString failureReason() const override { return reason_; }
    void cancel() override;
    void retry() override;

private:
    void follow(WebKitDownload* download);
    void letGo();
    void chooseDestination();
    bool handleDownloadDecideDestination();
    void handleDownloadReceivedData();
    void handleDownloadFailed(const GError* error);
    void handleDownloadFinished();
    void finish();
    void end(State state, const QString& reason = {});
    void removePartial();

    // The chosen path until the download finishes, then the path it took.
    QString filePath_;
    const QUrl url_;
    const Engine engine_;
    std::optional<FileIdentity> replaceable_;
    WebKitDownload* download_ = nullptr;
    // The engine writes to the partial file: the download is past decide-destination.
    bool placed_ = false;
    QString partialPath_;
    State state_ = State::Running;
    qint64 received_ = 0;
    qint64 total_ = 0;
    QString reason_;
};
