#pragma once
// Each library logs to a category of its own, "corvalent.<library>", declared in its
// logging.h with Q_DECLARE_LOGGING_CATEGORY and defined, off below warnings, in its
// logging.cpp. Messages are at info level and off unless turned on, for example with
//   QT_LOGGING_RULES="corvalent.*=true"
// They record what the program skips without telling the user (a missing state file, a
// refused address). Never log a credential or a form value: no user name, password,
// post body or unscrambled text. Paths and error codes and messages are fine.
#include "core/status.h"

#include <QDebug>
#include <QLoggingCategory>

// A failure as "<code> <message>".
inline QDebug operator<<(QDebug debug, const Failure& failure)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << failure.code << ' ' << failure.message;
    return debug;
}
