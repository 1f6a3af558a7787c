#include "controls/logging.h"

// Defines lcControls; its messages below warning level are off by default.
Q_LOGGING_CATEGORY(lcControls, "corvalent.controls", QtWarningMsg)
