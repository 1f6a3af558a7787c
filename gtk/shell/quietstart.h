#pragma once
// A plain start prints nothing: GLib's, GTK's and the engine's own reports (warnings,
// messages, info and debug lines, whatever their domain) are dropped; criticals and errors
// still reach standard error. A user who sets G_MESSAGES_DEBUG (to "all", say) gets GLib's
// own handling of them all back; the program's own lines (corvalent.*) follow
// QT_LOGGING_RULES as ever. Call first thing in main, before anything logs.
void quietStart();
