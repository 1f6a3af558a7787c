// The Downloads window's rows against fake downloads, its keyboard and its width, and the
// main window's exit while a download runs.
#include "account/form1.h"
#include "downloads/downloadswindow.h"
#include "platform/downloaditem.h"
#include "support/fakedownload.h"
#include "support/fakeshell.h"
#include "support/mainwindowfixture.h"
#include "support/menus.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

namespace {

// Sizes here are decimal: one MB is a million bytes, matching expected texts such as '2.0 MB of
// 10.0 MB'.
constexpr qint64 MB = 1000 * 1000;

// isVisibleTo judges visibility relative to the row, so the button check works even while the
// window itself is hidden.
QStringList shownButtons(const DownloadRow* row)
{
    QStringList shown;
    for (const QPushButton* b : row->buttons())
        if (b->isVisibleTo(row))
            shown << b->text();
    return shown;
}

// "name:button" for the widget with the keyboard focus.
QString focusedButton()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return QStringLiteral("<none>");
    // Walks up from the focused widget's parent until it finds the enclosing row.
    for (QWidget* w = focused->parentWidget(); w; w = w->parentWidget())
        if (auto* row = qobject_cast<DownloadRow*>(w))
            return row->name->text() + QLatin1Char(':') + focused->objectName();
    return focused->objectName();
}

// A name of 170 characters, as reports and exports often have.
QString longName(const QString& start)
{
    // Appends the same phrase until there are at least 166 characters, then cuts to 166 and adds
    // '.csv'. Every name is therefore 166 + 4 = 170 characters, whatever start is.
    QString name = start + QStringLiteral(" quarterly backlink and referral traffic export");
    while (name.size() < 166)
        name += QStringLiteral(" for corvalent partner sites");
    return name.left(166) + QStringLiteral(".csv");
}

}

// Registers the state enum so it can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(DownloadItem::State)

class tst_DownloadsWindow : public QObject {
    Q_OBJECT
    FakeShell shell_;
    // The window reads the time through the lambda given in init. Tests set it before each report
    // so speeds come out exact.
    qint64 now_ = 0;
    std::unique_ptr<DownloadsWindow> window_;

