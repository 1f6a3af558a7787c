// The described geometry as data: controls placed at twips positions (15 twips a pixel),
// resize rules "W - 100" computed in single precision with a size of zero or less skipped,
// a layout that lets the window be smaller than its controls, and controls stacked in the
// order they were placed.
#include "controls/twipslayout.h"
#include "support/gtktest.h"
#include "support/realinput.h"

// This registration lets TwipsRect be used as a QTest data column.
Q_DECLARE_METATYPE(TwipsRect)

class tst_TwipsLayout : public QObject {
    Q_OBJECT
    std::unique_ptr<TwipsLayout> layout_;
    GtkWidget* window_ = nullptr;

    // The allocation is returned by value. Its coordinates are relative to the layout, which has a
    // window of its own, as theWindowMayBeSmallerThanItsControls checks.
    GtkAllocation allocation(GtkWidget* w)
    {
        GtkAllocation a{};
        gtk_widget_get_allocation(w, &a);
        return a;
    }

private Q_SLOTS:
    void init()
    {
        layout_ = std::make_unique<TwipsLayout>();
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_container_add(GTK_CONTAINER(window_), layout_->widget());
        // 785 by 654 pixels is 11775 by 9810 twips, the outer size of the "as created" resize row.
        gtk_window_set_default_size(GTK_WINDOW(window_), 785, 654);
    }
    void cleanup()
    {
        gtk_widget_destroy(window_);
        layout_.reset();
    }

