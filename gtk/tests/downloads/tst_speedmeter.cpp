// The speed and time-left rule of a download: an average over the last three seconds,
// first given once a second of data has arrived.
#include "downloads/downloadtext.h"
#include "downloads/speedmeter.h"

#include <QTest>

namespace {
constexpr qint64 MB = 1000 * 1000;
}

class tst_SpeedMeter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Reports as (milliseconds, bytes received) pairs; the speed is an average over the
    // last three seconds, from the first report of data on.
    void speedAndTimeLeft_data()
    {
        // A flat list of pairs, milliseconds then bytes received, read two at a time by
        // speedAndTimeLeft.
        QTest::addColumn<QList<qint64>>("reports");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<double>("speed");  // -1: none yet
        QTest::addColumn<qint64>("left");   // -1: no time left to give
        QTest::addColumn<QString>("text");
        QTest::newRow("no report") << QList<qint64>{} << 10 * MB << -1.0 << qint64(-1) << "";
        // Data first arrives at 400 ms, and 1300 ms is only 900 ms later, so there is no speed
        // yet.
        QTest::newRow("nothing before a second of data")
            << QList<qint64>{0, 0, 400, 3 * MB, 1300, 4 * MB} << 10 * MB << -1.0 << qint64(-1)
            << "";
        // 1 MB in 1 s gives 1e6 B/s, and the 8 MB left at that speed take 8 s.
        QTest::newRow("a second exactly")
            << QList<qint64>{0, 1 * MB, 1000, 2 * MB} << 10 * MB << 1e6 << qint64(8)
            << "1.0 MB/s, 8 s left";
        // The 5 MB already held at 100 ms is the starting point; from 100 to 1100 ms only 1 MB
        // arrives, and (10 − 6) MB at 1 MB/s takes 4 s.
        QTest::newRow("the first burst is not counted")
            << QList<qint64>{0, 0, 100, 5 * MB, 1100, 6 * MB} << 10 * MB << 1e6 << qint64(4)
            << "1.0 MB/s, 4 s left";
        // From 1000 to 4000 ms, 6 MB arrives in 3 s, which is 2 MB/s, while the last step alone
        // would be 4 MB/s; the 2 MB left takes 1 s.
        QTest::newRow("an average of the last seconds, not the last step")
            << QList<qint64>{0, 1 * MB, 1000, 2 * MB, 2000, 3 * MB, 3000, 4 * MB, 4000, 8 * MB}
            << 10 * MB << 2e6 << qint64(1) << "2.0 MB/s, 1 s left";
        // The 4 MB jump before 1000 ms falls out of the window; from 1000 to 4000 ms, 300,000
        // bytes in 3 s is 100 kB/s, and 4.7 MB left takes 47 s.
        QTest::newRow("older seconds leave the average")
            << QList<qint64>{0,    1 * MB,           1000, 5 * MB,          2000, 5 * MB + 100'000,
                             3000, 5 * MB + 200'000, 4000, 5 * MB + 300'000}
            << 10 * MB << 1e5 << qint64(47) << "100.0 kB/s, 47 s left";
        // 512,000 bytes in 2 s is 256,000 B/s; 99,487,999 bytes left take 388.6 s, which is given
        // as 389 s, or 6 min 29 s.
        QTest::newRow("minutes left")
            << QList<qint64>{0, 1, 2000, 512'001} << 100 * MB << 256e3 << qint64(389)
            << "256.0 kB/s, 6 min 29 s left";
        // 9999 s is 2 h 46 min 39 s, and the seconds are dropped from the text.
        QTest::newRow("hours left")
            << QList<qint64>{0, 1, 1000, 1001} << 10 * MB << 1e3 << qint64(9999)
            << "1.0 kB/s, 2 h 46 min left";
        // Nothing arrives after 1000 ms, so over the last three seconds the speed is zero and no
        // time left is given; the text shows the speed alone.
        QTest::newRow("a stall brings the speed down")
            << QList<qint64>{0, 1 * MB, 1000, 2 * MB, 5000, 2 * MB} << 10 * MB << 0.0
            << qint64(-1) << "0 bytes/s";
        // The second report at 1000 ms replaces the first, so 2 MB/s is measured from 0 ms; 7 MB
        // left takes 3.5 s, shown as 4.
        QTest::newRow("a second report at the same time replaces the first")
            << QList<qint64>{0, 1 * MB, 1000, 2 * MB, 1000, 3 * MB} << 10 * MB << 2e6
            << qint64(4) << "2.0 MB/s, 4 s left";
        // Data first arrives at 500 ms, giving 1 MB by 1500 ms; with the total unknown there is no
        // time left.
        QTest::newRow("size unknown: speed alone")
            << QList<qint64>{0, 0, 500, 1 * MB, 1500, 2 * MB} << qint64(0) << 1e6 << qint64(-1)
            << "1.0 MB/s";
        // Nothing remains to receive, so no time left is given, although the speed of 9 MB/s is
        // still reported.
        QTest::newRow("all received: speed alone")
            << QList<qint64>{0, 1 * MB, 1000, 10 * MB} << 10 * MB << 9e6 << qint64(-1)
            << "9.0 MB/s";
        // The received count falls at 2500 ms, so measuring restarts there, and by 3000 ms only
        // half a second has passed.
        QTest::newRow("started again: measured again")
            << QList<qint64>{0, 1 * MB, 2000, 3 * MB, 2500, 500'000, 3000, 1 * MB} << 10 * MB
            << -1.0 << qint64(-1) << "";
        // The time steps back from 6000 to 1000 ms, so measuring restarts with that single report.
        QTest::newRow("the clock going back: measured again")
            << QList<qint64>{5000, 1 * MB, 6000, 2 * MB, 1000, 3 * MB} << 10 * MB << -1.0
            << qint64(-1) << "";
    }
    void speedAndTimeLeft()
    {
        QFETCH(QList<qint64>, reports);
        QFETCH(qint64, total);
        QFETCH(double, speed);
        QFETCH(qint64, left);
        SpeedMeter meter;
        qint64 received = 0;
        // Reads whole pairs only, and keeps the last received count for the time-left check.
        for (qsizetype i = 0; i + 1 < reports.size(); i += 2) {
            received = reports[i + 1];
            meter.record(reports[i], received);
        }
        // -1 stands in for an empty optional so it can be compared with the column.
        QCOMPARE(meter.bytesPerSecond().value_or(-1.0), speed);
        QCOMPARE(meter.secondsLeft(received, total).value_or(-1), left);
        QTEST(downloadtext::speedLine(meter.bytesPerSecond(), meter.secondsLeft(received, total)),
              "text");
    }

    void resetForgetsTheReadings()
    {
        SpeedMeter meter;
        meter.record(0, MB);
        meter.record(2000, 3 * MB);
        QVERIFY(meter.bytesPerSecond());
        meter.reset();
        QVERIFY(!meter.bytesPerSecond());
        // After the reset, the report at 3000 ms is the new start, so half a second later there is
        // still no speed.
        meter.record(3000, 4 * MB);
        meter.record(3500, 5 * MB);
        QVERIFY(!meter.bytesPerSecond());
        // One second after 3000 ms, 2 MB has arrived since the restart, which is 2e6 B/s.
        meter.record(4000, 6 * MB);
        QCOMPARE(meter.bytesPerSecond().value_or(-1), 2e6);
    }
};

QTEST_GUILESS_MAIN(tst_SpeedMeter)
#include "tst_speedmeter.moc"
