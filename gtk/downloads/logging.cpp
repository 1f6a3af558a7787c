/*
 * Defines the downloads log category, which shows warnings and worse by default.
 */
#include "downloads/logging.h"

Q_LOGGING_CATEGORY(lcDownloads, "corvalent.downloads", QtWarningMsg)
