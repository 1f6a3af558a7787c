/*
 * Makes one program per profile folder. claim() loops on the lock file; while another process
 * holds it, claim() asks that holder over a raw Unix socket to come forward and retries every 100
 * ms until its patience is used up. The holder, after startAnswering(), serves the same path with
 * a QLocalServer and answers each exact request line with "ok" after emitting activationRequested.
 * claim() must run first, since it sets socketPath_, which startAnswering() uses; the lock is
 * released only in the destructor.
 */
#include "session/singleinstance.h"
#include "session/instancename.h"
#include "session/logging.h"

#include "core/privatefolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace session {
namespace {

// Request and answer are whole lines compared byte for byte; sizeof counts the terminating zero,
// hence the "- 1" when sending.
constexpr char kRequest[] = "come-forward\n";
constexpr char kAnswer[] = "ok\n";
// A connection that sends no whole request in this time is dropped.
constexpr int kRequestMs = 5000;
constexpr int kRetryMs = 100;

// Answered: the holder replied "ok". NotListening: no one accepted, or the peer closed or replied
// otherwise, and claim() may try again. NoAnswer: no reply before the deadline.
enum class Asked { Answered, NotListening, NoAnswer };

// Plain sockets: a second start asks before any application object exists.
Asked askToComeForward(const QString& path, const QDeadlineTimer& deadline)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The address was zero-filled, so a path shorter than sun_path stays terminated after the
    // copy.
    if (size_t(native.size()) >= sizeof(address.sun_path))
        return Asked::NotListening;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Asked::NotListening;
    const auto done = [fd](Asked result) {
        ::close(fd);
        return result;
    };
    // A missing socket file, or one with no listener, fails here and claim() tries again.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        return done(Asked::NotListening);
    // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE; a short send counts as
    // not listening.
    if (::send(fd, kRequest, sizeof(kRequest) - 1, MSG_NOSIGNAL) != ssize_t(sizeof(kRequest) - 1))
        return done(Asked::NotListening);
    QByteArray reply;
    // Reading stops at a newline or 64 bytes; a longer reply cannot match and counts as not
    // listening.
    while (!reply.endsWith('\n') && reply.size() < 64) {
        pollfd ready = {fd, POLLIN, 0};
        // Each wait uses what is left of the whole claim's deadline, not a fresh timeout.
        const int waited = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (waited < 0 && errno == EINTR)
            continue;
        if (waited <= 0)
            return done(Asked::NoAnswer);
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        // Closed without an answer: the holder is ending, or the socket was not its own.
        if (n <= 0)
            return done(Asked::NotListening);
        reply.append(buffer, n);
    }
    // Only an exact "ok\n" counts; anything else, extra bytes included, is not listening.
    return done(reply == kAnswer ? Asked::Answered : Asked::NotListening);
}

QString canonicalFolder(const QString& folder)
{
    // canonicalFilePath is empty for a folder that does not exist; the cleaned absolute path is
    // used then.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : canonical;
}

}

SingleInstance::SingleInstance(QString profileFolder, QString runtimeDir, QObject* parent)
    : QObject(parent), profileFolder_(std::move(profileFolder)), runtimeDir_(std::move(runtimeDir)),
      lock_(QDir(profileFolder_).filePath(QStringLiteral("instance.lock")))
{
    // Taken over only when its process is gone, never for its age: the program runs for days.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    // The server closes before the lock is released, so no new start finds a listening socket
    // without a held lock.
    stopAnswering();
    lock_.unlock();
}

SingleInstance::Claim SingleInstance::claim(std::chrono::milliseconds patience)
{
    // One deadline covers every attempt and every wait inside askToComeForward.
    const QDeadlineTimer deadline(patience);
    // The failure is only logged; the lock attempt below shows what follows from it.
    if (const Status made = makePrivateFolder(profileFolder_); !made)
        qCInfo(lcSession) << "the profile folder could not be made:" << made.failure();
    const QString canonical = canonicalFolder(profileFolder_);
    // Set before the loop because startAnswering() later listens on this same path.
    socketPath_ = session::socketPath(::getuid(), canonical, runtimeDir_);
    for (;;) {
        // tryLock(0) never waits; the loop does its own retrying so the holder can be asked in
        // between.
        if (lock_.tryLock(0))
            return Claim::First;
        // An error other than LockFailedError means no process holds the lock; the program starts
        // without one.
        if (lock_.error() != QLockFile::LockFailedError) {
            // Not held by anyone: the folder cannot take a lock file, nor the profile then.
            qCInfo(lcSession) << "no lock in" << profileFolder_ << "error" << lock_.error()
                              << "; starting without one";
            return Claim::First;
        }
        // With no socket path the holder cannot be asked, and the loop only waits for the lock
        // until the deadline.
        if (!socketPath_.isEmpty()) {
            switch (askToComeForward(socketPath_, deadline)) {
                case Asked::Answered:
                    return Claim::HandedOver;
                case Asked::NoAnswer:
                    return Claim::NoAnswer;
                case Asked::NotListening:
                    break;  // still starting, or ending: ask again
            }
        }
        if (deadline.hasExpired())
            return Claim::NoAnswer;
        // Sleeps 100 ms, less when the deadline is nearer, at least 1 ms: with 40 ms left it
        // sleeps 40.
        QThread::msleep(std::min<qint64>(kRetryMs, qMax<qint64>(deadline.remainingTime(), 1)));
    }
}

void SingleInstance::startAnswering()
{
    // Only the lock holder with a socket path listens, and only once.
    if (server_ || socketPath_.isEmpty() || !lock_.isLocked())
        return;
    // Holding the lock, any socket there is a killed run's.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    // UserAccessOption limits the socket to its owner.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        qCInfo(lcSession) << "second starts cannot reach this one:" << socketPath_
                          << server_->errorString();
        delete server_;
        server_ = nullptr;
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    // The server stops at aboutToQuit while the lock stays until destruction, so later starts wait
    // on the lock instead of asking a program that is closing.
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &SingleInstance::stopAnswering);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each socket deletes itself later once its connection ends.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        // The timer belongs to the socket and dies with it; a connection still open after 5 s is
        // aborted.
        QTimer::singleShot(kRequestMs, socket, &QLocalSocket::abort);
        // The request may have arrived before readyRead was connected, so the socket is read at
        // once.
        answer(socket);
    }
}

void SingleInstance::answer(QLocalSocket* socket)
{
    // With no whole line yet, 14 or more bytes (more than the 13-byte request) cannot be the
    // request, and the connection is dropped; fewer bytes wait for readyRead.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() >= qint64(sizeof(kRequest)))
            socket->abort();
        return;
    }
    // readLine's limit counts a terminating zero, so at most 14 bytes come back, one more than the
    // request: a longer line never compares equal.
    const QByteArray request = socket->readLine(sizeof(kRequest) + 1);
    // Any other line gets no answer; the asker then sees the close and reports NotListening.
    if (request == kRequest) {
        Q_EMIT activationRequested();
        socket->write(kAnswer);
    }
    // Disconnecting after the write lets the asker read the answer and then the close; the
    // disconnected connection then frees the socket.
    socket->disconnectFromServer();
}

void SingleInstance::stopAnswering()
{
    // Closing removes the socket file; a start from now on waits for the lock.
    delete server_;
    server_ = nullptr;
}

QString SingleInstance::holderText() const
{
    qint64 pid = 0;
    QString host;
    QString program;
    // A lock file that cannot be read gives the general text.
    if (!lock_.getLockInfo(&pid, &host, &program))
        return QStringLiteral("another process");
    return QStringLiteral("process %1 on %2").arg(pid).arg(host);
}

}
