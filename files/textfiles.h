#pragma once
// The text file routines: each file is read whole and written whole, in the
// single-byte code page, through a number taken from one process-wide pool and
// returned before the routine returns.
#include "core/status.h"

#include <QString>

class QIODevice;

namespace files {

// The largest file readText reads. What a state file holds usefully is at most one
// address, and the engine refuses an address longer than 2 MiB (Chromium's own limit,
// 2 * 1024 * 1024 characters, one byte each in the code page); the login body made
// from the credentials file is smaller still (32,768 characters at most). A larger
// file is none of ours: reading it whole would only cost memory and time.
inline constexpr qint64 maxReadBytes = 2 * 1024 * 1024;

// The application folder followed by "/" and the bare name.
QString appFile(const QString& appFolder, const QString& name);

// The whole content as text; a zero-length file is the empty text. Only a regular
// file (after links are followed) of at most maxReadBytes is read: a FIFO, a device
// or a larger file is a path/file access error, and reading never waits for a writer.
// A failure (53 file not found, 75 path/file access error, 76 path not found, 67 too
// many files) comes back with its code and message.
Result<QString> readText(const QString& file);

// Replaces the file with exactly the text (no line break added), atomically: a
// write that fails, or that cannot be atomic (a folder that takes no new file),
// leaves the old content whole. With append, the text goes after the existing
// content. A text the code page cannot hold is refused (5); a name that is a FIFO or
// a device (after links are followed) is never written (75).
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

namespace testing {
// How writeText puts the bytes into the file it writes (the temporary file of a
// replace); the bytes written, or -1. Tests swap it to fail a write part-way; nullptr
// puts the ordinary write back.
using WriteStep = qint64 (*)(QIODevice& file, const QByteArray& bytes);
void setWriteStep(WriteStep step);
}

}
