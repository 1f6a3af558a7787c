// The status bar on its own: five numbered panels, each holding the text it is given as
// plain text; the three lock panels show their caption always and are dimmed while off;
// the fixed panels keep the widths of the window definition while panel 1 stretches.
#include "controls/statusbar.h"
#include "support/gtktest.h"
#include "support/realinput.h"

class tst_StatusBar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void panelsHoldTheirTexts()
    {
        StatusBar bar;
        for (int i = 1; i <= 5; ++i)
            bar.setPanelText(i, QStringLiteral("panel %1").arg(i));
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(bar.panelText(i), QStringLiteral("panel %1").arg(i));
        // Numbers outside 1..5 name no panel.
        bar.setPanelText(0, "none");
        bar.setPanelText(6, "none");
        QCOMPARE(bar.panelText(0), QString());
        QCOMPARE(bar.panelText(6), QString());
        QVERIFY(!bar.panel(6));
        QVERIFY(!bar.panel(0));
    }

    void lockPanelsDimWhileOff_data()
    {
        QTest::addColumn<bool>("num");
        QTest::addColumn<bool>("caps");
        QTest::addColumn<bool>("insert");
        QTest::newRow("all off") << false << false << false;
        QTest::newRow("num") << true << false << false;
        QTest::newRow("caps") << false << true << false;
        QTest::newRow("insert") << false << false << true;
        QTest::newRow("all on") << true << true << true;
    }
    void lockPanelsDimWhileOff()
    {
        QFETCH(bool, num);
        QFETCH(bool, caps);
        QFETCH(bool, insert);
        StatusBar bar;
        bar.setPanelText(1, "Ready.");
        bar.setLockStates(num, caps, insert);
        QCOMPARE(bool(gtk_widget_is_sensitive(bar.panel(3))), num);
        QCOMPARE(bool(gtk_widget_is_sensitive(bar.panel(4))), caps);
        QCOMPARE(bool(gtk_widget_is_sensitive(bar.panel(5))), insert);
        QCOMPARE(bar.panelText(3), QStringLiteral("NUM"));
        QCOMPARE(bar.panelText(4), QStringLiteral("CAPS"));
        QCOMPARE(bar.panelText(5), QStringLiteral("INS"));
        QVERIFY(gtk_widget_is_sensitive(bar.panel(1)));
        QCOMPARE(bar.panelText(1), QStringLiteral("Ready."));
        // A screen reader hears the caption and whether the key is on.
        AtkStateSet* states = atk_object_ref_state_set(gtk_widget_get_accessible(bar.panel(4)));
        QCOMPARE(bool(atk_state_set_contains_state(states, ATK_STATE_SENSITIVE)), caps);
        g_object_unref(states);
        QCOMPARE(atk_object_get_name(gtk_widget_get_accessible(bar.panel(4))), "CAPS");
    }

    // A page supplies panel 1's text: what it says shows as it is, never as markup.
    void pageTextIsShownAsPlainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("markup") << "<b>bold</b> &amp; <a href='x'>link</a>";
        QTest::newRow("an unclosed tag") << "<i";
        QTest::newRow("a line break") << "one\ntwo";
    }
    void pageTextIsShownAsPlainText()
    {
        QFETCH(QString, text);
        StatusBar bar;
        bar.setPanelText(1, text);
        QCOMPARE(bar.panelText(1), text);
        QCOMPARE(QString::fromUtf8(gtk_label_get_label(GTK_LABEL(bar.panel(1)))), text);
        QVERIFY(!gtk_label_get_use_markup(GTK_LABEL(bar.panel(1))));
        QCOMPARE(atk_object_get_name(gtk_widget_get_accessible(bar.panel(1))),
                 text.toUtf8().constData());
    }

    void panelsKeepTheirWidthsAsTheWindowGrows()
    {
        StatusBar bar;
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_container_add(GTK_CONTAINER(window), bar.widget());
        gtk_window_set_default_size(GTK_WINDOW(window), 900, 30);
        bar.setPanelText(2, "A long text that would be wider than its panel");
        bar.setPanelText(1, QString(400, 'x'));
        gtk_widget_show_all(window);
        QVERIFY(realinput::activate(window));
        const auto width = [&](int i) { return gtk_widget_get_allocated_width(bar.panel(i)); };
        // 1440 twips are 96 pixels, 540 twips 36.
        QCOMPARE(width(2), 96);
        QCOMPARE(width(3), 36);
        QCOMPARE(width(5), 36);
        // Panel 1 takes the rest of the window and no more.
        QVERIFY(width(1) > 500);
        QCOMPARE(gtk_widget_get_allocated_width(window), 900);
        QVERIFY(gtk_widget_get_allocated_height(bar.widget()) >= 22);
        gtk_widget_destroy(window);
    }
};

CORV_GTK_TEST_MAIN(tst_StatusBar)
#include "tst_statusbar.moc"
