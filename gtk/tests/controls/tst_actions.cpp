// One action per command with its list of keys. The keys are the window's: they run before
// the control that has the keyboard sees them (a text field does not type them), except a
// key that control claims and a key whose rule says no, which go on to the control.
#include "controls/actions.h"
#include "controls/keyclaims.h"
#include "support/gtktest.h"
#include "support/realinput.h"

#include <QSignalSpy>

namespace {

// Keyvals the text field's own key-press handler received, in order; a key the window's actions
// take does not land here.
struct Seen {
    QList<guint> keys;
};

// The keys the field sees, Ctrl, Shift and Alt themselves left out.
gboolean recordKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    // Pressing Ctrl, Shift or Alt for a combination delivers those keys to the field as presses of
    // their own, so they are dropped to keep the list to the keys under test.
    if (!event->is_modifier)
        static_cast<Seen*>(data)->keys << event->keyval;
    // FALSE lets the entry's default handler go on, so recording a key never stops it from being
    // typed.
    return FALSE;
}

}

// Each test function gets a fresh window holding one text field and a button, with a fresh Actions
// object attached to it, all built by init.
class tst_Actions : public QObject {
    Q_OBJECT
    std::unique_ptr<Actions> actions_;
    GtkWidget* window_ = nullptr;
    GtkWidget* box_ = nullptr;
    GtkWidget* entry_ = nullptr;
    GtkWidget* button_ = nullptr;
    // Names of the actions that ran, in order; each action registered through add() appends its
    // own name here.
    QStringList ran_;
    // What the "stop" action's rule returns; the rule reads it when asked, so a test can change it
    // between presses.
    bool escapeApplies_ = true;
    Seen seen_;

    // Registers an action whose only work is recording its name in ran_, with this object as its
    // context; no rule is passed when none is given.
    void add(const QString& name, const QStringList& keys, Actions::Rule rule = {})
    {
        actions_->add(
            name, this, [this, name] { ran_ << name; }, keys, std::move(rule));
    }
    QString text() { return QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(entry_))); }

