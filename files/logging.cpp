/*
 * Defines the files log category, showing warnings and above by default.
 */
#include "files/logging.h"

Q_LOGGING_CATEGORY(lcFiles, "corvalent.files", QtWarningMsg)
