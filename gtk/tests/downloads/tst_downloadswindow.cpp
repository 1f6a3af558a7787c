// The Downloads window on GTK: its rows against fake downloads, its keyboard, its width
// (at the screen's scale, GDK_SCALE), what it tells screen readers, and its answer to an
// exit while downloads run. The size texts and the speed rule have unit tests of their
// own (tst_downloadtext, tst_speedmeter); here the row shows them.
#include "downloads/downloadrow.h"
#include "downloads/downloadswindow.h"
#include "platform/downloaditem.h"
#include "support/fakedownload.h"
#include "support/fakeshell.h"
#include "support/gtktest.h"
#include "support/realinput.h"
#include "support/windowlookup.h"

#include <QFileInfo>
#include <QPointer>

#include <memory>

using namespace realinput;
using namespace windowlookup;

namespace {

// Decimal megabytes: 10 * MB is 10,000,000 bytes, which the rows show as "10.0 MB".
constexpr qint64 MB = 1000 * 1000;

QString labelText(GtkWidget* label) { return QString::fromUtf8(gtk_label_get_text(GTK_LABEL(label))); }

QString buttonText(GtkWidget* button)
{
    return QString::fromUtf8(gtk_button_get_label(GTK_BUTTON(button)));
}

// Captions of only the visible buttons, in the order the row's buttons() lists them.
QStringList shownButtons(const DownloadRow* row)
{
    QStringList shown;
    for (GtkWidget* b : row->buttons())
        if (gtk_widget_get_visible(b))
            shown << buttonText(b);
    return shown;
}

// The text a label draws at its present width: an ellipsized stretch shows as "…".
QString shownText(GtkWidget* label)
{
    // Rebuilds the text Pango actually laid out, run by run, to see what is drawn at the label's
    // present width.
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
    const QByteArray text(pango_layout_get_text(layout));
    QString shown;
    PangoLayoutIter* runs = pango_layout_get_iter(layout);
    do {
        const PangoLayoutRun* run = pango_layout_iter_get_run_readonly(runs);
        // A null run marks the end of a line. `continue` in a do-while jumps to the loop
        // condition, so the iterator still advances.
        if (!run)
            continue;
        const QByteArray part = text.mid(run->item->offset, run->item->length);
        // A run drawn with one glyph but covering more than one character of source text is taken
        // to be the ellipsis, and it is written as "…".
        const bool ellipsis = run->glyphs->num_glyphs == 1 && QString::fromUtf8(part).size() > 1;
        shown += ellipsis ? QString(QChar(0x2026)) : QString::fromUtf8(part);
    } while (pango_layout_iter_next_run(runs));
    pango_layout_iter_free(runs);
    return shown;
}

// A name of 170 characters, as reports and exports often have.
QString longName(const QString& start)
{
    // Pads with a repeated phrase until the name reaches at least 166 characters, then cuts it to
    // exactly 166. Adding ".csv" makes exactly 170, which longNameKeepsTheButtonsInView checks.
    // This holds for the short starts used there.
    QString name = start + QStringLiteral(" quarterly backlink and referral traffic export");
    while (name.size() < 166)
        name += QStringLiteral(" for corvalent partner sites");
    return name.left(166) + QStringLiteral(".csv");
}

// The scale the window must report: GDK_SCALE when it is set, otherwise 1.
int expectedScale()
{
    return qEnvironmentVariableIsSet("GDK_SCALE") ? qEnvironmentVariableIntValue("GDK_SCALE") : 1;
}

}

// Registers the state enum for the data columns and QFETCH in rowShowsTheItem.
Q_DECLARE_METATYPE(DownloadItem::State)

class tst_DownloadsWindow : public QObject {
    Q_OBJECT
    FakeShell shell_;
    // A fake clock in milliseconds that the window reads through the lambda given in init. Tests
    // set it before each progress report, so the speed figures follow from these numbers alone.
    qint64 now_ = 0;
    std::unique_ptr<DownloadsWindow> window_;
    // Natural widths of standalone "Cancel" and "Open folder" buttons. initTestCase measures them
    // once, and rowShowsTheItem compares the row's shared button width against them.
    int cancelWidth_ = 0;
    int openFolderWidth_ = 0;

