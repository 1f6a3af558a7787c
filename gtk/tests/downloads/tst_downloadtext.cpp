// What a row of the Downloads window says: sizes in powers of 1000, the time left and the
// state of the download.
#include "downloads/downloadtext.h"

#include <QTest>

#include <limits>

namespace {
// Decimal megabyte, one million bytes, because every size in these tests is written in powers of
// 1000.
constexpr qint64 MB = 1000 * 1000;
}

// Registers the enum with the meta-type system so QTest::addColumn and QFETCH can hold
// DownloadItem::State values.
Q_DECLARE_METATYPE(DownloadItem::State)

class tst_DownloadText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Powers of 1000 with their decimal names, as the desktop writes sizes.
    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0 bytes";
        // A negative count is written the same as zero.
        QTest::newRow("less than nothing") << qint64(-5) << "0 bytes";
        QTest::newRow("one") << qint64(1) << "1 byte";
        QTest::newRow("bytes") << qint64(999) << "999 bytes";
        QTest::newRow("a kilobyte") << qint64(1000) << "1.0 kB";
        // 1024 bytes is 1.024 kB, written 1.0 kB, which shows that the base is 1000 and not 1024.
        QTest::newRow("a kibibyte") << qint64(1024) << "1.0 kB";
        QTest::newRow("tenths") << qint64(1500) << "1.5 kB";
        // 999,940 bytes is 999.94 kB, which rounds to 999.9 and stays in kB.
        QTest::newRow("rounds down below 1000") << qint64(999'940) << "999.9 kB";
        // 999,960 bytes is 999.96 kB and would round to 1000.0 kB, so the text moves up to the
        // next unit: 1.0 MB.
        QTest::newRow("rounds up into the next unit") << qint64(999'960) << "1.0 MB";
        QTest::newRow("hundred million") << qint64(100'000'000) << "100.0 MB";
        // 10 × 1024 × 1024 = 10,485,760 bytes, which is 10.49 MB and rounds to 10.5 MB.
        QTest::newRow("ten mebibytes") << qint64(10 * 1024 * 1024) << "10.5 MB";
        QTest::newRow("gigabytes") << qint64(1'500'000'000) << "1.5 GB";
        QTest::newRow("terabytes") << qint64(2'000'000'000'000) << "2.0 TB";
        // The largest qint64 is about 9.22 × 10^18 bytes, so the exabyte unit must be reached
        // without overflow.
        QTest::newRow("the largest size") << std::numeric_limits<qint64>::max() << "9.2 EB";
    }
    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QTEST(downloadtext::size(bytes), "text");
    }

    void timeLeftTexts_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << qint64(0) << "0 s left";
        QTest::newRow("negative") << qint64(-3) << "0 s left";
        QTest::newRow("seconds") << qint64(59) << "59 s left";
        // From one minute on, the text gives minutes and seconds.
        QTest::newRow("a minute") << qint64(60) << "1 min 0 s left";
        QTest::newRow("minutes") << qint64(3599) << "59 min 59 s left";
        QTest::newRow("an hour") << qint64(3600) << "1 h 0 min left";
        // 3 h 7 min 59 s is shown as 3 h 7 min: from one hour on, the seconds are dropped and the
        // minutes are not rounded up.
        QTest::newRow("hours") << qint64(3 * 3600 + 7 * 60 + 59) << "3 h 7 min left";
    }
    void timeLeftTexts()
    {
        QFETCH(qint64, seconds);
        QTEST(downloadtext::timeLeft(seconds), "text");
    }

    void stateLines_data()
    {
        QTest::addColumn<DownloadItem::State>("state");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("text");
        using S = DownloadItem::State;
        QTest::newRow("running, size known") << S::Running << 2 * MB << 10 * MB << "2.0 MB of 10.0 MB";
        // A total of zero means the size is unknown, so only the received amount is shown.
        QTest::newRow("running, size unknown") << S::Running << 2 * MB << qint64(0) << "2.0 MB";
        QTest::newRow("running, nothing yet") << S::Running << qint64(0) << 10 * MB
                                              << "0 bytes of 10.0 MB";
        QTest::newRow("finished") << S::Finished << 10 * MB << 10 * MB << "Finished, 10.0 MB";
        // A cancelled download shows neither size.
        QTest::newRow("cancelled") << S::Cancelled << 2 * MB << 10 * MB << "Cancelled";
        QTest::newRow("failed, with the reason")
            << S::Failed << 2 * MB << 10 * MB << "Failed: Network disconnected";
    }
    void stateLines()
    {
        QFETCH(DownloadItem::State, state);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        // Every row passes the same reason, but only the Failed row expects it in the text.
        QTEST(downloadtext::stateLine(state, received, total, QStringLiteral("Network disconnected")),
              "text");
    }
};

// The tests run without a GUI; only text is checked.
QTEST_GUILESS_MAIN(tst_DownloadText)
#include "tst_downloadtext.moc"
