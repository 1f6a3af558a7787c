/*
 * Tests the main window's commands through MainWindowFixture. The fixture provides two recording
 * panes (web and web2), a recording shell, a settable service home and a temporary folder. Each
 * test builds a fresh fixture, selects a tab and clears the recordings. It then fires a menu item,
 * a toolbar key or a shortcut, and compares the pane calls, the files the shell opened and the
 * selected tab. In these tables, tab 1 goes with web2 and tab 2 with web.
 */
#include "account/form1.h"
#include "dialogs/sethomepageform.h"
#include "platform/addressbox.h"
#include "platform/tabstrip.h"
#include "platform/toolbar.h"
#include "support/mainwindowfixture.h"
#include "support/menus.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// The address that the "snipe" and "linksToURL" keys post to.
const QString kQueryTarget = kTestServiceHome + "/ca/features/findAddNewLinks.cfm";

// The names are sorted, so the comparison does not depend on the order of the top-level widgets.
QStringList visibleTopLevels()
{
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out << w->objectName();
    out.sort();
    return out;
}

}

class tst_Commands : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    frmWeb& w() { return *f_->window; }
    QString helpFile() const { return f_->dir.path() + "/help.html"; }

    // Recordings are cleared after start and the tab selection, so only the effects of the command
    // under test remain.
    void startOnTab(int tab)
    {
        f_->start();
        QVERIFY(w().TabStrip1->selectTab(tab));
        f_->web->clearCalls();
        f_->web2->clearCalls();
        f_->shell.opened.clear();
    }

    // Keys that are not on the toolbar get a button of their own, so that every key
    // arrives the way a click delivers it.
    void clickToolbar(int toolbar, const QString& key)
    {
        Toolbar* bar = toolbar == 1 ? w().Toolbar1 : w().Toolbar2;
        // A button is added only for a key the bar lacks, so existing buttons keep their own
        // setup.
        if (!bar->buttonAction(key))
            bar->addButton(key, key, QIcon(), QString());
        QVERIFY(bar->click(key));
    }

    // Toolbar keys that map straight onto a pane method of the same meaning.
    static QList<QPair<QString, QString>> paneKeys()
    {
        return {{"back", "GoBack"},
                {"forward", "GoForward"},
                {"stop", "Stop"},
                {"refresh", "Refresh"},
                {"print", "PrintWithPrompt"}};
    }

    void toolbarTable()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("expectedWeb");
        QTest::addColumn<QStringList>("expectedWeb2");
        QTest::addColumn<bool>("opensHelp");
        QTest::addColumn<int>("expectedTab");
    }

    void checkToolbarKey(int toolbar, int startTab)
    {
        QFETCH(QString, key);
        QFETCH(QStringList, expectedWeb);
        QFETCH(QStringList, expectedWeb2);
        QFETCH(bool, opensHelp);
        QFETCH(int, expectedTab);

        // A homepage file is written first, so "home" has an address to load.
        f_->writeFile("setHomepage.txt", "http://home.test/");
        startOnTab(startTab);
        w().Urlbox->setText("http://shown.test/");
        clickToolbar(toolbar, key);

        QCOMPARE(f_->web->calls, expectedWeb);
        QCOMPARE(f_->web2->calls, expectedWeb2);
        QCOMPARE(f_->shell.opened, opensHelp ? QStringList{helpFile()} : QStringList());
        QCOMPARE(w().TabStrip1->SelectedIndex(), expectedTab);
        // Running a toolbar key leaves the address box with no entries.
        QCOMPARE(w().Urlbox->count(), 0);
    }

