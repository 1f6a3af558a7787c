/*
 * Defines the resources code's log category; by default only warnings and above show.
 */
#include "resources/logging.h"

Q_LOGGING_CATEGORY(lcResources, "corvalent.resources", QtWarningMsg)
