/*
 * Splits the text on CR LF and cuts each line at its first colon, so any later colon stays in the
 * value. Name and value are converted to Latin-1.
 */
#include "core/headerlines.h"

#include <QStringList>

HeaderList parseHeaderLines(const QString& headers)
{
    HeaderList result;
    const QStringList lines = headers.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        const QString name = line.left(colon).trimmed();
        if (name.isEmpty())
            continue;
        result.append({name.toLatin1(), line.mid(colon + 1).trimmed().toLatin1()});
    }
    return result;
}
