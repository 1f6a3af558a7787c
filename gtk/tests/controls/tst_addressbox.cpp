// The address box on its own: Enter is reported with the text exactly as typed and nothing
// of the combo box's own (no insert, no completion, no case folding) follows; only the
// program appends to the list, and appending leaves the text alone. Esc stays the box's
// while it has the keyboard; the window's label names it for screen readers.
#include "controls/actions.h"
#include "controls/addressboxwidget.h"
#include "support/gtktest.h"
#include "support/realinput.h"

#include <QSignalSpy>

namespace {

// Counts "changed" signals of the box's entry; kept at file level so a plain C callback can update
// it.
int changes = 0;
void countChange(GtkEditable*, gpointer) { ++changes; }

}

// Each test function gets a fresh box from init, in a window with a label before it and another
// button after it.
class tst_AddressBox : public QObject {
    Q_OBJECT
    std::unique_ptr<AddressBoxWidget> box_;
    GtkWidget* window_ = nullptr;
    GtkWidget* other_ = nullptr;  // another control that takes the keyboard
    GtkWidget* label_ = nullptr;
    // Every code KeyPress reported, in order, as it was before any replacement.
    QList<int> codes_;
    // When 0 or more, handleKeyPress overwrites the reported code with it; -1 leaves codes alone.
    int replaceWith_ = -1;

