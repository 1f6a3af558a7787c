/*
 * Only warnings and worse show by default in this category.
 */
#include "session/logging.h"

Q_LOGGING_CATEGORY(lcSession, "corvalent.session", QtWarningMsg)
