#pragma once
// The Downloads window: a top-level window with no owner that lists every download of
// this run, newest first (downloads/downloadrow.h). Closing it (Esc, Ctrl+W, its close
// box) leaves the downloads running; the next download shows it again.
#include <QList>
#include <QObject>

#include <functional>

#include <gtk/gtk.h>

class DownloadItem;
class DownloadRow;
class ShellOpen;

class DownloadsWindow : public QObject {
    Q_OBJECT
public:
    // Whether to cancel `running` downloads and exit; false keeps the program open.
    using CancelPrompt = std::function<bool(GtkWindow* parent, int running)>;

    // now gives milliseconds on a steady clock, for the rows' speeds.
    explicit DownloadsWindow(ShellOpen& shell, std::function<qint64()> now = {},
                             QObject* parent = nullptr);
    ~DownloadsWindow() override;

    // Takes the item, puts its row on top and shows the window.
    void addDownload(DownloadItem* item);
    // Shows the window (again), in front, with the keyboard on the newest row.
    void present();
    // Hides the window, as Esc, Ctrl+W and the close box do; the downloads go on.
    void close();
    bool isVisible() const;
    GtkWindow* window() const { return GTK_WINDOW(window_); }

    // Takes the row off the list (and forgets its item) when its download has ended.
    void removeRow(DownloadRow* row);
    // Takes every row whose download has ended off the list.
    void clearEnded();
    // The rows, newest first.
    QList<DownloadRow*> rows() const { return rows_; }
    int runningCount() const;
    // True when nothing runs, or when the user, asked once, agrees to cancel what runs
    // (which is then cancelled).
    bool mayExit(GtkWindow* parent);
    // Cancels every running download without asking (the session is ending). Each reports
    // Cancelled through its changed() once the engine has let go of it.
    void cancelAll();
    void setCancelPrompt(CancelPrompt prompt) { cancelPrompt_ = std::move(prompt); }

    GtkWidget* const clearButton;

private:
    void wireEvents();
    void rowsChanged();
    void updateClearButton();
    void focusNewest();
    void takeOff(DownloadRow* row);
    bool focusIsIn(GtkWidget* widget) const;

    GtkWidget* const window_;
    GtkWidget* const scroll_;
    GtkWidget* const list_;
    GtkWidget* const empty_;
    ShellOpen& shell_;
    std::function<qint64()> now_;
    CancelPrompt cancelPrompt_;
    QList<DownloadRow*> rows_;
};