private Q_SLOTS:
    void init()
    {
        ran_.clear();
        seen_.keys.clear();
        escapeApplies_ = true;
        // A fresh Actions per test, so no action or key from an earlier test is still registered.
        actions_ = std::make_unique<Actions>();
        add("addressBox", {"<Control>l", "<Alt>d", "F6"});
        add("siteInfo", {"<Control>s"});
        add("zoomIn", {"<Control>plus", "<Control>equal", "<Control>KP_Add"});
        add("zoomOut", {"<Control>minus"});
        add("findNext", {"F3"});
        add("findPrevious", {"<Shift>F3"});
        add("downloads", {"<Control>j", "<Control><Shift>y"});
        add("otherPane", {"<Control>Tab", "<Control><Shift>ISO_Left_Tab", "<Control>Page_Down"});
        add("back", {"<Alt>Left"});
        // Escape belongs to the window only while this rule returns true.
        add("stop", {"Escape"}, [this] { return escapeApplies_; });
        // An action with no keys, reachable only by name.
        add("noKeys", {});

        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        box_ = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        entry_ = gtk_entry_new();
        button_ = gtk_button_new_with_label("button");
        gtk_box_pack_start(GTK_BOX(box_), entry_, TRUE, TRUE, 0);
        gtk_box_pack_start(GTK_BOX(box_), button_, FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(window_), box_);
        // Connected to the entry, not the window, so it sees only the keys the window let through
        // to the focused field.
        g_signal_connect(entry_, "key-press-event", G_CALLBACK(&recordKey), &seen_);
        actions_->attach(window_);
        gtk_widget_show_all(window_);
        // The window must be active for the keys sent below to reach it; the test stops here if it
        // could not be made so.
        QVERIFY(realinput::activate(window_));
        // The keyboard starts in the text field, the case where a window key must be taken before
        // a control that would otherwise type it.
        gtk_widget_grab_focus(entry_);
    }
    void cleanup()
    {
        // The window is destroyed before the Actions object; theWindowMayGoFirst checks the other
        // order.
        gtk_widget_destroy(window_);
        actions_.reset();
    }

    void keysRunTheirAction_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("action");
        // GDK modifier masks as ints, since the rows store them in an int column and keyClick
        // casts them back to GdkModifierType.
        const int ctrl = GDK_CONTROL_MASK, alt = GDK_MOD1_MASK, shift = GDK_SHIFT_MASK;
        QTest::newRow("Ctrl+L") << int(GDK_KEY_l) << ctrl << "addressBox";
        // Alt is GDK's MOD1 mask.
        QTest::newRow("Alt+D: the same action") << int(GDK_KEY_d) << alt << "addressBox";
        QTest::newRow("F6: the same action") << int(GDK_KEY_F6) << 0 << "addressBox";
        QTest::newRow("Ctrl+S") << int(GDK_KEY_s) << ctrl << "siteInfo";
        QTest::newRow("Ctrl+= ") << int(GDK_KEY_equal) << ctrl << "zoomIn";
        QTest::newRow("Ctrl++, typed as Ctrl+Shift+=") << int(GDK_KEY_plus) << ctrl << "zoomIn";
        QTest::newRow("Ctrl with the keypad's +") << int(GDK_KEY_KP_Add) << ctrl << "zoomIn";
        QTest::newRow("Ctrl+-") << int(GDK_KEY_minus) << ctrl << "zoomOut";
        QTest::newRow("F3") << int(GDK_KEY_F3) << 0 << "findNext";
        // The same keyval as F3, yet the Shift in the mask selects a different action: a modifier
        // is part of the key.
        QTest::newRow("Shift+F3 is another action") << int(GDK_KEY_F3) << shift << "findPrevious";
        QTest::newRow("Ctrl+Shift+Y") << int(GDK_KEY_y) << ctrl + shift << "downloads";
        // Only <Control><Shift>y is registered, so Ctrl without Shift matches nothing; an empty
        // action means nothing runs.
        QTest::newRow("Ctrl+Y is no key") << int(GDK_KEY_y) << ctrl << "";
        // An extra Shift on <Control>l no longer matches it.
        QTest::newRow("Ctrl+Shift+L is no key") << int(GDK_KEY_l) << ctrl + shift << "";
        QTest::newRow("Ctrl+Tab") << int(GDK_KEY_Tab) << ctrl << "otherPane";
        // The action lists <Control><Shift>ISO_Left_Tab, the keyval GDK reports for Tab with Shift
        // held, so Ctrl+Shift+Tab reaches the same action as Ctrl+Tab.
        QTest::newRow("Ctrl+Shift+Tab") << int(GDK_KEY_Tab) << ctrl + shift << "otherPane";
        QTest::newRow("Ctrl+PageDown") << int(GDK_KEY_Page_Down) << ctrl << "otherPane";
        QTest::newRow("Alt+Left") << int(GDK_KEY_Left) << alt << "back";
        // A plain letter runs nothing and is left to the field to type.
        QTest::newRow("L alone is typed") << int(GDK_KEY_l) << 0 << "";
    }
    void keysRunTheirAction()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, action);
        // Counts the triggered signal, which must fire once for a run and not at all when no key
        // matched.
        QSignalSpy triggered(actions_.get(), &Actions::triggered);
        realinput::keyClick(guint(key), GdkModifierType(modifiers));
        // At most one name, so one key never runs two actions.
        QCOMPARE(ran_, action.isEmpty() ? QStringList() : QStringList{action});
        QCOMPARE(triggered.size(), action.isEmpty() ? 0 : 1);
        // The window's key never reaches the text field.
        if (!action.isEmpty())
            QCOMPARE(seen_.keys.size(), 0);
    }

    void keysRunWhileATextFieldHasTheKeyboard()
    {
        // Plain letters are not window keys here: they go into the field.
        realinput::typeText("typed");
        realinput::keyClick(GDK_KEY_d, GDK_MOD1_MASK);
        realinput::keyClick(GDK_KEY_s, GDK_CONTROL_MASK);
        QCOMPARE(ran_, (QStringList{"addressBox", "siteInfo"}));
        // Neither Alt+D nor Ctrl+S changed the field's text, so the field never handled them.
        QCOMPARE(text(), QStringLiteral("typed"));
    }

    void capsLockChangesNoKey()
    {
        // Turns Caps Lock on, so Ctrl+L arrives with the lock state set; the action must still
        // run.
        realinput::keyClick(GDK_KEY_Caps_Lock);
        realinput::keyClick(GDK_KEY_l, GDK_CONTROL_MASK);
        // Keyboard state is real and outlasts this test, so Caps Lock is turned off again before
        // the next one.
        realinput::keyClick(GDK_KEY_Caps_Lock);
        // Exactly once: the Caps Lock presses themselves run nothing.
        QCOMPARE(ran_, QStringList{"addressBox"});
    }

    void aRuleDecidesEachTime_data()
    {
        QTest::addColumn<bool>("applies");
        QTest::newRow("the rule says yes: the window's") << true;
        QTest::newRow("the rule says no: the control's") << false;
    }
    void aRuleDecidesEachTime()
    {
        QFETCH(bool, applies);
        // Set before the press, since the rule is read each time the key arrives.
        escapeApplies_ = applies;
        realinput::keyClick(GDK_KEY_Escape);
        QCOMPARE(ran_, applies ? QStringList{"stop"} : QStringList());
        // When the rule says no, Escape goes on to the field as if no action had it.
        QCOMPARE(seen_.keys, applies ? QList<guint>() : QList<guint>{GDK_KEY_Escape});
        QCOMPARE(actions_->isEnabled("stop"), applies);
        // isEnabled and activate by name consult the same rule, so a refused action cannot be run
        // by name either.
        QCOMPARE(actions_->activate("stop"), applies);
    }

    void aClaimedKeyStaysWithTheControl_data()
    {
        QTest::addColumn<bool>("focusInside");
        QTest::newRow("the keyboard inside the claiming control") << true;
        QTest::newRow("the keyboard elsewhere") << false;
    }
    void aClaimedKeyStaysWithTheControl()
    {
        QFETCH(bool, focusInside);
        // A container that will claim Escape, holding a field of its own; it is packed into the
        // window, so cleanup destroys it with the window.
        GtkWidget* inner = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
        GtkWidget* field = gtk_entry_new();
        gtk_container_add(GTK_CONTAINER(inner), field);
        gtk_box_pack_start(GTK_BOX(box_), inner, FALSE, FALSE, 0);
        gtk_widget_show_all(inner);
        // The claim is on the container, yet it covers the field inside it: the keyboard in any
        // control within it counts.
        keyclaims::claim(inner, GDK_KEY_Escape);
        gtk_widget_grab_focus(focusInside ? field : entry_);
        realinput::keyClick(GDK_KEY_Escape);
        // With the keyboard outside the claiming container, Escape is the window's again.
        QCOMPARE(ran_, focusInside ? QStringList() : QStringList{"stop"});
        // Only the claimed key: the others are still the window's.
        realinput::keyClick(GDK_KEY_F6);
        QCOMPARE(ran_.last(), QStringLiteral("addressBox"));
    }

    void anActionWhoseContextIsGoneDoesNothing()
    {
        // A context deleted before its action runs; the action must not run afterwards.
        auto* context = new QObject;
        int runs = 0;
        actions_->add("gone", context, [&] { ++runs; }, {"F9"});
        delete context;
        // activate returns false rather than calling the action of a deleted context.
        QVERIFY(!actions_->activate("gone"));
        realinput::keyClick(GDK_KEY_F9);
        QCOMPARE(runs, 0);
        // With its action gone, F9 is no longer taken and reaches the field.
        QCOMPARE(seen_.keys, QList<guint>{GDK_KEY_F9});
    }

    void actionsRunByName()
    {
        // Running by name works for an action with no keys, and the result tells whether anything
        // ran.
        QVERIFY(actions_->activate("noKeys"));
        QVERIFY(!actions_->activate("missing"));
        QCOMPARE(ran_, QStringList{"noKeys"});
        guint key = 0;
        GdkModifierType modifiers{};
        // firstKey yields the first key in the action's list, parsed: "<Control>l" gives keyval l
        // with the Control mask, not Alt+D or F6.
        QVERIFY(actions_->firstKey("addressBox", &key, &modifiers));
        QCOMPARE(key, guint(GDK_KEY_l));
        QCOMPARE(modifiers, GDK_CONTROL_MASK);
        // An action without keys has no first key.
        QVERIFY(!actions_->firstKey("noKeys", &key, &modifiers));
    }

    void keysOfAnotherWindowAreNotTaken()
    {
        GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* field = gtk_entry_new();
        gtk_container_add(GTK_CONTAINER(other), field);
        gtk_widget_show_all(other);
        // The other window is now active, with its own field focused.
        QVERIFY(realinput::activate(other));
        realinput::keyClick(GDK_KEY_F6);
        // Actions attached to window_ do not take F6 pressed in another window.
        QCOMPARE(ran_, QStringList());
        gtk_widget_destroy(other);
    }

    // Exit closes the window, whose actions go with it, while its action runs.
    void anActionMayTakeItsActionsWithIt()
    {
        QObject* context = this;
        // The action destroys the very Actions object that is running it.
        actions_->add("exit", context, [this] { actions_.reset(); }, {"<Control>q"});
        realinput::keyClick(GDK_KEY_q, GDK_CONTROL_MASK);
        // The unique_ptr is null: the Actions object is gone.
        QVERIFY(!actions_);
        realinput::keyClick(GDK_KEY_F6);
        QCOMPARE(ran_, QStringList());
        // With no actions left, F6 reaches the field untaken.
        QCOMPARE(seen_.keys, QList<guint>{GDK_KEY_F6});
    }

    void theWindowMayGoFirst()
    {
        gtk_widget_destroy(window_);
        // A new window for cleanup to destroy, since cleanup always destroys window_.
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // Lets pending events run, so the old window's destruction has been processed before the
        // actions are reset.
        realinput::settle();
        actions_.reset();  // no handler left to take off a finalised window
    }
};

CORV_GTK_TEST_MAIN(tst_Actions)
#include "tst_actions.moc"
