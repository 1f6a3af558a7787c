/*
 * Sets the program's logging filter, reads the running engine's version, and looks in a device
 * directory for a GPU render node.
 */
#include "webkit/enginesetup.h"

#include <QDir>
#include <QLoggingCategory>

#include <webkit2/webkit2.h>

void quietStartupReports()
{
    // Rules set here rank below the user's QT_LOGGING_CONF and QT_LOGGING_RULES.
    QLoggingCategory::setFilterRules(
        QStringLiteral("corvalent.*.info=false\n"
                       "corvalent.*.debug=false"));
}

QString engineVersionText()
{
    return QStringLiteral("WebKitGTK %1.%2.%3")
        .arg(webkit_get_major_version())
        .arg(webkit_get_minor_version())
        .arg(webkit_get_micro_version());
}

bool hasRenderNode(const QString& driDirectory)
{
    // QDir::System is needed because render nodes are device files, which a listing of plain files
    // alone leaves out.
    return !QDir(driDirectory)
                .entryList({QStringLiteral("renderD*")}, QDir::Files | QDir::System)
                .isEmpty();
}