    // The window receives the item, and a new row goes on top. removeTakesOneEndedRowOff shows
    // that the item is deleted together with its row.
    FakeDownload* add(const QString& path)
    {
        auto* item = new FakeDownload(path);
        window_->addDownload(item);
        return item;
    }
    // Null when no row holds the item, as after it has been removed.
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
        QVERIFY(activate(GTK_WIDGET(window_->window())));
    }
    // "name:button" for the button with the keyboard in a row, else the widget's name.
    QString focusedButton() const
    {
        GtkWidget* focused = gtk_window_get_focus(window_->window());
        if (!focused)
            return QStringLiteral("<none>");
        for (DownloadRow* row : window_->rows())
            if (gtk_widget_is_ancestor(focused, row->widget()))
                return labelText(row->name) + u':' + QString::fromUtf8(gtk_widget_get_name(focused));
        return QString::fromUtf8(gtk_widget_get_name(focused));
    }
    // With GDK_LOCK_MASK, the key is pressed with Caps Lock on (and it goes off again).
    void press(guint key, GdkModifierType modifiers = GdkModifierType(0))
    {
        // With Caps Lock switched on, the lower-case keyval is sent, so passing GDK_KEY_W tests
        // that Ctrl+W still closes. The second Caps Lock press switches it off again for the next
        // key.
        const bool capsLock = modifiers & GDK_LOCK_MASK;
        if (capsLock)
            keyClick(GDK_KEY_Caps_Lock);
        keyClick(capsLock ? gdk_keyval_to_lower(key) : key,
                 GdkModifierType(modifiers & ~GDK_LOCK_MASK));
        if (capsLock)
            keyClick(GDK_KEY_Caps_Lock);
    }