    FakeDownload* add(const QString& path)
    {
        // The item goes away with its row (see removeTakesOneEndedRowOff), so the returned pointer
        // is only used while the row exists.
        auto* item = new FakeDownload(path);
        window_->addDownload(item);
        return item;
    }
    // Linear search over the rows; returns nullptr once the item's row has been removed.
    DownloadRow* rowOf(const FakeDownload* item) const
    {
        for (DownloadRow* row : window_->rows())
            if (row->item() == item)
                return row;
        return nullptr;
    }
    void showActive()
    {
        window_->present();
        // Focus checks only mean something on the active window, so each caller waits for
        // activation first.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

private slots:
    void init()
    {
        // A fresh shell and a clock at zero keep opened paths and timings from leaking between
        // tests.
        shell_ = FakeShell();
        now_ = 0;
        window_ = std::make_unique<DownloadsWindow>(shell_, [this] { return now_; });
    }
    void cleanup() { window_.reset(); }

    // The item starts at 0 bytes at time 0 and reaches its state two seconds later.
    void rowShowsTheItem_data()
    {
        // The bar counts in thousandths of the total, so 2 MB of 10 MB gives 200 of 1000.
        QTest::addColumn<DownloadItem::State>("state");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("sizeText");
        QTest::addColumn<int>("barMaximum");
        QTest::addColumn<int>("barValue");
        QTest::addColumn<QStringList>("buttons");
        using S = DownloadItem::State;
        QTest::newRow("running, size known")
            << S::Running << 2 * MB << 10 * MB << "2.0 MB of 10.0 MB" << 1000 << 200
            << QStringList{"Cancel"};
        QTest::newRow("running, size unknown")
            << S::Running << 2 * MB << qint64(0) << "2.0 MB" << 0 << -1 << QStringList{"Cancel"};
        QTest::newRow("finished") << S::Finished << 10 * MB << 10 * MB << "Finished, 10.0 MB"
                                  << 1000 << 1000 << QStringList{"Open", "Open folder", "Remove"};
        // Cancelled and failed rows show no bar and offer Retry and Remove.
        QTest::newRow("cancelled: retry, as after a failure")
            << S::Cancelled << 2 * MB << 10 * MB << "Cancelled" << -1 << 0
            << QStringList{"Retry", "Remove"};
        QTest::newRow("failed") << S::Failed << 2 * MB << 10 * MB << "Failed: Network disconnected"
                                << -1 << 0 << QStringList{"Retry", "Remove"};
    }
    void rowShowsTheItem()
    {
        QFETCH(DownloadItem::State, state);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        // Angle brackets would be taken as markup by a rich-text label. PlainText keeps them, and
        // only the file name, without its folder, is shown.
        FakeDownload* item = add("/tmp/reports/links <2024>.csv");
        DownloadRow* row = window_->rows().value(0);
        QVERIFY(row);
        QCOMPARE(row->name->text(), QStringLiteral("links <2024>.csv"));
        QCOMPARE(row->name->textFormat(), Qt::PlainText);

        now_ = 2000;
        // The error text goes into every row but only the failed row's size text shows it.
        item->set(state, received, total, "Network disconnected");
        QTEST(row->sizeText->text(), "sizeText");
        // A maximum of 0 is the busy bar of an unknown size; -1: no bar.
        QFETCH(int, barMaximum);
        QCOMPARE(row->progress->isVisibleTo(row), barMaximum >= 0);
        if (barMaximum >= 0)
            QCOMPARE(row->progress->maximum(), barMaximum);
        if (barMaximum > 0)
            QTEST(row->progress->value(), "barValue");
        QTEST(shownButtons(row), "buttons");
        // The speed text is shown only while the download runs.
        QCOMPARE(row->speedText->isVisibleTo(row), state == DownloadItem::State::Running);
    }

    // Powers of 1000 with their decimal names, as the desktop writes sizes.
    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "0 bytes";
        // Negative counts clamp to 0 bytes.
        QTest::newRow("less than nothing") << qint64(-5) << "0 bytes";
        // Exactly one byte takes the singular.
        QTest::newRow("one") << qint64(1) << "1 byte";
        QTest::newRow("bytes") << qint64(999) << "999 bytes";
        QTest::newRow("a kilobyte") << qint64(1000) << "1.0 kB";
        // 1024 bytes is still 1.0 kB, because units are powers of 1000.
        QTest::newRow("a kibibyte") << qint64(1024) << "1.0 kB";
        QTest::newRow("tenths") << qint64(1500) << "1.5 kB";
        // 999,940 bytes are 999.94 kB, which rounds down to 999.9.
        QTest::newRow("rounds down below 1000") << qint64(999'940) << "999.9 kB";
        // 999,960 bytes are 999.96 kB, which would round to 1000.0 kB; the text moves to the next
        // unit instead, as 1.0 MB.
        QTest::newRow("rounds up into the next unit") << qint64(999'960) << "1.0 MB";
        QTest::newRow("hundred million") << qint64(100'000'000) << "100.0 MB";
        // 10 * 1024 * 1024 = 10,485,760 bytes, which is 10.5 MB in decimal units.
        QTest::newRow("ten mebibytes") << qint64(10 * 1024 * 1024) << "10.5 MB";
        QTest::newRow("gigabytes") << qint64(1'500'000'000) << "1.5 GB";
        QTest::newRow("terabytes") << qint64(2'000'000'000'000) << "2.0 TB";
        // The largest qint64, 9,223,372,036,854,775,807 bytes, must still format, as 9.2 EB.
        QTest::newRow("the largest size") << std::numeric_limits<qint64>::max() << "9.2 EB";
    }
    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QTEST(downloadSizeText(bytes), "text");
    }

    // Reports as (milliseconds, bytes received) pairs of a 10 MB download; the speed is
    // an average over the last three seconds, from the first report of data on.
    void speedAndTimeLeft_data()
    {
        QTest::addColumn<QList<qint64>>("reports");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("speedText");
        // Data first arrives at 400 ms. By 1300 ms only 0.9 s has passed, so no speed is shown
        // yet.
        QTest::newRow("nothing before a second of data")
            << QList<qint64>{0, 0, 400, 3 * MB, 1300, 4 * MB} << 10 * MB << "";
        // Counting starts at the first report with data, 5 MB at 100 ms. By 1100 ms, 1 MB more in
        // 1 s gives 1.0 MB/s, and the 4 MB left take 4 s.
        QTest::newRow("the first burst is not counted")
            << QList<qint64>{0, 0, 100, 5 * MB, 1100, 6 * MB} << 10 * MB << "1.0 MB/s, 4 s left";
        // From 1000 to 4000 ms the count goes from 2 MB to 8 MB, which is 6 MB in 3 s or 2.0 MB/s,
        // not the last step's 4 MB/s. The 2 MB left take 1 s.
        QTest::newRow("an average of the last seconds, not the last step")
            << QList<qint64>{0, 1 * MB, 1000, 2 * MB, 2000, 3 * MB, 3000, 4 * MB, 4000, 8 * MB}
            << 10 * MB << "2.0 MB/s, 1 s left";
        // Between 1000 and 4000 ms only 300,000 bytes arrive, giving 100.0 kB/s. The 4.7 MB left
        // take 47 s at that rate.
        QTest::newRow("older seconds leave the average")
            << QList<qint64>{0,    1 * MB,           1000, 5 * MB,          2000, 5 * MB + 100'000,
                             3000, 5 * MB + 200'000, 4000, 5 * MB + 300'000}
            << 10 * MB << "100.0 kB/s, 47 s left";
        // 512,000 bytes in 2 s is 256.0 kB/s. The 99,487,999 bytes left take about 388.6 s, shown
        // as 6 min 29 s.
        QTest::newRow("minutes left")
            << QList<qint64>{0, 1, 2000, 512'001} << 100 * MB << "256.0 kB/s, 6 min 29 s left";
        // No bytes arrive in the last three seconds before 5000 ms, so the average is 0 and no
        // time left is shown.
        QTest::newRow("a stall brings the speed down")
            << QList<qint64>{0, 1 * MB, 1000, 2 * MB, 5000, 2 * MB} << 10 * MB << "0 bytes/s";
        // From 1 MB at 500 ms to 2 MB at 1500 ms is 1.0 MB/s. With no total, there is no time left
        // to show.
        QTest::newRow("size unknown: speed alone")
            << QList<qint64>{0, 0, 500, 1 * MB, 1500, 2 * MB} << qint64(0) << "1.0 MB/s";
        // The count falls from 3 MB to 500,000 at 2500 ms, so measuring restarts there. At 3000 ms
        // only half a second has been counted, so nothing is shown.
        QTest::newRow("started again: measured again")
            << QList<qint64>{0, 1 * MB, 2000, 3 * MB, 2500, 500'000, 3000, 1 * MB} << 10 * MB << "";
    }
    void speedAndTimeLeft()
    {
        QFETCH(QList<qint64>, reports);
        QFETCH(qint64, total);
        FakeDownload* item = add("/tmp/a.bin");
        DownloadRow* row = window_->rows().first();
        // reports alternates time and byte count. The i + 1 < size test skips a trailing unpaired
        // value.
        for (qsizetype i = 0; i + 1 < reports.size(); i += 2) {
            now_ = reports[i];
            item->set(DownloadItem::State::Running, reports[i + 1], total);
        }
        QTEST(row->speedText->text(), "speedText");
    }

    void buttonsActOnTheItemAndTheDesktop()
    {
        FakeDownload* item = add("/tmp/reports/export.zip");
        DownloadRow* row = window_->rows().first();
        row->cancelButton->click();
        // Cancel asks the item to cancel exactly once.
        QCOMPARE(item->cancels, 1);

        item->set(DownloadItem::State::Cancelled, 0, 0);
        // Both ended states offer Retry, and each click asks the item to retry once.
        row->retryButton->click();
        QCOMPARE(item->retries, 1);
        item->set(DownloadItem::State::Failed, 0, 0, "Server failed");
        row->retryButton->click();
        QCOMPARE(item->retries, 2);

        item->set(DownloadItem::State::Finished, 10, 10);
        // Open hands the shell the file path, and Open folder hands it the file's parent folder.
        row->openButton->click();
        row->folderButton->click();
        QCOMPARE(shell_.opened, (QStringList{"/tmp/reports/export.zip", "/tmp/reports"}));
        QVERIFY(!row->notice->isVisibleTo(row));
        // No other button cancelled the item.
        QCOMPARE(item->cancels, 1);
    }

    void openThatFailsSaysSoInTheRow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("notice");
        // The column holds the buttons' object names, which findChild looks up.
        QTest::newRow("Open") << "open"
                              << "No application can open this file.";
        QTest::newRow("Open folder") << "openFolder"
                                     << "No application can open this folder.";
    }
    void openThatFailsSaysSoInTheRow()
    {
        QFETCH(QString, button);
        FakeDownload* item = add("/tmp/reports/export.unknown-kind");
        DownloadRow* row = window_->rows().first();
        item->set(DownloadItem::State::Finished, 10, 10);
        auto* pressed = row->findChild<QPushButton*>(button);
        QVERIFY(pressed);

        // With answer false the shell reports failure. The attempt is still recorded once, and the
        // row shows the notice.
        shell_.answer = false;
        pressed->click();
        QCOMPARE(shell_.opened.size(), 1);
        QVERIFY(row->notice->isVisibleTo(row));
        QTEST(row->notice->text(), "notice");

        // A later successful open hides the notice again.
        shell_.answer = true;
        pressed->click();
        QVERIFY(!row->notice->isVisibleTo(row));
    }

    // At any width the window allows, each row keeps its buttons in view and shortens
    // the name in the middle instead.
    void longNameKeepsTheButtonsInView_data()
    {
        QTest::addColumn<int>("width");
        // A width of 1 is below the minimum, so the window settles at its minimum width.
        QTest::newRow("narrowest") << 1;
        QTest::newRow("as opened") << 520;
        QTest::newRow("wide") << 1000;
    }
    void longNameKeepsTheButtonsInView()
    {
        QFETCH(int, width);
        const QString folder = QStringLiteral("/tmp/reports/");
        add(folder + longName("Finished"))->set(DownloadItem::State::Finished, MB, MB);
        add(folder + longName("Failed"))->set(DownloadItem::State::Failed, 0, 0, "Timed out");
        add(folder + longName("Running"))->set(DownloadItem::State::Running, MB, 10 * MB);
        window_->resize(width, 380);
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The window takes the requested width unless that is below its minimum, and the minimum
        // must stay under the 520 it opens at.
        QCOMPARE(window_->width(), qMax(width, window_->minimumWidth()));
        QVERIFY(window_->minimumWidth() < 520);

        auto* scroll = window_->findChild<QScrollArea*>();
        QVERIFY(scroll);
        // Converts to window coordinates, so rows and the scroll viewport can be compared
        // directly.
        const auto inWindow = [this](const QWidget* w) {
            return QRect(w->mapTo(window_.get(), QPoint(0, 0)), w->size());
        };
        // Each row must lie between the viewport's left and right edges, and each of its visible
        // buttons must lie within the row.
        const auto inView = [&] {
            const QRect view = inWindow(scroll->viewport());
            for (DownloadRow* row : window_->rows()) {
                if (inWindow(row).left() < view.left() || inWindow(row).right() > view.right())
                    return false;
                for (QPushButton* b : row->buttons())
                    if (b->isVisibleTo(row) && !row->rect().contains(b->geometry()))
                        return false;
            }
            return true;
        };
        // Polls while layouts settle after the resize.
        QTRY_VERIFY(inView());
        for (DownloadRow* row : window_->rows()) {
            const QString full = QFileInfo(row->item()->filePath()).fileName();
            QCOMPARE(full.size(), 170);
            // The label's text keeps the full name, as do its tooltip and accessible description.
            // Only shownText is shortened with an ellipsis, keeping the first four characters and
            // the .csv ending.
            QCOMPARE(row->name->text(), full);
            QVERIFY(row->name->toolTip().contains(full));
            QVERIFY(row->name->accessibleDescription().contains(full));
            const QString shown = row->name->shownText();
            QVERIFY2(shown.size() < full.size() && shown.contains(QChar(0x2026)),
                     qPrintable(shown));
            QVERIFY2(shown.startsWith(full.left(4)) && shown.endsWith(QStringLiteral(".csv")),
                     qPrintable(shown));
        }
    }

    void focusOnOpeningAndTabNewestFirst()
    {
        add("/tmp/oldest.bin")->set(DownloadItem::State::Finished, 5, 5);
        add("/tmp/failed.bin")->set(DownloadItem::State::Failed, 0, 0, "Network failed");
        add("/tmp/cancelled.bin")->set(DownloadItem::State::Cancelled, 0, 0);
        // The window is closed, and adding the newest download reopens it before showActive.
        window_->close();
        add("/tmp/newest.bin");
        showActive();
        // The Tab order runs from the newest row to the oldest, through each row's buttons as its
        // state offers them, then to the clear button. The newest row is running, so it offers
        // only Cancel.
        const QStringList forward = {
            "newest.bin:cancel",     "cancelled.bin:retry", "cancelled.bin:remove",
            "failed.bin:retry",      "failed.bin:remove",   "oldest.bin:open",
            "oldest.bin:openFolder", "oldest.bin:remove",   "clearList",
        };
        QStringList seen{focusedButton()};
        for (int i = 0; i < forward.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << focusedButton();
        }
        // One Tab past the clear button wraps back to the first button.
        QCOMPARE(seen, forward + QStringList{forward.first()});
        // Backtab from the first button wraps to the last.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusedButton(), forward.last());

        // Shown again from closed, the keyboard is back on the newest row.
        window_->close();
        showActive();
        QCOMPARE(focusedButton(), forward.first());
    }

    void aNewDownloadTakesTheKeyboardOnlyFromNobody()
    {
        add("/tmp/first.bin")->set(DownloadItem::State::Finished, 5, 5);
        showActive();
        // With one finished row, the focus lands on its Open button when the window opens.
        QCOMPARE(focusedButton(), "first.bin:open");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedButton(), "first.bin:openFolder");
        // The user is at work in the list: a new row on top leaves the keyboard there.
        add("/tmp/second.bin");
        QCOMPARE(focusedButton(), "first.bin:openFolder");
        QCOMPARE(window_->rows().first()->name->text(), QStringLiteral("second.bin"));
    }

    void focusFollowsTheStateInTheRow()
    {
        FakeDownload* item = add("/tmp/a.bin");
        showActive();
        // When the state change hides Cancel, the focus moves to Open in the same row rather than
        // leaving the row.
        QCOMPARE(focusedButton(), "a.bin:cancel");
        item->set(DownloadItem::State::Finished, 5, 5);
        QCOMPARE(focusedButton(), "a.bin:open");
    }

    void escAndCtrlWClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }
    void escAndCtrlWClose()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        FakeDownload* item = add("/tmp/a.bin");
        showActive();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        QVERIFY(!window_->isVisible());
        // Closing the window leaves the download alone.
        QCOMPARE(item->cancels, 0);
        QCOMPARE(window_->rows().size(), 1);
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(int, key);
        FakeDownload* item = add("/tmp/a.bin");
        item->set(DownloadItem::State::Failed, 0, 0, "Network failed");
        showActive();
        QCOMPARE(focusedButton(), "a.bin:retry");
        // Return and keypad Enter press the focused push button: Retry first, then Open, once the
        // state change has moved the focus there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(item->retries, 1);
        item->set(DownloadItem::State::Finished, 5, 5);
        QCOMPARE(focusedButton(), "a.bin:open");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(shell_.opened, QStringList{"/tmp/a.bin"});
    }

