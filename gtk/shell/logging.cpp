/*
 * Defines the shell library's logging category, on from warnings up by default.
 */
#include "shell/logging.h"

Q_LOGGING_CATEGORY(lcShell, "corvalent.shell", QtWarningMsg)
