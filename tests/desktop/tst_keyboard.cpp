// Nothing needs the mouse: Tab reaches every control in the defined order, the
// toolbar buttons press with Space and Enter, and only the menus have access keys.
#include "account/form1.h"
#include "dialogs/sethomepageform.h"
#include "platform/addressbox.h"
#include "platform/tabstrip.h"
#include "platform/toolbar.h"
#include "support/mainwindowfixture.h"
#include "support/menus.h"

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// Which top-level window a data row walks through; the Q_DECLARE_METATYPE below lets it be a QTest
// column.
enum class Window { SitePane, ServicePane, SavePassword, SetHomepage };

// A control's name as the window definition gives it; the address box's text line
// answers for the address box.
QString controlName(QWidget* w)
{
    if (!w)
        return QStringLiteral("<none>");
    // When an editable combo box takes the focus, the widget that actually holds it is the combo's
    // inner line edit; naming its parent instead gives the combo's own name, such as Urlbox.
    if (qobject_cast<QComboBox*>(w->parentWidget()))
        return w->parentWidget()->objectName();
    return w->objectName();
}

// Presses Tab (or Shift+Tab) until the focus comes back to where it started.
QStringList walk(bool forward)
{
    // The first entry is where the walk starts, and seeing that name again ends it.
    QStringList seen{controlName(QApplication::focusWidget())};
    // The 40-step cap stops a focus chain that cycles without returning to the start; the "<no way
    // back>" marker then makes the comparison fail and show the order walked.
    for (int step = 0; step < 40; ++step) {
        QWidget* from = QApplication::focusWidget();
        // If the focus is lost altogether, what was seen so far is returned, with no marker.
        if (!from)
            break;
        QTest::keyClick(from, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        const QString name = controlName(QApplication::focusWidget());
        // Compared by name, so the combo's line edit returning counts as the address box
        // returning.
        if (name == seen.first())
            return seen;
        seen << name;
    }
    return seen << QStringLiteral("<no way back>");
}

QStringList buttonNames(const char* toolbar, const QStringList& keys)
{
    QStringList out;
    for (const QString& key : keys)
        out << QLatin1String(toolbar) + QLatin1Char('.') + key;
    return out;
}

QList<QToolButton*> allToolButtons(frmWeb& w)
{
    // Buttons of both toolbars, whichever one is shown.
    return w.Toolbar1->buttons() + w.Toolbar2->buttons();
}

}

Q_DECLARE_METATYPE(Window)

class tst_Keyboard : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    // The main window after start-up, showing the pane of that tab, activated.
    frmWeb& shownMainWindow(int tab)
    {
        frmWeb& w = f_->start();
        // Tab 1 shows the service pane and tab 2 the site-browser pane, as the switch below maps
        // them.
        w.TabStrip1->selectTab(tab);
        w.show();
        // Activation is needed so the key clicks and focus changes reach this window.
        w.activateWindow();
        return w;
    }

