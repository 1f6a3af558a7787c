#pragma once
// The Downloads window: a top-level window with no owner that lists every download of
// this run, newest first. Each row shows the file's name, a progress bar with the bytes
// received (and the total, when known), the speed and the time left, and the buttons
// that fit its state: Cancel while running; Open and Open folder when finished; Retry,
// with the reason, after a failure or a cancel; Remove once it has ended. Closing the
// window (Esc, Ctrl+W, its close box) leaves the downloads running.
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QWidget>
#include <functional>

class DownloadItem;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class ShellOpen;

// A file name shown on one line, elided in the middle when the row is narrow (the start
// and the extension stay). text() and the accessible name keep the whole name.
class FileNameLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    // The text as drawn at the present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class DownloadRow : public QFrame {
    Q_OBJECT
public:
    // now gives milliseconds on a steady clock; the speed is measured with it.
    DownloadRow(DownloadItem* item, ShellOpen& shell, std::function<qint64()> now,
                QWidget* parent = nullptr);

    DownloadItem* item() const { return item_; }
    bool hasEnded() const;
    // The first button shown, in the order of the row: what the keyboard starts on.
    QPushButton* firstButton() const;
    // The row's buttons, top to bottom, shown or not.
    QList<QPushButton*> buttons() const;

    FileNameLabel* const name;
    QProgressBar* const progress;
    // "2.0 MB of 10.0 MB", "2.0 MB", "Finished, 10.0 MB", "Cancelled", "Failed: …".
    QLabel* const sizeText;
    // "1.0 MB/s, 8 s left" while running, once a second of data has arrived.
    QLabel* const speedText;
    // What went wrong with the last Open or Open folder; hidden otherwise.
    QLabel* const notice;
    QPushButton* const cancelButton;
    QPushButton* const openButton;
    QPushButton* const folderButton;
    QPushButton* const retryButton;
    QPushButton* const removeButton;

signals:
    // The user asked to take this ended row off the list.
    void removeRequested(DownloadRow* row);

private:
    void handleItemChanged();
    void openWithDesktop(const QString& path, const QString& failure);
    void showName();
    void sample();
    double bytesPerSecond() const;

    struct Sample {
        qint64 time;
        qint64 bytes;
    };

    DownloadItem* const item_;
    ShellOpen& shell_;
    const std::function<qint64()> now_;
    // Re-measures once a second while running, so a stalled download's speed falls.
    QTimer* const ticker_;
    QList<Sample> samples_;
    QString shownPath_;
};

class DownloadsWindow : public QWidget {
    Q_OBJECT
public:
    // Whether to cancel `running` downloads and exit; false keeps the program open.
    using CancelPrompt = std::function<bool(QWidget* parent, int running)>;

    explicit DownloadsWindow(ShellOpen& shell, std::function<qint64()> now = {},
                             QWidget* parent = nullptr);
    ~DownloadsWindow() override;

    // Takes the item, puts its row on top and shows the window.
    void addDownload(DownloadItem* item);
    // Shows the window (again), in front, with the keyboard on the newest row.
    void present();
    // Takes the row off the list (and forgets its item) when its download has ended.
    void removeRow(DownloadRow* row);
    // Takes every row whose download has ended off the list.
    void clearEnded();
    // The rows, newest first.
    QList<DownloadRow*> rows() const;
    int runningCount() const;
    // True when nothing runs, or when the user, asked once, agrees to cancel what runs
    // (which is then cancelled).
    bool mayExit(QWidget* parent);
    // Cancels every running download without asking (the session is ending). Each reports
    // Cancelled through its changed() once the engine has let go of it.
    void cancelAll();
    void setCancelPrompt(CancelPrompt prompt) { cancelPrompt_ = std::move(prompt); }

    QPushButton* const clearButton;

private:
    void rowsChanged();
    void updateClearButton();
    void focusNewest();

    ShellOpen& shell_;
    std::function<qint64()> now_;
    CancelPrompt cancelPrompt_;
    QScrollArea* const scroll_;
    QWidget* const inner_;
    QVBoxLayout* const list_;
    QLabel* const empty_;
};

// Sizes as the desktop writes them, in powers of 1000: "512 bytes", "1 byte", "2.0 MB".
QString downloadSizeText(qint64 bytes);
// "8 s left", "2 min 5 s left", "1 h 3 min left".
QString timeLeftText(qint64 seconds);
