/*
 * Defines the dialogs' logging category; only warnings and worse show by default.
 */
#include "dialogs/logging.h"

Q_LOGGING_CATEGORY(lcDialogs, "corvalent.dialogs", QtWarningMsg)
