#pragma once
// SIGTERM (a log-out, a shut-down, systemctl --user stop), SIGHUP (the terminal closed) and
// SIGINT (Ctrl+C), handed to the event loop: the handler only writes the signal's number
// into a pipe, which a socket notifier reads, so received() comes from the event loop like
// any other event. The first of them is the program's one chance to end cleanly: the handler
// gives all three their default action back, so the next one ends the process at once. A
// signal that was ignored when the program started (nohup, a background job) stays ignored.
// Made before the application object (as early in start-up as it can be), it catches the
// signals at once and holds them until listen() hands them to the event loop. One object at a
// time.
#include <QObject>

class QSocketNotifier;

namespace session {

class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    // Puts back the actions the signals had before.
    ~EndSignals() override;

    // Once the application object exists: received() from its event loop from now on, for
    // the signals caught before too. Made after the application object, it listens at once.
    void listen();

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier* notifier_ = nullptr;
};

}
