/*
 * Defines the browsing log category, with info messages off by default.
 */
#include "browsing/logging.h"

Q_LOGGING_CATEGORY(lcBrowsing, "corvalent.browsing", QtWarningMsg)
