// The session's signals as the program catches them: from the event loop, once, also when
// one came before the loop ran; ignored ones stay ignored. What would end this test process
// runs in a child: the test executable started again with "--child".
#include "shell/endsignals.h"
#include "shell/usershellopen.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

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

int signalNumber(const QString& name)
{
    if (name == QLatin1String("TERM"))
        return SIGTERM;
    if (name == QLatin1String("HUP"))
        return SIGHUP;
    if (name == QLatin1String("INT"))
        return SIGINT;
    return 0;
}

// Sent to the process, as the desktop or a terminal sends them: the main thread blocks them,
// so the program's signal thread takes each, and the next is sent only once the last is no
// longer pending, so two never merge into one.
bool sendAll(const QStringList& names)
{
    for (const QString& name : names) {
        const int number = signalNumber(name);
        if (::kill(::getpid(), number) != 0)
            return false;
        sigset_t pending;
        int waited = 0;
        for (; sigpending(&pending) == 0 && sigismember(&pending, number) == 1; ++waited) {
            if (waited == 5000)
                return false;
            const timespec aMillisecond = {0, 1000000};
            nanosleep(&aMillisecond, nullptr);
        }
    }
    return true;
}

// --child [early] [ignore:<SIG>] <SIG>...: sends the signals one after the other, then runs
// the event loop until the first that was received arrives there: prints "received <n>" and
// exits 0. Nothing in 10 s: prints "nothing received". With "early", the signals are caught
// and sent before the application object exists, as at the very start of the program;
// either way before the event loop runs.
int childMain(int argc, char** argv)
{
    QStringList args;
    for (int i = 2; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const bool early = !args.isEmpty() && args.first() == QLatin1String("early");
    if (early)
        args.removeFirst();
    if (!args.isEmpty() && args.first().startsWith(QLatin1String("ignore:")))
        std::signal(signalNumber(args.takeFirst().mid(7)), SIG_IGN);
    std::unique_ptr<EndSignals> endSignals;
    bool sent = true;
    if (early) {
        endSignals = std::make_unique<EndSignals>();
        sent = sendAll(args);
    }
    QCoreApplication app(argc, argv);
    if (!early) {
        endSignals = std::make_unique<EndSignals>();
        sent = sendAll(args);
    }
    if (!sent) {
        std::printf("a signal was not taken\n");
        return 1;
    }
    QObject::connect(endSignals.get(), &EndSignals::received, &app, [](int number) {
        std::printf("received %d\n", number);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    QTimer::singleShot(10000, &app, [] {
        std::printf("nothing received\n");
        QCoreApplication::quit();
    });
    return app.exec();
}

struct ChildRun {
    QString output;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int code = -1;
};

ChildRun runChild(const QStringList& args)
{
    QProcess child;
    // Each row says itself what the child starts with: the three with their default action
    // and not blocked, whatever this process has.
    child.setChildProcessModifier([] {
        sigset_t three;
        sigemptyset(&three);
        for (int s : {SIGTERM, SIGHUP, SIGINT}) {
            std::signal(s, SIG_DFL);
            sigaddset(&three, s);
        }
        sigprocmask(SIG_UNBLOCK, &three, nullptr);
    });
    child.start(QCoreApplication::applicationFilePath(), QStringList{"--child"} + args);
    ChildRun run;
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        run.output = QStringLiteral("<timed out>");
        return run;
    }
    run.output = QString::fromLatin1(child.readAllStandardOutput());
    run.status = child.exitStatus();
    run.code = child.exitCode();
    return run;
}

volatile std::sig_atomic_t g_ownHandlerRan = 0;
extern "C" void ownHandler(int) { g_ownHandlerRan = 1; }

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

    // The first is the program's one chance to end cleanly; the next ends the process at
    // once, by that signal, even while the event loop has not yet turned.
    void theFirstSignalIsHeardTheSecondEndsTheProcess_data()
    {
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("killedBy");  // 0: ends normally
        QTest::newRow("SIGTERM alone") << QStringList{"TERM"} << "received 15\n" << 0;
        QTest::newRow("SIGHUP alone") << QStringList{"HUP"} << "received 1\n" << 0;
        QTest::newRow("SIGINT alone") << QStringList{"INT"} << "received 2\n" << 0;
        QTest::newRow("SIGTERM twice") << QStringList{"TERM", "TERM"} << "" << int(SIGTERM);
        QTest::newRow("SIGTERM, then SIGHUP") << QStringList{"TERM", "HUP"} << "" << int(SIGHUP);
        QTest::newRow("SIGHUP, then SIGINT") << QStringList{"HUP", "INT"} << "" << int(SIGINT);
        QTest::newRow("SIGINT, then SIGTERM") << QStringList{"INT", "TERM"} << "" << int(SIGTERM);
        // nohup, or a background job of a script: the ignored signal changes nothing.
        QTest::newRow("SIGHUP ignored at start")
            << QStringList{"ignore:HUP", "HUP", "HUP", "TERM"} << "received 15\n" << 0;
        QTest::newRow("SIGINT ignored at start, then SIGTERM twice")
            << QStringList{"ignore:INT", "INT", "TERM", "TERM"} << "" << int(SIGTERM);
        // At the very start of the program, before its application object exists.
        QTest::newRow("SIGTERM before the application")
            << QStringList{"early", "TERM"} << "received 15\n" << 0;
        QTest::newRow("SIGHUP, then SIGINT before the application")
            << QStringList{"early", "HUP", "INT"} << "" << int(SIGINT);
    }
    void theFirstSignalIsHeardTheSecondEndsTheProcess()
    {
        QFETCH(QStringList, sent);
        QFETCH(QString, output);
        QFETCH(int, killedBy);
        const ChildRun run = runChild(sent);
        QCOMPARE(run.output, output);
        if (killedBy) {
            QCOMPARE(run.status, QProcess::CrashExit);
            QCOMPARE(run.code, killedBy);
        } else {
            QCOMPARE(run.status, QProcess::NormalExit);
            QCOMPARE(run.code, 0);
        }
    }

    void theEarlierActionsComeBackAfterwards()
    {
        struct sigaction own = {};
        own.sa_handler = ownHandler;
        sigemptyset(&own.sa_mask);
        struct sigaction before = {};
        QCOMPARE(sigaction(SIGHUP, &own, &before), 0);
        {
            EndSignals signals;
        }
        struct sigaction after = {};
        sigaction(SIGHUP, nullptr, &after);
        // Checked before the raise, which would end this process were the default back.
        QVERIFY(after.sa_handler == ownHandler);
        g_ownHandlerRan = 0;
        QCOMPARE(std::raise(SIGHUP), 0);
        QCOMPARE(int(g_ownHandlerRan), 1);
        sigaction(SIGHUP, &before, nullptr);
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

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);
    QCoreApplication app(argc, argv);
    tst_EndSignals test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_endsignals.moc"