private slots:
    // Without this, closing the main window in the exit test would quit the test application.
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup() { f_.reset(); }

    // The panes never loaded a document: print still goes to the pane, which decides.
    void menuPaneCommandsActOnTheSelectedTabsPane_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("expectedCall");
        const QList<QPair<QString, QString>> commands{{"mnuBack", "GoBack"},
                                                      {"mnuForward", "GoForward"},
                                                      {"mnuStop", "Stop"},
                                                      {"mnuRefresh", "Refresh"},
                                                      {"mnuPrint", "PrintWithPrompt"}};
        for (const auto& [item, call] : commands)
            for (int tab : {1, 2})
                QTest::addRow("%s on tab %d", qPrintable(item), tab) << item << tab << call;
    }
    void menuPaneCommandsActOnTheSelectedTabsPane()
    {
        QFETCH(QString, item);
        QFETCH(int, tab);
        QFETCH(QString, expectedCall);
        startOnTab(tab);
        QVERIFY(!f_->web->hasDocument() && !f_->web2->hasDocument());

        menuItem(w(), item)->trigger();

        // The command goes only to the selected tab's pane: web2 for tab 1, web for tab 2.
        QCOMPARE(f_->web2->calls, tab == 1 ? QStringList{expectedCall} : QStringList());
        QCOMPARE(f_->web->calls, tab == 2 ? QStringList{expectedCall} : QStringList());
        QCOMPARE(w().TabStrip1->SelectedIndex(), tab);
    }

    void toolbar1Keys_data()
    {
        toolbarTable();
        for (const auto& [key, call] : paneKeys())
            QTest::newRow(qPrintable(key))
                << key << QStringList{call} << QStringList() << false << 2;
        QTest::newRow("home") << "home" << QStringList{"load(http://home.test/)"} << QStringList()
                              << false << 2;
        // "snipe" and "linksToURL" post in web2 and switch to tab 1.
        QTest::newRow("snipe") << "snipe" << QStringList()
                               << QStringList{"post(" + kQueryTarget + ")"} << false << 1;
        QTest::newRow("linksToURL") << "linksToURL" << QStringList()
                                    << QStringList{"post(" + kQueryTarget + ")"} << false << 1;
        QTest::newRow("help") << "help" << QStringList() << QStringList() << true << 2;
        // Keys must match exactly: other case, a trailing space, an empty key or an unknown key
        // does nothing.
        for (const char* key : {"Back", "HOME", "Snipe", "linkstourl", "home ", "", "unknown"})
            QTest::addRow("\"%s\" does nothing", key)
                << key << QStringList() << QStringList() << false << 2;
    }
    void toolbar1Keys() { checkToolbarKey(1, 2); }

    void toolbar2Keys_data()
    {
        toolbarTable();
        for (const auto& [key, call] : paneKeys())
            QTest::newRow(qPrintable(key))
                << key << QStringList() << QStringList{call} << false << 1;
        // Toolbar2's home loads in web, not in its own pane, and switches to tab 2.
        QTest::newRow("home opens the homepage in the site-browser pane")
            << "home" << QStringList{"load(http://home.test/)"} << QStringList() << false << 2;
        QTest::newRow("help") << "help" << QStringList() << QStringList() << true << 1;
        // Keys that work on Toolbar1 and the menu do nothing on Toolbar2.
        for (const char* key : {"snipe", "linksToURL", "Back", "Print", "", "unknown"})
            QTest::addRow("\"%s\" does nothing", key)
                << key << QStringList() << QStringList() << false << 1;
    }
    void toolbar2Keys() { checkToolbarKey(2, 1); }

    void homeWithoutAHomepageFile_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("startTab");
        QTest::addColumn<bool>("fileIsFolder");
        QTest::addColumn<int>("expectedTab");
        QTest::addColumn<int>("expectedTabClicks");
        QTest::newRow("menu, no file") << "menu" << 1 << false << 1 << 0;
        QTest::newRow("menu, unreadable file") << "menu" << 1 << true << 1 << 0;
        QTest::newRow("Toolbar1, no file") << "Toolbar1" << 2 << false << 2 << 0;
        // Only Toolbar2's home switches to the site browser without a homepage file, and it does
        // so through one TabStrip Click; the menu and Toolbar1 emit no Click.
        QTest::newRow("Toolbar2, no file: still the site browser")
            << "Toolbar2" << 1 << false << 2 << 1;
        QTest::newRow("Toolbar2, unreadable file") << "Toolbar2" << 1 << true << 2 << 1;
    }
    void homeWithoutAHomepageFile()
    {
        QFETCH(QString, source);
        QFETCH(int, startTab);
        QFETCH(bool, fileIsFolder);
        QFETCH(int, expectedTab);
        QFETCH(int, expectedTabClicks);
        if (fileIsFolder)
            QVERIFY(QDir(f_->dir.path()).mkdir("setHomepage.txt"));
        startOnTab(startTab);
        QSignalSpy tabClicks(w().TabStrip1, &TabStrip::Click);

        if (source == "menu")
            menuItem(w(), "mnuDuzu")->trigger();
        else
            clickToolbar(source == "Toolbar1" ? 1 : 2, "home");

        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(f_->web2->calls, QStringList());
        QCOMPARE(w().TabStrip1->SelectedIndex(), expectedTab);
        QCOMPARE(tabClicks.count(), expectedTabClicks);
    }

    void homeOpensTheFilesWholeText_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expectedCalls");
        QTest::addColumn<int>("expectedTab");
        QTest::newRow("an address")
            << QByteArray("http://home.test/") << QStringList{"load(http://home.test/)"} << 2;
        // The pane reads the whole text as an address bar reads it.
        QTest::newRow("spaces and CR LF around it")
            << QByteArray("  http://home.test/a b \r\n")
            << QStringList{"load(http://home.test/a%20b)"} << 2;
        // The byte is read as Windows-1252 "é", and the pane loads the host in its IDNA form.
        QTest::newRow("a Windows-1252 byte") << QByteArray("http://caf\xe9.test/")
                                             << QStringList{"load(http://xn--caf-dma.test/)"} << 2;
        QTest::newRow("an empty file: nothing to open") << QByteArray() << QStringList() << 2;
        // When the pane refuses the address, tab 1 stays selected.
        QTest::newRow("refused by the pane: no change of tab")
            << QByteArray("javascript:alert(1)") << QStringList() << 1;
    }
    void homeOpensTheFilesWholeText()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expectedCalls);
        QFETCH(int, expectedTab);
        f_->writeFile("setHomepage.txt", file);
        startOnTab(1);

        menuItem(w(), "mnuDuzu")->trigger();

        QCOMPARE(f_->web->calls, expectedCalls);
        QCOMPARE(f_->web2->calls, QStringList());
        QCOMPARE(w().TabStrip1->SelectedIndex(), expectedTab);
        // Going home only reads the file; its bytes stay as written.
        QCOMPARE(f_->readFile("setHomepage.txt"), file);
    }

    void servicePagesOpenInTheServicePane_data()
    {
        QTest::addColumn<QString>("serviceHome");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("expectedCalls");
        QTest::addColumn<int>("expectedTab");
        QTest::newRow("Corvalent") << kTestServiceHome << "mnuTalvern"
                                   << QStringList{"load(" + kTestServiceHome + ")"} << 1;
        QTest::newRow("Corvalent FAQ")
            << kTestServiceHome << "mnuTalvernHomepage"
            << QStringList{"load(" + kTestServiceHome + "/faq.cfm)"} << 1;
        // A service home the pane refuses means no load and no change from tab 2.
        QTest::newRow("refused: no change of tab") << "no service"
                                                   << "mnuTalvernHomepage" << QStringList() << 2;
    }
    void servicePagesOpenInTheServicePane()
    {
        QFETCH(QString, serviceHome);
        QFETCH(QString, item);
        QFETCH(QStringList, expectedCalls);
        QFETCH(int, expectedTab);
        f_->serviceHome = serviceHome;
        startOnTab(2);

        menuItem(w(), item)->trigger();

        QCOMPARE(f_->web2->calls, expectedCalls);
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(w().TabStrip1->SelectedIndex(), expectedTab);
    }

    void helpOpensTheHelpFileOnly_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("shellAnswer");
        QTest::newRow("menu Contents") << "menu" << true;
        QTest::newRow("Toolbar1") << "Toolbar1" << true;
        QTest::newRow("Toolbar2") << "Toolbar2" << true;
        // Even when no program opens the file, the help file is the only thing tried: there are no
        // pane calls and no tab change.
        QTest::newRow("no program for the file: nothing else happens") << "menu" << false;
    }
    void helpOpensTheHelpFileOnly()
    {
        QFETCH(QString, source);
        QFETCH(bool, shellAnswer);
        // Each bar's help key is clicked from the other tab than its pane's, which checks that
        // help never changes the tab.
        startOnTab(source == "Toolbar1" ? 2 : 1);
        f_->shell.answer = shellAnswer;
        const int tab = w().TabStrip1->SelectedIndex();

        if (source == "menu")
            menuItem(w(), "mnuContents")->trigger();
        else
            clickToolbar(source == "Toolbar1" ? 1 : 2, "help");

        QCOMPARE(f_->shell.opened, QStringList{helpFile()});
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(f_->web2->calls, QStringList());
        QCOMPARE(w().TabStrip1->SelectedIndex(), tab);
    }

    void shortcutsRunTheirMenuItems_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("typingInTheAddressBox");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("expectedWeb");
        QTest::addColumn<QStringList>("expectedWeb2");
        QTest::addColumn<bool>("opensHelp");
        const QStringList print{"PrintWithPrompt"};
        QTest::newRow("Ctrl+P on the service tab")
            << 1 << false << int(Qt::Key_P) << QStringList() << print << false;
        // Ctrl+P while typing in the address box on tab 2 prints web and keeps the typed address.
        QTest::newRow("Ctrl+P in the address box")
            << 2 << true << int(Qt::Key_P) << print << QStringList() << false;
        QTest::newRow("Ctrl+H") << 1 << false << int(Qt::Key_H) << QStringList() << QStringList()
                                << true;
        QTest::newRow("Ctrl+H in the address box")
            << 2 << true << int(Qt::Key_H) << QStringList() << QStringList() << true;
    }
    void shortcutsRunTheirMenuItems()
    {
        QFETCH(int, tab);
        QFETCH(bool, typingInTheAddressBox);
        QFETCH(int, key);
        QFETCH(QStringList, expectedWeb);
        QFETCH(QStringList, expectedWeb2);
        QFETCH(bool, opensHelp);
        startOnTab(tab);
        w().show();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        QWidget* target = &w();
        if (typingInTheAddressBox) {
            w().Urlbox->setText("http://shown.test/");
            w().Urlbox->setFocus();
            target = w().Urlbox->lineEdit();
        }

        // The key goes to the address box's line edit when typing there, otherwise to the window
        // itself.
        QTest::keyClick(target, Qt::Key(key), Qt::ControlModifier);

        QCOMPARE(f_->web->calls, expectedWeb);
        QCOMPARE(f_->web2->calls, expectedWeb2);
        QCOMPARE(f_->shell.opened, opensHelp ? QStringList{helpFile()} : QStringList());
        // The address text is only checked for what was typed; otherwise it stays empty.
        QCOMPARE(w().Urlbox->text(),
                 typingInTheAddressBox ? QStringLiteral("http://shown.test/") : QString());
    }

    void exitClosesTheMainWindowAndTheSavePasswordDialog_data()
    {
        QTest::addColumn<QString>("openDialog");
        QTest::addColumn<QStringList>("stillOpen");
        QTest::newRow("no dialog open") << "" << QStringList();
        // Exit closes Save Password along with the main window, while Set Homepage stays open.
        QTest::newRow("Save Password closes too") << "Form1" << QStringList();
        QTest::newRow("Set Homepage stays open")
            << "setHomepageForm" << QStringList{"setHomepageForm"};
    }
    void exitClosesTheMainWindowAndTheSavePasswordDialog()
    {
        QFETCH(QString, openDialog);
        QFETCH(QStringList, stillOpen);
        startOnTab(1);
        w().show();
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        QWidget* dialog = nullptr;
        if (openDialog == "Form1") {
            w().mnuTalvernPassword_Click();
            dialog = f_->dialogs->form1IfCreated();
        } else if (openDialog == "setHomepageForm") {
            menuItem(w(), "mnuSetHomepage")->trigger();
            dialog = f_->dialogs->homepageFormIfCreated();
        }
        if (dialog) {
            QVERIFY(dialog->isVisible());
            // The dialog is named after its row so that visibleTopLevels can report it.
            dialog->setObjectName(openDialog);
        }

        menuItem(w(), "mnuExit")->trigger();

        QVERIFY(!w().isVisible());
        QCOMPARE(visibleTopLevels(), stillOpen);
        // Exit releases both panes.
        QVERIFY(f_->web->released());
        QVERIFY(f_->web2->released());
        if (dialog && !stillOpen.isEmpty()) {
            // The dialog left open is closed so that no visible window carries over to the next
            // test.
            dialog->close();
            QCOMPARE(visibleTopLevels(), QStringList());
        }
    }
};

QTEST_MAIN(tst_Commands)
#include "tst_commands.moc"
