#pragma once
// What the desktop session asks of the running program, answered for its windows: to end (a
// log-out or shut-down, its terminal closed, Ctrl+C) and to come forward (the program was
// started again with the same profile). It also tells when the run is over: when the last
// window has closed, whether by File > Exit, the close boxes or the session's end.
#include <QObject>

#include <chrono>

#include <gtk/gtk.h>

class DialogWindows;
class frmWeb;

class DesktopSession : public QObject {
    Q_OBJECT
public:
    // settleLimit bounds the wait for cancelled downloads to let go of their files.
    DesktopSession(frmWeb& window, DialogWindows& dialogs,
                   std::chrono::milliseconds settleLimit = std::chrono::seconds(3),
                   QObject* parent = nullptr);

    // Ends as File > Exit does, without its question. A dialog or menu that is open is
    // cancelled first, as Esc would, and the end goes on from the outermost event loop once
    // every dialog's own loop has returned. Running downloads are then cancelled and, once the
    // engine has removed their partial files (or settleLimit has passed), the main window
    // closes (after a print under way, as it does for File > Exit), then every other window,
    // and ended() follows. Called again while ending, nothing more happens.
    void end();
    // Brings the main window forward (out of the minimised state, raised, activated), with a
    // modal dialog of it on top; when the main window is closed already, the dialog that keeps
    // the program running. timestamp: the time of the request, when known.
    void bringForward(guint32 timestamp = 0);
    bool isEnding() const { return ending_; }
    // Every window is closed: ended() has come.
    bool hasEnded() const { return ended_; }

Q_SIGNALS:
    // Every window is closed: the application may leave its event loop.
    void ended();

private:
    void endOutsideDialogs();
    bool cancelOpenDialogs();
    void closeWhenSettled();
    void closeAll();
    void closeTheOtherWindows();
    void handleMainWindowClosed();
    void finishWhenNoWindowShows();
    void finish();

    frmWeb& window_;
    DialogWindows& dialogs_;
    const std::chrono::milliseconds settleLimit_;
    bool ending_ = false;
    bool closing_ = false;
    bool mainClosed_ = false;
    bool ended_ = false;
};
