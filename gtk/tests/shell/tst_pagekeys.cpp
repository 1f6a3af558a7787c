// The window's keys in no menu (find, zoom, the browser keys, the Downloads window) on fake
// panes, pressed through the X server: they act on the pane of the selected tab, reach the
// window while the page has the keyboard, and leave the described window as it is. The find
// bar's count for screen readers.
#include "controls/addressboxwidget.h"
#include "controls/findbarwidget.h"
#include "controls/tabstripwidget.h"
#include "downloads/downloadrow.h"
#include "downloads/downloadswindow.h"
#include "support/fakedownload.h"
#include "support/gtktest.h"
#include "support/mainwindowfixture.h"
#include "support/realinput.h"
#include "support/windowlookup.h"

namespace {

// The keys a widget received, modifiers themselves left out.
struct KeyRecorder {
    // Key values in the order the widget saw them; presses of Shift, Ctrl and other modifiers are
    // skipped, so Ctrl+F records only the F key's value.
    QList<guint> keys;
    // The handler is bound to this object's address, and the destructor disconnects every handler
    // carrying that address, so no press is recorded into a destroyed recorder.
    explicit KeyRecorder(GtkWidget* watched)
    {
        g_signal_connect(
            watched, "key-press-event",
            G_CALLBACK(+[](GtkWidget*, GdkEventKey* event, KeyRecorder* r) -> gboolean {
                if (!event->is_modifier)
                    r->keys << event->keyval;
                // Returning FALSE passes the press on to the widget's own handlers, so recording
                // never changes what the key does.
                return FALSE;
            }),
            this);
        // Only the destructor reads watched_.
        watched_ = watched;
    }
    ~KeyRecorder() { g_signal_handlers_disconnect_by_data(watched_, this); }

private:
    GtkWidget* watched_;
};

// A key to press; modifiers default to none, so {GDK_KEY_F5} is a bare F5.
struct Key {
    guint keyval;
    GdkModifierType modifiers = GdkModifierType(0);
};

QString entryText(GtkWidget* entry)
{
    return QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(entry)));
}

// Returns the entry's selected text, or an empty string when nothing is selected.
QString selectedText(GtkWidget* entry)
{
    int start = 0, end = 0;
    // The bounds are character offsets; the call returns false when there is no selection.
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end))
        return {};
    // gtk_editable_get_chars returns a newly allocated copy, which is freed once it has been
    // converted.
    gchar* text = gtk_editable_get_chars(GTK_EDITABLE(entry), start, end);
    const QString selected = QString::fromUtf8(text);
    g_free(text);
    return selected;
}

}

// Lets Key, and with it QList<Key>, be a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(Key)

class tst_PageKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    frmWeb& w() { return *f_->window; }
    // Tab 1 holds web2 and any other index holds web, so 3 - tab names the other tab's pane: 1
    // gives 2 and 2 gives 1.
    FakePane* paneOnTab(int tab) { return tab == 1 ? f_->web2 : f_->web; }
    // Each pane has its own find bar, picked with the same tab mapping as paneOnTab.
    FindBarWidget* barOnTab(int tab) { return tab == 1 ? w().Web2FindBar : w().WebFindBar; }
    // The widget that has the keyboard inside the main window.
    GtkWidget* focus() { return gtk_window_get_focus(w().window()); }

    // The tab is chosen before the window is shown and activated, so real key presses reach the
    // main window on that tab; calls made while starting are then cleared, so the checks see only
    // the test's own calls.
    void startOnTab(int tab)
    {
        f_->start();
        w().TabStrip1->selectTab(tab);
        w().showCentred();
        QVERIFY(realinput::activate(GTK_WIDGET(w().window())));
        f_->web->clearCalls();
        f_->web2->clearCalls();
    }
    // The page in view has the keyboard.
    void focusPage(int tab)
    {
        // The compare confirms the grab took effect before any key is pressed.
        gtk_widget_grab_focus(paneOnTab(tab)->widget());
        QCOMPARE(focus(), paneOnTab(tab)->widget());
    }
    // Sent as a real key event through realinput, so the press takes the same path a user's would.
    static void press(const Key& key) { realinput::keyClick(key.keyval, key.modifiers); }

