// SIGTERM, SIGHUP and SIGINT reach the program through its event loop, once: the second
// ends the process. What would end this test process runs in a child: the test executable
// started again with "--child".
#include "session/endsignals.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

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

void raiseAll(const QStringList& names)
{
    for (const QString& name : names)
        std::raise(signalNumber(name));
}

// --child [early] [ignore:<SIG>] <SIG>...: raises the signals one after the other, then runs
// the event loop until the first that was received arrives there: prints "received <n>" and
// exits 0. Nothing in 10 s: prints "nothing received". With "early", the signals are caught
// and raised before the application object exists, as at the very start of the program.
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
    std::unique_ptr<session::EndSignals> endSignals;
    if (early) {
        endSignals = std::make_unique<session::EndSignals>();
        raiseAll(args);
    }
    QCoreApplication app(argc, argv);
    if (early) {
        endSignals->listen();
    } else {
        endSignals = std::make_unique<session::EndSignals>();
        raiseAll(args);
    }
    QObject::connect(endSignals.get(), &session::EndSignals::received, &app, [](int number) {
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

private slots:
    // The handler only records the signal; the program hears of it from the event loop.
    void eachSignalArrivesThroughTheEventLoop_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void eachSignalArrivesThroughTheEventLoop()
    {
        QFETCH(int, signalNumber);
        session::EndSignals endSignals;
        QSignalSpy received(&endSignals, &session::EndSignals::received);
        QCOMPARE(std::raise(signalNumber), 0);
        QCOMPARE(received.count(), 0);
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toInt(), signalNumber);
    }

    void theFirstSignalIsHeardTheSecondEndsTheProcess_data()
    {
        QTest::addColumn<QStringList>("raised");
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
            << QStringList{"ignore:HUP", "HUP", "HUP", "TERM"} << "received 15\n"
            << 0;
        QTest::newRow("SIGINT ignored at start, then SIGTERM twice")
            << QStringList{"ignore:INT", "INT", "TERM", "TERM"} << "" << int(SIGTERM);
        // At the very start of the program, before its application object exists.
        QTest::newRow("SIGTERM before the application") << QStringList{
            "early", "TERM"} << "received 15\n" << 0;
        QTest::newRow("SIGHUP, then SIGINT before the application")
            << QStringList{"early", "HUP", "INT"} << "" << int(SIGINT);
    }
    void theFirstSignalIsHeardTheSecondEndsTheProcess()
    {
        QFETCH(QStringList, raised);
        QFETCH(QString, output);
        QFETCH(int, killedBy);
        const ChildRun run = runChild(raised);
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
            session::EndSignals endSignals;
        }
        g_ownHandlerRan = 0;
        QCOMPARE(std::raise(SIGHUP), 0);
        QCOMPARE(int(g_ownHandlerRan), 1);
        sigaction(SIGHUP, &before, nullptr);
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
