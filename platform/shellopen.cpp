#include "platform/shellopen.h"
#include "platform/logging.h"

#include <QDesktopServices>
#include <QUrl>

bool DesktopShellOpen::open(const QString& path)
{
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        qCInfo(lcPlatform) << "the desktop did not open" << path;
    return opened;
}
