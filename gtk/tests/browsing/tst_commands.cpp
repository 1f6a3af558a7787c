// The menu commands, both toolbars, the keys in no menu and the context-menu entries, on
// fake panes and controls: the menus act on the pane of the selected tab, each toolbar on
// its own pane; Home, the service pages and help open what they should and select the tab
// they should, and a failing step stops them.
#include "support/handlersfixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {

// Checks browsing::Commands on a HandlersFixture of fake panes, tab strip, address box, shell and
// find bars, which init builds anew for every row and cleanup drops. Tests begin through
// startOnTab, which clears what the fixture's start recorded, so each comparison sees only the
// effects of the command under test. Tab 1 shows web2, the service pane, and tab 2 shows web, the
// site browser; the checks read the panes' recorded calls and posts, the selected tab, the shell's
// opened files and the box's list. kQueryTarget is the address that snipe and linksToURL post to
// in web2.
const QString kQueryTarget = kTestServiceHome + "/ca/features/findAddNewLinks.cfm";
using Handler = void (browsing::Commands::*)();

// The menu items whose handlers act on the selected tab's pane, with the pane's call.
const QList<std::tuple<const char*, Handler, const char*>> kPaneItems{
    {"mnuBack", &browsing::Commands::mnuBack_Click, "GoBack"},
    {"mnuForward", &browsing::Commands::mnuForward_Click, "GoForward"},
    {"mnuStop", &browsing::Commands::mnuStop_Click, "Stop"},
    {"mnuRefresh", &browsing::Commands::mnuRefresh_Click, "Refresh"},
    {"mnuPrint", &browsing::Commands::mnuPrint_Click, "PrintWithPrompt"},
};

}

// Holds the fixture through a unique_ptr, so init can build a new one per row and a test can drop
// its commands while the fakes live on.
class tst_Commands : public QObject {
    Q_OBJECT
    std::unique_ptr<HandlersFixture> f_;

    browsing::Commands& c() { return *f_->commands; }
    // The path the shell is expected to be asked to open for help, inside the fixture's temporary
    // folder.
    QString helpFile() const { return f_->dir.path() + "/help.html"; }

    void startOnTab(int tab)
    {
        f_->start();
        QVERIFY(f_->tabs.selectTab(tab));
        // Clearing after both start and the tab selection leaves only the command's own calls in
        // the fakes.
        f_->web.clearCalls();
        f_->web2.clearCalls();
        f_->shell.opened.clear();
    }

    void clickToolbar(int toolbar, const QString& key)
    {
        if (toolbar == 1)
            c().Toolbar1_ButtonClick(key);
        else
            c().Toolbar2_ButtonClick(key);
    }

    // Results of the handlers that return one are discarded, and tests using this helper judge
    // only the effects; an unknown name fails the test.
    void runMenuItem(const QString& item)
    {
        if (item == "mnuDuzu")
            (void)c().mnuDuzu_Click();
        else if (item == "mnuTalvern")
            (void)c().mnuTalvern_Click();
        else if (item == "mnuTalvernHomepage")
            (void)c().mnuTalvernHomepage_Click();
        else if (item == "mnuContents")
            c().mnuContents_Click();
        else
            QFAIL(qPrintable("no such item " + item));
    }

    // The lower-case toolbar keys for the pane commands, each with the call it should record;
    // these are the same calls kPaneItems lists for the menus.
    static QList<QPair<QString, QString>> paneKeys()
    {
        return {{"back", "GoBack"},
                {"forward", "GoForward"},
                {"stop", "Stop"},
                {"refresh", "Refresh"},
                {"print", "PrintWithPrompt"}};
    }

    // Columns shared by both toolbar tables: the key, the calls each pane should record, whether
    // help opens, and the tab selected afterwards.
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

        f_->writeFile("setHomepage.txt", "http://home.test/");
        startOnTab(startTab);
        // The box shows an address, and the empty list at the end shows that no toolbar key
        // appends it.
        f_->box.setText("http://shown.test/");
        clickToolbar(toolbar, key);

        QCOMPARE(f_->web.calls, expectedWeb);
        QCOMPARE(f_->web2.calls, expectedWeb2);
        QCOMPARE(f_->shell.opened, opensHelp ? QStringList{helpFile()} : QStringList());
        QCOMPARE(f_->tabs.SelectedIndex(), expectedTab);
        QCOMPARE(f_->box.items().size(), 0);
    }

