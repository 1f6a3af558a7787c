/*
 * Reads HTTP/1.x requests off each connection, records them and writes canned answers back. start
 * hooks the listener to handleNewConnection, which keeps an entry in pending_ for every socket and
 * routes its readyRead to handleReadyRead. That handler appends the new bytes and calls
 * takeRequest repeatedly; each whole request goes into requests_, is emitted through
 * requestReceived and is answered by respond. respond takes its answer from responseFor and writes
 * it at once, after a timer, cut short, or partly parked in held_ until releaseHeldBodies. A
 * malformed head gets a 400 and the connection is closed.
 */
#include "support/recordingserver.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Once a buffer passes 64 KiB without a blank line, the request is treated as Bad rather than
// waited on forever.
constexpr qsizetype kMaxHeadSize = 64 * 1024;

// Incomplete leaves the buffer untouched for the next read; Complete has removed the request's
// bytes; Bad ends the connection.
enum class Parse { Incomplete, Complete, Bad };

QByteArray pathWithoutQuery(const QByteArray& path)
{
    // For example "/a?x=1" gives "/a"; a path with no '?' is returned whole.
    const qsizetype question = path.indexOf('?');
    return question < 0 ? path : path.left(question);
}

QByteArray reasonPhrase(int status)
{
    // Only the text of the status line depends on this; an unlisted code still goes out with its
    // number and the word "Status".
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// Takes one whole request off the front of buffer.
Parse takeRequest(QByteArray& buffer, RecordedRequest* request, bool* close)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return buffer.size() > kMaxHeadSize ? Parse::Bad : Parse::Incomplete;
    // Each line is trimmed, which strips the '\r', so head lines ending in a bare '\n' are
    // accepted too.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // The request line must have exactly three space-separated parts and an HTTP/1.x version, so a
    // path containing a space is Bad.
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return Parse::Bad;

    RecordedRequest result;
    result.method = requestLine[0];
    result.path = requestLine[1];
    // Starts at 1 to skip the request line; a line without a colon, or beginning with one, makes
    // the whole request Bad, and repeated headers are kept in order.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return Parse::Bad;
        result.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    bool lengthOk = true;
    const QByteArray lengthText = result.header("Content-Length");
    // Only Content-Length frames a body: without it the body is empty, and a value that is not a
    // number sets lengthOk false and the request is Bad.
    const qsizetype length = lengthText.isNull() ? 0 : lengthText.toLongLong(&lengthOk);
    if (!lengthOk || length < 0)
        return Parse::Bad;
    // For example, headEnd 40 puts the body at 44, and a length of 10 needs at least 54 bytes;
    // with fewer, nothing is removed and the head is parsed again on the next read.
    const qsizetype bodyStart = headEnd + 4;
    if (buffer.size() - bodyStart < length)
        return Parse::Incomplete;

    result.body = buffer.mid(bodyStart, length);
    // Only this request's bytes are removed, so a pipelined request behind it is now at the front.
    buffer.remove(0, bodyStart + length);
    *close = result.header("Connection").compare("close", Qt::CaseInsensitive) == 0
             || requestLine[2] == "HTTP/1.0";
    *request = std::move(result);
    return Parse::Complete;
}

QByteArray responseBytes(const CannedResponse& response, bool headOnly, bool close)
{
    // The status line always says HTTP/1.1, whatever version the request used.
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                       + reasonPhrase(response.status) + "\r\n";
    bytes += "Content-Type: " + response.contentType + "\r\n";
    // The full body size is announced even when headOnly, so a HEAD answer carries the length a
    // GET would get.
    bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto& [name, value] : response.extraHeaders)
        bytes += name + ": " + value + "\r\n";
    bytes += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (!headOnly)
        bytes += response.body;
    return bytes;
}

}

// Linear scan in arrival order, so the first of repeated headers wins.
QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

RecordingServer::RecordingServer(QObject* parent) : QObject(parent) {}

RecordingServer::~RecordingServer()
{
    // The connections go first, while the table their handlers touch still exists.
    const QList<QTcpSocket*> sockets = pending_.keys();
    // Iterates a copy of the keys; disconnecting from this before the delete keeps the
    // disconnected handler from touching pending_ or calling deleteLater during teardown.
    for (QTcpSocket* socket : sockets) {
        socket->disconnect(this);
        delete socket;
    }
}

bool RecordingServer::listen(quint16 port)
{
    // tls_ only selects the scheme url() reports.
    tls_ = false;
    return start(std::make_unique<QTcpServer>(), port);
}

bool RecordingServer::listenTls(const QSslCertificate& certificate, const QSslKey& key,
                                quint16 port)
{
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    server->setSslConfiguration(configuration);
    tls_ = true;
    return start(std::move(server), port);
}

bool RecordingServer::start(std::unique_ptr<QTcpServer> server, quint16 port)
{
    // Replacing server_ destroys any listener from an earlier listen call.
    server_ = std::move(server);
    // A TLS connection becomes pending only once its handshake is done.
    connect(server_.get(), &QTcpServer::newConnection, this, &RecordingServer::handleNewConnection);
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this,
            &RecordingServer::handleNewConnection);
    // Listens on loopback only; port 0 lets the system pick, which port() then reads back.
    return server_->listen(QHostAddress::LocalHost, port);
}

