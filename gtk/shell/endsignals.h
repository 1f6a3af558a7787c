#pragma once
// SIGTERM (a log-out, a shut-down, systemctl --user stop), SIGHUP (the terminal closed) and
// SIGINT (Ctrl+C), through GLib's own signal sources: GLib's handler only notes the signal,
// and received() comes from the main context like any other event, from whichever event
// loop is running it (a dialog's own, too). Made first thing in main, it catches the signals
// at once; one that comes before the event loop runs waits there for it. The first of them
// is the program's one chance to end cleanly: the three get their default action back as it
// comes, so the next one ends the process at once, even before the event loop has handed on
// the first. A signal that was ignored when the program started (nohup, a background job)
// stays ignored. One object at a time.
//
// The engine's helper processes (the sandbox, its bus proxies, the web processes) share the
// program's process group, so Ctrl+C and a signal to the group reach them too; one killed
// while the engine is starting it makes the engine end the program on the spot. So the
// three signals are delivered to one quiet thread of the program's own and stay blocked in
// every other thread, and every process the program starts inherits that block: the engine
// ends its helpers itself when the program ends. Programs started for the user must run
// with withUsersSignals.
#include <QObject>

#include <array>
#include <functional>

#include <glib.h>
#include <signal.h>

class EndSignals : public QObject {
    Q_OBJECT
public:
    // Made before any other thread, so that every later one inherits the block.
    explicit EndSignals(QObject* parent = nullptr);
    // Puts back the actions the signals had before.
    ~EndSignals() override;

    // Whether one came already: received() has been emitted for it.
    bool hasReceived() const { return received_ != 0; }
    // Runs start (which starts a program for the user) with the three signals unblocked in
    // this thread, so the program started gets them as the user sends them.
    static void withUsersSignals(const std::function<void()>& start);

Q_SIGNALS:
    void received(int signalNumber);

private:
    void handle(int signalNumber);
    void stopCatching();

    std::array<guint, 3> sources_{};
    std::array<struct sigaction, 3> previous_{};
    sigset_t blocked_{};
    sigset_t previousMask_{};
    int received_ = 0;
};
