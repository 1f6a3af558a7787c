// One program per profile folder: the first start holds it, a second hands over and ends,
// a holder that does not answer is never joined, and what a killed run leaves never blocks.
// The other programs are this executable started again as a probe ("--probe").
#include "session/instancename.h"
#include "session/singleinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

using session::SingleInstance;
using namespace std::chrono_literals;

namespace {

// The words a probe prints for its claim; the tests read them back from its output, and "?"
// appears only for a value outside the three.
const char* claimWord(SingleInstance::Claim claim)
{
    switch (claim) {
        case SingleInstance::Claim::First:
            return "first";
        case SingleInstance::Claim::HandedOver:
            return "handed-over";
        case SingleInstance::Claim::NoAnswer:
            return "no-answer";
    }
    return "?";
}

void say(const char* text)
{
    // Output to a pipe is buffered, so each line is flushed at once for the parent to see it while
    // the probe is still running.
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// --probe <mode> <profile folder> <runtime folder> [patience ms]. Prints the claim, then:
//   claim   ends at once;
//   hold    answers second starts (printing "activated" for each) until stdin closes;
//   hang    listens but never runs its event loop;
//   die     listens, then is killed (SIGKILL);
//   ending  answers until its event loop ends, then keeps the lock 1.5 s longer, as a
//           program closing its profile does.
int probeMain(int argc, char** argv)
{
    // Too few arguments exit with 2, apart from the 0 every other path returns.
    if (argc < 5)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[2]);
    SingleInstance instance(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    // Without a fifth argument the probe waits up to 10 s for a holder to answer.
    const auto patience = std::chrono::milliseconds(argc > 5 ? std::atoi(argv[5]) : 10000);
    const SingleInstance::Claim claim = instance.claim(patience);
    say(claimWord(claim));
    // Only the first claimant goes on; a probe that handed over or got no answer exits 0 after
    // printing its claim, as does one in claim mode.
    if (claim != SingleInstance::Claim::First || mode == QLatin1String("claim"))
        return 0;
    // The claim above ran before any application object existed; the object is needed here for
    // answering and the event loop.
    QCoreApplication app(argc, argv);
    instance.startAnswering();
    QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                     [] { say("activated"); });
    // Tests wait for this line to know the probe holds the folder and has started answering.
    say("answering");
    if (mode == QLatin1String("hang")) {
        ::sleep(60);
        return 0;
    }
    if (mode == QLatin1String("die"))
        ::raise(SIGKILL);
    if (mode == QLatin1String("ending")) {
        // The quit is queued, so exec returns after a single pass; the probe then prints "ending"
        // and keeps running 1.5 s without answering.
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
        say("ending");
        QThread::msleep(1500);
        return 0;
    }
    // stdin is watched so the parent can end a hold probe: a read of 0 bytes or an error quits the
    // loop, any data read is discarded.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0)
            QCoreApplication::quit();
    });
    return app.exec();
}

// Starts this executable with "--probe" and collects its output; the destructor closes the probe's
// stdin, which ends a hold probe, and kills any probe still running after 5 s.
class Probe {
public:
    Probe(const QString& mode, const QString& profile, const QString& runtime,
          int patienceMs = 10000)
    {
        process_.start(QCoreApplication::applicationFilePath(),
                       {"--probe", mode, profile, runtime, QString::number(patienceMs)});
    }
    ~Probe()
    {
        // Closing the write channel gives the probe end of input, which a hold probe answers by
        // quitting.
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // The lines printed so far; reads what has arrived while the event loop runs.
    QStringList lines()
    {
        // readAllStandardOutput drains what it returns, so the text is kept and added to; lines
        // only grow while the event loop or a wait delivers more.
        output_ += QString::fromLatin1(process_.readAllStandardOutput());
        return output_.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool printed(const QString& line) { return lines().contains(line); }
    // The first line is the claim word, or an empty string until it has arrived.
    QString claim() { return lines().value(0); }
    // True once the child has ended, but only after Qt has noticed, hence the QTRY waits around
    // it.
    bool finished() const { return process_.state() == QProcess::NotRunning; }
    QProcess& process() { return process_; }

private:
    QProcess process_;
    QString output_;
};

}

class tst_SingleInstance : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    QString profile_;
    QString runtime_;

