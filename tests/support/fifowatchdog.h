#pragma once
// Keeps a test that reads FIFOs bounded in time: when the code under test has not
// returned within the grace period, the watchdog opens each FIFO for writing and closes
// it again, so a reader waiting for a writer gets its end of file and the test goes on
// to report that it had to.
#include <QByteArrayList>
#include <QFile>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

class FifoWatchdog {
public:
    explicit FifoWatchdog(const QStringList& fifos,
                          std::chrono::milliseconds grace = std::chrono::seconds(15))
    {
        for (const QString& fifo : fifos)
            fifos_ << QFile::encodeName(fifo);
        thread_ = std::thread([this, grace] { watch(grace); });
    }
    ~FifoWatchdog() { stop(); }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // Call once the code under test has returned; true when a reader had to be released.
    bool stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return released_;
    }

private:
    void watch(std::chrono::milliseconds grace)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, grace, [this] { return stopped_; }))
            return;
        while (!stopped_) {
            // Without a reader, a non-blocking open for writing fails (ENXIO).
            for (const QByteArray& fifo : fifos_) {
                const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    released_ = true;
                    ::close(fd);
                }
            }
            wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopped_; });
        }
    }

    QByteArrayList fifos_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    bool released_ = false;
    std::thread thread_;
};
