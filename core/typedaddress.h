#pragma once
// What a browser pane opens for an address given as text (typed into the address box or
// read from a file): the text is read as a browser's address bar reads it.
#include "core/status.h"

#include <QUrl>

// The empty text is "nothing to open": an empty URL and no failure. A text that cannot
// become a valid URL is refused with errors::NavigateRefused.
Result<QUrl> urlForTypedAddress(const QString& address);

// The address a form is posted to: an absolute http or https URL, taken as it is written.
// Anything else is refused with errors::NavigateRefused.
Result<QUrl> urlForPost(const QString& address);
