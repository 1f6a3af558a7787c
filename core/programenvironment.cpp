/*
 * Records each environment variable this program sets, with the value the program wrote and the
 * value it found there before, all under one mutex. set writes the live environment of this
 * process, and userEnvironment undoes those writes in a copy it is given.
 */
#include "core/programenvironment.h"

#include <QHash>
#include <QMutex>

#include <optional>

namespace programenv {
namespace {

struct Change {
    std::optional<QByteArray> user;  // nullopt: the user had not set it
    QByteArray program;
};

QMutex g_mutex;
QHash<QByteArray, Change> g_changes;

std::optional<QByteArray> currentValue(const char* name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

}

void set(const char* name, const QByteArray& value)
{
    QMutexLocker lock(&g_mutex);
    const std::optional<QByteArray> now = currentValue(name);
    auto it = g_changes.find(name);
    // A value someone else put there after our change is the user's now.
    if (it == g_changes.end() || now != it->program)
        it = g_changes.insert(name, {now, value});
    // An entry that is still ours keeps the user value it first recorded and only takes the new
    // program value.
    it->program = value;
    qputenv(name, value);
}

QProcessEnvironment userEnvironment(QProcessEnvironment current)
{
    QMutexLocker lock(&g_mutex);
    for (auto it = g_changes.cbegin(); it != g_changes.cend(); ++it) {
        const QString name = QString::fromLocal8Bit(it.key());
        // A variable that has since been removed, or changed by someone else, no longer holds our
        // value and is left as it stands.
        if (!current.contains(name) || current.value(name).toLocal8Bit() != it->program)
            continue;
        if (it->user)
            current.insert(name, QString::fromLocal8Bit(*it->user));
        else
            current.remove(name);
    }
    return current;
}

}
