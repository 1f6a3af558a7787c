// A pane's find bar on a recording fake pane: it finds as the user types, Enter and
// Shift+Enter go to the next and previous match, the buttons too; Esc (the bar's own key)
// or the close button hides it and gives the keyboard back to the page. The count describes
// the field. The bar sits above the page, which lies below it while it shows.
#include "controls/actions.h"
#include "controls/findbarwidget.h"
#include "support/fakepane.h"
#include "support/gtktest.h"
#include "support/realinput.h"

#include <QSignalSpy>

// init builds a fresh pane, bar and window for every test function, and cleanup tears them down.
class tst_FindBar : public QObject {
    Q_OBJECT
    std::unique_ptr<FakePane> pane_;
    // Declared after pane_, so on destruction the bar goes before the pane it was built on;
    // cleanup keeps that same order.
    std::unique_ptr<FindBarWidget> bar_;
    GtkWidget* window_ = nullptr;

    QString fieldText() { return QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(bar_->field()))); }
    // The pane's origin in the bar area's coordinates: 0 while the bar is closed, and at least the
    // bar's height while it shows.
    int pageTop()
    {
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(pane_->widget(), bar_->area(), 0, 0, &x, &y);
        return y;
    }

private Q_SLOTS:
    void init()
    {
        pane_ = std::make_unique<FakePane>();
        // The bar's widget name is checked later as "WebFindBar", so it follows this object name.
        pane_->setObjectName("Web");
        bar_ = std::make_unique<FindBarWidget>(pane_.get());
        gtk_widget_set_size_request(pane_->widget(), 600, 300);
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // The bar's area is the window's only child and holds both the bar and the page.
        gtk_container_add(GTK_CONTAINER(window_), bar_->area());
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));
        // Each test starts with the keyboard on the page, not on the find field.
        pane_->focusPage();
    }
    void cleanup()
    {
        // The window is destroyed first, then the bar, then the pane.
        gtk_widget_destroy(window_);
        bar_.reset();
        pane_.reset();
    }

    void openingTakesTheKeyboardAndSelectsTheText()
    {
        // Created before opening, so the spy counts only the open and close transitions made here.
        QSignalSpy opened(bar_.get(), &FindBar::openChanged);
        QVERIFY(!bar_->isOpen());
        QCOMPARE(pageTop(), 0);
        bar_->open();
        realinput::settle();
        QVERIFY(bar_->isOpen());
        QVERIFY(gtk_widget_is_focus(bar_->field()));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toBool(), true);
        // The page lies below the bar, which spans the pane with its controls at the right.
        QTRY_VERIFY(pageTop() >= gtk_widget_get_allocated_height(bar_->bar()));
        GtkAllocation field{};
        gtk_widget_get_allocation(bar_->field(), &field);
        GtkAllocation close{};
        gtk_widget_get_allocation(bar_->closeButton(), &close);
        // The room left over lies at the left.
        QVERIFY(field.x > 0);
        // The close button's right edge may sit up to 4 pixels short of the 600-pixel pane.
        QVERIFY(close.x + close.width >= 600 - 4);

        // Opening again while already open selects the existing text: "word" gives a selection 4
        // long. No second openChanged is emitted, so the count stays at 1.
        gtk_entry_set_text(GTK_ENTRY(bar_->field()), "word");
        pane_->focusPage();
        bar_->open();
        int start = -1, end = -1;
        QVERIFY(gtk_editable_get_selection_bounds(GTK_EDITABLE(bar_->field()), &start, &end));
        QCOMPARE(end - start, 4);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(gtk_widget_get_name(bar_->bar()), "WebFindBar");
    }

    void typingFindsAsYouType()
    {
        bar_->open();
        // Discards any calls made while opening, so only the calls caused by typing are compared.
        pane_->clearCalls();
        realinput::typeText("ab");
        realinput::keyClick(GDK_KEY_BackSpace);
        realinput::keyClick(GDK_KEY_BackSpace);
        // Typing "a" and "b" then two backspaces gives four calls: an empty field stops finding
        // instead of searching for "".
        QCOMPARE(pane_->calls,
                 (QStringList{"findText(a)", "findText(ab)", "findText(a)", "stopFinding"}));
    }

    // "how" names either a key spec or a button, and "call" is the single pane call that must
    // follow.
    void keysAndButtonsGoFromMatchToMatch_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("call");
        QTest::newRow("Enter") << "Return"
                               << "findText(word)";
        QTest::newRow("keypad Enter") << "KP_Enter"
                                      << "findText(word)";
        QTest::newRow("Shift+Enter") << "Shift+Return"
                                     << "findText(word, backward)";
        QTest::newRow("next button") << "next"
                                     << "findText(word)";
        QTest::newRow("previous button") << "previous"
                                         << "findText(word, backward)";
    }
    void keysAndButtonsGoFromMatchToMatch()
    {
        QFETCH(QString, how);
        QFETCH(QString, call);
        bar_->open();
        realinput::typeText("word");
        pane_->clearCalls();
        // Buttons are clicked with the mouse. Otherwise the key comes from the row name:
        // "KP_Enter" picks the keypad key, and a "Shift" prefix adds the Shift mask. So
        // "Shift+Return" sends Return with Shift and expects a backward find.
        if (how == "next" || how == "previous")
            realinput::click(how == "next" ? bar_->nextButton() : bar_->previousButton());
        else
            realinput::keyClick(how.endsWith("KP_Enter") ? GDK_KEY_KP_Enter : GDK_KEY_Return,
                                how.startsWith("Shift") ? GDK_SHIFT_MASK : GdkModifierType(0));
        QCOMPARE(pane_->calls, QStringList{call});
        // Moving between matches leaves the field text alone and the bar open.
        QCOMPARE(fieldText(), QStringLiteral("word"));
        QVERIFY(bar_->isOpen());
    }

    void findingAgainWithNothingToFindOpensTheBar()
    {
        // With an empty field, findAgain opens the bar and asks the pane for nothing.
        bar_->findAgain(false);
        QVERIFY(bar_->isOpen());
        QCOMPARE(pane_->calls, QStringList());
    }

    // The page gets the keyboard back unless another field held it when the bar closed.
    void escapeAndCloseHideTheBar_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("pageGetsKeyboard");
        QTest::newRow("Esc in the field") << "Escape" << true;
        QTest::newRow("the close button") << "close" << true;
        QTest::newRow("in code while the page has the keyboard") << "code" << true;
        QTest::newRow("in code while another field has it") << "other" << false;
    }
    void escapeAndCloseHideTheBar()
    {
        QFETCH(QString, how);
        QFETCH(bool, pageGetsKeyboard);
        // The window's Esc (Stop while loading) must not take the bar's.
        Actions actions;
        // A window action bound to Escape; its count must stay 0, which shows the bar's own Esc
        // handling won.
        int stops = 0;
        actions.add("stop", this, [&] { ++stops; }, {"Escape"});
        actions.attach(window_);
        // An extra entry packed into the bar's area, used by the "other" row to hold focus away
        // from the field and the page.
        GtkWidget* other = gtk_entry_new();
        gtk_box_pack_start(GTK_BOX(bar_->area()), other, FALSE, FALSE, 0);
        gtk_widget_show(other);

        bar_->open();
        realinput::typeText("word");
        pane_->fireFindTextFinished(1, 2);
        QVERIFY(gtk_widget_is_focus(bar_->field()));
        // For the two in-code rows, focus is moved away from the field before dismiss is called.
        if (how == "code")
            pane_->focusPage();
        if (how == "other")
            gtk_widget_grab_focus(other);
        pane_->clearCalls();
        // Created after opening, so exactly one emission, the close, is expected.
        QSignalSpy opened(bar_.get(), &FindBar::openChanged);

        if (how == "Escape")
            realinput::keyClick(GDK_KEY_Escape);
        else if (how == "close")
            realinput::click(bar_->closeButton());
        else
            bar_->dismiss();

        QVERIFY(!bar_->isOpen());
        QCOMPARE(stops, 0);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(pane_->calls, QStringList{"stopFinding"});
        QCOMPARE(bar_->resultText(), QString());
        QCOMPARE(pane_->hasPageFocus(), pageGetsKeyboard);
        // Dismissing a bar that is already closed emits nothing more.
        bar_->dismiss();
        QCOMPARE(opened.size(), 1);
    }

    void theCountDescribesTheField_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("matches") << 3 << 12 << "3 of 12";
        QTest::newRow("none") << 0 << 0 << "No matches";
    }
    void theCountDescribesTheField()
    {
        QFETCH(int, active);
        QFETCH(int, count);
        QFETCH(QString, text);
        // Closed, the bar shows no count.
        pane_->fireFindTextFinished(active, count);
        // A result reported while the bar is closed is not shown.
        QCOMPARE(bar_->resultText(), QString());
        bar_->open();
        realinput::typeText("x");
        pane_->fireFindTextFinished(active, count);
        QCOMPARE(bar_->resultText(), text);

        AtkObject* field = gtk_widget_get_accessible(bar_->field());
        QCOMPARE(atk_object_get_name(field), "Find in page");
        // The field's accessible description is the result label, reached through its described-by
        // relation.
        AtkRelationSet* relations = atk_object_ref_relation_set(field);
        AtkRelation* described =
            atk_relation_set_get_relation_by_type(relations, ATK_RELATION_DESCRIBED_BY);
        QVERIFY(described);
        // The first target of the relation must carry the count text as its name.
        auto* result =
            static_cast<AtkObject*>(g_ptr_array_index(atk_relation_get_target(described), 0));
        QCOMPARE(QString::fromUtf8(atk_object_get_name(result)), text);
        // The relation set was returned with a reference and is released; the relation and its
        // target were only borrowed from it.
        g_object_unref(relations);
        // Each button needs an accessible name longer than 4 bytes.
        for (GtkWidget* button : {bar_->previousButton(), bar_->nextButton(), bar_->closeButton()})
            QVERIFY(QByteArray(atk_object_get_name(gtk_widget_get_accessible(button))).size() > 4);
    }

    void showingTheWindowLeavesTheBarClosed()
    {
        // show_all on the window does not reveal a closed bar.
        gtk_widget_show_all(window_);
        QVERIFY(!bar_->isOpen());
    }
};

CORV_GTK_TEST_MAIN(tst_FindBar)
#include "tst_findbar.moc"
