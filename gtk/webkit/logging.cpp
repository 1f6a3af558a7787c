/*
 * Defines the engine's logging category, which shows warnings and above by default.
 */
#include "webkit/logging.h"

Q_LOGGING_CATEGORY(lcWebKit, "corvalent.webkit", QtWarningMsg)
