#pragma once
// What a browser pane opens for an address given as text (typed into the address box or
// read from a file): the text is read as a browser's address bar reads it.
#include "core/status.h"

#include <QUrl>

// The empty text is "nothing to open": an empty URL and no failure. A text that cannot
// become a valid URL is refused with errors::NavigateRefused, and so is every address that
// is not a web address (isWebAddress): a javascript: address would run script in whatever
// page is shown, and the engine's own pages (chrome:, its internal schemes) include debug
// pages that crash the page or the whole program.
Result<QUrl> urlForTypedAddress(const QString& address);

// What a user may open by address: http, https, file, data, about:blank, and view-source
// of any of those.
bool isWebAddress(const QUrl& url);

// The address a form is posted to: an absolute http or https URL, taken as it is written.
// Anything else is refused with errors::NavigateRefused.
Result<QUrl> urlForPost(const QString& address);

// Whether the engine would read the text as a javascript: URL. Like Chromium's URL
// parser it skips leading control characters and spaces, drops tabs and line breaks
// anywhere, and compares the scheme in any case.
bool isJavaScriptAddress(const QString& address);
