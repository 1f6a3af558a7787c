// The toolbar on its own: a button's key reaches ButtonClick, separators are no buttons,
// and a caption's "&" is shown as the Qt toolbar showed it but never becomes an access key.
// Enter presses the focused button; Enter with a modifier presses nothing.
#include "controls/toolbar.h"
#include "controls/widgetnames.h"
#include "support/gtktest.h"
#include "support/realinput.h"

#include <QSignalSpy>

class tst_Toolbar : public QObject {
    Q_OBJECT
    std::unique_ptr<Toolbar> bar_;
    GtkWidget* window_ = nullptr;

    // Focus and the accessible object belong to the button inside each tool item, its single
    // child, and not to the item that button() returns.
    GtkWidget* inner(const QString& key) { return gtk_bin_get_child(GTK_BIN(bar_->button(key))); }

private Q_SLOTS:
    void init()
    {
        // Buttons are 1080 by 540 twips, which is 72 by 36 pixels at 15 twips a pixel, as
        // buttonsKeepTheDefinedSize checks.
        bar_ = std::make_unique<Toolbar>("bar", 1080, 540);
        bar_->addButton("back", "&Back", nullptr, "Back");
        // The separator takes no key and is left out of keys() and buttons(), although GTK counts
        // it among the toolbar's items.
        bar_->addSeparatorButton();
        // "&&" stands for a literal ampersand, and the "&" before B is the kind Qt would read as
        // an access key. The last argument is the tooltip, kept as written.
        bar_->addButton("both", "A && &B", nullptr, "A and B");
        bar_->addButton("links", "&Links to URL", nullptr, "&Links");
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 400, 40);
        gtk_container_add(GTK_CONTAINER(window_), bar_->widget());
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));
    }
    void cleanup()
    {
        gtk_widget_destroy(window_);
        bar_.reset();
    }

    void buttonsAreKeyedAndSeparatorsLeftOut()
    {
        QCOMPARE(bar_->keys(), (QStringList{"back", "both", "links"}));
        QCOMPARE(bar_->buttons().size(), 3);
        // Widget names are the toolbar's name, a dot, then the button's key. Index 1 of buttons()
        // is "both" because the separator is skipped.
        QCOMPARE(gtk_widget_get_name(bar_->buttons().at(1)), "bar.both");
        QCOMPARE(findWidget(window_, "bar.links"), bar_->button("links"));
        // GTK counts four items: the three buttons plus the separator.
        QCOMPARE(gtk_toolbar_get_n_items(GTK_TOOLBAR(bar_->widget())), 4);
    }

    void aPressNamesItsKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("click in code") << QStringLiteral("both") << false;
        QTest::newRow("mouse") << QStringLiteral("back") << true;
    }
    void aPressNamesItsKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, byMouse);
        QSignalSpy clicks(bar_.get(), &Toolbar::ButtonClick);
        if (byMouse)
            realinput::click(bar_->button(key));
        else
            QVERIFY(bar_->click(key));
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().toString(), key);
        // An unknown key is refused with false and fires nothing, so the count stays at 1.
        QVERIFY(!bar_->click("missing"));
        QCOMPARE(clicks.size(), 1);
    }

    void enterWithAModifierPressesNothing()
    {
        QSignalSpy clicks(bar_.get(), &Toolbar::ButtonClick);
        // Focus goes to the inner button, where a GTK button takes Enter.
        gtk_widget_grab_focus(inner("back"));
        realinput::keyClick(GDK_KEY_Return, GDK_CONTROL_MASK);
        // GDK_MOD1_MASK is Alt, so Control, Alt and Shift are each tried with Enter before plain
        // Return.
        realinput::keyClick(GDK_KEY_Return, GDK_MOD1_MASK);
        realinput::keyClick(GDK_KEY_Return, GDK_SHIFT_MASK);
        QCOMPARE(clicks.size(), 0);
        realinput::keyClick(GDK_KEY_Return);
        QCOMPARE(clicks.size(), 1);
        // The keypad Enter presses the focused button as well, just like Return.
        realinput::keyClick(GDK_KEY_KP_Enter);
        QCOMPARE(clicks.size(), 2);
        QCOMPARE(clicks.last().first().toString(), QStringLiteral("back"));
    }

    // Tab takes the keyboard to the toolbar, the arrow keys from button to button past the
    // separator, and Enter presses the one that has it.
    void theKeyboardReachesEveryButton()
    {
        // The toolbar widget is taken out before the old window is destroyed, because destroying a
        // window destroys the widgets still inside it. It is then packed below an entry, so Tab
        // has a place to move from.
        gtk_container_remove(GTK_CONTAINER(window_), bar_->widget());
        gtk_widget_destroy(window_);
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        GtkWidget* field = gtk_entry_new();
        gtk_box_pack_start(GTK_BOX(column), field, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(column), bar_->widget(), FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window_), column);
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));
        gtk_widget_grab_focus(field);
        QSignalSpy clicks(bar_.get(), &Toolbar::ButtonClick);

        realinput::keyClick(GDK_KEY_Tab);
        QVERIFY(gtk_widget_is_focus(inner("back")));
        // One Right arrow reaches "both", because the separator between the two buttons takes no
        // focus.
        realinput::keyClick(GDK_KEY_Right);
        QVERIFY(gtk_widget_is_focus(inner("both")));
        realinput::keyClick(GDK_KEY_Return);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().toString(), QStringLiteral("both"));
    }

    void aHeldEnterPressesOnce()
    {
        QSignalSpy clicks(bar_.get(), &Toolbar::ButtonClick);
        gtk_widget_grab_focus(inner("both"));
        // A held key repeats its press before the one release.
        realinput::keyPress(GDK_KEY_Return);
        realinput::keyPress(GDK_KEY_Return);
        realinput::keyRelease(GDK_KEY_Return);
        QCOMPARE(clicks.size(), 1);
    }

    void captionsShowTheirAmpersandsWithoutAccessKeys()
    {
        QCOMPARE(bar_->shownCaption("back"), QStringLiteral("Back"));
        // The doubled ampersand shows as a single "&", and the one before B is dropped, so "A &&
        // &B" becomes "A & B".
        QCOMPARE(bar_->shownCaption("both"), QStringLiteral("A & B"));
        // caption() gives back the caption as it was set, ampersand included, while shownCaption()
        // gives the displayed text.
        QCOMPARE(bar_->caption("back"), QStringLiteral("&Back"));
        for (GtkWidget* button : bar_->buttons()) {
            GtkWidget* label = gtk_tool_button_get_label_widget(GTK_TOOL_BUTTON(button));
            // GDK_KEY_VoidSymbol as the mnemonic key means the label has no access key. With
            // use-underline off, GTK does not read "_" as one either.
            QCOMPARE(gtk_label_get_mnemonic_keyval(GTK_LABEL(label)), guint(GDK_KEY_VoidSymbol));
            QVERIFY(!gtk_tool_button_get_use_underline(GTK_TOOL_BUTTON(button)));
        }
        const auto shown = [&](const QString& key) {
            return QString::fromUtf8(gtk_label_get_text(
                GTK_LABEL(gtk_tool_button_get_label_widget(GTK_TOOL_BUTTON(bar_->button(key))))));
        };
        QCOMPARE(shown("both"), QStringLiteral("A & B"));
        // The accessible name is the shown text with its single ampersand, not the raw caption.
        QCOMPARE(atk_object_get_name(gtk_widget_get_accessible(inner("both"))), "A & B");
        QCOMPARE(atk_object_get_role(gtk_widget_get_accessible(inner("both"))),
                 ATK_ROLE_PUSH_BUTTON);
        // The tooltip is the window definition's, as written.
        gchar* tip = gtk_widget_get_tooltip_text(bar_->button("links"));
        // The tooltip keeps its "&", unlike the shown caption.
        QCOMPARE(tip, "&Links");
        g_free(tip);
    }

    void altWithACaptionsLetterPressesNothing_data()
    {
        QTest::addColumn<int>("key");
        // B and L are the letters after the "&" in "A && &B" and "&Links to URL", so they would be
        // the access keys if captions had any.
        QTest::newRow("Alt+B") << int(GDK_KEY_b);
        QTest::newRow("Alt+L") << int(GDK_KEY_l);
    }
    void altWithACaptionsLetterPressesNothing()
    {
        QFETCH(int, key);
        QSignalSpy clicks(bar_.get(), &Toolbar::ButtonClick);
        realinput::keyClick(guint(key), GDK_MOD1_MASK);
        QCOMPARE(clicks.size(), 0);
    }

    void buttonsKeepTheDefinedSize()
    {
        // The toolbar as tall as the buttons: 540 twips.
        int height = 0;
        gtk_widget_get_preferred_height(bar_->widget(), &height, nullptr);
        // 540 twips divided by 15 is 36 pixels, and each button is 1080 / 15 = 72 pixels wide.
        QCOMPARE(height, 36);
        for (GtkWidget* button : bar_->buttons())
            QVERIFY2(gtk_widget_get_allocated_width(button) == 72, gtk_widget_get_name(button));
        // A caption too long for the button is shrunk until it fits.
        GtkWidget* label = gtk_tool_button_get_label_widget(GTK_TOOL_BUTTON(bar_->button("links")));
        QVERIFY(gtk_widget_get_allocated_width(label) <= 72);
        int natural = 0;
        gtk_widget_get_preferred_width(label, nullptr, &natural);
        // The label's natural width is checked as well as its allocation, so a label that is only
        // cut off by its allocation still fails. On failure the message shows that width.
        QVERIFY2(natural <= 66, qPrintable(QString::number(natural)));
    }
};

CORV_GTK_TEST_MAIN(tst_Toolbar)
#include "tst_toolbar.moc"
