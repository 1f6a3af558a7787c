/*
 * Keeps timed totals of received bytes, and derives the speed and time left from the first and
 * last readings kept.
 */
#include "downloads/speedmeter.h"

void SpeedMeter::record(qint64 time, qint64 bytes)
{
    // Fewer bytes or an earlier time means a new measure. Keeping the old readings would give a
    // wrong slope.
    if (!readings_.isEmpty() && (bytes < readings_.last().bytes || time < readings_.last().time))
        readings_.clear();
    if (bytes <= 0)
        return;
    if (!readings_.isEmpty() && readings_.last().time == time)
        readings_.last().bytes = bytes;
    else
        readings_.append({time, bytes});
    // One reading at or before the start of the averaging span is kept, to measure from.
    while (readings_.size() > 2 && readings_.at(1).time <= time - kAverageMs)
        readings_.removeFirst();
}

std::optional<double> SpeedMeter::bytesPerSecond() const
{
    if (readings_.size() < 2)
        return std::nullopt;
    const Reading& first = readings_.first();
    const Reading& last = readings_.last();
    if (last.time - first.time < kFirstFigureMs)
        return std::nullopt;
    return double(last.bytes - first.bytes) * 1000.0 / double(last.time - first.time);
}

std::optional<qint64> SpeedMeter::secondsLeft(qint64 received, qint64 total) const
{
    const std::optional<double> speed = bytesPerSecond();
    if (!speed || *speed <= 0 || total <= received)
        return std::nullopt;
    // 5,000,000 bytes left at 2,000,000 B/s gives 2.5 s, which rounds to 3.
    return qint64(double(total - received) / *speed + 0.5);
}
