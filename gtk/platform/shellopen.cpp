/*
 * Opens a local file by starting the desktop's opener program, looked up on PATH, as a detached
 * process with the user's environment. The file goes to the opener as a file URL, and the result
 * only says whether that process started.
 */
#include "platform/shellopen.h"
#include "platform/logging.h"

#include "core/programenvironment.h"

#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

DesktopShellOpen::DesktopShellOpen(QString opener) : opener_(std::move(opener)) {}

bool DesktopShellOpen::open(const QString& path)
{
    // findExecutable searches PATH. An empty result means no such opener is installed, which is
    // reported as false without starting anything.
    const QString program = QStandardPaths::findExecutable(opener_);
    if (program.isEmpty()) {
        qCInfo(lcPlatform) << "no desktop opener" << opener_ << "for" << path;
        return false;
    }
    QProcess opener;
    opener.setProgram(program);
    opener.setArguments({QUrl::fromLocalFile(path).toString()});
    opener.setProcessEnvironment(programenv::userEnvironment());
    // startDetached does not wait for the opener, so true means only that it started, not that the
    // file was opened.
    const bool started = opener.startDetached();
    if (!started)
        qCInfo(lcPlatform) << "the desktop's opener did not start for" << path;
    return started;
}
