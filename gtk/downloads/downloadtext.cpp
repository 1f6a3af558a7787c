/*
 * Turns byte counts, seconds and a download's state into the short phrases a Downloads row shows.
 * size and timeLeft build the figures, and stateLine and speedLine compose them.
 */
#include "downloads/downloadtext.h"

#include <iterator>

namespace downloadtext {

QString size(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0 bytes");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    static const char* const units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    // Tenths of the unit, rounded; a figure that rounds up to 1000 takes the next unit.
    const quint64 value = quint64(bytes);
    quint64 unit = 1000;
    int index = 0;
    // Adding half a tenth rounds to the nearest tenth. For 1,234,567 bytes, kB gives 12346 tenths,
    // which is 10000 or more, so MB is tried: (1234567 + 50000) / 100000 = 12, shown as "1.2 MB".
    quint64 tenths = (value + unit / 20) / (unit / 10);
    // The bound stops at EB, where the largest qint64 gives about 92 tenths, so unit never grows
    // past 10^18.
    while (tenths >= 10000 && index + 1 < int(std::size(units))) {
        unit *= 1000;
        ++index;
        tenths = (value + unit / 20) / (unit / 10);
    }
    return QStringLiteral("%1.%2 %3").arg(tenths / 10).arg(tenths % 10).arg(QLatin1String(units[index]));
}

QString timeLeft(qint64 seconds)
{
    // A negative estimate reads as "0 s left".
    seconds = qMax<qint64>(seconds, 0);
    if (seconds < 60)
        return QStringLiteral("%1 s left").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s left").arg(seconds / 60).arg(seconds % 60);
    // Seconds are dropped from hours: 3725 gives "1 h 2 min left".
    return QStringLiteral("%1 h %2 min left").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

QString stateLine(DownloadItem::State state, qint64 received, qint64 total,
                  const QString& failureReason)
{
    switch (state) {
        case DownloadItem::State::Running:
            // A total of zero or less means the size is unknown, so only the received size shows.
            return total > 0 ? QStringLiteral("%1 of %2").arg(size(received), size(total))
                             : size(received);
        case DownloadItem::State::Finished:
            return QStringLiteral("Finished, %1").arg(size(received));
        case DownloadItem::State::Cancelled:
            return QStringLiteral("Cancelled");
        case DownloadItem::State::Failed:
            return QStringLiteral("Failed: %1").arg(failureReason);
    }
    // Reached only by a value outside the four states.
    return {};
}

QString speedLine(std::optional<double> bytesPerSecond, std::optional<qint64> secondsLeft)
{
    if (!bytesPerSecond)
        return {};
    // The speed is cut to whole bytes per second before it is formatted.
    QString text = size(qint64(*bytesPerSecond)) + QStringLiteral("/s");
    if (secondsLeft)
        text += QStringLiteral(", ") + timeLeft(*secondsLeft);
    return text;
}

}
