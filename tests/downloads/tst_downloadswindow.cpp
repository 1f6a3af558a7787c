// The Downloads window's rows against a fake download, and the main window's exit while
// a download runs.
#include "account/form1.h"
#include "downloads/downloadswindow.h"
#include "platform/downloaditem.h"
#include "support/fakeshell.h"
#include "support/mainwindowfixture.h"
#include "support/menus.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

class FakeDownload : public DownloadItem {
    Q_OBJECT
public:
    explicit FakeDownload(QString path) : path_(std::move(path)) {}

    QString filePath() const override { return path_; }
    State state() const override { return state_; }
    qint64 receivedBytes() const override { return received_; }
    qint64 totalBytes() const override { return total_; }
    QString failureReason() const override { return reason_; }
    void cancel() override { ++cancels; }
    void retry() override { ++retries; }

    void set(State state, qint64 received, qint64 total, QString reason = {})
    {
        state_ = state;
        received_ = received;
        total_ = total;
        reason_ = std::move(reason);
        emit changed();
    }

    void setPath(QString path) { path_ = std::move(path); }

    int cancels = 0;
    int retries = 0;

private:
    QString path_;
    State state_ = State::Running;
    qint64 received_ = 0;
    qint64 total_ = 0;
    QString reason_;
};

constexpr qint64 MiB = 1024 * 1024;

QStringList shownButtons(const DownloadRow* row)
{
    QStringList shown;
    for (const QPushButton* b :
         {row->cancelButton, row->openButton, row->folderButton, row->retryButton})
        if (b->isVisibleTo(row))
            shown << b->text();
    return shown;
}

}

Q_DECLARE_METATYPE(DownloadItem::State)

class tst_DownloadsWindow : public QObject {
    Q_OBJECT
    FakeShell shell_;
    qint64 now_ = 0;
    std::unique_ptr<DownloadsWindow> window_;

    FakeDownload* add(const QString& path)
    {
        auto* item = new FakeDownload(path);
        window_->addDownload(item);
        return item;
    }

private slots:
    void init()
    {
        shell_ = FakeShell();
        now_ = 0;
        window_ = std::make_unique<DownloadsWindow>(shell_, [this] { return now_; });
    }
    void cleanup() { window_.reset(); }

    // The item starts at 0 bytes at time 0 and reaches its state two seconds later.
    void rowShowsTheItem_data()
    {
        QTest::addColumn<DownloadItem::State>("state");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<QString>("speedText");
        QTest::addColumn<int>("barMaximum");
        QTest::addColumn<int>("barValue");
        QTest::addColumn<QStringList>("buttons");
        using S = DownloadItem::State;
        QTest::newRow("running, size known")
            << S::Running << 2 * MiB << 10 * MiB << "2.0 MB of 10.0 MB"
            << "1.0 MB/s, 8 s left" << 1000 << 200 << QStringList{"Cancel"};
        QTest::newRow("running, size unknown") << S::Running << 2 * MiB << qint64(0) << "2.0 MB"
                                               << "1.0 MB/s" << 0 << -1 << QStringList{"Cancel"};
        QTest::newRow("running slowly, minutes left")
            << S::Running << 512 * qint64(1024) << 100 * MiB << "512.0 kB of 100.0 MB"
            << "256.0 kB/s, 6 min 38 s left" << 1000 << 5 << QStringList{"Cancel"};
        QTest::newRow("finished") << S::Finished << 10 * MiB << 10 * MiB << "Finished, 10.0 MB"
                                  << "" << 1000 << 1000 << QStringList{"Open", "Open folder"};
        QTest::newRow("cancelled") << S::Cancelled << 2 * MiB << 10 * MiB << "Cancelled"
                                   << "" << -1 << 0 << QStringList{};
        QTest::newRow("failed") << S::Failed << 2 * MiB << 10 * MiB
                                << "Failed: Network disconnected"
                                << "" << -1 << 0 << QStringList{"Retry"};
    }
    void rowShowsTheItem()
    {
        QFETCH(DownloadItem::State, state);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        FakeDownload* item = add("/tmp/reports/links <2024>.csv");
        DownloadRow* row = window_->rows().value(0);
        QVERIFY(row);
        QCOMPARE(row->name->text(), QStringLiteral("links <2024>.csv"));
        QCOMPARE(row->name->textFormat(), Qt::PlainText);

        now_ = 2000;
        item->set(state, received, total, "Network disconnected");
        QTEST(row->sizeText->text(), "sizeText");
        QTEST(row->speedText->isVisibleTo(row) ? row->speedText->text() : QString(), "speedText");
        // A maximum of 0 is the busy bar of an unknown size; -1: no bar.
        QFETCH(int, barMaximum);
        QCOMPARE(row->progress->isVisibleTo(row), barMaximum >= 0);
        if (barMaximum >= 0)
            QCOMPARE(row->progress->maximum(), barMaximum);
        if (barMaximum > 0)
            QTEST(row->progress->value(), "barValue");
        QTEST(shownButtons(row), "buttons");
    }

