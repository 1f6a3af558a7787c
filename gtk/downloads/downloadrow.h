#pragma once
// One download in the Downloads window: the file's name (shortened in the middle when the
// row is narrow, whole in its tooltip and for screen readers), a progress bar, the bytes
// received and the total, the speed and the time left, and the buttons that fit its
// state: Cancel while running; Open and Open folder when finished; Retry, with the reason,
// after a failure or a cancel; Remove once it has ended.
#include "downloads/speedmeter.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

#include <gtk/gtk.h>

class DownloadItem;
class QTimer;
class ShellOpen;

class DownloadRow : public QObject {
    Q_OBJECT
public:
    // now gives milliseconds on a steady clock; the speed is measured with it. The row
    // takes the item: it goes with the row.
    DownloadRow(DownloadItem* item, ShellOpen& shell, std::function<qint64()> now,
                QObject* parent = nullptr);
    ~DownloadRow() override;

    // The row's frame, for the window's list.
    GtkWidget* widget() const { return frame_; }
    DownloadItem* item() const { return item_; }
    bool hasEnded() const;
    // The first button shown, in the order of the row: what the keyboard starts on.
    GtkWidget* firstButton() const;
    // The row's buttons, top to bottom, shown or not.
    QList<GtkWidget*> buttons() const;
    // The bar moves to and fro: the size is not known.
    bool progressBusy() const { return busy_; }

    GtkWidget* const name;
    GtkWidget* const progress;
    // "2.0 MB of 10.0 MB", "2.0 MB", "Finished, 10.0 MB", "Cancelled", "Failed: …".
    GtkWidget* const sizeText;
    // "1.0 MB/s, 8 s left" while running, once a second of data has arrived.
    GtkWidget* const speedText;
    // What went wrong with the last Open or Open folder; hidden otherwise.
    GtkWidget* const notice;
    GtkWidget* const cancelButton;
    GtkWidget* const openButton;
    GtkWidget* const folderButton;
    GtkWidget* const retryButton;
    GtkWidget* const removeButton;

Q_SIGNALS:
    // The user asked to take this ended row off the list.
    void removeRequested(DownloadRow* row);

private:
    void wireEvents();
    void handleItemChanged();
    void showButtons(bool running, bool finished, bool ended);
    void openWithDesktop(const QString& path, const QString& failure);
    void showName();

    GtkWidget* const frame_;
    DownloadItem* const item_;
    ShellOpen& shell_;
    const std::function<qint64()> now_;
    // Measures again once a second while running, so a stalled download's speed falls.
    QTimer* const ticker_;
    SpeedMeter speed_;
    QString shownPath_;
    bool busy_ = false;
};
