#pragma once
// What the desktop session asks of the running program, answered for its main window: to end
// (a log-out or shut-down, its terminal closed, Ctrl+C) and to come forward (the program was
// started again with the same profile).
#include <QObject>

#include <chrono>

class frmWeb;

class DesktopSession : public QObject {
    Q_OBJECT
public:
    // settleLimit bounds the wait for cancelled downloads to let go of their files.
    explicit DesktopSession(frmWeb& window,
                            std::chrono::milliseconds settleLimit = std::chrono::seconds(3),
                            QObject* parent = nullptr);

    // Ends as File > Exit does, without its question. A dialog that runs an event loop of
    // its own (a page's alert, the print dialog, a prompt) is cancelled first, and the end goes
    // on from the main event loop once that loop has returned. Running downloads are then
    // cancelled and, once the engine has removed their partial files (or settleLimit has
    // passed), the main window closes (after a print under way, as it does for File > Exit),
    // then every other window, and ended() follows. Called again while ending, nothing more
    // happens.
    void end();
    // Brings the main window forward (out of the minimised state, raised, activated), with a
    // modal dialog of it on top; when the main window is closed already, the window that keeps
    // the program running.
    void bringForward();
    bool isEnding() const { return ending_; }
    // Every window is closed: ended() has come.
    bool hasEnded() const { return ended_; }

signals:
    // Every window is closed: the application may leave its event loop.
    void ended();

private:
    void endOutsideDialogs();
    void closeWhenSettled();
    void closeAll();
    void closeTheOtherWindows();

    frmWeb& window_;
    const std::chrono::milliseconds settleLimit_;
    bool ending_ = false;
    bool closing_ = false;
    bool ended_ = false;
};