private Q_SLOTS:
    // Called before each row, so no fake state carries over from one row to the next.
    void init() { f_ = std::make_unique<HandlersFixture>(); }
    void cleanup() { f_.reset(); }

    // The panes never loaded a document: print still goes to the pane, which decides.
    void menuPaneCommandsActOnTheSelectedTabsPane_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("tab");
        // Five items on two tabs make ten rows; each row stores an index into kPaneItems rather
        // than the tuple itself.
        for (int i = 0; i < kPaneItems.size(); ++i)
            for (int tab : {1, 2})
                QTest::addRow("%s on tab %d", std::get<0>(kPaneItems[i]), tab) << i << tab;
    }
    void menuPaneCommandsActOnTheSelectedTabsPane()
    {
        QFETCH(int, item);
        QFETCH(int, tab);
        const auto& [name, handler, call] = kPaneItems[item];
        startOnTab(tab);
        // Neither pane has a document, so print too must reach a pane that has nothing to print.
        QVERIFY(!f_->web.hasDocument() && !f_->web2.hasDocument());

        (c().*handler)();

        const QStringList expected{QString::fromLatin1(call)};
        // Only the selected tab's pane records the call: mnuPrint on tab 1 gives web2
        // {"PrintWithPrompt"} and web nothing.
        QCOMPARE(f_->web2.calls, tab == 1 ? expected : QStringList());
        QCOMPARE(f_->web.calls, tab == 2 ? expected : QStringList());
        QCOMPARE(f_->tabs.SelectedIndex(), tab);
    }

    // Toolbar 1 starts on tab 2. Its pane keys act on web, home loads the homepage file's text
    // there, snipe and linksToURL post to kQueryTarget in web2 and select tab 1, and help opens
    // the help file only.
    void toolbar1Keys_data()
    {
        toolbarTable();
        for (const auto& [key, call] : paneKeys())
            QTest::newRow(qPrintable(key))
                << key << QStringList{call} << QStringList() << false << 2;
        QTest::newRow("home") << "home" << QStringList{"load(http://home.test/)"} << QStringList()
                              << false << 2;
        QTest::newRow("snipe") << "snipe" << QStringList()
                               << QStringList{"post(" + kQueryTarget + ")"} << false << 1;
        QTest::newRow("linksToURL") << "linksToURL" << QStringList()
                                    << QStringList{"post(" + kQueryTarget + ")"} << false << 1;
        QTest::newRow("help") << "help" << QStringList() << QStringList() << true << 2;
        // Keys must match exactly: a change of case, a trailing space, an empty key or an unknown
        // one does nothing.
        for (const char* key : {"Back", "HOME", "Snipe", "linkstourl", "home ", "", "unknown"})
            QTest::addRow("\"%s\" does nothing", key)
                << key << QStringList() << QStringList() << false << 2;
    }
    void toolbar1Keys() { checkToolbarKey(1, 2); }

    // Toolbar 2 starts on tab 1. Its pane keys act on web2, home still loads in web and selects
    // tab 2, and snipe and linksToURL are not among its keys.
    void toolbar2Keys_data()
    {
        toolbarTable();
        for (const auto& [key, call] : paneKeys())
            QTest::newRow(qPrintable(key))
                << key << QStringList() << QStringList{call} << false << 1;
        QTest::newRow("home opens the homepage in the site-browser pane")
            << "home" << QStringList{"load(http://home.test/)"} << QStringList() << false << 2;
        QTest::newRow("help") << "help" << QStringList() << QStringList() << true << 1;
        for (const char* key : {"snipe", "linksToURL", "Back", "Print", "", "unknown"})
            QTest::addRow("\"%s\" does nothing", key)
                << key << QStringList() << QStringList() << false << 1;
    }
    void toolbar2Keys() { checkToolbarKey(2, 1); }

    // Home with setHomepage.txt missing or unreadable loads nothing. The menu keeps the tab and
    // returns a failed Status, Toolbar1 keeps tab 2, and Toolbar2 still selects tab 2, which the
    // spy sees as one Click.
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
        // Created after startOnTab, so the tab selected at start is not counted.
        QSignalSpy tabClicks(&f_->tabs, &TabStrip::Click);

        if (source == "menu")
            QVERIFY(!c().mnuDuzu_Click().ok());
        else
            clickToolbar(source == "Toolbar1" ? 1 : 2, "home");

        QCOMPARE(f_->web.calls, QStringList());
        QCOMPARE(f_->web2.calls, QStringList());
        QCOMPARE(f_->tabs.SelectedIndex(), expectedTab);
        QCOMPARE(tabClicks.count(), expectedTabClicks);
    }

    // Home hands the file's whole content to web, leaves setHomepage.txt as it was, and selects
    // tab 2 unless the pane refuses the address.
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
        // The host holds a byte outside ASCII, and the row expects the pane to load it in its
        // ASCII-compatible form.
        QTest::newRow("a Windows-1252 byte") << QByteArray("http://caf\xe9.test/")
                                             << QStringList{"load(http://xn--caf-dma.test/)"} << 2;
        // No load is recorded, yet tab 2 is still selected; only a refusal by the pane, as in the
        // next row, keeps tab 1.
        QTest::newRow("an empty file: nothing to open") << QByteArray() << QStringList() << 2;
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

        (void)c().mnuDuzu_Click();

        QCOMPARE(f_->web.calls, expectedCalls);
        QCOMPARE(f_->web2.calls, QStringList());
        QCOMPARE(f_->tabs.SelectedIndex(), expectedTab);
        QCOMPARE(f_->readFile("setHomepage.txt"), file);
    }

    // Both service items load in web2 and select tab 1, starting from tab 2: mnuTalvern loads the
    // service home itself, and mnuTalvernHomepage appends /faq.cfm to it. A serviceHome that the
    // pane refuses records no load and leaves tab 2 selected.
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

        runMenuItem(item);

        QCOMPARE(f_->web2.calls, expectedCalls);
        QCOMPARE(f_->web.calls, QStringList());
        QCOMPARE(f_->tabs.SelectedIndex(), expectedTab);
    }

    // Help, from the menu or either toolbar, opens the help file through the shell and does
    // nothing else: no pane call and no change of tab, even when the shell reports it could not
    // open the file.
    void helpOpensTheHelpFileOnly_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("shellAnswer");
        QTest::newRow("menu Contents") << "menu" << true;
        QTest::newRow("Toolbar1") << "Toolbar1" << true;
        QTest::newRow("Toolbar2") << "Toolbar2" << true;
        QTest::newRow("no program for the file: nothing else happens") << "menu" << false;
    }
    void helpOpensTheHelpFileOnly()
    {
        QFETCH(QString, source);
        QFETCH(bool, shellAnswer);
        // Toolbar1 is tested from tab 2, and the others from tab 1.
        startOnTab(source == "Toolbar1" ? 2 : 1);
        // The shell's answer to the open request; false stands for no program for the file.
        f_->shell.answer = shellAnswer;
        const int tab = f_->tabs.SelectedIndex();

        if (source == "menu")
            runMenuItem("mnuContents");
        else
            clickToolbar(source == "Toolbar1" ? 1 : 2, "help");

        QCOMPARE(f_->shell.opened, QStringList{helpFile()});
        QCOMPARE(f_->web.calls, QStringList());
        QCOMPARE(f_->web2.calls, QStringList());
        QCOMPARE(f_->tabs.SelectedIndex(), tab);
    }

    // Exit closes the main window and then the "Save Password" dialog; the "Set Homepage"
    // dialog is not asked to close. A window kept open (a download the user keeps) keeps the
    // dialog open too.
    void exitClosesTheMainWindowAndTheSavePasswordDialog_data()
    {
        QTest::addColumn<bool>("windowCloses");
        QTest::addColumn<QStringList>("closed");
        // closed lists what was asked to close, in order: frmWeb first, then Form1 only if the
        // main window accepted.
        QTest::newRow("the window closes: Save Password too")
            << true << QStringList{"frmWeb", "Form1"};
        QTest::newRow("the window stays: so does the dialog") << false << QStringList{"frmWeb"};
    }
    void exitClosesTheMainWindowAndTheSavePasswordDialog()
    {
        QFETCH(bool, windowCloses);
        QFETCH(QStringList, closed);
        startOnTab(1);
        // Whether the fixture's main window accepts being closed.
        f_->windowCloses = windowCloses;
        c().mnuExit_Click();
        QCOMPARE(f_->closed, closed);
        QCOMPARE(f_->web.calls, QStringList());
        QCOMPARE(f_->web2.calls, QStringList());
    }

    // goToAddressBox selects tab 2 with exactly one Click, even when tab 2 is already selected,
    // then gives the box the keyboard with its text selected.
    void goToAddressBoxShowsTheSiteBrowser_data()
    {
        QTest::addColumn<int>("startTab");
        QTest::newRow("from the service tab") << 1;
        QTest::newRow("on the site browser") << 2;
    }
    void goToAddressBoxShowsTheSiteBrowser()
    {
        QFETCH(int, startTab);
        startOnTab(startTab);
        QSignalSpy tabClicks(&f_->tabs, &TabStrip::Click);
        c().goToAddressBox();
        QCOMPARE(f_->tabs.SelectedIndex(), 2);
        QCOMPARE(tabClicks.size(), 1);
        QVERIFY(f_->box.hasKeyboard);
        QVERIFY(f_->box.textSelected);
    }

    // showOtherPane swaps tabs 1 and 2, and gives the newly shown pane's page the keyboard only
    // when the pane it leaves had it.
    void showOtherPaneKeepsTheKeyboardOnThePage_data()
    {
        QTest::addColumn<int>("startTab");
        QTest::addColumn<bool>("onThePage");
        QTest::newRow("service page has the keyboard") << 1 << true;
        QTest::newRow("site page has the keyboard") << 2 << true;
        QTest::newRow("the keyboard elsewhere") << 2 << false;
    }
    void showOtherPaneKeepsTheKeyboardOnThePage()
    {
        QFETCH(int, startTab);
        QFETCH(bool, onThePage);
        startOnTab(startTab);
        // before is the pane shown on startTab, and after is the one shown once the tab swaps.
        FakePane& before = startTab == 1 ? f_->web2 : f_->web;
        FakePane& after = startTab == 1 ? f_->web : f_->web2;
        before.setPageFocus(onThePage);
        c().showOtherPane();
        QCOMPARE(f_->tabs.SelectedIndex(), startTab == 1 ? 2 : 1);
        QCOMPARE(after.hasPageFocus(), onThePage);
    }

    // escapeStops is true only when the pane in view is loading and its own find bar is closed; a
    // load in the other pane does not count.
    void escapeStopsOnlyALoadInView_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("loading");
        QTest::addColumn<bool>("barOpen");
        QTest::addColumn<bool>("stops");
        QTest::newRow("the site browser loading") << 2 << "site" << false << true;
        QTest::newRow("the service pane loading") << 1 << "service" << false << true;
        QTest::newRow("nothing loading") << 2 << "" << false << false;
        QTest::newRow("only the other pane loading") << 1 << "site" << false << false;
        QTest::newRow("loading with its find bar open") << 2 << "site" << true << false;
    }
    void escapeStopsOnlyALoadInView()
    {
        QFETCH(int, tab);
        QFETCH(QString, loading);
        QFETCH(bool, barOpen);
        QFETCH(bool, stops);
        startOnTab(tab);
        if (loading == "site")
            f_->web.fireLoadStarted();
        if (loading == "service")
            f_->web2.fireLoadStarted();
        (tab == 1 ? f_->serviceFindBar : f_->siteFindBar).setOpen(barOpen);
        QCOMPARE(c().escapeStops(), stops);
    }

    // Ctrl+F opens the find bar of the pane in view, and F3 searches again there, backward with
    // Shift. The other bar records nothing, and hideFindBars closes both.
    void findActsOnThePaneInView_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("again");
        QTest::addColumn<bool>("backward");
        QTest::addColumn<QString>("call");
        QTest::newRow("Ctrl+F, service tab") << 1 << false << false << "open";
        QTest::newRow("Ctrl+F, site browser") << 2 << false << false << "open";
        QTest::newRow("F3") << 2 << true << false << "findAgain";
        QTest::newRow("Shift+F3") << 1 << true << true << "findAgain(backward)";
    }
    void findActsOnThePaneInView()
    {
        QFETCH(int, tab);
        QFETCH(bool, again);
        QFETCH(bool, backward);
        QFETCH(QString, call);
        startOnTab(tab);
        c().findInSelectedPane(again, backward);
        QCOMPARE((tab == 1 ? f_->serviceFindBar : f_->siteFindBar).calls, QStringList{call});
        QCOMPARE((tab == 1 ? f_->siteFindBar : f_->serviceFindBar).calls, QStringList());
        c().hideFindBars();
        QVERIFY(!f_->serviceFindBar.isOpen() && !f_->siteFindBar.isOpen());
    }

    // Zoom moves web, shown on tab 2, through fixed levels rather than by a constant ratio: one
    // step in gives 1.1, two give 1.25, three out give 0.75, and step 0 returns to 1.0. Twelve
    // steps either way stop at 5.0 and 0.25.
    void zoomStepsThePaneInView_data()
    {
        QTest::addColumn<QList<int>>("steps");
        QTest::addColumn<qreal>("zoom");
        QTest::newRow("in") << QList<int>{1} << 1.1;
        QTest::newRow("in twice") << QList<int>{1, 1} << 1.25;
        QTest::newRow("out three times") << QList<int>{-1, -1, -1} << 0.75;
        QTest::newRow("back to 100 %") << QList<int>{1, 1, 0} << 1.0;
        QTest::newRow("stops at 500 %") << QList<int>(12, 1) << 5.0;
        QTest::newRow("stops at 25 %") << QList<int>(12, -1) << 0.25;
    }
    void zoomStepsThePaneInView()
    {
        QFETCH(QList<int>, steps);
        QFETCH(qreal, zoom);
        startOnTab(2);
        for (int step : steps)
            c().zoomSelectedPane(step);
        QCOMPARE(f_->web.zoomFactor(), zoom);
        // web2 is not in view, so its zoom stays at 1.0.
        QCOMPARE(f_->web2.zoomFactor(), 1.0);
    }

    // The entries offered depend on the pane and on whether the pointer is on a link; the service
    // pane offers none on its page.
    void contextMenuEntries_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("site browser, on a link")
            << "Web"
            << "http://l.test/"
            << QStringList{"Get site info for this link", "Get links to this link"};
        QTest::newRow("site browser, on the page")
            << "Web"
            << "" << QStringList{"Get site info", "Get links to URL"};
        QTest::newRow("service pane, on a link")
            << "Web2"
            << "http://l.test/"
            << QStringList{"Open link in Site Browser", "Get site info for this link",
                           "Get links to this link"};
        QTest::newRow("service pane, on the page") << "Web2"
                                                   << "" << QStringList();
    }
    void contextMenuEntries()
    {
        QFETCH(QString, pane);
        QFETCH(QString, link);
        QFETCH(QStringList, entries);
        // Every row starts on tab 1, so the site browser's entries are offered even when it is not
        // in view.
        startOnTab(1);
        f_->web.setUrl(QUrl("http://page.test/"));
        f_->web2.setUrl(QUrl("http://service.test/list"));
        FakePane& p = pane == "Web" ? f_->web : f_->web2;
        QStringList texts;
        for (const PaneContextMenu::Entry& e : p.fireContextMenuRequested(QUrl(link)))
            texts << e.text;
        QCOMPARE(texts, entries);
    }

    // Opening a service link loads it in web with spaces encoded and selects tab 2. The site-info
    // and links entries post a form to web2 and select tab 1, with searchType 0 for site info and
    // 1 for links, and the keyword is the link or, on the page, web's own address,
    // percent-encoded.
    void contextMenuEntriesDoTheirWork_data()
    {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("expectedWeb");
        QTest::addColumn<QByteArray>("postBody");
        QTest::addColumn<int>("expectedTab");
        QTest::newRow("open a service link in the site browser")
            << "Web2"
            << "http://l.test/a b" << 0 << QStringList{"load(http://l.test/a%20b)"} << QByteArray()
            << 2;
        QTest::newRow("site info for a link")
            << "Web"
            << "http://l.test/" << 0 << QStringList()
            << QByteArray("searchType=0&keyword=http%3A%2F%2Fl.test%2F") << 1;
        QTest::newRow("links to the page")
            << "Web"
            << "" << 1 << QStringList()
            << QByteArray("searchType=1&keyword=http%3A%2F%2Fpage.test%2F") << 1;
    }
    void contextMenuEntriesDoTheirWork()
    {
        QFETCH(QString, pane);
        QFETCH(QString, link);
        QFETCH(int, entry);
        QFETCH(QStringList, expectedWeb);
        QFETCH(QByteArray, postBody);
        QFETCH(int, expectedTab);
        startOnTab(pane == "Web" ? 2 : 1);
        f_->web.setUrl(QUrl("http://page.test/"));
        FakePane& p = pane == "Web" ? f_->web : f_->web2;
        const QList<PaneContextMenu::Entry> entries = p.fireContextMenuRequested(QUrl(link));
        entries.at(entry).choose();
        QCOMPARE(f_->web.calls, expectedWeb);
        // Exactly one post when a body is expected, none otherwise.
        QCOMPARE(f_->web2.posts.size(), postBody.isEmpty() ? 0 : 1);
        if (!postBody.isEmpty())
            QCOMPARE(f_->web2.posts.first().body, postBody);
        QCOMPARE(f_->tabs.SelectedIndex(), expectedTab);
        // The box keeps what it shows: the entries act on their own address.
        QCOMPARE(f_->box.text(), QString());
    }

    // Entries kept from a menu shown before Commands is destroyed do nothing when chosen
    // afterwards.
    void anEntryChosenAfterTheHandlersWentDoesNothing()
    {
        startOnTab(2);
        const QList<PaneContextMenu::Entry> entries =
            f_->web.fireContextMenuRequested(QUrl("http://l.test/"));
        // Destroys only the Commands; the fakes and the entries stay alive.
        f_->commands.reset();
        entries.first().choose();
        QCOMPARE(f_->web2.posts.size(), 0);
    }
};

QTEST_GUILESS_MAIN(tst_Commands)
#include "tst_commands.moc"