    void controlsSitAtTheirTwips_data()
    {
        QTest::addColumn<TwipsRect>("rect");
        QTest::addColumn<QRect>("pixels");
        // Each twips value is divided by 15: 570 / 15 = 38, 11595 / 15 = 773 and 540 / 15 = 36.
        QTest::newRow("Toolbar1") << TwipsRect{0, 570, 11595, 540} << QRect(0, 38, 773, 36);
        QTest::newRow("Urlbox") << TwipsRect{2160, 1560, 8655, 315} << QRect(144, 104, 577, 21);
        QTest::newRow("picboxAddress") << TwipsRect{120, 1080, 615, 255} << QRect(8, 72, 41, 17);
        // 7 / 15 ≈ 0.47 rounds to 0, 8 / 15 ≈ 0.53 to 1, 22 / 15 ≈ 1.47 to 1, and 23 / 15 ≈ 1.53
        // to 2.
        QTest::newRow("rounded to the nearest pixel")
            << TwipsRect{7, 8, 22, 23} << QRect(0, 1, 1, 2);
    }
    void controlsSitAtTheirTwips()
    {
        QFETCH(TwipsRect, rect);
        QFETCH(QRect, pixels);
        GtkWidget* control = gtk_event_box_new();
        layout_->place(control, rect);
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));
        const GtkAllocation a = allocation(control);
        QCOMPARE(QRect(a.x, a.y, a.width, a.height), pixels);
        // Placed again: moved, not added twice.
        layout_->place(control, {rect.left + 150, rect.top, rect.width, rect.height});
        realinput::settle();
        QTRY_COMPARE(allocation(control).x, pixels.x() + 10);
        layout_->move(control, 0, 0);
        QTRY_COMPARE(allocation(control).y, 0);
    }

    void resizeRulesFollowTheOuterSize_data()
    {
        QTest::addColumn<float>("outerWidth");
        QTest::addColumn<float>("outerHeight");
        QTest::addColumn<int>("paneWidth");
        QTest::addColumn<int>("paneHeight");
        QTest::addColumn<int>("boxWidth");
        // Pane width is 11775 - 100 = 11675 twips, 778.3 pixels, so 778. Height is 9810 - 2290 =
        // 7520 twips, 501.3 pixels, so 501. Box width is 11775 - 3000 = 8775 twips, exactly 585
        // pixels.
        QTest::newRow("as created") << 11775.0f << 9810.0f << 778 << 501 << 585;
        QTest::newRow("3000 twips wide: the box keeps its width")
            << 3000.0f << 9810.0f << 193 << 501 << 50;
        // Every rule gives a negative size here, so both controls keep their placed sizes: 1500 /
        // 15 = 100 pixels for the pane and 50 for the box.
        QTest::newRow("too small for anything") << 90.0f << 2000.0f << 100 << 100 << 50;
        QTest::newRow("a size that rounds to zero is skipped")
            << 107.0f << 2297.0f << 100 << 100 << 50;
        // 15 twips past each rule's offset is exactly 1 pixel, the smallest size that is applied.
        QTest::newRow("one pixel") << 115.0f << 2305.0f << 1 << 1 << 50;
    }
    void resizeRulesFollowTheOuterSize()
    {
        QFETCH(float, outerWidth);
        QFETCH(float, outerHeight);
        QFETCH(int, paneWidth);
        QFETCH(int, paneHeight);
        QFETCH(int, boxWidth);
        GtkWidget* pane = gtk_event_box_new();
        GtkWidget* box = gtk_event_box_new();
        layout_->place(pane, {0, 1400, 1500, 1500});
        layout_->place(box, {840, 1080, 750, 315});
        const ResizeRule rules[] = {
            {pane, ResizeRule::Side::Width, 100.0f},
            {pane, ResizeRule::Side::Height, 2290.0f},
            {box, ResizeRule::Side::Width, 3000.0f},
        };
        layout_->applyResizeRules(rules, {outerWidth, outerHeight});
        int w = 0, h = 0;
        gtk_widget_get_size_request(pane, &w, &h);
        QCOMPARE(w, paneWidth);
        QCOMPARE(h, paneHeight);
        gtk_widget_get_size_request(box, &w, nullptr);
        QCOMPARE(w, boxWidth);
        // Resize rules change only sizes, so the box's left edge stays where it was placed.
        QCOMPARE(layout_->placement(box).left, 840);
    }

    void theWindowMayBeSmallerThanItsControls()
    {
        GtkWidget* pane = gtk_event_box_new();
        // 15000 twips is 1000 pixels wide, far wider than the 300 pixels the window is resized to.
        layout_->place(pane, {0, 0, 15000, 12000});
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));
        gtk_window_resize(GTK_WINDOW(window_), 300, 200);
        QTRY_COMPARE(gtk_widget_get_allocated_width(window_), 300);
        QCOMPARE(gtk_widget_get_allocated_height(window_), 200);
        // The control keeps its size, clipped by the layout's own window.
        QCOMPARE(gtk_widget_get_allocated_width(pane), 1000);
        // The layout has its own GdkWindow, and that window is what clips the oversized control.
        QVERIFY(gtk_widget_get_has_window(layout_->widget()));
    }

    // Controls with windows of their own (a page, a tab strip) take the clicks in the
    // order they lie: the one placed last is on top.
    void theLastPlacedLiesOnTop()
    {
        GtkWidget* below = gtk_event_box_new();
        GtkWidget* above = gtk_event_box_new();
        layout_->place(below, {0, 0, 3000, 3000});
        // Below covers pixels 0 to 200 on each side. Above starts at 100 pixels (1500 twips), so
        // the two overlap from 100 to 200.
        layout_->place(above, {1500, 1500, 3000, 3000});
        QStringList pressed;
        const auto record = +[](GtkWidget* w, GdkEventButton*, gpointer list) -> gboolean {
            *static_cast<QStringList*>(list) << QString::fromUtf8(gtk_widget_get_name(w));
            // Returning TRUE stops the press from going on to the parent, so only the widget on
            // top under the pointer records it.
            return TRUE;
        };
        gtk_widget_set_name(below, "below");
        gtk_widget_set_name(above, "above");
        for (GtkWidget* w : {below, above})
            g_signal_connect(w, "button-press-event", G_CALLBACK(record), &pressed);
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));
        // Both points are relative to below. (150, 150) falls inside the overlap, where above must
        // take the press. (50, 50) lies outside above, so below takes it.
        realinput::click(below, 150, 150);
        realinput::click(below, 50, 50);
        QCOMPARE(pressed, (QStringList{"above", "below"}));
    }

    void theOuterSizeIsTheWindowsInTwips()
    {
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));
        gtk_window_resize(GTK_WINDOW(window_), 400, 300);
        QTRY_COMPARE(gtk_widget_get_allocated_width(window_), 400);
        const TwipsSize outer = outerSizeTwips(GTK_WINDOW(window_));
        // No window manager here: the frame is the window itself.
        QCOMPARE(outer.width, 6000.0f);
        QCOMPARE(outer.height, 4500.0f);
    }
};

CORV_GTK_TEST_MAIN(tst_TwipsLayout)
#include "tst_twipslayout.moc"
