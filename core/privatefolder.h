#pragma once
// A folder only its owner may enter, for what must stay private (the browser profile
// with the service's login cookie).
#include "core/status.h"

#include <QString>

// Creates the folder and any missing folder above it with mode 0700, and takes the
// group's and others' permissions off a folder that already has any.
Status makePrivateFolder(const QString& path);