    void speedIsMeasuredOverAWholeSecond()
    {
        FakeDownload* item = add("/tmp/a.bin");
        DownloadRow* row = window_->rows().first();
        item->set(DownloadItem::State::Running, 0, 8 * MiB);
        now_ = 400;
        item->set(DownloadItem::State::Running, 3 * MiB, 8 * MiB);
        QCOMPARE(row->speedText->text(), QString());  // not yet a second: no speed shown
        now_ = 1000;
        item->set(DownloadItem::State::Running, 4 * MiB, 8 * MiB);
        QCOMPARE(row->speedText->text(), QStringLiteral("4.0 MB/s, 1 s left"));
        now_ = 3000;
        item->set(DownloadItem::State::Running, 6 * MiB, 8 * MiB);
        QCOMPARE(row->speedText->text(), QStringLiteral("1.0 MB/s, 2 s left"));
    }

    void buttonsActOnTheItemAndTheDesktop()
    {
        FakeDownload* item = add("/tmp/reports/export.zip");
        DownloadRow* row = window_->rows().first();
        row->cancelButton->click();
        QCOMPARE(item->cancels, 1);

        item->set(DownloadItem::State::Failed, 0, 0, "Server failed");
        row->retryButton->click();
        QCOMPARE(item->retries, 1);

        item->set(DownloadItem::State::Finished, 10, 10);
        row->openButton->click();
        row->folderButton->click();
        QCOMPARE(shell_.opened, (QStringList{"/tmp/reports/export.zip", "/tmp/reports"}));
        QCOMPARE(item->cancels, 1);
    }

    // The chosen name was taken meanwhile: the row names, and opens, the file it became.
    void finishedUnderAnotherNameShowsThatName()
    {
        FakeDownload* item = add("/tmp/reports/report.pdf");
        DownloadRow* row = window_->rows().first();
        item->setPath("/tmp/reports/report (1).pdf");
        item->set(DownloadItem::State::Finished, 10, 10);
        QCOMPARE(row->name->text(), QStringLiteral("report (1).pdf"));
        QCOMPARE(row->name->toolTip(), QStringLiteral("/tmp/reports/report (1).pdf"));
        QCOMPARE(row->openButton->accessibleName(), QStringLiteral("Open report (1).pdf"));
        row->openButton->click();
        QCOMPARE(shell_.opened, QStringList{"/tmp/reports/report (1).pdf"});
    }

    void newestFirstAndTheNextDownloadReopensTheWindow()
    {
        add("/tmp/first.bin");
        QVERIFY(window_->isVisible());
        window_->close();
        FakeDownload* second = add("/tmp/second.bin");
        QVERIFY(window_->isVisible());
        QCOMPARE(window_->rows().size(), 2);
        QCOMPARE(window_->rows().first()->item(), second);
        QCOMPARE(window_->rows().last()->name->text(), QStringLiteral("first.bin"));
    }

    void exitWhileDownloadsRunAsksOnce_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("no keeps the program open") << false;
        QTest::newRow("yes cancels and exits") << true;
    }
    void exitWhileDownloadsRunAsksOnce()
    {
        QFETCH(bool, answer);
        MainWindowFixture f;
        frmWeb& w = f.start();
        w.show();
        auto* running1 = new FakeDownload("/tmp/one.bin");
        auto* running2 = new FakeDownload("/tmp/two.bin");
        auto* finished = new FakeDownload("/tmp/three.bin");
        f.web->fireDownloadAccepted(running1);
        f.web2->fireDownloadAccepted(running2);
        f.web->fireDownloadAccepted(finished);
        finished->set(DownloadItem::State::Finished, 5, 5);
        QVERIFY(w.downloads()->isVisible());
        QCOMPARE(w.downloads()->rows().size(), 3);
        QList<int> asked;
        w.downloads()->setCancelPrompt([&asked, answer](QWidget*, int running) {
            asked << running;
            return answer;
        });

        w.mnuTalvernPassword_Click();
        Form1* password = f.dialogs->form1IfCreated();
        QVERIFY(password && password->isVisible());
        password->userTxt->setText(QStringLiteral("typed"));

        menuItem(w, "mnuExit")->trigger();
        QCOMPARE(asked, QList<int>{2});
        QCOMPARE(w.isVisible(), !answer);
        // Saying no ends Exit there: the Save Password dialog stays open with its text.
        QCOMPARE(password->isVisible(), !answer);
        if (!answer)
            QCOMPARE(password->userTxt->text(), QStringLiteral("typed"));
        QCOMPARE(w.downloads()->isVisible(), !answer);
        QCOMPARE(running1->cancels, answer ? 1 : 0);
        QCOMPARE(running2->cancels, answer ? 1 : 0);
        QCOMPARE(f.web->released(), answer);
    }

    void exitWithNothingRunningAsksNothing()
    {
        MainWindowFixture f;
        frmWeb& w = f.start();
        w.show();
        auto* done = new FakeDownload("/tmp/done.bin");
        f.web->fireDownloadAccepted(done);
        done->set(DownloadItem::State::Failed, 0, 0, "Network failed");
        int asked = 0;
        w.downloads()->setCancelPrompt([&asked](QWidget*, int) { return ++asked, false; });
        QVERIFY(w.close());
        QCOMPARE(asked, 0);
        QVERIFY(!w.downloads()->isVisible());
    }
};

QTEST_MAIN(tst_DownloadsWindow)
#include "tst_downloadswindow.moc"
