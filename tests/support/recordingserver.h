#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: it records every request exactly as
// it arrived and answers from a table of canned responses.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

class QSslCertificate;
class QSslKey;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest {
    QByteArray method;
    QByteArray path;      // with the query
    HttpHeaders headers;  // in the order and spelling received
    QByteArray body;

    // The first header of that name (case-insensitive), or null.
    QByteArray header(const QByteArray& name) const;
};
Q_DECLARE_METATYPE(RecordedRequest)

struct CannedResponse {
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    HttpHeaders extraHeaders;
    int delayMs = 0;
    // The head goes out, the body waits for releaseHeldBodies(): a download that runs until
    // the test lets it end.
    bool holdBody = false;
    // Nothing goes out until releaseHeldBodies(): a server that answers when the test says.
    bool holdAnswer = false;
    // The connection drops after this many bytes of the body, as when the network breaks.
    qsizetype breakAfter = -1;
    // With holdBody, the first bytes of the body that go out with the head (WebKitGTK starts
    // a download only once 512 bytes of its body have come).
    qsizetype sentBeforeHold = 0;
};

class RecordingServer : public QObject {
    Q_OBJECT
public:
    explicit RecordingServer(QObject* parent = nullptr);
    ~RecordingServer() override;

    bool listen(quint16 port = 0);
    // Serves HTTPS with this certificate instead of plain HTTP.
    bool listenTls(const QSslCertificate& certificate, const QSslKey& key, quint16 port = 0);
    quint16 port() const;
    QUrl url(const QString& path) const;

    // Answers requests for path (matched with its query first, then without it).
    void setResponse(const QString& path, const CannedResponse& response);
    // Answers the requests for path with these responses in turn; the last one answers every
    // request after it.
    void setResponses(const QString& path, const QList<CannedResponse>& responses);
    void setPage(const QString& path, const QByteArray& html);

    // Sends the bodies held back so far.
    void releaseHeldBodies();

    QList<RecordedRequest> requests() const;
    // The requests for path (with or without a query).
    QList<RecordedRequest> requestsFor(const QString& path) const;
    void clearRequests();

Q_SIGNALS:
    void requestReceived(const RecordedRequest& request);

private:
    void handleNewConnection();
    void handleReadyRead(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const RecordedRequest& request, bool close);
    CannedResponse responseFor(const QByteArray& path);

    bool start(std::unique_ptr<QTcpServer> server, quint16 port);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    QHash<QByteArray, QList<CannedResponse>> responses_;
    QList<RecordedRequest> requests_;
    // Bytes received on each connection and not yet part of a whole request.
    QHash<QTcpSocket*, QByteArray> pending_;
    struct HeldBody {
        QPointer<QTcpSocket> socket;
        QByteArray bytes;
        bool close = false;
    };
    QList<HeldBody> held_;
};
