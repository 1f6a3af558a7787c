/*
 * Defines the platform code's log category, which shows warnings and above unless logging rules
 * enable more.
 */
#include "platform/logging.h"

Q_LOGGING_CATEGORY(lcPlatform, "corvalent.platform", QtWarningMsg)