private slots:
    // A fresh fixture for each test, so no window or focus state carries over.
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    void tabVisitsTheControlsInTheDefinedOrder_data()
    {
        QTest::addColumn<Window>("window");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<QStringList>("expected");
        const QStringList site =
            buttonNames("Toolbar1", {"back", "forward", "stop", "refresh", "home", "snipe",
                                     "linksToURL", "print", "help"})
            + QStringList{"Web", "Urlbox", "TabStrip1"};
        const QStringList service = QStringList{"TabStrip1"}
                                    + buttonNames("Toolbar2", {"back", "forward", "stop", "refresh",
                                                               "home", "print", "help"})
                                    + QStringList{"Web2"};
        // Each window both ways: Shift+Tab visits the same controls in reverse.
        const auto rows = [](const char* name, Window window, const QStringList& order) {
            QStringList reversed = order;
            // The first control stays first and the rest are reversed: {save, userTxt, passTxt,
            // cancel} becomes {save, cancel, passTxt, userTxt}, because Shift+Tab from the first
            // control goes to the last.
            std::reverse(reversed.begin() + 1, reversed.end());
            QTest::addRow("%s, Tab", name) << window << true << order;
            QTest::addRow("%s, Shift+Tab", name) << window << false << reversed;
        };
        rows("site-browser pane", Window::SitePane, site);
        rows("service pane", Window::ServicePane, service);
        rows("Save Password", Window::SavePassword, {"save", "userTxt", "passTxt", "cancel"});
        rows("Set Homepage", Window::SetHomepage, {"setHomepageTextField", "Command1"});
    }
    void tabVisitsTheControlsInTheDefinedOrder()
    {
        QFETCH(Window, window);
        QFETCH(bool, forward);
        QFETCH(QStringList, expected);
        QWidget* top = nullptr;
        switch (window) {
            case Window::SitePane:
            case Window::ServicePane:
                top = &shownMainWindow(window == Window::SitePane ? 2 : 1);
                break;
            case Window::SavePassword:
                // The dialogs come from the fixture after create(), not through the main window's
                // start().
                f_->create();
                top = &f_->dialogs->form1();
                f_->dialogs->form1().showModeless();
                break;
            case Window::SetHomepage:
                f_->create();
                top = &f_->dialogs->homepageForm();
                f_->dialogs->homepageForm().showModeless();
                break;
        }
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top));
        // The walk must begin on the row's first control, so the focus is put there and checked
        // before walking.
        QWidget* first = top->findChild<QWidget*>(expected.first());
        QVERIFY(first);
        first->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(controlName(QApplication::focusWidget()), expected.first());
        // Joined into strings so a failure prints the whole order walked next to the expected one.
        QCOMPARE(walk(forward).join(QStringLiteral(", ")), expected.join(QStringLiteral(", ")));
    }

    void theKeyboardSwitchesPanes()
    {
        frmWeb& w = shownMainWindow(1);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.TabStrip1->setFocus(Qt::TabFocusReason);
        // From tab 1, Right selects tab 2, which must show Toolbar1 and the address box and hide
        // Toolbar2.
        QTest::keyClick(w.TabStrip1, Qt::Key_Right);
        QCOMPARE(w.TabStrip1->SelectedIndex(), 2);
        QVERIFY(w.Toolbar1->isVisible() && w.Urlbox->isVisible() && !w.Toolbar2->isVisible());
        QTest::keyClick(w.TabStrip1, Qt::Key_Tab);
        // Tab from the strip wraps to the first control in the site-browser order, the Back
        // button.
        QCOMPARE(controlName(QApplication::focusWidget()), QStringLiteral("Toolbar1.back"));
    }

    void aFocusedToolbarButtonPressesFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void aFocusedToolbarButtonPressesFromTheKeyboard()
    {
        QFETCH(int, key);
        frmWeb& w = shownMainWindow(2);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy clicks(w.Toolbar1, &Toolbar::ButtonClick);
        QToolButton* forward = w.Toolbar1->findChild<QToolButton*>("Toolbar1.forward");
        QVERIFY(forward);
        forward->setFocus(Qt::TabFocusReason);
        // A keypad Enter arrives with the keypad modifier, so it is sent that way to match a real
        // key press.
        const Qt::KeyboardModifiers mods =
            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
        QTest::keyClick(forward, Qt::Key(key), mods);
        // One key press gives exactly one click; QTRY waits in case the click is delivered later.
        QTRY_COMPARE(clicks.size(), 1);
        QCOMPARE(clicks.first().first().toString(), QStringLiteral("forward"));
        // The click carries the button's key and reaches the fake web view as GoForward.
        QCOMPARE(f_->web->calls.last(), QStringLiteral("GoForward"));
    }

    void onlyTheMenusHaveAccessKeys_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<QString>("menu");
        // Every letter is tried on both panes, since each shows a different toolbar.
        for (int tab : {1, 2}) {
            const QString pane =
                tab == 1 ? QStringLiteral("service pane") : QStringLiteral("site-browser pane");
            const auto row = [&](QChar letter, const char* menu) {
                QTest::addRow("Alt+%c, %s", letter.toLatin1(), qPrintable(pane))
                    << tab << letter << QString::fromLatin1(menu);
            };
            row('F', "mnuFile");
            row('N', "mnuNavigate");
            row('T', "mnuTools");
            row('H', "mnuHelp");
            // An empty menu name means Alt with this letter must open no menu and press no button.
            for (QChar caption : {'B', 'S', 'R', 'L', 'P'})
                row(caption, "");
        }
    }
    void onlyTheMenusHaveAccessKeys()
    {
        QFETCH(int, tab);
        QFETCH(QChar, letter);
        QFETCH(QString, menu);
        frmWeb& w = shownMainWindow(tab);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy clicks1(w.Toolbar1, &Toolbar::ButtonClick);
        QSignalSpy clicks2(w.Toolbar2, &Toolbar::ButtonClick);
        (tab == 1 ? w.Toolbar2 : w.Toolbar1)->buttons().first()->setFocus(Qt::TabFocusReason);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key(letter.unicode()), Qt::AltModifier);
        if (!menu.isEmpty()) {
            QMenu* opened = w.menuBar()->findChild<QMenu*>(menu);
            QVERIFY(opened);
            QTRY_VERIFY(opened->isVisible());
        }
        // Lets any menu the key would open appear before all four are checked.
        QCoreApplication::processEvents();
        for (const char* name : {"mnuFile", "mnuNavigate", "mnuTools", "mnuHelp"})
            QCOMPARE(::menu(w, name)->isVisible(), name == menu);
        // No toolbar button was pressed on either toolbar.
        QCOMPARE(clicks1.size() + clicks2.size(), 0);
    }

    void toolbarCaptionsCarryNoShortcut()
    {
        frmWeb& w = f_->start();
        // The window defines no QShortcut objects at all.
        QVERIFY(w.findChildren<QShortcut*>().isEmpty());
        for (QToolButton* button : allToolButtons(w)) {
            QVERIFY2(button->shortcut().isEmpty(), qPrintable(button->objectName()));
            // An empty mnemonic means the caption has no & marking an access key.
            QVERIFY2(QKeySequence::mnemonic(button->text()).isEmpty(),
                     qPrintable(button->objectName()));
        }
    }
};

// QTEST_MAIN, because these tests show real widgets and need a full QApplication.
QTEST_MAIN(tst_Keyboard)
#include "tst_keyboard.moc"
