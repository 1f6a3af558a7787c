#pragma once
// How fast a download goes: the average over about the last three seconds of the bytes
// received, first given once a whole second of data has arrived (the first figures would
// jump about otherwise). Readings come from a steady clock, in milliseconds.
#include <QList>
#include <QtGlobal>

#include <optional>

class SpeedMeter {
public:
    static constexpr qint64 kAverageMs = 3000;
    static constexpr qint64 kFirstFigureMs = 1000;

    // `bytes` received in all at `time`. The first reading counts from the first data:
    // what arrived before it (while the save prompt was open, say) came in no known time.
    // Fewer bytes than before, or an earlier time, starts the measure again.
    void record(qint64 time, qint64 bytes);
    void reset() { readings_.clear(); }

    std::optional<double> bytesPerSecond() const;
    // Whole seconds left at that speed, rounded; none while the speed or the size is not
    // known, or nothing is left.
    std::optional<qint64> secondsLeft(qint64 received, qint64 total) const;

private:
    struct Reading {
        qint64 time;
        qint64 bytes;
    };
    QList<Reading> readings_;
};
