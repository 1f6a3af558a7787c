#pragma once
// What a row of the Downloads window says, in words: sizes as the desktop writes them, in
// powers of 1000, the state of the download and its speed.
#include "platform/downloaditem.h"

#include <QString>

#include <optional>

namespace downloadtext {

// "0 bytes", "1 byte", "512 bytes", "2.0 MB", "9.2 EB".
QString size(qint64 bytes);
// "8 s left", "2 min 5 s left", "1 h 3 min left".
QString timeLeft(qint64 seconds);
// "2.0 MB of 10.0 MB" or "2.0 MB" while running (the size unknown), "Finished, 10.0 MB",
// "Cancelled", "Failed: <reason>".
QString stateLine(DownloadItem::State state, qint64 received, qint64 total,
                  const QString& failureReason);
// "1.0 MB/s, 8 s left", "1.0 MB/s" without a time left, nothing without a speed.
QString speedLine(std::optional<double> bytesPerSecond, std::optional<qint64> secondsLeft);

}