    // Claims the folder inside this test process with 1 s patience and starts answering; anything
    // but First returns null, which the callers' QVERIFY catches.
    std::unique_ptr<SingleInstance> holdHere()
    {
        auto instance = std::make_unique<SingleInstance>(profile_, runtime_);
        if (instance->claim(1s) != SingleInstance::Claim::First)
            return nullptr;
        instance->startAnswering();
        return instance;
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        profile_ = dir_->filePath(QStringLiteral("profile"));
        runtime_ = dir_->filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime_));
        // A private runtime folder, so the socket is placed there rather than in the profile
        // folder.
        QCOMPARE(::chmod(QFile::encodeName(runtime_).constData(), 0700), 0);
    }
    void cleanup() { dir_.reset(); }

    // However the second start names the folder, it finds the program holding it.
    void aSecondStartHandsOverToTheFirst_data()
    {
        QTest::addColumn<QString>("named");  // relative to the temporary folder
        QTest::newRow("the same path") << "profile";
        QTest::newRow("with a trailing slash") << "profile/";
        QTest::newRow("through ..") << "runtime/../profile";
        QTest::newRow("through a symbolic link") << "link";
    }
    void aSecondStartHandsOverToTheFirst()
    {
        QFETCH(QString, named);
        const auto first = holdHere();
        QVERIFY(first);
        // The link to the profile folder is made in every row so the "link" row can name it; the
        // other rows simply ignore it.
        QVERIFY(QFile::link(profile_, dir_->filePath(QStringLiteral("link"))));
        QSignalSpy activated(first.get(), &SingleInstance::activationRequested);
        // The second start names the folder in the row's own way, yet must reach the holder set up
        // under profile_.
        Probe second(QStringLiteral("claim"), dir_->filePath(named), runtime_);
        QTRY_VERIFY_WITH_TIMEOUT(second.finished(), 15000);
        QCOMPARE(second.lines(), QStringList{"handed-over"});
        QCOMPARE(second.process().exitCode(), 0);
        // Exactly one activation for the one hand-over; the third start below must raise it to
        // two.
        QCOMPARE(activated.count(), 1);
        // Still the holder: the next one hands over too.
        Probe third(QStringLiteral("claim"), profile_, runtime_);
        QTRY_VERIFY_WITH_TIMEOUT(third.finished(), 15000);
        QCOMPARE(third.claim(), QStringLiteral("handed-over"));
        QCOMPARE(activated.count(), 2);
    }

    void anotherFolderIsAnotherProgram()
    {
        const auto first = holdHere();
        QVERIFY(first);
        Probe other(QStringLiteral("claim"), dir_->filePath(QStringLiteral("other")), runtime_);
        QTRY_VERIFY_WITH_TIMEOUT(other.finished(), 15000);
        QCOMPARE(other.claim(), QStringLiteral("first"));
    }

    void aHolderThatDoesNotAnswerIsNeverJoined()
    {
        Probe holder(QStringLiteral("hang"), profile_, runtime_);
        QTRY_VERIFY_WITH_TIMEOUT(holder.printed(QStringLiteral("answering")), 15000);
        SingleInstance second(profile_, runtime_);
        // With a holder that never answers, a 1 s claim must return NoAnswer instead of taking the
        // folder.
        QCOMPARE(second.claim(1s), SingleInstance::Claim::NoAnswer);
        // holderText must name the holder's process id, so the process is identifiable from the
        // message.
        QVERIFY2(second.holderText().contains(QString::number(holder.process().processId())),
                 qPrintable(second.holderText()));
        // The hang probe ignores stdin, so it is killed here rather than left to the destructor's
        // 5 s wait.
        holder.process().kill();
    }

    void whatAKilledRunLeavesNeverBlocks_data()
    {
        QTest::addColumn<QString>("left");
        QTest::newRow("lock and socket of a killed run") << "killed";
        QTest::newRow("socket only") << "socket";
        QTest::newRow("lock of a process id now used by another program") << "reused";
    }
    void whatAKilledRunLeavesNeverBlocks()
    {
        QFETCH(QString, left);
        const QString lockPath = QDir(profile_).filePath(QStringLiteral("instance.lock"));
        QString socketPath;
        {
            Probe killed(QStringLiteral("die"), profile_, runtime_);
            QTRY_VERIFY_WITH_TIMEOUT(killed.finished(), 15000);
            QCOMPARE(killed.process().exitStatus(), QProcess::CrashExit);
            // QDir::System is needed to list a socket entry; exactly one socket is expected, the
            // killed run's.
            const QStringList sockets =
                QDir(runtime_).entryList({QStringLiteral("corvalent-*")}, QDir::System);
            QCOMPARE(sockets.size(), 1);
            socketPath = QDir(runtime_).filePath(sockets.first());
        }
        // Killing the probe left its lock file in the profile folder.
        QVERIFY(QFileInfo::exists(lockPath));
        if (left == QLatin1String("socket")) {
            // In the "socket" row the lock is removed, leaving only the stale socket.
            QVERIFY(QFile::remove(lockPath));
        } else if (left == QLatin1String("reused")) {
            // Process 1 runs, but it is not this program.
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The lock now names process 1, the program name and this host, so a claim must see
            // that process 1 runs another program and treat the lock as stale.
            lock.write("1\ncorvalent\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        }
        const auto instance = holdHere();
        QVERIFY(instance);
        // It answers on the killed run's socket path now.
        QCOMPARE(instance->socketPath(), socketPath);
        QSignalSpy activated(instance.get(), &SingleInstance::activationRequested);
        Probe second(QStringLiteral("claim"), profile_, runtime_);
        QTRY_VERIFY_WITH_TIMEOUT(second.finished(), 15000);
        QCOMPARE(second.claim(), QStringLiteral("handed-over"));
        QCOMPARE(activated.count(), 1);
    }

    void twoStartsAtOnceMakeOneHolder()
    {
        std::vector<std::unique_ptr<Probe>> probes;
        // Four hold probes start together and race for the folder; the test expects one first and
        // three hand-overs.
        for (int i = 0; i < 4; ++i)
            probes.push_back(std::make_unique<Probe>(QStringLiteral("hold"), profile_, runtime_));
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(probes.begin(), probes.end(),
                                             [](const auto& p) { return !p->claim().isEmpty(); }),
                                 30000);
        QStringList claims;
        for (const auto& probe : probes)
            claims << probe->claim();
        // The start order of the probes is unknown, so the claims are compared sorted.
        claims.sort();
        QCOMPARE(claims, (QStringList{"first", "handed-over", "handed-over", "handed-over"}));
        const auto holder = std::find_if(probes.begin(), probes.end(), [](const auto& p) {
            return p->claim() == QLatin1String("first");
        });
        // The holder prints "activated" once per hand-over, three in all.
        QTRY_COMPARE((*holder)->lines().count(QStringLiteral("activated")), 3);
    }

    // The holder stops answering when its event loop ends but keeps the lock while it
    // closes the profile: a start then waits, and takes the folder once it is free.
    void aStartWhileTheHolderEndsWaitsForIt()
    {
        Probe ending(QStringLiteral("ending"), profile_, runtime_);
        QTRY_VERIFY_WITH_TIMEOUT(ending.printed(QStringLiteral("ending")), 15000);
        // After printing "ending" the probe still holds the lock for about 1.5 s, so this checks
        // it has not yet exited.
        QVERIFY(!ending.finished());
        SingleInstance next(profile_, runtime_);
        // 10 s of patience outlasts the 1.5 s the ending probe keeps the lock, so the claim must
        // wait and come back First.
        QCOMPARE(next.claim(10s), SingleInstance::Claim::First);
        QVERIFY(ending.finished() || ending.process().waitForFinished(5000));
    }

    void anythingButTheRequestIsIgnored()
    {
        const auto first = holdHere();
        QVERIFY(first);
        QSignalSpy activated(first.get(), &SingleInstance::activationRequested);
        QLocalSocket socket;
        socket.connectToServer(first->socketPath());
        QVERIFY(socket.waitForConnected(5000));
        // Anything other than the request must close the connection with no reply and no
        // activation.
        socket.write("open /etc/passwd\n");
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(socket.readAll(), QByteArray());
        QCOMPARE(activated.count(), 0);
    }
};

int main(int argc, char** argv)
{
    // A first argument of "--probe" turns this run into a probe; otherwise it runs the tests.
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0)
        return probeMain(argc, argv);
    QCoreApplication app(argc, argv);
    tst_SingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
