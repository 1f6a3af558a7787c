#pragma once
// A session bus of the test's own, as a desktop session has one: the engine then finds the
// accessibility bus there (started on demand), as it does on a desktop, instead of saying on
// the terminal that it found none. The bus and what it starts write to the test, never to
// the terminal, and end with it.
#include <QProcess>
#include <QStandardPaths>
#include <QtGlobal>

class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    ~PrivateSessionBus()
    {
        daemon_.terminate();
        daemon_.waitForFinished(5000);
    }

    // Starts the bus and makes it this process's session bus, for the engine's processes it
    // starts from now on. Without dbus-daemon nothing changes: the engine then says on the
    // test's terminal that it finds no accessibility bus, which is all that differs.
    void startForThisProcess()
    {
        const QString address = start();
        if (!address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }

    // The bus's address, or the empty text when none could be started (no dbus-daemon).
    QString start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty())
            return {};
        daemon_.start(program, {"--session", "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted(5000))
            return {};
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
        }
        return QString::fromUtf8(daemon_.readLine().trimmed());
    }

private:
    QProcess daemon_;
};