    void removeTakesOneEndedRowOff()
    {
        FakeDownload* older = add("/tmp/older.bin");
        older->set(DownloadItem::State::Finished, 5, 5);
        QPointer<FakeDownload> removed = add("/tmp/removed.bin");
        removed->set(DownloadItem::State::Cancelled, 0, 0);
        add("/tmp/newest.bin");
        showActive();
        DownloadRow* row = rowOf(removed);
        row->removeButton->setFocus();
        // Space presses the focused button, as it would from the keyboard.
        QTest::keyClick(row->removeButton, Qt::Key_Space);
        QCOMPARE(window_->rows().size(), 2);
        QVERIFY(!rowOf(removed));
        // The keyboard moves on to the row that took its place.
        QCOMPARE(focusedButton(), "older.bin:open");
        // The item goes with its row; the file is not the list's to touch.
        QTRY_VERIFY(!removed);
        QVERIFY(shell_.opened.isEmpty());

        // A running download cannot be removed, only cancelled.
        window_->removeRow(window_->rows().first());
        QCOMPARE(window_->rows().size(), 2);
    }

    void clearListKeepsWhatRuns()
    {
        FakeDownload* running = add("/tmp/running.bin");
        add("/tmp/finished.bin")->set(DownloadItem::State::Finished, 5, 5);
        add("/tmp/failed.bin")->set(DownloadItem::State::Failed, 0, 0, "Network failed");
        add("/tmp/cancelled.bin")->set(DownloadItem::State::Cancelled, 0, 0);
        // Clear is enabled while at least one ended row exists.
        QVERIFY(window_->clearButton->isEnabled());
        window_->clearButton->click();
        // Only ended rows go. The running one stays, and Clear is disabled because nothing left
        // can be cleared.
        QCOMPARE(window_->rows().size(), 1);
        QCOMPARE(window_->rows().first()->item(), running);
        QVERIFY(!window_->clearButton->isEnabled());

        // Once that row ends, Clear is enabled again. clearEnded also empties the list, as the
        // button did before.
        running->set(DownloadItem::State::Finished, 5, 5);
        QVERIFY(window_->clearButton->isEnabled());
        window_->clearEnded();
        QVERIFY(window_->rows().isEmpty());
        // With no rows left, the window shows its emptyList label.
        auto* empty = window_->findChild<QLabel*>(QStringLiteral("emptyList"));
        QVERIFY(empty && empty->isVisibleTo(window_.get()));
    }

