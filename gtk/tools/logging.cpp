/*
 * Defines the tools' logging category, enabled for warnings and above.
 */
#include "tools/logging.h"

Q_LOGGING_CATEGORY(lcTools, "corvalent.tools", QtWarningMsg)
