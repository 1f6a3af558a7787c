/*
 * Opens a local file with opener_, found on the PATH, when one is named and found; otherwise the
 * desktop's default handler opens it. Either way a failure is logged, and the result says whether
 * the open started.
 */
#include "platform/shellopen.h"
#include "platform/logging.h"

#include "core/programenvironment.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

DesktopShellOpen::DesktopShellOpen(QString opener) : opener_(std::move(opener)) {}

bool DesktopShellOpen::open(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const QString program = opener_.isEmpty() ? QString() : QStandardPaths::findExecutable(opener_);
    if (program.isEmpty()) {
        const bool opened = QDesktopServices::openUrl(url);
        if (!opened)
            qCInfo(lcPlatform) << "the desktop did not open" << path;
        return opened;
    }
    QProcess opener;
    opener.setProgram(program);
    opener.setArguments({url.toString()});
    opener.setProcessEnvironment(programenv::userEnvironment());
    // Detached: the opener keeps running after this returns, and true means only that it started.
    const bool started = opener.startDetached();
    if (!started)
        qCInfo(lcPlatform) << "the desktop's opener did not start for" << path;
    return started;
}