quint16 RecordingServer::port() const { return server_ ? server_->serverPort() : 0; }

QUrl RecordingServer::url(const QString& path) const
{
    const QString scheme = tls_ ? QStringLiteral("https") : QStringLiteral("http");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path));
}

void RecordingServer::setResponse(const QString& path, const CannedResponse& response)
{
    setResponses(path, {response});
}

void RecordingServer::setResponses(const QString& path, const QList<CannedResponse>& responses)
{
    // Replaces any list set earlier for the same path; the key is the UTF-8 path, compared as
    // bytes with the request path.
    responses_.insert(path.toUtf8(), responses);
}

void RecordingServer::setPage(const QString& path, const QByteArray& html)
{
    CannedResponse response;
    response.body = html;
    setResponse(path, response);
}

void RecordingServer::releaseHeldBodies()
{
    // held_ is emptied before the writes, so each held entry is sent once and holds made later
    // wait for the next call.
    const QList<HeldBody> held = std::exchange(held_, {});
    for (const HeldBody& h : held) {
        // The QPointer is null once the socket was destroyed, and its bytes are dropped.
        if (!h.socket)
            continue;
        h.socket->write(h.bytes);
        if (h.close)
            h.socket->disconnectFromHost();
    }
}

QList<RecordedRequest> RecordingServer::requests() const { return requests_; }

QList<RecordedRequest> RecordingServer::requestsFor(const QString& path) const
{
    const QByteArray wanted = path.toUtf8();
    QList<RecordedRequest> result;
    for (const RecordedRequest& request : requests_) {
        // A wanted path without a query also matches requests that had one, so "/a" finds
        // "/a?x=1"; a wanted path with a query matches only exactly.
        if (request.path == wanted || pathWithoutQuery(request.path) == wanted)
            result.append(request);
    }
    return result;
}

void RecordingServer::clearRequests() { requests_.clear(); }

void RecordingServer::handleNewConnection()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // The empty buffer also marks the socket as live for the destructor.
        pending_.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handleReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            // deleteLater because this runs inside the socket's own signal.
            socket->deleteLater();
        });
    }
}

void RecordingServer::handleReadyRead(QTcpSocket* socket)
{
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    // Loops so several pipelined requests in one read are each answered in order.
    for (;;) {
        RecordedRequest request;
        bool close = false;
        const Parse parse = takeRequest(buffer, &request, &close);
        if (parse == Parse::Incomplete)
            return;
        if (parse == Parse::Bad) {
            // Status 400 with a short text body, no extra headers and no delay; the connection
            // closes after it.
            CannedResponse bad{400, "text/plain", "bad request", {}, 0};
            socket->write(responseBytes(bad, false, true));
            socket->disconnectFromHost();
            return;
        }
        requests_.append(request);
        Q_EMIT requestReceived(request);
        respond(socket, request, close);
        // After a request that asked to close, any bytes behind it are left unparsed.
        if (close)
            return;
    }
}

void RecordingServer::respond(QTcpSocket* socket, const RecordedRequest& request, bool close)
{
    const CannedResponse response = responseFor(request.path);
    const bool head = request.method == "HEAD";
    // The checks go holdAnswer, then breakAfter, then holdBody; a held answer is queued whole,
    // head included, and delayMs does not apply to it.
    if (response.holdAnswer) {
        held_.append({socket, responseBytes(response, head, close), close});
        return;
    }
    // For example, a 1000-byte body with breakAfter 100 announces 1000 bytes, sends 100 and
    // disconnects, so the client sees a truncated body; HEAD requests skip this and delayMs is
    // ignored.
    if (response.breakAfter >= 0 && !head) {
        socket->write(responseBytes(response, true, true)
                      + response.body.left(response.breakAfter));
        socket->disconnectFromHost();
        return;
    }
    const bool hold = response.holdBody && !head;
    QByteArray bytes = responseBytes(response, head || hold, close);
    QByteArray body = response.body;
    if (hold) {
        // For example, a 2000-byte body with sentBeforeHold 512 sends 512 bytes with the head and
        // holds 1488.
        bytes += body.left(response.sentBeforeHold);
        body.remove(0, response.sentBeforeHold);
    }
    // Captures copies, so a delayed send does not depend on locals; the timer's context is the
    // socket, so a destroyed socket cancels it.
    auto send = [this, socket, bytes, close, hold, body] {
        socket->write(bytes);
        if (hold)
            held_.append({socket, body, close});
        else if (close)
            socket->disconnectFromHost();
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}

CannedResponse RecordingServer::responseFor(const QByteArray& path)
{
    // The exact path with its query is tried first, then the path without it.
    auto found = responses_.find(path);
    if (found == responses_.end())
        found = responses_.find(pathWithoutQuery(path));
    // A list longer than one is consumed front first; its last entry stays and answers every later
    // request, while an empty list falls through to the default page.
    if (found != responses_.end() && !found->isEmpty())
        return found->size() > 1 ? found->takeFirst() : found->first();
    // The default is a 200 HTML page whose title and paragraph are the escaped request path.
    const QByteArray text = QString::fromUtf8(path).toHtmlEscaped().toUtf8();
    CannedResponse page;
    page.body = "<!DOCTYPE html><html><head><title>" + text + "</title></head><body><p>" + text
                + "</p></body></html>";
    return page;
}
