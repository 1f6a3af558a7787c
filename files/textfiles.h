#pragma once
// The text file routines: each file is read whole and written whole, in the
// single-byte code page, through a number taken from one process-wide pool and
// returned before the routine returns.
#include "core/status.h"

#include <QString>

namespace files {

// The application folder followed by "/" and the bare name.
QString appFile(const QString& appFolder, const QString& name);

// The whole content as text; a zero-length file is the empty text. A failure
// (53 file not found, 75 path/file access error, 76 path not found, 67 too many
// files) comes back with its code and message.
Result<QString> readText(const QString& file);

// Replaces the file with exactly the text (no line break added), atomically: a
// write that fails leaves the old content whole. With append, the text goes after
// the existing content. A text the code page cannot hold is refused (5).
Status writeText(const QString& text, const QString& filename, bool appendMode = false);

// Only ordinary files count unless directory is true, when folders count too.
// "*" and "?" in the last part of the path match as wildcards.
bool fileExists(const QString& pathName, bool directory = false);

// The pool of file numbers 1..255.
class FileNumbers {
public:
    // The lowest free number, or 0 when all are taken.
    static int take();
    static void release(int number);
    static bool isTaken(int number);
    static int takenCount();
};

// The two ways a read copy can leave on failure: the main window's passes the
// failure on, the dialogs' return what was read (the empty text).
QString readTextOrEmpty(const QString& file);

}
