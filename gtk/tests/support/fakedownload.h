#pragma once
// A download for the widget tests: its state is set by the test, and cancel and retry
// are only counted.
#include "platform/downloaditem.h"

class FakeDownload : public DownloadItem {
    Q_OBJECT
public:
    explicit FakeDownload(QString path) : path_(std::move(path)) {}

    QString filePath() const override { return path_; }
    State state() const override { return state_; }
    qint64 receivedBytes() const override { return received_; }
    qint64 totalBytes() const override { return total_; }
    QString failureReason() const override { return reason_; }
    void cancel() override { ++cancels; }
    void retry() override { ++retries; }

    void set(State state, qint64 received, qint64 total, QString reason = {})
    {
        state_ = state;
        received_ = received;
        total_ = total;
        reason_ = std::move(reason);
        Q_EMIT changed();
    }

    void setPath(QString path) { path_ = std::move(path); }

    int cancels = 0;
    int retries = 0;

private:
    QString path_;
    State state_ = State::Running;
    qint64 received_ = 0;
    qint64 total_ = 0;
    QString reason_;
};
