/*
 * Defines the account log category, with info messages off by default.
 */
#include "account/logging.h"

Q_LOGGING_CATEGORY(lcAccount, "corvalent.account", QtWarningMsg)
