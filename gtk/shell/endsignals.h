#pragma once
// SIGTERM (a log-out, a shut-down, systemctl --user stop), SIGHUP (the terminal closed) and
// SIGINT (Ctrl+C), through GLib's own signal sources: GLib's handler only notes the signal,
// and received() comes from the main context like any other event, from whichever event
// loop is running it (a dialog's own, too). Made first thing in main, it catches the signals
// at once; one that comes before the event loop runs waits there for it. The first of them
// is the program's one chance to end cleanly: the three get their default action back then,
// so the next one ends the process at once. A signal that was ignored when the program
// started (nohup, a background job) stays ignored. One object at a time.
#include <QObject>

#include <array>

#include <glib.h>

class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

    // Whether one came already: received() has been emitted for it.
    bool hasReceived() const { return received_ != 0; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void handle(int signalNumber);
    void stopCatching();

    std::array<guint, 3> sources_{};
    int received_ = 0;
};
