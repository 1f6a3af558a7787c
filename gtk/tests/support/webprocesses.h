#pragma once
// The engine's web processes this test has started, found through /proc: WebKit names no
// process of a view, and kills one only as the program asks it to. A crash is a SIGKILL.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QTest>

#include <unistd.h>

namespace webprocesses {

struct Entry {
    qint64 parent = 0;
    QByteArray name;
    char state = '?';
};

inline QHash<qint64, Entry> processTable()
{
    QHash<qint64, Entry> table;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pidText : pids) {
        bool number = false;
        const qint64 pid = pidText.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open || close + 4 > line.size())
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() < 2)
            continue;
        table.insert(pid, {rest[1].toLongLong(), line.mid(open + 1, close - open - 1), rest[0][0]});
    }
    return table;
}

// The live web processes descended from this process.
inline QList<qint64> running()
{
    const QHash<qint64, Entry> table = processTable();
    const qint64 self = ::getpid();
    QList<qint64> found;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (!it->name.startsWith("WebKitWebProces") || it->state == 'Z')
            continue;
        for (qint64 up = it->parent; up > 1; up = table.value(up).parent) {
            if (up == self) {
                found.append(it.key());
                break;
            }
        }
    }
    return found;
}

inline bool isRunning(qint64 pid)
{
    const Entry entry = processTable().value(pid);
    return !entry.name.isEmpty() && entry.state != 'Z';
}

// Waits for these processes to end. A view made while another view's web process is going
// away can have its first loads cancelled under it, so a test's next view waits for the last
// one's processes; one the engine keeps for later stays, and the wait just ends.
inline void waitUntilEnded(const QList<qint64>& pids, int timeoutMs = 10000)
{
    (void)QTest::qWaitFor([&pids] { return std::none_of(pids.cbegin(), pids.cend(), isRunning); },
                          timeoutMs);
}

}