    // The chosen name was taken meanwhile: the row names, and opens, the file it became.
    void finishedUnderAnotherNameShowsThatName()
    {
        FakeDownload* item = add("/tmp/reports/report.pdf");
        DownloadRow* row = window_->rows().first();
        // The path changes before the state becomes Finished. The name, the tooltip with the full
        // path, and Open's accessible name all follow the new path.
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
        // Adding a download shows the window, and reopens it after it was closed. The newest row
        // goes on top.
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
        // The fixture starts the main window. Downloads from both f.web and f.web2 land in the
        // same Downloads window.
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
        // The prompt is replaced so it records how many running downloads it was asked about and
        // gives the row's answer without showing anything.
        w.downloads()->setCancelPrompt([&asked, answer](QWidget*, int running) {
            asked << running;
            return answer;
        });

        // A Save Password dialog with typed text shows whether a refused Exit leaves other windows
        // as they were.
        w.mnuTalvernPassword_Click();
        Form1* password = f.dialogs->form1IfCreated();
        QVERIFY(password && password->isVisible());
        password->userTxt->setText(QStringLiteral("typed"));

        menuItem(w, "mnuExit")->trigger();
        // The prompt is asked once, with 2: the finished download does not count, and the two
        // views' downloads are asked about together.
        QCOMPARE(asked, QList<int>{2});
        QCOMPARE(w.isVisible(), !answer);
        // Saying no ends Exit there: the Save Password dialog stays open with its text.
        QCOMPARE(password->isVisible(), !answer);
        if (!answer)
            QCOMPARE(password->userTxt->text(), QStringLiteral("typed"));
        QCOMPARE(w.downloads()->isVisible(), !answer);
        // Yes cancels each running download once; no cancels nothing.
        QCOMPARE(running1->cancels, answer ? 1 : 0);
        QCOMPARE(running2->cancels, answer ? 1 : 0);
        // The view is released only when Exit goes ahead.
        QCOMPARE(f.web->released(), answer);
    }

    void exitWithNothingRunningAsksNothing()
    {
        MainWindowFixture f;
        frmWeb& w = f.start();
        w.show();
        auto* done = new FakeDownload("/tmp/done.bin");
        f.web->fireDownloadAccepted(done);
        // A failed download has ended, so close goes ahead without calling the prompt and hides
        // the Downloads window too.
        done->set(DownloadItem::State::Failed, 0, 0, "Network failed");
        int asked = 0;
        // The prompt counts each call and answers no, so an unwanted prompt would also keep the
        // window open and fail the close check.
        w.downloads()->setCancelPrompt([&asked](QWidget*, int) { return ++asked, false; });
        QVERIFY(w.close());
        QCOMPARE(asked, 0);
        QVERIFY(!w.downloads()->isVisible());
    }
};

// QTEST_MAIN supplies main with a QApplication for the widget tests.
QTEST_MAIN(tst_DownloadsWindow)
#include "tst_downloadswindow.moc"
