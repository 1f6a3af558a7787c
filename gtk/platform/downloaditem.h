#pragma once
// One download as the Downloads window sees it, free of the engine: where it goes, how
// far it is, and the two things a user can do to it.
#include <QObject>
#include <QString>

class DownloadItem : public QObject {
    Q_OBJECT
public:
    enum class State { Running, Finished, Cancelled, Failed };

    using QObject::QObject;
    ~DownloadItem() override = default;

    // The full path the user chose; once finished, the path the file took (the chosen
    // name, or "name (n).ext" when that was taken meanwhile). Only a finished download
    // leaves a file there.
    virtual QString filePath() const = 0;
    virtual State state() const = 0;
    virtual qint64 receivedBytes() const = 0;
    // Zero or less while the size is unknown.
    virtual qint64 totalBytes() const = 0;
    // Why a failed download failed, in words for the user.
    virtual QString failureReason() const = 0;
    // Cancel a running download; nothing otherwise.
    virtual void cancel() = 0;
    // Start a failed or cancelled download again, to the same path, without asking.
    virtual void retry() = 0;

Q_SIGNALS:
    // Any of the above changed.
    void changed();
};