    // The code is a reference: the box reads back what the handler leaves in it, so replacing it
    // changes what the key does.
    void handleKeyPress(int& keyAscii)
    {
        // Recorded before any replacement, so codes_ keeps the key's own code.
        codes_.append(keyAscii);
        if (replaceWith_ >= 0)
            keyAscii = replaceWith_;
    }

private Q_SLOTS:
    void init()
    {
        codes_.clear();
        replaceWith_ = -1;
        // A fresh box per test, so list entries and KeyPress connections made in one test do not
        // carry into the next.
        box_ = std::make_unique<AddressBoxWidget>();
        // The code is passed out by reference: direct connections only.
        connect(box_.get(), &AddressBox::KeyPress, this, &tst_AddressBox::handleKeyPress,
                Qt::DirectConnection);
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 4);
        label_ = gtk_label_new("Address:");
        other_ = gtk_button_new_with_label("other");
        gtk_box_pack_start(GTK_BOX(row), label_, FALSE, FALSE, 0);
        // The box sits between the label and another control, so the keyboard can move between the
        // box and other_.
        gtk_box_pack_start(GTK_BOX(row), box_->widget(), TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(row), other_, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window_), row);
        gtk_window_set_default_size(GTK_WINDOW(window_), 500, 40);
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));
        // Tests start with the keyboard in the box's entry.
        gtk_widget_grab_focus(box_->entry());
    }
    void cleanup()
    {
        // The window holding the box's widget is destroyed first, then the box object.
        gtk_widget_destroy(window_);
        box_.reset();
    }

    void enterReportsTheTextAsTyped_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("list");
        // Enter with no list to complete from or pick from.
        QTest::newRow("Return, empty list") << int(GDK_KEY_Return) << QStringList();
        QTest::newRow("keypad Enter") << int(GDK_KEY_KP_Enter) << QStringList();
        // A listed entry differing only in case, which must not replace the typed text.
        QTest::newRow("an entry of another case")
            << int(GDK_KEY_Return) << QStringList{"http://a.test/path"};
        // A listed entry that the typed text begins, which a completion would fill in.
        QTest::newRow("an entry it begins")
            << int(GDK_KEY_Return) << QStringList{"http://a.test/PATH/longer"};
    }
    void enterReportsTheTextAsTyped()
    {
        QFETCH(int, key);
        QFETCH(QStringList, list);
        for (const QString& item : list)
            box_->appendItem(item);
        // Empty text, so the typed address is the box's whole text.
        box_->setText(QString());
        realinput::typeText("http://a.test/PATH");
        QString textAtEnter;
        connect(
            box_.get(), &AddressBox::KeyPress, this,
            [&](int code) {
                // 13 is Enter's code: this reads the text at the moment Enter is reported, before
                // anything else happens to it.
                if (code == 13)
                    textAtEnter = box_->text();
            },
            Qt::DirectConnection);

        realinput::keyClick(guint(key));
        // Return and keypad Enter both report 13.
        QCOMPARE(codes_.last(), 13);
        QCOMPARE(textAtEnter, QStringLiteral("http://a.test/PATH"));
        QCOMPARE(box_->text(), QStringLiteral("http://a.test/PATH"));
        // Enter adds nothing to the list; only appendItem does.
        QCOMPARE(box_->items(), list);
        // -1: no list entry is current, so nothing was picked.
        QCOMPARE(box_->currentIndex(), -1);
    }

    void aHandlerCanSwallowAKey()
    {
        realinput::typeText("ab");
        QCOMPARE(codes_, (QList<int>{'a', 'b'}));
        // 0 makes the handler swallow the next key.
        replaceWith_ = 0;
        realinput::keyClick(GDK_KEY_c);
        // 'c' was reported, then swallowed: the entry did not type it.
        QCOMPARE(box_->text(), QStringLiteral("ab"));
    }

    void keysReportTheirCharacterCodes_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("code");
        QTest::newRow("a letter") << int(GDK_KEY_q) << 0 << int('q');
        QTest::newRow("a capital") << int(GDK_KEY_Q) << 0 << int('Q');
        QTest::newRow("a space") << int(GDK_KEY_space) << 0 << int(' ');
        // Control keys report their ASCII codes: Backspace 8, Esc 27.
        QTest::newRow("Backspace") << int(GDK_KEY_BackSpace) << 0 << 8;
        QTest::newRow("Esc") << int(GDK_KEY_Escape) << 0 << 27;
        // Ctrl with a letter gives its control code, the capital's code minus 64: 'A' is 65, so 1.
        QTest::newRow("Ctrl+A") << int(GDK_KEY_a) << int(GDK_CONTROL_MASK) << 1;
    }
    void keysReportTheirCharacterCodes()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, code);
        realinput::keyClick(guint(key), GdkModifierType(modifiers));
        // A single code: the Ctrl press itself reports nothing.
        QCOMPARE(codes_, QList<int>{code});
    }

    void keysThatTypeNothingAreNotReported()
    {
        // Text for Left and Home to move through.
        box_->setText("abc");
        // Moving keys, a function key and a modifier type nothing and report no code.
        for (guint key : {GDK_KEY_Left, GDK_KEY_Home, GDK_KEY_F2, GDK_KEY_Shift_L})
            realinput::keyClick(key);
        QCOMPARE(codes_, QList<int>());
    }

    void appendingLeavesTheTextAlone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty text, first entry") << QString();
        QTest::newRow("typed text") << QStringLiteral("typed");
    }
    void appendingLeavesTheTextAlone()
    {
        QFETCH(QString, text);
        box_->setText(text);
        // Reset before connecting, since the counter is shared across tests.
        changes = 0;
        g_signal_connect(box_->entry(), "changed", G_CALLBACK(&countChange), nullptr);
        // The same address twice, then a case variant, each appended.
        box_->appendItem("http://one.test/");
        box_->appendItem("http://one.test/");
        box_->appendItem("HTTP://ONE.TEST/");
        // Disconnected before the checks, so later text changes do not reach the shared counter.
        g_signal_handlers_disconnect_by_func(box_->entry(), gpointer(&countChange), nullptr);
        QCOMPARE(box_->text(), text);
        QCOMPARE(changes, 0);
        // Duplicates and case variants are all kept: three entries.
        QCOMPARE(box_->count(), 3);
        // The third entry is stored as given, in capitals.
        QCOMPARE(box_->items().at(2), QStringLiteral("HTTP://ONE.TEST/"));
        QCOMPARE(box_->currentIndex(), -1);
        // Appending does not open the list.
        QVERIFY(!box_->isListShown());
    }

    void nothingCompletesTheText()
    {
        // The entry has no GtkEntryCompletion at all.
        QVERIFY(!gtk_entry_get_completion(GTK_ENTRY(box_->entry())));
        box_->appendItem("http://a.test/longer");
        realinput::typeText("http://a.test/l");
        // Typing a prefix of a listed entry leaves exactly what was typed.
        QCOMPARE(box_->text(), QStringLiteral("http://a.test/l"));
    }

    // Whether a page's address may replace the text: not while the user is at it.
    void theUserEditingTheTextIsTold_data()
    {
        // Steps applied in order after the program set a page's address.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("editing");
        // After setText alone the user is not editing.
        QTest::newRow("nothing typed") << QStringList() << false;
        QTest::newRow("focused with the text selected, nothing typed")
            << QStringList{"focus"} << false;
        QTest::newRow("typed") << QStringList{"type"} << true;
        QTest::newRow("a letter deleted") << QStringList{"backspace"} << true;
        // Down picks a listed entry into the text, which counts as the user's edit.
        QTest::newRow("an entry picked from the list") << QStringList{"down"} << true;
        QTest::newRow("typed, then Enter hands the text over")
            << QStringList{"type", "enter"} << false;
        QTest::newRow("typed, then the program set the text") << QStringList{"type", "set"} << false;
        // Losing the keyboard reports no edit, yet the typed state survives: the next row regains
        // it by focusing the box again.
        QTest::newRow("typed, then another control took the keyboard")
            << QStringList{"type", "other"} << false;
        QTest::newRow("typed, away and back: still the user's")
            << QStringList{"type", "other", "back"} << true;
    }
    void theUserEditingTheTextIsTold()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, editing);
        box_->appendItem("http://listed.test/");
        // A page's address set by the program, the text the steps start from.
        box_->setText("http://page.test/");
        for (const QString& step : steps) {
            if (step == "focus")
                box_->focusWithTextSelected();
            else if (step == "type")
                realinput::typeText("x");
            else if (step == "backspace") {
                // -1 moves the cursor to the end, so Backspace deletes one letter whatever setText
                // left selected.
                gtk_editable_set_position(GTK_EDITABLE(box_->entry()), -1);
                realinput::keyClick(GDK_KEY_BackSpace);
            }
            else if (step == "down")
                realinput::keyClick(GDK_KEY_Down);
            else if (step == "enter")
                realinput::keyClick(GDK_KEY_Return);
            else if (step == "set")
                box_->setText("http://other.test/");
            else if (step == "other")
                gtk_widget_grab_focus(other_);
            else if (step == "back")
                gtk_widget_grab_focus(box_->entry());
        }
        // isBeingEdited tells whether a page's address may replace the text.
        QCOMPARE(box_->isBeingEdited(), editing);
    }

    // Ctrl+L gives the box the keyboard for a new address: a text set meanwhile (the page's
    // address, as its load ends) is typed over, whatever the box held or had selected.
    void aTextSetWithTheKeyboardInTheBoxIsTypedOver_data()
    {
        QTest::addColumn<QString>("before");
        // The first two rows hold the same text; their tags choose between a whole selection and
        // the cursor at the end.
        QTest::newRow("the text selected whole") << "http://page.test/";
        QTest::newRow("the cursor at its end") << "http://page.test/";
        QTest::newRow("an empty box") << "";
    }
    void aTextSetWithTheKeyboardInTheBoxIsTypedOver()
    {
        QFETCH(QString, before);
        box_->setText(before);
        // Only the first row's tag contains "selected".
        if (QByteArray(QTest::currentDataTag()).contains("selected"))
            box_->focusWithTextSelected();
        else
            gtk_editable_set_position(GTK_EDITABLE(box_->entry()), -1);
        // The keyboard is in the box as the text is set, so the new text is selected whole.
        box_->setText("http://next.test/");
        realinput::typeText("q");
        // The typed q replaced the whole of the next address.
        QCOMPARE(box_->text(), QStringLiteral("q"));
    }

    // With the keyboard elsewhere the text set is only shown.
    void aTextSetWithTheKeyboardElsewhereIsNotSelected()
    {
        gtk_widget_grab_focus(other_);
        box_->setText("http://next.test/");
        // get_selection_bounds returns FALSE: nothing is selected.
        QVERIFY(!gtk_editable_get_selection_bounds(GTK_EDITABLE(box_->entry()), nullptr, nullptr));
    }

    void focusingSelectsTheWholeText()
    {
        box_->setText("http://a.test/");
        // The keyboard is moved elsewhere first, so focusWithTextSelected must bring it back to
        // the entry itself.
        gtk_widget_grab_focus(other_);
        box_->focusWithTextSelected();
        QVERIFY(gtk_widget_is_focus(box_->entry()));
        int start = -1, end = -1;
        QVERIFY(gtk_editable_get_selection_bounds(GTK_EDITABLE(box_->entry()), &start, &end));
        QCOMPARE(start, 0);
        QCOMPARE(end, 14);
    }

    void escapeStaysTheBoxsOwnKey_data()
    {
        QTest::addColumn<bool>("inTheBox");
        QTest::newRow("the box has the keyboard: the box's") << true;
        QTest::newRow("another control has it: the window's") << false;
    }
    void escapeStaysTheBoxsOwnKey()
    {
        QFETCH(bool, inTheBox);
        // A local Actions attached to this window with Escape for stop; it goes at the end of this
        // function, before cleanup destroys the window.
        Actions actions;
        int stops = 0;
        actions.add("stop", this, [&] { ++stops; }, {"Escape"});
        actions.attach(window_);
        // Text that Escape must leave alone.
        box_->setText("typed");
        gtk_widget_grab_focus(inTheBox ? box_->entry() : other_);
        realinput::keyClick(GDK_KEY_Escape);
        QCOMPARE(stops, inTheBox ? 0 : 1);
        // In the box Escape is reported as 27 and stop does not run; elsewhere stop runs and the
        // box reports nothing.
        QCOMPARE(codes_, inTheBox ? QList<int>{27} : QList<int>());
        // Escape clears nothing either way.
        QCOMPARE(box_->text(), QStringLiteral("typed"));
    }

    void theLabelNamesTheBoxForScreenReaders()
    {
        box_->setLabel(label_);
        // The box's outer widget is a combo box to screen readers.
        QCOMPARE(atk_object_get_role(gtk_widget_get_accessible(box_->widget())),
                 ATK_ROLE_COMBO_BOX);
        // Both the outer widget and the entry inside it must carry the name and the relation.
        for (GtkWidget* w : {box_->widget(), box_->entry()}) {
            AtkObject* object = gtk_widget_get_accessible(w);
            // The label reads "Address:"; the name is expected without the colon.
            QCOMPARE(atk_object_get_name(object), "Address");
            // ref_relation_set returns a new reference, released at the end of each pass.
            AtkRelationSet* relations = atk_object_ref_relation_set(object);
            AtkRelation* labelled =
                atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
            QVERIFY(labelled);
            GPtrArray* targets = atk_relation_get_target(labelled);
            // Exactly one labelling target: the label's accessible object.
            QCOMPARE(targets->len, 1u);
            QCOMPARE(static_cast<AtkObject*>(g_ptr_array_index(targets, 0)),
                     gtk_widget_get_accessible(label_));
            g_object_unref(relations);
        }
        // The label's mnemonic leads to the entry, not the outer widget.
        QCOMPARE(gtk_label_get_mnemonic_widget(GTK_LABEL(label_)), box_->entry());
        // The name stays when the box shows an address.
        box_->appendItem("http://a.test/");
        // Down picks the one listed entry into the text.
        realinput::keyClick(GDK_KEY_Down);
        QCOMPARE(box_->text(), QStringLiteral("http://a.test/"));
        QCOMPARE(atk_object_get_name(gtk_widget_get_accessible(box_->widget())), "Address");
    }

    // An entry holds 65,534 bytes; a page's address may be longer (a data: address).
    void aTextLongerThanTheEntryHoldsIsKeptWhole_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("whole");
        QTest::newRow("set by the program") << "set" << true;
        QTest::newRow("picked from the list") << "picked" << true;
        QTest::newRow("edited by the user afterwards") << "edited" << false;
        QTest::newRow("replaced by a short text") << "short" << false;
    }
    void aTextLongerThanTheEntryHoldsIsKeptWhole()
    {
        QFETCH(QString, how);
        QFETCH(bool, whole);
        // 16 + 70000 = 70016 characters, all ASCII, so beyond the 65,534 bytes an entry holds.
        const QString longText = "data:text/plain," + QString(70000, 'x');
        if (how == "picked") {
            box_->appendItem(longText);
            // Down picks the listed entry, the same long text.
            realinput::keyClick(GDK_KEY_Down);
        } else {
            box_->setText(longText);
        }
        if (how == "edited") {
            gtk_widget_grab_focus(box_->entry());
            gtk_editable_set_position(GTK_EDITABLE(box_->entry()), -1);
            // Backspace after moving to the end makes the entry's own shortened text the box's
            // text.
            realinput::keyClick(GDK_KEY_BackSpace);
        }
        if (how == "short")
            box_->setText("http://short.test/");
        // Set or picked, the text reads back whole; after an edit or a short text it is what the
        // entry holds.
        if (whole) {
            QCOMPARE(box_->text(), longText);
        } else {
            // The edited text comes from the entry and so stays under its limit.
            QVERIFY(box_->text().size() < 65535);
            QVERIFY(box_->text() != longText);
        }
    }

    // The program may set a text UTF-8 cannot hold (a lone surrogate; no key types one): the
    // handlers read it as it was set, until the user edits it.
    void aTextUtf8CannotHoldIsKeptWhole()
    {
        // 0xD800 on its own is a high surrogate with no low one after it.
        const QString odd = QStringLiteral("http://a.test/") + QChar(0xD800);
        box_->setText(odd);
        // Read back exactly as set, surrogate included.
        QCOMPARE(box_->text(), odd);
        gtk_widget_grab_focus(box_->entry());
        gtk_editable_set_position(GTK_EDITABLE(box_->entry()), -1);
        realinput::keyClick(GDK_KEY_BackSpace);
        // After Backspace the text comes from the entry; it keeps the prefix and is valid UTF-16.
        QVERIFY(box_->text().startsWith(QStringLiteral("http://a.test/")));
        QVERIFY(box_->text().isValidUtf16());
    }

    void theListOpensAndPicks_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::newRow("a click on an entry") << "click"
                                             << "http://two.test/";
        QTest::newRow("Alt+Down, Up, Enter") << "keys"
                                             << "http://two.test/";
        QTest::newRow("Esc closes it and picks nothing") << "escape"
                                                         << "typed";
        QTest::newRow("the button opens it, a click outside closes it") << "outside"
                                                                        << "typed";
    }
    void theListOpensAndPicks()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        // Escape is a window key here, so Escape closing the list must not run stop.
        Actions actions;
        int stops = 0;
        actions.add("stop", this, [&] { ++stops; }, {"Escape"});
        actions.attach(window_);
        for (const char* item : {"http://one.test/", "http://two.test/", "http://three.test/"})
            box_->appendItem(item);
        // Typed text the list must leave unchanged unless an entry is picked.
        realinput::typeText("typed");
        if (how == "outside")
            realinput::click(box_->button());
        else
            realinput::keyClick(GDK_KEY_Down, GDK_MOD1_MASK);
        // Polled until the list is mapped, since it is shown asynchronously.
        QTRY_VERIFY(gtk_widget_get_mapped(box_->list()));
        QVERIFY(box_->isListShown());
        // It opens on the last entry, with the keyboard.
        QVERIFY(gtk_widget_is_focus(box_->list()));

        if (how == "click") {
            GdkRectangle row{};
            GtkTreePath* path = gtk_tree_path_new_from_indices(1, -1);
            gtk_tree_view_get_cell_area(GTK_TREE_VIEW(box_->list()), path, nullptr, &row);
            gtk_tree_path_free(path);
            int x = 0, y = 0;
            // The cell area comes in the tree's bin-window coordinates; the click needs widget
            // coordinates.
            gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(box_->list()), row.x,
                                                              row.y, &x, &y);
            // 10 pixels into the row, halfway down it.
            realinput::click(box_->list(), x + 10, y + row.height / 2);
        } else if (how == "keys") {
            realinput::keyClick(GDK_KEY_Up);
            realinput::keyClick(GDK_KEY_Return);
        } else if (how == "escape") {
            realinput::keyClick(GDK_KEY_Escape);
        } else {
            // A click on another control closes the list without picking.
            realinput::click(other_);
        }
        QTRY_VERIFY(!box_->isListShown());
        QCOMPARE(box_->text(), text);
        // Escape in the open list never reached the window's stop.
        QCOMPARE(stops, 0);
        // Picking is not Enter: nothing is reported but the typed letters.
        QCOMPARE(codes_, (QList<int>{'t', 'y', 'p', 'e', 'd'}));
        // Opening and picking add nothing to the list.
        QCOMPARE(box_->count(), 3);
        // The outside click lands on another control, so only the other rows check that the
        // keyboard came back to the entry.
        if (how != "outside")
            QTRY_VERIFY(gtk_widget_is_focus(box_->entry()));
    }

    void hidingTheBoxClosesItsList()
    {
        box_->appendItem("http://one.test/");
        // Opened by the program, with no key or click.
        box_->showList();
        QTRY_VERIFY(gtk_widget_get_mapped(box_->list()));
        gtk_widget_hide(box_->widget());
        // Hiding reports the list closed at once; unmapping may follow later, so it is polled.
        QVERIFY(!box_->isListShown());
        QTRY_VERIFY(!gtk_widget_get_mapped(box_->list()));
        // Nothing holds the keyboard and the mouse any more.
        gtk_widget_show(box_->widget());
        realinput::click(other_);
        QTRY_VERIFY(gtk_widget_is_focus(other_));
    }

    void downAndUpStepThroughTheList()
    {
        for (const char* item : {"http://one.test/", "http://two.test/"})
            box_->appendItem(item);
        realinput::typeText("x");
        // From typed text, Down shows the first entry, index 0.
        realinput::keyClick(GDK_KEY_Down);
        QCOMPARE(box_->text(), QStringLiteral("http://one.test/"));
        realinput::keyClick(GDK_KEY_Down);
        // A third Down stays on the last of two entries.
        realinput::keyClick(GDK_KEY_Down);
        QCOMPARE(box_->text(), QStringLiteral("http://two.test/"));
        realinput::keyClick(GDK_KEY_Up);
        QCOMPARE(box_->text(), QStringLiteral("http://one.test/"));
        QCOMPARE(box_->currentIndex(), 0);
        // Typing makes the text the user's again: no entry is current.
        realinput::typeText("y");
        QCOMPARE(box_->currentIndex(), -1);
        // Arrow keys report no codes: only x and y.
        QCOMPARE(codes_, (QList<int>{'x', 'y'}));
        // Down and Up step through the entries without opening the list.
        QVERIFY(!box_->isListShown());
    }

    // The history is never trimmed: appending stays cheap and the list still opens.
    void everyDuplicateIsKept()
    {
        const int entries = 20000;
        for (int i = 0; i < entries; ++i)
            box_->appendItem("http://page.test/");
        // 20000 appends of the same address, every one kept.
        QCOMPARE(box_->count(), entries);
        QCOMPARE(box_->items().size(), entries);
        QCOMPARE(box_->itemText(entries - 1), QStringLiteral("http://page.test/"));
        box_->showList();
        QTRY_VERIFY(gtk_widget_get_mapped(box_->list()));
        // The shown list stays under 1000 pixels high however many entries it holds.
        QVERIFY(gtk_widget_get_allocated_height(box_->list()) < 1000);
        // Closed again before cleanup destroys the window.
        box_->hideList();
        QTRY_VERIFY(!box_->isListShown());
    }

    void anEmptyListDoesNotOpen()
    {
        // Neither Alt+Down nor the button opens a list with no entries.
        realinput::keyClick(GDK_KEY_Down, GDK_MOD1_MASK);
        realinput::click(box_->button());
        QVERIFY(!box_->isListShown());
        // The button is not left pressed in.
        QVERIFY(!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(box_->button())));
    }
};

CORV_GTK_TEST_MAIN(tst_AddressBox)
#include "tst_addressbox.moc"
