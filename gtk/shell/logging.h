#pragma once
// This library's logging category; the rules are in core/logging.h.
#include "core/logging.h"

Q_DECLARE_LOGGING_CATEGORY(lcShell)
