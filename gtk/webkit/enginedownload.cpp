#include "webkit/enginedownload.h"
#include "webkit/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <webkit2/webkit2.h>

namespace {

const QString kPartialEnding = QStringLiteral(".wkdownload");

// Whether the response came whole: WebKitGTK finishes a download whose connection broke
// off as if it were complete. Only a length the body is sent in can tell.
bool arrivedShort(WebKitDownload* download, qint64 received)
{
    WebKitURIResponse* response = webkit_download_get_response(download);
    if (!response)
        return false;
    const qint64 length = qint64(webkit_uri_response_get_content_length(response));
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    const char* encoding =
        headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
    // A decoded body has another length than the one announced.
    if (encoding && g_ascii_strcasecmp(encoding, "identity") != 0)
        return false;
    return length > 0 && received < length;
}

// A server's answer that is no file: an error page saved under the file's name would look
// like the file.
QString serverRefusal(WebKitDownload* download)
{
    WebKitURIResponse* response = webkit_download_get_response(download);
    const guint status = response ? webkit_uri_response_get_status_code(response) : 0;
    if (status < 400)
        return {};
    return QStringLiteral("The server answered %1 %2.")
        .arg(status)
        .arg(QString::fromUtf8(soup_status_get_phrase(status)));
}

}

void EngineDownload::cancelOnce(WebKitDownload* download)
{
    static const GQuark cancelled = g_quark_from_static_string("corvalent-cancelled-download");
    if (g_object_get_qdata(G_OBJECT(download), cancelled))
        return;
    g_object_set_qdata(G_OBJECT(download), cancelled, GINT_TO_POINTER(1));
    webkit_download_cancel(download);
}

EngineDownload::EngineDownload(QString filePath, QUrl url, Engine engine, QObject* parent)
    : DownloadItem(parent), filePath_(std::move(filePath)), url_(std::move(url)),
      engine_(std::move(engine))
{}

EngineDownload::~EngineDownload()
{
    if (download_ && state_ == State::Running)
        cancelOnce(download_);
    letGo();
}

void EngineDownload::take(WebKitDownload* download)
{
    follow(WEBKIT_DOWNLOAD(g_object_ref(download)));
    chooseDestination();
    Q_EMIT changed();
}

void EngineDownload::follow(WebKitDownload* download)
{
    letGo();
    download_ = download;
    placed_ = false;
    state_ = State::Running;
    reason_.clear();
    received_ = 0;
    total_ = 0;
    g_signal_connect(
        download_, "decide-destination",
        G_CALLBACK(+[](WebKitDownload*, gchar*, gpointer item) -> gboolean {
            return static_cast<EngineDownload*>(item)->handleDownloadDecideDestination();
        }),
        this);
    g_signal_connect(download_, "received-data",
                     G_CALLBACK(+[](WebKitDownload*, guint64, gpointer item) {
                         static_cast<EngineDownload*>(item)->handleDownloadReceivedData();
                     }),
                     this);
    g_signal_connect(download_, "failed",
                     G_CALLBACK(+[](WebKitDownload*, GError* error, gpointer item) {
                         static_cast<EngineDownload*>(item)->handleDownloadFailed(error);
                     }),
                     this);
    g_signal_connect(download_, "finished", G_CALLBACK(+[](WebKitDownload*, gpointer item) {
                         static_cast<EngineDownload*>(item)->handleDownloadFinished();
                     }),
                     this);
}

void EngineDownload::letGo()
{
    if (!download_)
        return;
    g_signal_handlers_disconnect_by_data(download_, this);
    g_clear_object(&download_);
}

// A fresh name each time: WebKitGTK refuses a destination that exists, and then deletes
// the file that was there.
void EngineDownload::chooseDestination()
{
    partialPath_ = engine_.partialPathFor(filePath_);
    placed_ = true;
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(QFile::encodeName(partialPath_).constData(), nullptr, &error);
    if (!uri) {
        qCInfo(lcWebKit) << "download cancelled: no address for its partial file:"
                         << error->message;
        g_error_free(error);
        cancelOnce(download_);
        return;
    }
    webkit_download_set_allow_overwrite(download_, FALSE);
    webkit_download_set_destination(download_, uri);
    g_free(uri);
}

// Only a retried download asks here: the router placed the first one itself.
bool EngineDownload::handleDownloadDecideDestination()
{
    if (placed_)
        return TRUE;
    if (const QString refusal = serverRefusal(download_); !refusal.isEmpty()) {
        cancelOnce(download_);
        letGo();
        end(State::Failed, refusal);
        return TRUE;
    }
    chooseDestination();
    return TRUE;
}

void EngineDownload::handleDownloadReceivedData()
{
    received_ = qint64(webkit_download_get_received_data_length(download_));
    WebKitURIResponse* response = webkit_download_get_response(download_);
    total_ = response ? qint64(webkit_uri_response_get_content_length(response)) : 0;
    Q_EMIT changed();
}

void EngineDownload::handleDownloadFailed(const GError* error)
{
    const bool cancelled =
        g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER);
    const QString reason = QString::fromUtf8(error->message);
    removePartial();
    letGo();
    end(cancelled ? State::Cancelled : State::Failed, reason);
}

void EngineDownload::handleDownloadFinished()
{
    received_ = qint64(webkit_download_get_received_data_length(download_));
    if (arrivedShort(download_, received_)) {
        removePartial();
        letGo();
        end(State::Failed,
            QStringLiteral("The connection broke off before the whole file had arrived."));
        return;
    }
    letGo();
    finish();
}

void EngineDownload::finish()
{
    const Result<QString> moved = moveToFreeName(partialPath_, filePath_, replaceable_);
    if (!moved) {
        end(State::Failed,
            QStringLiteral("Could not save it as %1: %2. What was downloaded is kept in %3.")
                .arg(QFileInfo(filePath_).fileName(), moved.failure().message,
                     QDir::toNativeSeparators(partialPath_)));
        return;
    }
    filePath_ = moved.value();
    end(State::Finished);
}

void EngineDownload::cancel()
{
    if (state_ != State::Running)
        return;
    if (!download_) {
        end(State::Cancelled);
        return;
    }
    cancelOnce(download_);
    // A retry the engine has not placed yet writes nothing: the row ends here, and the
    // download's own end finds no one waiting. A placed one ends with the engine's word,
    // once its files are gone.
    if (!placed_) {
        letGo();
        end(State::Cancelled);
    }
}

void EngineDownload::retry()
{
    if (state_ != State::Failed && state_ != State::Cancelled)
        return;
    WebKitDownload* again = engine_.refetch ? engine_.refetch(url_) : nullptr;
    if (!again) {
        end(State::Failed, QStringLiteral("The download could not be started again."));
        return;
    }
    follow(again);
    Q_EMIT changed();
}

// Every end: the item follows no download any more and writes nothing.
void EngineDownload::end(State state, const QString& reason)
{
    state_ = state;
    partialPath_.clear();
    placed_ = false;
    reason_ = state != State::Failed ? QString()
              : reason.isEmpty()     ? QStringLiteral("The download failed.")
                                     : reason;
    Q_EMIT changed();
}

// The engine removes what it wrote when it fails or is cancelled; what it finished short
// is the item's to remove. Both names were free when the download was placed: they are
// this download's.
void EngineDownload::removePartial()
{
    if (partialPath_.isEmpty())
        return;
    QFile::remove(partialPath_ + kPartialEnding);
    QFile::remove(partialPath_);
}
