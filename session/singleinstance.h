#pragma once
// One program per browser profile folder, as the engine allows one writer per profile. The
// first start holds a lock file in the profile folder (a QLockFile, which takes over the
// lock of a run that was killed) and answers on a local socket (instancename.h); a second
// start finds the lock held, asks the holder over the socket to bring its window forward and
// ends. Two starts at once: exactly one gets the lock, the other waits for its socket.
#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;
class QLocalSocket;

namespace session {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        First,       // this process holds the profile folder now
        HandedOver,  // the program holding it answered and comes forward
        NoAnswer,    // it holds the folder but did not answer in time
    };

    // runtimeDir is the session's runtime folder ($XDG_RUNTIME_DIR), where the socket goes
    // when it is private to the user.
    explicit SingleInstance(QString profileFolder,
                            QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR"),
                            QObject* parent = nullptr);
    // Releases the lock: the profile must be closed by then.
    ~SingleInstance() override;

    // Blocks for at most patience. Needs no application object.
    Claim claim(std::chrono::milliseconds patience = std::chrono::seconds(5));
    // After First, once the application object exists: answers second starts from the event
    // loop until the application is about to quit. The lock is kept until destruction, so a
    // start during the end waits for it instead.
    void startAnswering();
    // For the message after NoAnswer: the process and host holding the profile folder.
    QString holderText() const;
    const QString& profileFolder() const { return profileFolder_; }
    const QString& socketPath() const { return socketPath_; }

Q_SIGNALS:
    // A second start asks for the window; the answer goes back when this returns.
    void activationRequested();

private:
    void acceptConnections();
    void answer(QLocalSocket* socket);
    void stopAnswering();

    QString profileFolder_;
    QString runtimeDir_;
    QString socketPath_;
    QLockFile lock_;
    QLocalServer* server_ = nullptr;
};

}
