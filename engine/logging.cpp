/*
 * Defines the engine's log category, which is off below warnings unless rules enable it.
 */
#include "engine/logging.h"

Q_LOGGING_CATEGORY(lcEngine, "corvalent.engine", QtWarningMsg)
