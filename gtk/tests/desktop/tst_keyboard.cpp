// Nothing needs the mouse: Tab reaches every control in the defined order (a toolbar is one
// stop, its buttons reached by the arrow keys), the toolbar buttons press with Space and
// Enter, and only the menus have access keys. Keys go through the X server.
#include "controls/addressboxwidget.h"
#include "controls/menubar.h"
#include "controls/tabstripwidget.h"
#include "controls/toolbar.h"
#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "support/gtktest.h"
#include "support/mainwindowfixture.h"
#include "support/realinput.h"
#include "support/windowlookup.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>

namespace {

// Which top-level window a tab-order row drives: the two panes live in the main window, and the
// other two are dialogs.
enum class Window { SitePane, ServicePane, SavePassword, SetHomepage };

// A control's name as the window definition gives it: the nearest widget, the focused one
// or one around it, named by the program (GTK names the others after their type).
QString controlName(GtkWidget* w)
{
    // Climbs from the widget through its parents; a null widget, as when nothing has focus, ends
    // the loop at once.
    for (; w; w = gtk_widget_get_parent(w)) {
        const QString name = QString::fromUtf8(gtk_widget_get_name(w));
        // Widgets that GTK named itself carry their type name, starting "Gtk", so they are passed
        // over for the nearest enclosing widget the program named.
        if (!name.startsWith(QLatin1String("Gtk")))
            return name;
    }
    // Returned when nothing is focused or when no widget up the chain has a program-given name.
    return QStringLiteral("<none>");
}

QString focusedControl(GtkWindow* window) { return controlName(gtk_window_get_focus(window)); }

// Presses Tab (or Shift+Tab) until the focus comes back to where it started.
QStringList walk(GtkWindow* window, bool forward)
{
    // The starting control is the first entry; the walk ends when focus returns to it, so the
    // returned list does not repeat it at the end.
    QStringList seen{focusedControl(window)};
    // The cap of 40 presses ends the walk even when focus cycles without returning to the start; a
    // cycle trapped between two other controls gives 41 names and then the marker.
    for (int step = 0; step < 40; ++step) {
        if (forward)
            realinput::keyClick(GDK_KEY_Tab);
        else
            realinput::keyClick(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
        const QString name = focusedControl(window);
        // Only a return to the first control ends the walk; revisiting any other control just adds
        // it again.
        if (name == seen.first())
            return seen;
        seen << name;
    }
    // The marker makes the joined comparison fail with a readable tail instead of a silent
    // mismatch.
    return seen << QStringLiteral("<no way back>");
}

// Collects the button names of both toolbars, Toolbar1's first; toolbarCaptionsCarryNoShortcut
// uses it to count them.
QStringList allButtons(frmWeb& w)
{
    QStringList names;
    for (Toolbar* bar : {w.Toolbar1, w.Toolbar2})
        for (GtkWidget* button : bar->buttons())
            names << QString::fromUtf8(gtk_widget_get_name(button));
    return names;
}

}

Q_DECLARE_METATYPE(Window)

class tst_Keyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    // The main window after start-up, showing the pane of that tab, holding the keyboard.
    frmWeb& shownMainWindow(int tab)
    {
        frmWeb& w = f_->start();
        w.TabStrip1->selectTab(tab);
        w.showCentred();
        // QVERIFY returns from the function it sits in, which needs a void function; the lambda
        // lets a failed activation be recorded while this function still returns w.
        [&] { QVERIFY(realinput::activate(GTK_WIDGET(w.window()))); }();
        return w;
    }

private Q_SLOTS:
    // Each test function gets a fresh fixture, and cleanup destroys it before the next one starts.
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    void tabVisitsTheControlsInTheDefinedOrder_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QStringList>("expected");
        // A toolbar is one stop: Tab reaches its first button, Shift+Tab its last one.
        const QStringList site{"Toolbar1.back", "Web", "Urlbox", "TabStrip1"};
        const QStringList service{"TabStrip1", "Toolbar2.back", "Web2"};
        // Builds both a Tab row and a Shift+Tab row from one forward order, so each window's order
        // is written once.
        const auto rows = [](const char* name, Window window, const QStringList& order,
                             const QString& lastButton = {}) {
            QStringList reversed = order;
            // Going backward from the same start visits the remaining stops in reverse; the first
            // stays, the tail is reversed: {back, Web, Urlbox, TabStrip1} becomes {back,
            // TabStrip1, Urlbox, Web}.
            std::reverse(reversed.begin() + 1, reversed.end());
            if (!lastButton.isEmpty())
                reversed.replaceInStrings(QRegularExpression("^Toolbar.\\.back$"), lastButton);
            // Rows are named like "Save Password, Tab" and "Save Password, Shift+Tab".
            QTest::addRow("%s, Tab", name) << window << true << order;
            QTest::addRow("%s, Shift+Tab", name) << window << false << reversed;
        };
        rows("site-browser pane", Window::SitePane, site, "Toolbar1.help");
        rows("service pane", Window::ServicePane, service, "Toolbar2.help");
        // The dialog rows pass no last button, so the rename step is skipped for them.
        rows("Save Password", Window::SavePassword, {"save", "userTxt", "passTxt", "cancel"});
        rows("Set Homepage", Window::SetHomepage, {"setHomepageTextField", "Command1"});
    }
    void tabVisitsTheControlsInTheDefinedOrder()
    {
        QFETCH(Window, window);
        QFETCH(bool, forward);
        QFETCH(QStringList, expected);
        GtkWindow* top = nullptr;
        switch (window) {
            case Window::SitePane:
            case Window::ServicePane:
                // Tab index 2 shows the site-browser pane and index 1 the service pane; the same
                // numbering is used by the other tests.
                top = shownMainWindow(window == Window::SitePane ? 2 : 1).window();
                break;
            case Window::SavePassword:
                f_->create();
                f_->dialogs->form1().showModeless();
                top = f_->dialogs->form1().window();
                break;
            case Window::SetHomepage:
                f_->create();
                f_->dialogs->homepageForm().showModeless();
                top = f_->dialogs->homepageForm().window();
                break;
        }
        // Keys are delivered to whichever window holds the keyboard, so the chosen window must be
        // active before the first press.
        QVERIFY(realinput::activate(GTK_WIDGET(top)));
        // A toolbar stop is looked up by its button's name, such as "Toolbar1.back", which names
        // the tool item.
        GtkWidget* first = windowlookup::findByName(GTK_WIDGET(top), expected.first());
        QVERIFY(first);
        // The tool item itself is not what takes focus, its child button is; controlName climbs
        // from that child back to the item's name. The address box likewise takes focus in its
        // entry. The f_->window check lets dialog rows, which may have no main window, skip that
        // case.
        if (GTK_IS_TOOL_ITEM(first))
            first = gtk_bin_get_child(GTK_BIN(first));
        else if (f_->window && first == f_->window->Urlbox->widget())
            first = f_->window->Urlbox->entry();
        gtk_widget_grab_focus(first);
        // QTRY_COMPARE retries while events are processed, so a focus change that lands later
        // still passes.
        QTRY_COMPARE(focusedControl(top), expected.first());
        // Comparing joined strings makes a failure print both whole orders side by side.
        QCOMPARE(walk(top, forward).join(QStringLiteral(", ")),
                 expected.join(QStringLiteral(", ")));
    }

    void theKeyboardSwitchesPanes()
    {
        frmWeb& w = shownMainWindow(1);
        // Focus starts on the tab strip so that the arrow key acts on the tabs.
        gtk_widget_grab_focus(w.TabStrip1->widget());
        QCOMPARE(focusedControl(w.window()), QStringLiteral("TabStrip1"));
        // Right moves from tab 1 to tab 2, which must show Toolbar1 and the address box and hide
        // Toolbar2, as the checks below require.
        realinput::keyClick(GDK_KEY_Right);
        QCOMPARE(w.TabStrip1->SelectedIndex(), 2);
        QVERIFY(gtk_widget_get_visible(w.Toolbar1->widget()));
        QVERIFY(gtk_widget_get_visible(w.Urlbox->widget()));
        QVERIFY(!gtk_widget_get_visible(w.Toolbar2->widget()));
        // From the tab strip, Tab enters the shown toolbar at its first button.
        realinput::keyClick(GDK_KEY_Tab);
        QCOMPARE(focusedControl(w.window()), QStringLiteral("Toolbar1.back"));
        // The arrow keys go from button to button.
        realinput::keyClick(GDK_KEY_Right);
        QCOMPARE(focusedControl(w.window()), QStringLiteral("Toolbar1.forward"));
    }

    void aFocusedToolbarButtonPressesFromTheKeyboard_data()
    {
        QTest::addColumn<uint>("key");
        QTest::newRow("Space") << uint(GDK_KEY_space);
        QTest::newRow("Enter") << uint(GDK_KEY_Return);
        QTest::newRow("keypad Enter") << uint(GDK_KEY_KP_Enter);
    }
    void aFocusedToolbarButtonPressesFromTheKeyboard()
    {
        QFETCH(uint, key);
        frmWeb& w = shownMainWindow(2);
        // The spy records each ButtonClick; its first argument, the button name, is checked below.
        QSignalSpy clicks(w.Toolbar1, &Toolbar::ButtonClick);
        GtkWidget* forward = w.Toolbar1->button(QStringLiteral("forward"));
        QVERIFY(forward);
        // Focus goes to the tool item's child button, the widget that receives the key.
        gtk_widget_grab_focus(gtk_bin_get_child(GTK_BIN(forward)));
        // Calls made on the web control before the key are cleared, so only the key's effect is
        // compared.
        f_->web->clearCalls();
        realinput::keyClick(key);
        // QTRY_COMPARE waits, because the click happens only once the key has come back from the X
        // server.
        QTRY_COMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().toString(), QStringLiteral("forward"));
        // The forward button must reach the web control as exactly one GoForward call.
        QCOMPARE(f_->web->calls, QStringList{"GoForward"});
    }

    void onlyTheMenusHaveAccessKeys_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<uint>("letter");
        QTest::addColumn<QString>("menu");
        // Every letter is tried on both panes, since each pane shows a different toolbar.
        for (int tab : {1, 2}) {
            const char* pane = tab == 1 ? "service pane" : "site-browser pane";
            const auto row = [&](char letter, const char* menu) {
                // The keyval comes from the lower-case letter, so 'F' sends the keyval for 'f'
                // with Alt; the row is named "Alt+F, service pane".
                QTest::addRow("Alt+%c, %s", letter, pane)
                    << tab << uint(gdk_unicode_to_keyval(QChar(letter).toLower().unicode()))
                    << QString::fromLatin1(menu);
            };
            row('F', "mnuFile");
            row('N', "mnuNavigate");
            row('T', "mnuTools");
            row('H', "mnuHelp");
            // These letters get an empty menu name: Alt with them must open no menu and press no
            // button.
            for (char caption : {'B', 'S', 'R', 'L', 'P'})
                row(caption, "");
        }
    }
    void onlyTheMenusHaveAccessKeys()
    {
        QFETCH(int, tab);
        QFETCH(uint, letter);
        QFETCH(QString, menu);
        frmWeb& w = shownMainWindow(tab);
        QSignalSpy clicks1(w.Toolbar1, &Toolbar::ButtonClick);
        QSignalSpy clicks2(w.Toolbar2, &Toolbar::ButtonClick);
        Toolbar* shown = tab == 1 ? w.Toolbar2 : w.Toolbar1;
        // The keyboard starts inside the toolbar that the pane shows.
        gtk_widget_grab_focus(gtk_bin_get_child(GTK_BIN(shown->buttons().first())));

        // GDK_MOD1_MASK is the modifier that Alt sets under X.
        realinput::keyClick(letter, GDK_MOD1_MASK);
        const auto opened = [&](const char* name) {
            // A menu counts as open when its submenu is mapped.
            GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w.menus()->item(name)));
            return bool(gtk_widget_get_mapped(submenu));
        };
        // Waits only for the expected menu; rows with an empty name have nothing to wait for.
        if (!menu.isEmpty())
            QTRY_VERIFY(opened(menu.toLatin1().constData()));
        // Called before the checks that nothing else happened, so they are not made before the
        // key's effects could show.
        realinput::settle();
        for (const char* name : {"mnuFile", "mnuNavigate", "mnuTools", "mnuHelp"})
            QCOMPARE(opened(name), name == menu);
        QCOMPARE(clicks1.size() + clicks2.size(), 0);
        // Neither web control may have received any call from the key.
        QCOMPARE(f_->web->calls + f_->web2->calls, QStringList());
        // Escape closes the opened menu.
        if (!menu.isEmpty())
            realinput::keyClick(GDK_KEY_Escape);
    }

    // The captions show no underlined letter and take none: "&Back" is shown "Back".
    void toolbarCaptionsCarryNoShortcut()
    {
        // The window is started but not shown; the checks below only read the buttons' properties.
        frmWeb& w = f_->start();
        // Both toolbars together must hold 16 buttons.
        QCOMPARE(allButtons(w).size(), 16);
        for (Toolbar* bar : {w.Toolbar1, w.Toolbar2}) {
            for (GtkWidget* button : bar->buttons()) {
                const char* name = gtk_widget_get_name(button);
                // The button's name is the failure message, so a failure names the button.
                QVERIFY2(!gtk_tool_button_get_use_underline(GTK_TOOL_BUTTON(button)), name);
                GtkWidget* label = gtk_tool_button_get_label_widget(GTK_TOOL_BUTTON(button));
                QVERIFY2(label && GTK_IS_LABEL(label), name);
                // GDK_KEY_VoidSymbol is what GTK reports for a label without a mnemonic.
                QCOMPARE(gtk_label_get_mnemonic_keyval(GTK_LABEL(label)),
                         guint(GDK_KEY_VoidSymbol));
                // An '&' left in the shown text would mean the caption's marker was kept as a
                // literal character.
                QVERIFY2(!QString::fromUtf8(gtk_label_get_text(GTK_LABEL(label))).contains('&'),
                         name);
            }
        }
    }
};

CORV_GTK_TEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
