#pragma once
// The Downloads window: a top-level window with no owner that lists every download of
// this run, newest first. Each row shows the file's name, a progress bar with the bytes
// received (and the total, when known), the speed and the time left, and the buttons
// that fit its state: Cancel while running; Open and Open folder when finished; Retry,
// with the reason, after a failure. Closing the window leaves the downloads running.
#include <QFrame>
#include <QList>
#include <QWidget>
#include <functional>

class DownloadItem;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class ShellOpen;

class DownloadRow : public QFrame {
    Q_OBJECT
public:
    // now gives milliseconds on a steady clock; the speed is measured with it.
    DownloadRow(DownloadItem* item, ShellOpen& shell, std::function<qint64()> now,
                QWidget* parent = nullptr);

    DownloadItem* item() const { return item_; }

    QLabel* const name;
    QProgressBar* const progress;
    // "2.0 MB of 10.0 MB", "2.0 MB", "Finished, 10.0 MB", "Cancelled", "Failed: …".
    QLabel* const sizeText;
    // "1.0 MB/s, 8 s left" while running and once the speed is known.
    QLabel* const speedText;
    QPushButton* const cancelButton;
    QPushButton* const openButton;
    QPushButton* const folderButton;
    QPushButton* const retryButton;

private:
    void handleItemChanged();
    void showName();
    void sample();

    DownloadItem* const item_;
    ShellOpen& shell_;
    const std::function<qint64()> now_;
    QString shownPath_;
    qint64 sampleTime_ = -1;
    qint64 sampleBytes_ = 0;
    double bytesPerSecond_ = -1;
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
    // The rows, newest first.
    QList<DownloadRow*> rows() const;
    int runningCount() const;
    // True when nothing runs, or when the user, asked once, agrees to cancel what runs
    // (which is then cancelled).
    bool mayExit(QWidget* parent);
    void setCancelPrompt(CancelPrompt prompt) { cancelPrompt_ = std::move(prompt); }

private:
    ShellOpen& shell_;
    std::function<qint64()> now_;
    CancelPrompt cancelPrompt_;
    QVBoxLayout* list_;
    QLabel* empty_;
};

// Sizes as a user reads them: "512 bytes", "2.0 MB".
QString downloadSizeText(qint64 bytes);
// "8 s left", "2 min 5 s left", "1 h 3 min left".
QString timeLeftText(qint64 seconds);
