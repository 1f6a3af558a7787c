// The session's signals as the program catches them: from the event loop, once, also when
// one came before the loop ran; ignored ones stay ignored.
#include "shell/endsignals.h"
#include "shell/usershellopen.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <glib.h>
#include <unistd.h>

namespace {

enum class Action { Default, Ignored, Caught };

Action actionOf(int signalNumber)
{
    struct sigaction current = {};
    sigaction(signalNumber, nullptr, &current);
    if (current.sa_handler == SIG_DFL)
        return Action::Default;
    return current.sa_handler == SIG_IGN ? Action::Ignored : Action::Caught;
}

// The three signals' bits in a process's blocked mask ("SigBlk:" of /proc/<pid>/status).
constexpr quint64 kThreeBits = (1u << (SIGHUP - 1)) | (1u << (SIGINT - 1)) | (1u << (SIGTERM - 1));

quint64 blockedOf(const QByteArray& status)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith("SigBlk:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16) & kThreeBits;
    return ~quint64(0);
}

// A child started as the engine starts its helpers: GLib's spawn, from this thread.
quint64 blockedInSpawnedChild()
{
    gchar* out = nullptr;
    const gchar* argv[] = {"/bin/cat", "/proc/self/status", nullptr};
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr,
                      nullptr, &out, nullptr, nullptr, nullptr))
        return ~quint64(0);
    const quint64 blocked = blockedOf(QByteArray(out));
    g_free(out);
    return blocked;
}

}

class tst_EndSignals : public QObject {
    Q_OBJECT

    void signalRows()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM: a log-out") << SIGTERM;
        QTest::newRow("SIGHUP: the terminal closed") << SIGHUP;
        QTest::newRow("SIGINT: Ctrl+C") << SIGINT;
    }

private Q_SLOTS:
    void cleanup()
    {
        for (int s : {SIGTERM, SIGHUP, SIGINT})
            std::signal(s, SIG_DFL);
    }

    // Raised before the event loop turns, as in a start-up: received() comes from the loop,
    // once, and every signal's default action is back for the next one.
    void aSignalIsHandedToTheEventLoopOnce_data() { signalRows(); }
    void aSignalIsHandedToTheEventLoopOnce()
    {
        QFETCH(int, signalNumber);
        EndSignals signals;
        QSignalSpy received(&signals, &EndSignals::received);
        QCOMPARE(::kill(::getpid(), signalNumber), 0);
        QCOMPARE(received.size(), 0);
        QVERIFY(received.wait(5000));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
        QVERIFY(signals.hasReceived());
        for (int s : {SIGTERM, SIGHUP, SIGINT})
            QCOMPARE(actionOf(s), Action::Default);
    }

    // nohup, a background job: the signal stays ignored and nothing is received.
    void aSignalIgnoredAtStartStaysIgnored_data() { signalRows(); }
    void aSignalIgnoredAtStartStaysIgnored()
    {
        QFETCH(int, signalNumber);
        std::signal(signalNumber, SIG_IGN);
        EndSignals signals;
        QSignalSpy received(&signals, &EndSignals::received);
        QCOMPARE(actionOf(signalNumber), Action::Ignored);
        QCOMPARE(::kill(::getpid(), signalNumber), 0);
        QTest::qWait(200);
        QCOMPARE(received.size(), 0);
        QCOMPARE(actionOf(signalNumber), Action::Ignored);
    }

    // The engine's helpers inherit the block, so Ctrl+C in the terminal leaves them to the
    // program; what the desktop opens for the user gets the signals as ever.
    void processesStartedKeepTheSignalsForTheProgram()
    {
        QCOMPARE(blockedInSpawnedChild(), quint64(0));
        {
            EndSignals signals;
            QCOMPARE(blockedInSpawnedChild(), kThreeBits);
            QTemporaryDir dir;
            const QString opener = dir.filePath(QStringLiteral("opener"));
            const QString seen = dir.filePath(QStringLiteral("seen"));
            QFile script(opener);
            QVERIFY(script.open(QIODevice::WriteOnly));
            // cat in the opener's place: the shell blocks every signal for a moment whenever it
            // starts a child, which its own status could show.
            script.write("#!/bin/sh\nexec cat /proc/self/status > '" + seen.toUtf8() + "'\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            DesktopShellOpen desktop(opener);
            UserShellOpen user(desktop);
            QVERIFY(user.open(QStringLiteral("/tmp/help.html")));
            QFile status(seen);
            QTRY_VERIFY_WITH_TIMEOUT(status.size() > 0, 10000);
            QVERIFY(status.open(QIODevice::ReadOnly));
            QCOMPARE(blockedOf(status.readAll()), quint64(0));
            // The program's own threads keep them blocked after the opener started.
            QCOMPARE(blockedInSpawnedChild(), kThreeBits);
        }
        QCOMPARE(blockedInSpawnedChild(), quint64(0));
    }

    // Gone, it leaves the default actions behind.
    void destroyedItCatchesNothingMore()
    {
        {
            EndSignals signals;
            QVERIFY(actionOf(SIGTERM) != Action::Default);
        }
        QTest::qWait(10);
        for (int s : {SIGTERM, SIGHUP, SIGINT})
            QCOMPARE(actionOf(s), Action::Default);
    }
};

QTEST_GUILESS_MAIN(tst_EndSignals)
#include "tst_endsignals.moc"
