#pragma once
// Request headers given as text, the way the browser component took them.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// "Name: value" lines, separated by CR LF; empty and nameless lines are skipped and
// the text around the colon is trimmed.
HeaderList parseHeaderLines(const QString& headers);
