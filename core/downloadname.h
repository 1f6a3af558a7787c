#pragma once
// The name and folder a download is offered under. A server (Content-Disposition) or a page
// (<a download>) suggests a name, and the engine hands it on as sent, folders and all: only
// its last component is kept, cleaned, so a suggestion never chooses the folder nor hides
// the file.
#include <QString>
#include <functional>

// The suggestion's base name: the last component after '/' or '\', trimmed, each control or
// invisible formatting character (a right-to-left override, say) made '_', leading dots
// taken off, cut to fit a file name with room for a number and the partial file's ending
// (its extension kept). "download" when nothing is left.
QString safeDownloadName(const QString& suggested);

// The path with " (n)" before its extension: "report (1).pdf", "archive (1).tar.gz",
// "notes (1)". An extension is a last part of at most 16 characters without spaces.
QString numberedPath(const QString& path, int n);

// path when taken(path) is false, else the first numbered path that is not taken; empty
// when thousands of numbers are all taken.
QString firstFreePath(const QString& path, const std::function<bool(const QString&)>& taken);

// Where a save prompt opens: lastChosen while it is a folder, else the user's download
// folder (XDG) when it exists, else the home folder.
QString downloadFolder(const QString& lastChosen);
