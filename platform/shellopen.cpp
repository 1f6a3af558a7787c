#include "platform/shellopen.h"

#include "core/programenvironment.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

DesktopShellOpen::DesktopShellOpen(QString opener) : opener_(std::move(opener)) {}

bool DesktopShellOpen::open(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    const QString program =
        opener_.isEmpty() ? QString() : QStandardPaths::findExecutable(opener_);
    if (program.isEmpty())
        return QDesktopServices::openUrl(url);
    QProcess opener;
    opener.setProgram(program);
    opener.setArguments({url.toString()});
    opener.setProcessEnvironment(programenv::userEnvironment());
    return opener.startDetached();
}
