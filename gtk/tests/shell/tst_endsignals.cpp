// The session's signals as the program catches them: from the event loop, once, also when
// one came before the loop ran; ignored ones stay ignored.
#include "shell/endsignals.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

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
        QCOMPARE(::raise(signalNumber), 0);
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
        QCOMPARE(::raise(signalNumber), 0);
        QTest::qWait(200);
        QCOMPARE(received.size(), 0);
        QCOMPARE(actionOf(signalNumber), Action::Ignored);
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