private Q_SLOTS:
    // Each test function gets a fresh window, which cleanup destroys.
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    void findBarSearchesThePaneInView_data()
    {
        QTest::addColumn<int>("tab");
        // Tab 1 is the service pane (web2); tab 2 is the site browser (web).
        QTest::newRow("service tab") << 1;
        QTest::newRow("site browser tab") << 2;
    }
    void findBarSearchesThePaneInView()
    {
        QFETCH(int, tab);
        startOnTab(tab);
        FakePane* pane = paneOnTab(tab);
        // 3 - tab is the tab not in view; its pane must receive no calls at all.
        FakePane* other = paneOnTab(3 - tab);
        FindBarWidget* bar = barOnTab(tab);
        focusPage(tab);
        // Layout is settled before measuring, so the boxes below are the ones shown before the bar
        // opens.
        realinput::settle();
        const QRect areaBefore = windowlookup::boxInWindow(bar->area());
        const QRect pageBefore = windowlookup::boxInWindow(pane->widget());

        press({GDK_KEY_f, GDK_CONTROL_MASK});
        QVERIFY(bar->isOpen());
        QCOMPARE(focus(), bar->field());
        // Across the top of the pane's place, its controls at the right; the page moves down
        // below it, the place itself stays where it was.
        QTRY_VERIFY(gtk_widget_get_allocated_height(bar->bar()) > 1);
        const QRect strip = windowlookup::boxInWindow(bar->bar());
        // The strip starts at the place's top plus only its own top margin.
        QCOMPARE(strip.top(), areaBefore.top() + gtk_widget_get_margin_top(bar->bar()));
        QCOMPARE(windowlookup::boxInWindow(bar->area()), areaBefore);
        // QRect::bottom() is top + height - 1, hence the + 1. A strip from y 40 with height 30 has
        // bottom 69, so the page starts at 70 plus the strip's bottom margin. The page shrinks
        // from the top while its bottom stays put.
        QTRY_COMPARE(windowlookup::boxInWindow(pane->widget()).top(),
                     strip.bottom() + 1 + gtk_widget_get_margin_bottom(bar->bar()));
        QCOMPARE(windowlookup::boxInWindow(pane->widget()).bottom(), pageBefore.bottom());
        const QRect closeBox = windowlookup::boxInWindow(bar->closeButton());
        // The close button sits within 10 pixels of the place's right edge.
        QVERIFY(closeBox.right() >= areaBefore.right() - 10);
        QVERIFY(!barOnTab(3 - tab)->isOpen());

        realinput::typeText(QStringLiteral("Link"));
        // Each typed letter searches again with the whole text typed so far.
        QCOMPARE(pane->calls,
                 (QStringList{"findText(L)", "findText(Li)", "findText(Lin)", "findText(Link)"}));
        // The pane reports match 3 out of 12, which the bar shows as "3 of 12"; a report of 0 and
        // 0 shows "No matches".
        pane->fireFindTextFinished(3, 12);
        QCOMPARE(bar->resultText(), QStringLiteral("3 of 12"));
        pane->fireFindTextFinished(0, 0);
        QCOMPARE(bar->resultText(), QStringLiteral("No matches"));

        // Return, F3 and the next button search forward, and their Shift forms and the previous
        // button search backward, each once with the same text, which gives six calls in the order
        // pressed.
        pane->clearCalls();
        press({GDK_KEY_Return});
        press({GDK_KEY_Return, GDK_SHIFT_MASK});
        press({GDK_KEY_F3});
        press({GDK_KEY_F3, GDK_SHIFT_MASK});
        realinput::click(bar->nextButton());
        realinput::click(bar->previousButton());
        QCOMPARE(pane->calls, (QStringList{"findText(Link)", "findText(Link, backward)",
                                           "findText(Link)", "findText(Link, backward)",
                                           "findText(Link)", "findText(Link, backward)"}));

        pane->clearCalls();
        // The keyboard is put back in the field so that Esc reaches the bar itself after the
        // button clicks.
        gtk_widget_grab_focus(bar->field());
        press({GDK_KEY_Escape});
        QVERIFY(!bar->isOpen());
        // Closing with Esc ends the search on the pane with a single stopFinding call.
        QCOMPARE(pane->calls, QStringList{"stopFinding"});
        // Once the bar is closed, the page gets back its whole earlier box and the keyboard.
        QTRY_COMPARE(windowlookup::boxInWindow(pane->widget()), pageBefore);
        QCOMPARE(focus(), pane->widget());
        // The other pane was cleared in startOnTab and must not have been touched by anything
        // since.
        QCOMPARE(other->calls, QStringList());
    }

    void closeButtonAndTabChangeHideTheBar()
    {
        // Tab 2 is the site browser, whose bar is WebFindBar.
        startOnTab(2);
        FindBarWidget* bar = w().WebFindBar;
        press({GDK_KEY_f, GDK_CONTROL_MASK});
        realinput::typeText(QStringLiteral("x"));
        realinput::click(bar->closeButton());
        QVERIFY(!bar->isOpen());
        // Closing with the button hands the keyboard back to the page in view.
        QCOMPARE(focus(), f_->web->widget());

        press({GDK_KEY_f, GDK_CONTROL_MASK});
        QVERIFY(bar->isOpen());
        // Reopening keeps the earlier search text and selects it, so typing replaces it.
        QCOMPARE(selectedText(bar->field()), QStringLiteral("x"));
        // The strip follows the pane's width.
        int width = 0, height = 0;
        gtk_window_get_size(w().window(), &width, &height);
        // The window is narrowed by 120 pixels to check that the strip and its place follow the
        // new width.
        gtk_window_resize(w().window(), width - 120, height);
        // The strip plus its end margin fills the place's width.
        QTRY_COMPARE(
            gtk_widget_get_allocated_width(bar->bar()) + gtk_widget_get_margin_end(bar->bar()),
            gtk_widget_get_allocated_width(bar->area()));
        QTRY_COMPARE(gtk_widget_get_allocated_width(bar->area()),
                     gtk_widget_get_allocated_width(f_->web->widget()));
        // Changing tab closes both bars and hides the strip.
        w().TabStrip1->selectTab(1);
        QVERIFY(!w().WebFindBar->isOpen());
        QVERIFY(!w().Web2FindBar->isOpen());
        QVERIFY(!gtk_widget_get_visible(bar->bar()));
    }

    void zoomKeysStepThePaneInView_data()
    {
        QTest::addColumn<QList<Key>>("keys");
        QTest::addColumn<qreal>("zoom");
        // Every zoom key is pressed with Ctrl.
        const Key plus{GDK_KEY_plus, GDK_CONTROL_MASK}, equal{GDK_KEY_equal, GDK_CONTROL_MASK},
            minus{GDK_KEY_minus, GDK_CONTROL_MASK}, zero{GDK_KEY_0, GDK_CONTROL_MASK},
            keypadPlus{GDK_KEY_KP_Add, GDK_CONTROL_MASK};
        QTest::newRow("plus") << QList<Key>{plus} << 1.1;
        // Two presses of Ctrl+= reach 1.25 rather than 1.2, so the steps are uneven: 1.0, then
        // 1.1, then 1.25.
        QTest::newRow("equals is plus") << QList<Key>{equal, equal} << 1.25;
        QTest::newRow("the keypad's plus") << QList<Key>{keypadPlus} << 1.1;
        // Three steps down from 1.0 end at 0.75.
        QTest::newRow("minus") << QList<Key>{minus, minus, minus} << 0.75;
        // Ctrl+0 returns to 1.0 from whatever the zoom was.
        QTest::newRow("zero restores") << QList<Key>{plus, plus, zero} << 1.0;
        // Twelve presses run past the top, so the factor has to hold at 5.0 instead of growing
        // further; twelve steps down likewise hold at 0.25.
        QTest::newRow("stops at 500 %") << QList<Key>(12, plus) << 5.0;
        QTest::newRow("stops at 25 %") << QList<Key>(12, minus) << 0.25;
    }
    void zoomKeysStepThePaneInView()
    {
        QFETCH(QList<Key>, keys);
        QFETCH(qreal, zoom);
        // Each row runs on both tabs in turn, and the fixture is started again for each tab.
        for (int tab : {1, 2}) {
            startOnTab(tab);
            focusPage(tab);
            for (const Key& key : keys)
                press(key);
            // Only the pane in view zooms; the other stays at 1.0.
            QCOMPARE(paneOnTab(tab)->zoomFactor(), zoom);
            QCOMPARE(paneOnTab(3 - tab)->zoomFactor(), 1.0);
        }
    }

    // Window keys in no menu bring back the closed Downloads window, from either tab.
    void downloadsKeysShowTheClosedWindow_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<Key>("key");
        for (int tab : {1, 2}) {
            const QByteArray on = tab == 1 ? " on the service tab" : " on the site browser tab";
            QTest::newRow("Ctrl+J" + on) << tab << Key{GDK_KEY_j, GDK_CONTROL_MASK};
            QTest::newRow("Ctrl+Shift+Y" + on)
                << tab << Key{GDK_KEY_y, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)};
        }
    }
    void downloadsKeysShowTheClosedWindow()
    {
        QFETCH(int, tab);
        QFETCH(Key, key);
        startOnTab(tab);
        DownloadsWindow* downloads = w().downloads();
        // One download comes from each pane. The one from the tab in view is set Finished with
        // both counts at 5, and the other is left as it was created.
        auto* older = new FakeDownload(QStringLiteral("/tmp/older.bin"));
        paneOnTab(tab)->fireDownloadAccepted(older);
        older->set(DownloadItem::State::Finished, 5, 5);
        paneOnTab(3 - tab)->fireDownloadAccepted(new FakeDownload(QStringLiteral("/tmp/new.bin")));
        // Accepting a download shows the Downloads window. It is then closed and the main window
        // made active again, so the key press lands in the main window.
        QVERIFY(downloads->isVisible());
        downloads->close();
        QVERIFY(realinput::activate(GTK_WIDGET(w().window())));

        press(key);
        QVERIFY(downloads->isVisible());
        // The Downloads window becomes active, with the keyboard on the first row's first button.
        QTRY_VERIFY(gtk_window_is_active(downloads->window()));
        QCOMPARE(gtk_window_get_focus(downloads->window()),
                 downloads->rows().first()->firstButton());
        // Closing and reopening keeps both rows.
        QCOMPARE(downloads->rows().size(), 2);
        // Neither pane receives a call for these keys.
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(f_->web2->calls, QStringList());
    }

    // Each key pressed while the page in view has the keyboard; the tab changes go through
    // the tab strip's Click handler, which shows the pane and hides the other one.
    void browserKeysActOnThePaneInView_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<Key>("key");
        QTest::addColumn<QStringList>("paneCalls");
        QTest::addColumn<int>("tabAfter");
        QTest::addColumn<QString>("keyboardAfter");
        QTest::addColumn<bool>("opensHelp");
        const QStringList none;
        // GDK_MOD1_MASK is the Alt modifier.
        const auto ctrl = GDK_CONTROL_MASK, alt = GDK_MOD1_MASK;
        // Adds one row; help is true only for a key expected to open the help through the shell.
        const auto row = [](const char* name, int tab, Key key, const QStringList& calls,
                            int tabAfter, const char* keyboard, bool help = false) {
            QTest::newRow(name) << tab << key << calls << tabAfter << QString::fromLatin1(keyboard)
                                << help;
        };
        // The reload keys call Refresh on the pane in view only.
        row("F5, service pane", 1, {GDK_KEY_F5}, {"Refresh"}, 1, "page");
        row("F5, site browser", 2, {GDK_KEY_F5}, {"Refresh"}, 2, "page");
        row("Ctrl+R", 2, {GDK_KEY_r, ctrl}, {"Refresh"}, 2, "page");
        row("Alt+Left, service pane", 1, {GDK_KEY_Left, alt}, {"GoBack"}, 1, "page");
        row("Alt+Left, site browser", 2, {GDK_KEY_Left, alt}, {"GoBack"}, 2, "page");
        row("Alt+Right", 2, {GDK_KEY_Right, alt}, {"GoForward"}, 2, "page");
        // The address box keys move to the site browser's tab even from the service pane and put
        // the keyboard in the address box.
        row("Ctrl+L from the service pane", 1, {GDK_KEY_l, ctrl}, none, 2, "address box");
        row("Ctrl+L", 2, {GDK_KEY_l, ctrl}, none, 2, "address box");
        row("Alt+D", 1, {GDK_KEY_d, alt}, none, 2, "address box");
        row("F6", 1, {GDK_KEY_F6}, none, 2, "address box");
        // With two tabs, Ctrl+Tab goes from 1 to 2 and from 2 to 1, and Ctrl+Shift+Tab,
        // Ctrl+PageDown and Ctrl+PageUp move the same way; the new tab's page gets the keyboard.
        row("Ctrl+Tab", 1, {GDK_KEY_Tab, ctrl}, none, 2, "page");
        row("Ctrl+Tab back", 2, {GDK_KEY_Tab, ctrl}, none, 1, "page");
        row("Ctrl+Shift+Tab", 2, {GDK_KEY_Tab, GdkModifierType(ctrl | GDK_SHIFT_MASK)}, none, 1,
            "page");
        row("Ctrl+PageDown", 1, {GDK_KEY_Page_Down, ctrl}, none, 2, "page");
        row("Ctrl+PageUp", 2, {GDK_KEY_Page_Up, ctrl}, none, 1, "page");
        // F1 opens the help without changing the tab or calling the pane.
        row("F1", 2, {GDK_KEY_F1}, none, 2, "page", true);
    }
    void browserKeysActOnThePaneInView()
    {
        QFETCH(int, tab);
        QFETCH(Key, key);
        QFETCH(QStringList, paneCalls);
        QFETCH(int, tabAfter);
        QFETCH(QString, keyboardAfter);
        QFETCH(bool, opensHelp);
        startOnTab(tab);
        // A known address is set so the address box rows can check that it is wholly selected, and
        // every row can check that it stays unchanged.
        w().Urlbox->setText(QStringLiteral("http://shown.test/"));
        focusPage(tab);
        int clicks = 0;
        // Counts the tab strip's Click signals, the path through which a tab change shows one pane
        // and hides the other.
        connect(w().TabStrip1, &TabStrip::Click, this, [&clicks] { ++clicks; });

        press(key);

        QCOMPARE(paneOnTab(tab)->calls, paneCalls);
        QCOMPARE(paneOnTab(3 - tab)->calls, QStringList());
        QCOMPARE(w().TabStrip1->SelectedIndex(), tabAfter);
        // One Click is expected when the tab changes or the address box takes the keyboard, and
        // none otherwise: Ctrl+L on tab 2 keeps the tab yet gives 1, while F5 gives 0.
        QCOMPARE(clicks, tabAfter != tab || keyboardAfter == "address box" ? 1 : 0);
        // The pane of the tab reached by the key is shown and the other is hidden.
        QVERIFY(gtk_widget_is_visible(paneOnTab(tabAfter)->widget()));
        QVERIFY(!gtk_widget_is_visible(paneOnTab(3 - tabAfter)->widget()));
        if (keyboardAfter == "page") {
            QCOMPARE(focus(), paneOnTab(tabAfter)->widget());
        } else {
            // The address box's entry gets the keyboard with its whole text selected.
            QCOMPARE(focus(), w().Urlbox->entry());
            QCOMPARE(selectedText(w().Urlbox->entry()), QStringLiteral("http://shown.test/"));
        }
        // Only F1 opens something through the shell, and only once.
        QCOMPARE(f_->shell.opened.size(), opensHelp ? 1 : 0);
        QCOMPARE(w().Urlbox->text(), QStringLiteral("http://shown.test/"));
        // No key opens the address box's list.
        QVERIFY(!w().Urlbox->isListShown());
    }

    // Esc stops the pane in view while it loads; otherwise it stays the key of whatever has
    // the keyboard: the page, the find bar, the address box or a dialog.
    void escapeStopsOnlyALoadThatNothingElseClaims_data()
    {
        QTest::addColumn<QString>("loading");
        QTest::addColumn<QString>("keyboard");
        QTest::addColumn<bool>("stops");
        // "in view" starts a load in the site browser, which is the tab the test runs on.
        QTest::newRow("loading, on the page") << "in view"
                                              << "page" << true;
        QTest::newRow("not loading") << "none"
                                     << "page" << false;
        QTest::newRow("finished loading") << "finished"
                                          << "page" << false;
        QTest::newRow("only the other pane loading") << "other"
                                                     << "page" << false;
        QTest::newRow("find bar has the keyboard") << "in view"
                                                   << "find bar" << false;
        QTest::newRow("find bar's button has the keyboard") << "in view"
                                                            << "find bar button" << false;
        QTest::newRow("find bar open, page has the keyboard") << "in view"
                                                              << "page, find bar open" << false;
        QTest::newRow("address box") << "in view"
                                     << "address box" << false;
        QTest::newRow("a dialog") << "in view"
                                  << "dialog" << false;
    }
    void escapeStopsOnlyALoadThatNothingElseClaims()
    {
        QFETCH(QString, loading);
        QFETCH(QString, keyboard);
        QFETCH(bool, stops);
        startOnTab(2);
        FakePane* web = f_->web;
        // "finished" starts the load and ends it again, so nothing is loading; "other" loads only
        // in the service pane.
        if (loading == "in view" || loading == "finished")
            web->fireLoadStarted();
        if (loading == "finished")
            web->fireLoadFinished();
        if (loading == "other")
            f_->web2->fireLoadStarted();
        focusPage(2);
        // Records what the page itself receives, to check that Esc still reaches it whenever the
        // key is not taken to stop a load.
        KeyRecorder page(web->widget());
        QList<int> boxKeys;
        // Collects the codes the address box reports through KeyPress, with the slot called
        // directly as each code is emitted.
        connect(
            w().Urlbox, &AddressBox::KeyPress, this, [&boxKeys](int& code) { boxKeys << code; },
            Qt::DirectConnection);
        GtkWidget* dialog = nullptr;
        // The three find bar rows open the bar and type a letter, then leave the keyboard in the
        // field, on the next button, or back on the page.
        if (keyboard.contains("find bar")) {
            press({GDK_KEY_f, GDK_CONTROL_MASK});
            realinput::typeText(QStringLiteral("x"));
            if (keyboard == "find bar button")
                gtk_widget_grab_focus(w().WebFindBar->nextButton());
            else if (keyboard != "find bar")
                focusPage(2);
            // The findText calls from typing are dropped so that only the effect of Esc is
            // compared.
            web->clearCalls();
        } else if (keyboard == "address box") {
            gtk_widget_grab_focus(w().Urlbox->entry());
        } else if (keyboard == "dialog") {
            // A modal dialog over the main window, with a text field that takes the keyboard; the
            // button list ends with nullptr.
            dialog = gtk_dialog_new_with_buttons("Question", w().window(), GTK_DIALOG_MODAL, "_OK",
                                                 GTK_RESPONSE_OK, nullptr);
            GtkWidget* field = gtk_entry_new();
            gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))),
                              field);
            // Both handlers hide the dialog rather than destroy it, so after Esc closes it the
            // code below can check it and then destroy it.
            g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_hide), nullptr);
            g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete),
                             nullptr);
            gtk_widget_show_all(dialog);
            QVERIFY(realinput::activate(dialog));
            gtk_widget_grab_focus(field);
        }

        // Keys and codes recorded during setup are dropped, so the lists hold only what Esc
        // produced.
        page.keys.clear();
        boxKeys.clear();
        press({GDK_KEY_Escape});

        // The find bar's own Esc closes it and ends the search.
        QCOMPARE(web->calls, stops                             ? QStringList{"Stop"}
                             : keyboard.startsWith("find bar") ? QStringList{"stopFinding"}
                                                               : QStringList());
        // The service pane never receives anything here.
        QCOMPARE(f_->web2->calls, QStringList());
        // A load is still running only if one ran in view and Esc did not stop it.
        QCOMPARE(web->isLoading(), loading == "in view" && !stops);
        // Whatever had the keyboard kept its Esc.
        QCOMPARE(page.keys, keyboard.startsWith("page") && !stops ? QList<guint>{GDK_KEY_Escape}
                                                                  : QList<guint>());
        // The bar stays open only when the page had the keyboard while the bar was open.
        QCOMPARE(w().WebFindBar->isOpen(), keyboard == "page, find bar open");
        // When the address box had the keyboard it reports exactly one code for the Esc press;
        // otherwise it reports none.
        QCOMPARE(boxKeys, keyboard == "address box" ? QList<int>{27} : QList<int>());
        if (dialog) {
            // Esc closed the dialog by hiding it.
            QVERIFY(!gtk_widget_get_visible(dialog));
            gtk_widget_destroy(dialog);
        }
    }

    // The count describes the find field and is a label of its own, which a screen reader
    // reads as it changes.
    void findCountIsReadOut()
    {
        startOnTab(2);
        press({GDK_KEY_f, GDK_CONTROL_MASK});
        realinput::typeText(QStringLiteral("link"));
        GtkWidget* field = w().WebFindBar->field();
        // The count is found by its widget name inside the strip.
        GtkWidget* count = windowlookup::findByName(w().WebFindBar->bar(), "findResult");
        QVERIFY(count);
        AtkObject* label = gtk_widget_get_accessible(count);
        // Its accessible role is a label, separate from the field.
        QCOMPARE(atk_object_get_role(label), ATK_ROLE_LABEL);
        struct Row {
            int active, total;
            const char* said;
        };
        // Each result the pane reports becomes the count's accessible name at once, in the same
        // wording the bar shows.
        for (const Row& r : {Row{1, 7, "1 of 7"}, Row{0, 0, "No matches"}, Row{3, 12, "3 of 12"}}) {
            f_->web->fireFindTextFinished(r.active, r.total);
            QCOMPARE(windowlookup::accessibleName(count), QString::fromLatin1(r.said));
        }
        // The description names what the count holds.
        QCOMPARE(windowlookup::accessibleDescription(count), QStringLiteral("Matches"));
        // The relation set comes back with its own reference, which is released below.
        AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(field));
        // The field is described by the count, so a reader announces the count along with the
        // field.
        QVERIFY(atk_relation_set_contains_target(relations, ATK_RELATION_DESCRIBED_BY, label));
        g_object_unref(relations);
    }

    // The keys the menus own keep their meaning.
    void menuKeysAreNotTaken()
    {
        startOnTab(2);
        // The pane is marked as having a document before Ctrl+P is pressed on it.
        f_->web->setHasDocument(true);
        focusPage(2);
        press({GDK_KEY_p, GDK_CONTROL_MASK});
        // Ctrl+P still prints with a prompt instead of being taken by the page keys, and it does
        // not open the find bar.
        QCOMPARE(f_->web->calls, QStringList{"PrintWithPrompt"});
        QVERIFY(!w().WebFindBar->isOpen());
    }
};

CORV_GTK_TEST_MAIN(tst_PageKeys)
#include "tst_pagekeys.moc"