private Q_SLOTS:
    void init()
    {
        // Each test starts with no opened paths and the clock at 0.
        shell_ = FakeShell();
        now_ = 0;
        window_ = std::make_unique<DownloadsWindow>(shell_, [this] { return now_; });
    }
    void cleanup() { window_.reset(); }

    void initTestCase()
    {
        // What the widest and a narrow caption need, measured on buttons of their own.
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
        GtkWidget* cancel = gtk_button_new_with_label("Cancel");
        GtkWidget* openFolder = gtk_button_new_with_label("Open folder");
        gtk_box_pack_start(GTK_BOX(box), cancel, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), openFolder, FALSE, FALSE, 0);
        gtk_widget_show_all(box);
        int minimum = 0;
        // Only the natural widths are kept; the minimum is discarded.
        gtk_widget_get_preferred_width(cancel, &minimum, &cancelWidth_);
        gtk_widget_get_preferred_width(openFolder, &minimum, &openFolderWidth_);
        // The two captions must really differ in width, or the check in rowShowsTheItem could not
        // tell whether the shared width fits the wider caption.
        QVERIFY(openFolderWidth_ > cancelWidth_);
        gtk_widget_destroy(window);
    }

    // The item starts at 0 bytes at time 0 and reaches its state two seconds later.
    void rowShowsTheItem_data()
    {
        QTest::addColumn<DownloadItem::State>("state");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("sizeText");
        // 1 a bar that moves to and fro (the size is unknown), 0 a bar, -1 no bar.
        QTest::addColumn<int>("bar");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QStringList>("buttons");
        using S = DownloadItem::State;
        // 2 MB of 10 MB gives a fraction of 0.2.
        QTest::newRow("running, size known") << S::Running << 2 * MB << 10 * MB
                                             << "2.0 MB of 10.0 MB" << 0 << 0.2
                                             << QStringList{"Cancel"};
        // A total of 0 means the size is unknown. The bar then pulses, and its fraction (-1) is
        // not checked.
        QTest::newRow("running, size unknown") << S::Running << 2 * MB << qint64(0) << "2.0 MB"
                                               << 1 << -1.0 << QStringList{"Cancel"};
        QTest::newRow("finished") << S::Finished << 10 * MB << 10 * MB << "Finished, 10.0 MB" << 0
                                  << 1.0 << QStringList{"Open", "Open folder", "Remove"};
        QTest::newRow("cancelled: retry, as after a failure")
            << S::Cancelled << 2 * MB << 10 * MB << "Cancelled" << -1 << -1.0
            << QStringList{"Retry", "Remove"};
        QTest::newRow("failed") << S::Failed << 2 * MB << 10 * MB << "Failed: Network disconnected"
                                << -1 << -1.0 << QStringList{"Retry", "Remove"};
    }
    void rowShowsTheItem()
    {
        QFETCH(DownloadItem::State, state);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, bar);
        QFETCH(double, fraction);
        // The angle brackets in the name must reach the label as text. Markup is off, and the
        // label shows only the file name without its folder.
        FakeDownload* item = add("/tmp/reports/links <2024>.csv");
        DownloadRow* row = window_->rows().value(0);
        QVERIFY(row);
        QCOMPARE(labelText(row->name), QStringLiteral("links <2024>.csv"));
        QVERIFY(!gtk_label_get_use_markup(GTK_LABEL(row->name)));

        // At 2000 ms, two seconds after the row was added at 0.
        now_ = 2000;
        item->set(state, received, total, "Network disconnected");
        QTEST(labelText(row->sizeText), "sizeText");
        QCOMPARE(gtk_widget_get_visible(row->progress), bar >= 0);
        QCOMPARE(row->progressBusy(), bar == 1);
        if (fraction >= 0)
            QCOMPARE(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(row->progress)), fraction);
        QTEST(shownButtons(row), "buttons");
        // One width for the row's buttons, whichever a state shows.
        QTRY_VERIFY(gtk_widget_get_mapped(row->widget()));
        for (GtkWidget* b : row->buttons())
            if (gtk_widget_get_visible(b))
                QCOMPARE(gtk_widget_get_allocated_width(b),
                         gtk_widget_get_allocated_width(row->firstButton()));
        int minimum = 0;
        int natural = 0;
        gtk_widget_get_preferred_width(row->firstButton(), &minimum, &natural);
        // The shared width must fit the widest caption a row can show, whichever state it starts
        // in.
        QVERIFY(minimum >= cancelWidth_ && minimum >= openFolderWidth_);
        // The speed line is shown only while a download runs.
        QCOMPARE(gtk_widget_get_visible(row->speedText), state == DownloadItem::State::Running);
    }

    // The row shows the speed rule's figures as the reports come in: (milliseconds, bytes
    // received) pairs of a 10 MB download.
    void speedAndTimeLeft_data()
    {
        QTest::addColumn<QList<qint64>>("reports");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("speedText");
        // Worked figures of the expected texts. 3 MB at 400 ms is the first burst, and 400 to 1300
        // ms is under a second, so nothing is shown. In the second row, 5 to 6 MB over 1000 ms
        // gives 1.0 MB/s, and the 4 MB left gives 4 s.
        QTest::newRow("nothing before a second of data")
            << QList<qint64>{0, 0, 400, 3 * MB, 1300, 4 * MB} << 10 * MB << "";
        QTest::newRow("the first burst is not counted")
            << QList<qint64>{0, 0, 100, 5 * MB, 1100, 6 * MB} << 10 * MB << "1.0 MB/s, 4 s left";
        // 2 to 8 MB between 1000 and 4000 ms is 2.0 MB/s with 2 MB left, so 1 s. The last step
        // alone would give 4 MB/s.
        QTest::newRow("an average of the last seconds, not the last step")
            << QList<qint64>{0, 1 * MB, 1000, 2 * MB, 2000, 3 * MB, 3000, 4 * MB, 4000, 8 * MB}
            << 10 * MB << "2.0 MB/s, 1 s left";
        // 300,000 bytes between 1000 and 4000 ms is 100.0 kB/s. The 4.7 MB left then takes 47 s;
        // the jump before 1000 ms no longer counts.
        QTest::newRow("older seconds leave the average")
            << QList<qint64>{0,    1 * MB,           1000, 5 * MB,          2000, 5 * MB + 100'000,
                             3000, 5 * MB + 200'000, 4000, 5 * MB + 300'000}
            << 10 * MB << "100.0 kB/s, 47 s left";
        // 512,000 bytes in 2 s is 256.0 kB/s. The 99,487,999 bytes left take about 388.6 s, shown
        // as 6 min 29 s.
        QTest::newRow("minutes left")
            << QList<qint64>{0, 1, 2000, 512'001} << 100 * MB << "256.0 kB/s, 6 min 29 s left";
        QTest::newRow("a stall brings the speed down")
            << QList<qint64>{0, 1 * MB, 1000, 2 * MB, 5000, 2 * MB} << 10 * MB << "0 bytes/s";
        QTest::newRow("size unknown: speed alone")
            << QList<qint64>{0, 0, 500, 1 * MB, 1500, 2 * MB} << qint64(0) << "1.0 MB/s";
        // Received bytes drop from 3 MB to 500,000 at 2500 ms, a restart. Only 500 ms of data
        // follow it, so nothing is shown.
        QTest::newRow("started again: measured again")
            << QList<qint64>{0, 1 * MB, 2000, 3 * MB, 2500, 500'000, 3000, 1 * MB} << 10 * MB << "";
    }
    void speedAndTimeLeft()
    {
        QFETCH(QList<qint64>, reports);
        QFETCH(qint64, total);
        FakeDownload* item = add("/tmp/a.bin");
        DownloadRow* row = window_->rows().first();
        // The list holds flat pairs, so the loop steps by two: it sets the clock, then reports the
        // bytes received at that time.
        for (qsizetype i = 0; i + 1 < reports.size(); i += 2) {
            now_ = reports[i];
            item->set(DownloadItem::State::Running, reports[i + 1], total);
        }
        QTEST(labelText(row->speedText), "speedText");
    }

    // With no news from the download, the row measures again once a second by itself.
    void aStalledDownloadSlowsDownByItself()
    {
        FakeDownload* item = add("/tmp/a.bin");
        DownloadRow* row = window_->rows().first();
        item->set(DownloadItem::State::Running, 1 * MB, 10 * MB);
        now_ = 1000;
        item->set(DownloadItem::State::Running, 2 * MB, 10 * MB);
        // 1 MB to 2 MB over 1000 ms is 1.0 MB/s; the 8 MB left give 8 s.
        QCOMPARE(labelText(row->speedText), QStringLiteral("1.0 MB/s, 8 s left"));
        // The clock jumps 4 s with no new report. The row's own once-a-second measuring must bring
        // the speed to zero within the 3 s wait.
        now_ = 5000;
        QTRY_COMPARE_WITH_TIMEOUT(labelText(row->speedText), QStringLiteral("0 bytes/s"), 3000);
    }

    void buttonsActOnTheItemAndTheDesktop()
    {
        FakeDownload* item = add("/tmp/reports/export.zip");
        DownloadRow* row = window_->rows().first();
        gtk_button_clicked(GTK_BUTTON(row->cancelButton));
        QCOMPARE(item->cancels, 1);

        item->set(DownloadItem::State::Cancelled, 0, 0);
        gtk_button_clicked(GTK_BUTTON(row->retryButton));
        QCOMPARE(item->retries, 1);
        item->set(DownloadItem::State::Failed, 0, 0, "Server failed");
        gtk_button_clicked(GTK_BUTTON(row->retryButton));
        QCOMPARE(item->retries, 2);

        item->set(DownloadItem::State::Finished, 10, 10);
        gtk_button_clicked(GTK_BUTTON(row->openButton));
        gtk_button_clicked(GTK_BUTTON(row->folderButton));
        // Open gets the file itself; Open folder gets the folder that holds it.
        QCOMPARE(shell_.opened, (QStringList{"/tmp/reports/export.zip", "/tmp/reports"}));
        // Opens that succeed show no notice.
        QVERIFY(!gtk_widget_get_visible(row->notice));
        QCOMPARE(item->cancels, 1);
    }

    void openThatFailsSaysSoInTheRow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("notice");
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
        GtkWidget* pressed = findByName(row->widget(), button);
        QVERIFY(pressed);

        // The shell refuses the open. The attempt is still recorded, and the row shows why it
        // failed.
        shell_.answer = false;
        gtk_button_clicked(GTK_BUTTON(pressed));
        QCOMPARE(shell_.opened.size(), 1);
        QVERIFY(gtk_widget_get_visible(row->notice));
        QTEST(labelText(row->notice), "notice");

        shell_.answer = true;
        // A later open that succeeds hides the notice again.
        gtk_button_clicked(GTK_BUTTON(pressed));
        QVERIFY(!gtk_widget_get_visible(row->notice));
    }

    // At any width the window allows, each row keeps its buttons in view and shortens the
    // name in the middle instead; the same on a screen of scale 2.
    void longNameKeepsTheButtonsInView_data()
    {
        QTest::addColumn<int>("width");
        // A width of 1 is below the window's minimum, so the window stays at its minimum; hence
        // qMax in the check below.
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
        GtkWidget* window = GTK_WIDGET(window_->window());
        showActive();
        QCOMPARE(gtk_widget_get_scale_factor(window), expectedScale());
        int minimum = 0;
        int natural = 0;
        gtk_widget_get_preferred_width(window, &minimum, &natural);
        // The window's minimum must be narrower than the 520 pixels it opens at.
        QVERIFY2(minimum < 520, qPrintable(QString::number(minimum)));
        gtk_window_resize(window_->window(), width, 380);
        QTRY_COMPARE(gtk_widget_get_allocated_width(window), qMax(width, minimum));

        GtkWidget* scroll = findByName(window, QStringLiteral("downloadScroll"));
        QVERIFY(scroll && GTK_IS_SCROLLED_WINDOW(scroll));
        // True when the scrolled list ends inside the window, each row lies inside the list's
        // view, and each visible button lies inside its row.
        const auto inView = [&] {
            const QRect view = boxInWindow(scroll);
            if (view.right() >= gtk_widget_get_allocated_width(window))
                return false;
            for (DownloadRow* row : window_->rows()) {
                const QRect box = boxInWindow(row->widget());
                if (box.left() < view.left() || box.right() > view.right())
                    return false;
                for (GtkWidget* b : row->buttons())
                    if (gtk_widget_get_visible(b) && !box.contains(boxInWindow(b)))
                        return false;
            }
            return true;
        };
        QTRY_VERIFY(inView());
        for (DownloadRow* row : window_->rows()) {
            // The label holds the full 170-character name, as do its tooltip and its accessible
            // name and description. Only the drawn text is cut, in the middle, keeping the start
            // and the ".csv".
            const QString full = QFileInfo(row->item()->filePath()).fileName();
            QCOMPARE(full.size(), 170);
            QCOMPARE(labelText(row->name), full);
            QVERIFY(tooltipText(row->name).contains(full));
            QVERIFY(accessibleDescription(row->name).contains(full));
            QCOMPARE(accessibleName(row->name), full);
            const QString shown = shownText(row->name);
            QVERIFY2(shown.size() < full.size() && shown.contains(QChar(0x2026)), qPrintable(shown));
            QVERIFY2(shown.startsWith(full.left(4)) && shown.endsWith(QStringLiteral(".csv")),
                     qPrintable(shown));
            // The drawn text must fit in the label's allocation, so nothing is clipped.
            PangoRectangle drawn;
            pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(row->name)), nullptr, &drawn);
            QVERIFY(drawn.width <= gtk_widget_get_allocated_width(row->name));
        }
    }

    void focusOnOpeningAndTabNewestFirst()
    {
        // Three ended rows, then a running one added while the window is closed. That running row
        // is the newest and so comes on top.
        add("/tmp/oldest.bin")->set(DownloadItem::State::Finished, 5, 5);
        add("/tmp/failed.bin")->set(DownloadItem::State::Failed, 0, 0, "Network failed");
        add("/tmp/cancelled.bin")->set(DownloadItem::State::Cancelled, 0, 0);
        window_->close();
        add("/tmp/newest.bin");
        showActive();
        // Tab order goes row by row, newest first, through each row's visible buttons, then Clear
        // list, and then wraps around.
        const QStringList forward = {
            "newest.bin:cancel",     "cancelled.bin:retry", "cancelled.bin:remove",
            "failed.bin:retry",      "failed.bin:remove",   "oldest.bin:open",
            "oldest.bin:openFolder", "oldest.bin:remove",   "clearList",
        };
        QStringList seen{focusedButton()};
        for (int i = 0; i < forward.size(); ++i) {
            press(GDK_KEY_Tab);
            seen << focusedButton();
        }
        // Nine Tabs from the first stop lead back to it, and Shift+Tab from there wraps to the
        // last stop.
        QCOMPARE(seen, forward + QStringList{forward.first()});
        press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
        QCOMPARE(focusedButton(), forward.last());

        // Shown again from closed, the keyboard is back on the newest row.
        window_->close();
        showActive();
        QCOMPARE(focusedButton(), forward.first());
    }

    // Tab to a row out of view scrolls the list to it, downwards and back up.
    void tabScrollsTheListToTheFocusedRow()
    {
        // Twelve finished rows with three buttons each, enough that the list must scroll.
        for (int i = 0; i < 12; ++i)
            add(QStringLiteral("/tmp/file%1.bin").arg(i))->set(DownloadItem::State::Finished, 5, 5);
        showActive();
        GtkWidget* list = findByName(GTK_WIDGET(window_->window()), QStringLiteral("downloadScroll"));
        QVERIFY(list);
        GtkAdjustment* scroll = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(list));
        // Waits until the content is more than two pages tall, so both ends cannot be in view at
        // once.
        QTRY_VERIFY(gtk_adjustment_get_upper(scroll) > 2 * gtk_adjustment_get_page_size(scroll));
        QCOMPARE(gtk_adjustment_get_value(scroll), 0.0);
        const auto focusedInView = [&] {
            const QRect view = boxInWindow(list);
            return view.contains(boxInWindow(gtk_window_get_focus(window_->window())));
        };
        // 33 Tabs are 11 rows of 3 buttons, taking the keyboard from file11's Open on top to
        // file0's Open at the bottom.
        for (int i = 0; i < 11 * 3; ++i)
            press(GDK_KEY_Tab);
        QCOMPARE(focusedButton(), QStringLiteral("file0.bin:open"));
        QTRY_VERIFY(focusedInView());
        QVERIFY(gtk_adjustment_get_value(scroll) > 0);
        for (int i = 0; i < 11 * 3; ++i)
            press(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
        QCOMPARE(focusedButton(), QStringLiteral("file11.bin:open"));
        QTRY_VERIFY(focusedInView());
    }

    void aNewDownloadTakesTheKeyboardOnlyFromNobody()
    {
        add("/tmp/first.bin")->set(DownloadItem::State::Finished, 5, 5);
        showActive();
        QCOMPARE(focusedButton(), "first.bin:open");
        press(GDK_KEY_Tab);
        QCOMPARE(focusedButton(), "first.bin:openFolder");
        // The user is at work in the list: a new row on top leaves the keyboard there.
        add("/tmp/second.bin");
        QCOMPARE(focusedButton(), "first.bin:openFolder");
        QCOMPARE(labelText(window_->rows().first()->name), QStringLiteral("second.bin"));
    }

    void focusFollowsTheStateInTheRow()
    {
        // As the state changes, the keyboard moves to the first button the new state shows.
        FakeDownload* item = add("/tmp/a.bin");
        showActive();
        QCOMPARE(focusedButton(), "a.bin:cancel");
        item->set(DownloadItem::State::Finished, 5, 5);
        QCOMPARE(focusedButton(), "a.bin:open");
        item->set(DownloadItem::State::Failed, 0, 5, "Gone");
        QCOMPARE(focusedButton(), "a.bin:retry");
    }

    void escCtrlWAndCloseBoxClose_data()
    {
        QTest::addColumn<uint>("key");  // 0: the close box
        // The modifiers are stored as int and turned back into GdkModifierType when pressed.
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Esc") << uint(GDK_KEY_Escape) << 0;
        QTest::newRow("Ctrl+W") << uint(GDK_KEY_w) << int(GDK_CONTROL_MASK);
        QTest::newRow("Ctrl+W with Caps Lock") << uint(GDK_KEY_W) << int(GDK_CONTROL_MASK | GDK_LOCK_MASK);
        QTest::newRow("close box") << 0u << 0;
    }
    void escCtrlWAndCloseBoxClose()
    {
        QFETCH(uint, key);
        QFETCH(int, modifiers);
        FakeDownload* item = add("/tmp/a.bin");
        showActive();
        if (key)
            press(key, GdkModifierType(modifiers));
        else
            closeBox(GTK_WIDGET(window_->window()));
        QVERIFY(!window_->isVisible());
        // Closing the window leaves the download alone.
        QCOMPARE(item->cancels, 0);
        QCOMPARE(window_->rows().size(), 1);
    }

    void wOrEscWithOtherModifiersDoNotClose()
    {
        add("/tmp/a.bin");
        showActive();
        // Plain w without Ctrl, and Esc with Shift, must leave the window open.
        press(GDK_KEY_w);
        press(GDK_KEY_Escape, GDK_SHIFT_MASK);
        QVERIFY(window_->isVisible());
    }

    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<uint>("key");
        QTest::newRow("Return") << uint(GDK_KEY_Return);
        QTest::newRow("keypad Enter") << uint(GDK_KEY_KP_Enter);
        QTest::newRow("Space") << uint(GDK_KEY_space);
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(uint, key);
        FakeDownload* item = add("/tmp/a.bin");
        item->set(DownloadItem::State::Failed, 0, 0, "Network failed");
        showActive();
        QCOMPARE(focusedButton(), "a.bin:retry");
        press(key);
        QCOMPARE(item->retries, 1);
        // After the state change the keyboard is on Open, and the same key opens the file.
        item->set(DownloadItem::State::Finished, 5, 5);
        QCOMPARE(focusedButton(), "a.bin:open");
        press(key);
        QCOMPARE(shell_.opened, QStringList{"/tmp/a.bin"});
    }

    void removeTakesOneEndedRowOff()
    {
        // Rows end up newest first: newest.bin (running), removed.bin, older.bin.
        FakeDownload* older = add("/tmp/older.bin");
        older->set(DownloadItem::State::Finished, 5, 5);
        // The QPointer turns null once the item is deleted, which happens after the row goes;
        // hence the QTRY check below.
        QPointer<FakeDownload> removed = add("/tmp/removed.bin");
        removed->set(DownloadItem::State::Cancelled, 0, 0);
        add("/tmp/newest.bin");
        showActive();
        DownloadRow* row = rowOf(removed);
        gtk_widget_grab_focus(row->removeButton);
        press(GDK_KEY_space);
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
        // The running item is added first, so its row ends up last.
        FakeDownload* running = add("/tmp/running.bin");
        add("/tmp/finished.bin")->set(DownloadItem::State::Finished, 5, 5);
        add("/tmp/failed.bin")->set(DownloadItem::State::Failed, 0, 0, "Network failed");
        add("/tmp/cancelled.bin")->set(DownloadItem::State::Cancelled, 0, 0);
        // Clear list is enabled while at least one row has ended, and disabled when only running
        // rows are left.
        QVERIFY(gtk_widget_get_sensitive(window_->clearButton));
        gtk_button_clicked(GTK_BUTTON(window_->clearButton));
        QCOMPARE(window_->rows().size(), 1);
        QCOMPARE(window_->rows().first()->item(), running);
        QVERIFY(!gtk_widget_get_sensitive(window_->clearButton));

        running->set(DownloadItem::State::Finished, 5, 5);
        QVERIFY(gtk_widget_get_sensitive(window_->clearButton));
        // clearEnded does what the button does. With no rows left, the list says "No downloads.",
        // unlike the "No downloads yet." of a list that never had one.
        window_->clearEnded();
        QVERIFY(window_->rows().isEmpty());
        GtkWidget* empty = findByName(GTK_WIDGET(window_->window()), QStringLiteral("emptyList"));
        QVERIFY(empty && gtk_widget_get_visible(empty));
        QCOMPARE(labelText(empty), QStringLiteral("No downloads."));
    }

    // The chosen name was taken meanwhile: the row names, and opens, the file it became.
    void finishedUnderAnotherNameShowsThatName()
    {
        FakeDownload* item = add("/tmp/reports/report.pdf");
        DownloadRow* row = window_->rows().first();
        // The new path is set before the item finishes, so the row must follow the path, not the
        // name it was added with.
        item->setPath("/tmp/reports/report (1).pdf");
        item->set(DownloadItem::State::Finished, 10, 10);
        QCOMPARE(labelText(row->name), QStringLiteral("report (1).pdf"));
        QCOMPARE(tooltipText(row->name),
                 QStringLiteral("/tmp/reports/report (1).pdf"));
        QCOMPARE(accessibleName(row->openButton), QStringLiteral("Open report (1).pdf"));
        gtk_button_clicked(GTK_BUTTON(row->openButton));
        QCOMPARE(shell_.opened, QStringList{"/tmp/reports/report (1).pdf"});
    }

    void newestFirstAndTheNextDownloadReopensTheWindow()
    {
        // Before any download the window shows the empty text. Adding the first download shows the
        // window and hides that text.
        GtkWidget* empty = findByName(GTK_WIDGET(window_->window()), QStringLiteral("emptyList"));
        QVERIFY(empty && gtk_widget_get_visible(empty));
        QCOMPARE(labelText(empty), QStringLiteral("No downloads yet."));
        add("/tmp/first.bin");
        QVERIFY(window_->isVisible());
        QVERIFY(!gtk_widget_get_visible(empty));
        // Adding a download to a closed window reopens it, with the new row first.
        window_->close();
        FakeDownload* second = add("/tmp/second.bin");
        QVERIFY(window_->isVisible());
        QCOMPARE(window_->rows().size(), 2);
        QCOMPARE(window_->rows().first()->item(), second);
        QCOMPARE(labelText(window_->rows().last()->name), QStringLiteral("first.bin"));
        // On screen too, the newest row is on top.
        QTRY_VERIFY(boxInWindow(window_->rows().first()->widget()).top()
                    < boxInWindow(window_->rows().last()->widget()).top());
    }

    // What a screen reader hears of a row: the file, what each button does to which file,
    // and the progress.
    void rowsAndButtonsForScreenReaders()
    {
        FakeDownload* item = add("/tmp/reports/links.csv");
        DownloadRow* row = window_->rows().first();
        item->set(DownloadItem::State::Finished, 10, 10);
        QCOMPARE(accessibleName(row->widget()), QStringLiteral("links.csv"));
        QCOMPARE(accessibleDescription(row->widget()), QStringLiteral("/tmp/reports/links.csv"));
        QCOMPARE(accessibleName(row->progress), QStringLiteral("Progress of links.csv"));
        QCOMPARE(atk_object_get_role(gtk_widget_get_accessible(row->progress)), ATK_ROLE_PROGRESS_BAR);
        // buttons() lists all five buttons, hidden ones included, in a fixed order, so the names
        // cover every state.
        QStringList names;
        for (GtkWidget* b : row->buttons()) {
            QCOMPARE(atk_object_get_role(gtk_widget_get_accessible(b)), ATK_ROLE_PUSH_BUTTON);
            names << accessibleName(b);
        }
        QCOMPARE(names, (QStringList{"Cancel links.csv", "Open links.csv", "Open folder links.csv",
                                     "Retry links.csv", "Remove links.csv"}));
        // Each row is one child of the list on the accessibility tree, newest first, with
        // its buttons in it.
        add("/tmp/reports/newer.csv");
        AtkObject* list = gtk_widget_get_accessible(gtk_widget_get_parent(row->widget()));
        QCOMPARE(atk_object_get_n_accessible_children(list), 2);
        AtkObject* newest = atk_object_ref_accessible_child(list, 0);
        AtkObject* older = atk_object_ref_accessible_child(list, 1);
        QCOMPARE(QString::fromUtf8(atk_object_get_name(newest)), QStringLiteral("newer.csv"));
        QCOMPARE(older, gtk_widget_get_accessible(row->widget()));
        g_object_unref(newest);
        g_object_unref(older);
        // Walks up from the child through its accessible parents, so a button counts as inside the
        // row at any depth.
        const auto contains = [](AtkObject* parent, AtkObject* child) {
            for (AtkObject* a = atk_object_get_parent(child); a; a = atk_object_get_parent(a))
                if (a == parent)
                    return true;
            return false;
        };
        for (GtkWidget* b : row->buttons())
            QVERIFY(contains(gtk_widget_get_accessible(row->widget()), gtk_widget_get_accessible(b)));
        QCOMPARE(accessibleDescription(window_->clearButton),
                 QStringLiteral("Remove every download that has ended from the list"));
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
        // Two running downloads and one finished; runningCount counts only the running ones.
        FakeDownload* running1 = add("/tmp/one.bin");
        FakeDownload* running2 = add("/tmp/two.bin");
        FakeDownload* finished = add("/tmp/three.bin");
        finished->set(DownloadItem::State::Finished, 5, 5);
        QCOMPARE(window_->runningCount(), 2);
        GtkWidget* mainWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        QList<int> asked;
        GtkWindow* askedOver = nullptr;
        // The stub records how many downloads it was asked about and over which window, then gives
        // the test's answer.
        window_->setCancelPrompt([&](GtkWindow* parent, int running) {
            asked << running;
            askedOver = parent;
            return answer;
        });

        // mayExit returns the answer. The prompt is asked once with 2 over the main window, and
        // only "yes" cancels each running item, once.
        QCOMPARE(window_->mayExit(GTK_WINDOW(mainWindow)), answer);
        QCOMPARE(asked, QList<int>{2});
        QCOMPARE(askedOver, GTK_WINDOW(mainWindow));
        QCOMPARE(running1->cancels, answer ? 1 : 0);
        QCOMPARE(running2->cancels, answer ? 1 : 0);
        QCOMPARE(finished->cancels, 0);
        // Saying no leaves the list as it was.
        QCOMPARE(window_->rows().size(), 3);
        QVERIFY(window_->isVisible());
        gtk_widget_destroy(mainWindow);
    }

    // The program closes its windows while the question is open (the session ends): the
    // answer that comes back touches nothing that is gone.
    void windowGoneWhileAsking()
    {
        QPointer<FakeDownload> running = add("/tmp/one.bin");
        // The prompt destroys the window while the question is open and then answers yes.
        window_->setCancelPrompt([this](GtkWindow*, int) {
            window_.reset();
            return true;
        });
        DownloadsWindow* asked = window_.get();
        // mayExit still returns false. The window is gone, and the running item was deleted with
        // it.
        QVERIFY(!asked->mayExit(nullptr));
        QVERIFY(!window_);
        QVERIFY(!running);
    }

    void exitWithNothingRunningAsksNothing()
    {
        FakeDownload* done = add("/tmp/done.bin");
        done->set(DownloadItem::State::Failed, 0, 0, "Network failed");
        int asked = 0;
        // The comma operator counts the call and then returns false; with nothing running, the
        // prompt must not be called at all.
        window_->setCancelPrompt([&asked](GtkWindow*, int) { return ++asked, false; });
        // With no running download, exit is allowed without asking, and the failed item is not
        // cancelled.
        QVERIFY(window_->mayExit(nullptr));
        QCOMPARE(asked, 0);
        QCOMPARE(done->cancels, 0);
    }
};

CORV_GTK_TEST_MAIN(tst_DownloadsWindow)
#include "tst_downloadswindow.moc"
