/*
 * Drives the main browser window through a fixture that supplies a temporary application folder,
 * two fake panes (web for the site browser, web2 for the service) and the dialogs, then checks
 * what start-up, tab clicks, resizing, menus, toolbars and the status bar do. Each test builds a
 * fresh fixture in init(); calling start() runs start-up against the files written beforehand.
 * Sizes and positions are compared in twips turned into pixels through twips::toPixels, so the
 * expected layout is written in the same units the window code uses.
 */
#include "account/form1.h"
#include "dialogs/sethomepageform.h"
#include "files/textfiles.h"
#include "platform/addressbox.h"
#include "platform/statusbar.h"
#include "platform/tabstrip.h"
#include "platform/toolbar.h"
#include "platform/twips.h"
#include "support/mainwindowfixture.h"
#include "support/menus.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

class tst_FrmWeb : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    // Turns a twips position into the pixel point the widgets report, so expected positions can be
    // written in twips.
    static QPoint at(int leftTwips, int topTwips)
    {
        return {twips::toPixels(leftTwips), twips::toPixels(topTwips)};
    }

private slots:
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    // The fixture is destroyed first, and only then must no file number still be taken, so every
    // file the window opened during the test has to be released by then.
    void cleanup()
    {
        f_.reset();
        QCOMPARE(files::FileNumbers::takenCount(), 0);
    }

    // With no state files at all, start-up loads nothing in either pane, writes the service home
    // into setInit.txt, and creates neither the homepage file, the credentials file nor either
    // dialog.
    void firstStartWithNoFiles()
    {
        frmWeb& w = f_->start();
        QCOMPARE(f_->web2->calls, QStringList());
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(f_->readFile("setInit.txt"), kTestServiceHome.toLatin1());
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Ready."));
        QCOMPARE(w.StatusBar1->panelText(2), QStringLiteral("Online."));
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
        QCOMPARE(w.Urlbox->text(), QString());
        QCOMPARE(w.Urlbox->count(), 0);
        QVERIFY(!QFile::exists(f_->path("setHomepage.txt")));
        QVERIFY(!QFile::exists(f_->path("pd1.txt")));
        QVERIFY(!f_->dialogs->homepageFormIfCreated());
        QVERIFY(!f_->dialogs->form1IfCreated());
    }

    // setInit.txt names a first-run page: web2 loads it once, and start-up then overwrites the
    // file with the service home.
    void aFirstRunPageIsShownOnceThenTheServiceHome()
    {
        f_->writeFile("setInit.txt", "http://first-run.test/welcome");
        f_->writeFile("setHomepage.txt", "http://home.test/");
        f_->start();
        QCOMPARE(f_->web2->calls, QStringList{"load(http://first-run.test/welcome)"});
        QCOMPARE(f_->web->calls, QStringList{"load(http://home.test/)"});
        QCOMPARE(f_->readFile("setInit.txt"), kTestServiceHome.toLatin1());

        // The second start finds the service home in setInit.txt, so web2 loads that instead, and
        // the stored homepage is left untouched.
        f_->start();
        QCOMPARE(f_->web2->calls, QStringList{"load(" + kTestServiceHome + ")"});
        QCOMPARE(f_->readFile("setHomepage.txt"), QByteArray("http://home.test/"));
    }

    void startupSkipsFailingSteps_data()
    {
        QTest::addColumn<bool>("setInitIsFolder");
        QTest::addColumn<bool>("panesRefuse");
        QTest::newRow("setInit.txt cannot be written") << true << false;
        QTest::newRow("the panes refuse every address") << false << true;
    }
    void startupSkipsFailingSteps()
    {
        QFETCH(bool, setInitIsFolder);
        QFETCH(bool, panesRefuse);
        // A folder named setInit.txt makes writing that file fail; start-up has to carry on past
        // it.
        if (setInitIsFolder)
            QDir(f_->dir.path()).mkdir("setInit.txt");
        // Texts no pane reads an address in, a service address no form can be posted to.
        const QByteArray home = panesRefuse ? "home page" : "http://home.test/";
        // A javascript: address and an ftp service address are texts the fake panes refuse, so no
        // load is recorded and the login post is refused.
        if (panesRefuse) {
            f_->writeFile("setInit.txt", "javascript:alert('init')");
            f_->serviceHome = QStringLiteral("ftp://service.test");
        }
        f_->writeFile("setHomepage.txt", home);
        // pd1.txt is given content so that start-up reaches the login step; a post is expected
        // unless the panes refuse.
        f_->writeFile("pd1.txt", "\x85\xdc");
        frmWeb& w = f_->start();
        QCOMPARE(f_->web->calls, panesRefuse ? QStringList() : QStringList{"load(" + home + ")"});
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Ready."));
        QCOMPARE(w.StatusBar1->panelText(2), QStringLiteral("Online."));
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
        // The folder must still be there afterwards, showing start-up did not delete it in order
        // to write the file.
        QCOMPARE(QFileInfo(f_->path("setInit.txt")).isDir(), setInitIsFolder);
        // The login step ran (and was refused, when the service cannot take a post) and
        // start-up still ended.
        QCOMPARE(f_->web2->posts.size(), panesRefuse ? 0 : 1);
        // When the file can be written it ends up holding the service address, including the
        // changed ftp one in the refusing row.
        if (!setInitIsFolder)
            QCOMPARE(f_->readFile("setInit.txt"), f_->serviceHome.toLatin1());
    }

    // An installed copy: the application folder is read-only to the user, so the state
    // files are read and written in the state folder, and help.html still comes from the
    // application folder.
    void stateFilesLiveInTheStateFolder()
    {
        // The temporary folder is removed when the test returns, taking every state file written
        // there with it.
        QTemporaryDir state;
        f_->stateFolder = state.path();
        const auto inState = [&](const QString& name) { return state.filePath(name); };
        // A file that cannot be opened reads as "<missing>", so a comparison fails visibly instead
        // of matching empty content.
        const auto bytes = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
        };
        // Decoys in the application folder that must not be read.
        f_->writeFile("setInit.txt", "http://app-folder.test/init");
        f_->writeFile("setHomepage.txt", "http://app-folder.test/home");
        {
            QFile file(inState("setHomepage.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("http://state.test/home");
        }

        frmWeb& w = f_->start();
        QCOMPARE(w.stateFolder(), state.path());
        QCOMPARE(w.appFolder(), f_->dir.path());
        // No setInit.txt exists in the state folder, so there is no first-run load even though the
        // decoy in the application folder names one.
        QCOMPARE(f_->web2->calls, QStringList());
        QCOMPARE(f_->web->calls, QStringList{"load(http://state.test/home)"});
        // setInit.txt is created in the state folder, while the decoy in the application folder
        // keeps its bytes.
        QCOMPARE(bytes(inState("setInit.txt")), kTestServiceHome.toLatin1());
        QCOMPARE(f_->readFile("setInit.txt"), QByteArray("http://app-folder.test/init"));

        // The homepage dialog shows the state folder's homepage and writes the new one back there,
        // leaving the application folder's copy alone.
        setHomepageForm& homepage = f_->dialogs->homepageForm();
        homepage.showModeless();
        QCOMPARE(homepage.setHomepageTextField->text(), QStringLiteral("http://state.test/home"));
        homepage.setHomepageTextField->setText(QStringLiteral("http://state.test/new"));
        homepage.Command1_Click();
        QCOMPARE(bytes(inState("setHomepage.txt")), QByteArray("http://state.test/new"));
        QCOMPARE(f_->readFile("setHomepage.txt"), QByteArray("http://app-folder.test/home"));

        // Calls are cleared so that only the load made by the mnuDuzu item is compared.
        f_->web->clearCalls();
        menuItem(w, "mnuDuzu")->trigger();
        QCOMPARE(f_->web->calls, QStringList{"load(http://state.test/new)"});

        // Saving credentials creates pd1.txt in the state folder and none in the application
        // folder.
        Form1& password = f_->dialogs->form1();
        password.showModeless();
        password.userTxt->setText(QStringLiteral("user"));
        password.passTxt->setText(QStringLiteral("secret"));
        password.save_Click();
        QVERIFY(QFile::exists(inState("pd1.txt")));
        QVERIFY(!QFile::exists(f_->path("pd1.txt")));

        // The next start finds the stored credentials there and logs in.
        f_->start();
        QTRY_VERIFY(!f_->web2->posts.isEmpty());

        // The list of opened paths is cleared so that only the help item's result is compared.
        f_->shell.opened.clear();
        menuItem(*f_->window, "mnuContents")->trigger();
        QCOMPARE(f_->shell.opened, QStringList{f_->path("help.html")});
    }

    // Every expected position is in twips; both toolbars share the top-left corner and both panes
    // start 1400 twips down.
    void controlsStandWhereStartUpPutsThem()
    {
        frmWeb& w = f_->start();
        QCOMPARE(w.Toolbar1->pos(), at(0, 0));
        QCOMPARE(w.Toolbar2->pos(), at(0, 0));
        QCOMPARE(w.Web->widget()->pos(), at(0, 1400));
        QCOMPARE(w.Web2->widget()->pos(), at(0, 1400));
        QCOMPARE(w.Urlbox->pos(), at(840, 1080));
        QCOMPARE(w.picboxAddress->geometry(), twips::rect(120, 1080, 615, 255));
        QCOMPARE(w.Toolbar1->size(), QSize(twips::toPixels(11595), twips::toPixels(540)));
        // The tab strip lies behind every other control.
        QCOMPARE(w.centralWidget()->children().indexOf(w.TabStrip1), 0);
        QCOMPARE(w.windowTitle(), QStringLiteral("Dure Rudaruza RAZ udi Zuv IRA Radu"));
    }

    // The window is only created and not started, and the client area, meaning the full height
    // without the menu bar, must be 11775 by 9810 twips.
    void clientAreaIsTheDefinedSize()
    {
        frmWeb& w = f_->create();
        w.showCentred();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.width(), twips::toPixels(11775));
        QCOMPARE(w.height() - w.menuBar()->height(), twips::toPixels(9810));
        // The central widget and the status bar together fill that height exactly.
        QCOMPARE(w.centralWidget()->height() + w.StatusBar1->height(), twips::toPixels(9810));
    }

    // Tab numbers are one-based here: 1 is the service tab and 2 the site browser.
    void tabClickShowsOnePane_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("then");
        QTest::newRow("service tab") << 2 << 1;
        QTest::newRow("site-browser tab") << 1 << 2;
        QTest::newRow("service tab again") << 1 << 1;
        QTest::newRow("site-browser tab again") << 2 << 2;
    }
    void tabClickShowsOnePane()
    {
        QFETCH(int, first);
        QFETCH(int, then);
        frmWeb& w = f_->start();
        w.TabStrip1->selectTab(first);
        // Hide everything so that the handler's own work is what shows.
        for (QWidget* c : {w.Web->widget(), w.Web2->widget(), static_cast<QWidget*>(w.Toolbar1),
                           static_cast<QWidget*>(w.Toolbar2), static_cast<QWidget*>(w.Label1),
                           static_cast<QWidget*>(w.Urlbox)})
            then == first ? c->hide() : void();
        w.TabStrip1->selectTab(then);
        const bool site = then == 2;
        QCOMPARE(!w.Web->widget()->isHidden(), site);
        QCOMPARE(!w.Toolbar1->isHidden(), site);
        QCOMPARE(!w.Label1->isHidden(), site);
        QCOMPARE(!w.Urlbox->isHidden(), site);
        QCOMPARE(!w.Web2->widget()->isHidden(), !site);
        QCOMPARE(!w.Toolbar2->isHidden(), !site);
        // The address picture box stays visible whichever tab is chosen.
        QVERIFY(!w.picboxAddress->isHidden());
        // Switching tabs must not load or call anything in either pane.
        QVERIFY(f_->web->calls.isEmpty() && f_->web2->calls.isEmpty());
    }

    void aClickOnTheSelectedTabRunsTheHandlerAgain()
    {
        frmWeb& w = f_->start();
        int clicks = 0;
        connect(w.TabStrip1, &TabStrip::Click, this, [&clicks] { ++clicks; });
        w.show();
        // tabRect takes zero-based indexes: tabRect(0) is the already selected tab 1, and clicking
        // it must still emit Click. Clicking tabRect(1) then selects tab 2.
        QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(0).center());
        QCOMPARE(clicks, 1);
        QTest::mouseClick(w.TabStrip1, Qt::LeftButton, {}, w.TabStrip1->tabRect(1).center());
        QCOMPARE(clicks, 2);
        QCOMPARE(w.TabStrip1->SelectedIndex(), 2);
    }

    // Widths are converted at 15 twips per pixel: 900 px is 13500 twips, giving a pane 13400 twips
    // wide. 700 px high is 10500 twips, giving a pane 8210 twips high.
    void resizeFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<bool>("heightsApply");
        QTest::addColumn<bool>("urlboxApplies");
        QTest::newRow("normal") << QSize(900, 700) << true << true;
        // 100 px is 1500 twips, below the 2290 twips the pane height subtracts, so heights keep
        // their earlier values.
        QTest::newRow("low: heights skipped") << QSize(900, 100) << false << true;
        // 200 px is exactly 3000 twips, leaving the address box no width, so it keeps its earlier
        // width.
        QTest::newRow("3000 twips wide: address box kept") << QSize(200, 700) << true << false;
        QTest::newRow("tiny: only widths") << QSize(20, 20) << false << false;
    }
    void resizeFollowsTheWindow()
    {
        QFETCH(QSize, outer);
        QFETCH(bool, heightsApply);
        QFETCH(bool, urlboxApplies);
        frmWeb& w = f_->start();
        // Without a smaller minimum the window could not be made as small as the 20 by 20 row
        // needs.
        w.setMinimumSize(1, 1);
        // A known 800 by 600 layout is set first, so the "kept" values compared below are the ones
        // from that size.
        w.resize(800, 600);
        w.Form_Resize();
        const QSize paneBefore = w.Web->widget()->size();
        const int urlboxBefore = w.Urlbox->width();
        w.resize(outer);
        w.Form_Resize();
        // Pixels are multiplied by 15 to get twips, the same ratio the row labels assume.
        const float W = outer.width() * 15.0f, H = outer.height() * 15.0f;
        const QSize pane(twips::toPixels(W - 100),
                         heightsApply ? twips::toPixels(H - 2290) : paneBefore.height());
        QCOMPARE(w.Web->widget()->size(), pane);
        QCOMPARE(w.Web2->widget()->size(), pane);
        QCOMPARE(w.TabStrip1->size(), pane);
        QCOMPARE(w.Urlbox->width(), urlboxApplies ? twips::toPixels(W - 3000) : urlboxBefore);
        QCOMPARE(w.Web->widget()->pos(), at(0, 1400));
    }

    // Minimising and restoring must leave the pane and tab strip sizes as they were, so the resize
    // handler must not shrink them to the minimised size.
    void minimiseAndRestoreKeepTheLayout()
    {
        frmWeb& w = f_->start();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QSize pane = w.Web2->widget()->size();
        w.showMinimized();
        w.showNormal();
        QCOMPARE(w.Web2->widget()->size(), pane);
        QCOMPARE(w.TabStrip1->size(), pane);
    }

    void menusAreAsDefined()
    {
        frmWeb& w = f_->create();
        // Each caption gains " (hidden)" when the action is invisible and its shortcut when it has
        // one, so a single list checks the text, the visibility and the keys.
        const auto captions = [](QMenu* m) {
            QStringList out;
            for (QAction* a : m->actions())
                out << a->text() + (a->isVisible() ? "" : " (hidden)")
                           + (a->shortcut().isEmpty() ? "" : " " + a->shortcut().toString());
            return out;
        };
        QCOMPARE(captions(menu(w, "mnuFile")), (QStringList{"&Print Ctrl+P", "&Exit"}));
        QCOMPARE(captions(menu(w, "mnuNavigate")),
                 (QStringList{"&Back", "&Forward", "&Stop", "&Refresh", "&Home", "&Corvalent"}));
        QCOMPARE(captions(menu(w, "mnuTools")),
                 (QStringList{"&Get site info Ctrl+S", "&Get links to URL",
                              "&Set site browser homepage", "&Store Corvalent password (hidden)"}));
        QCOMPARE(captions(menu(w, "mnuHelp")), (QStringList{"&Contents Ctrl+H", "&Corvalent FAQ"}));
        // The password item is disabled right after creation.
        QVERIFY(!menuItem(w, "mnuTalvernPassword")->isEnabled());
        QStringList bar;
        for (QAction* a : w.menuBar()->actions())
            bar << a->text();
        QCOMPARE(bar, (QStringList{"&File", "&Navigate", "&Tools", "&Help"}));
    }

    void toolbarsAndTabsAreAsDefined()
    {
        frmWeb& w = f_->create();
        QCOMPARE(w.Toolbar1->keys(), (QStringList{"back", "forward", "stop", "refresh", "home",
                                                  "snipe", "linksToURL", "print", "help"}));
        QCOMPARE(w.Toolbar2->keys(),
                 (QStringList{"back", "forward", "stop", "refresh", "home", "print", "help"}));
        QCOMPARE(w.Toolbar1->buttonAction("forward")->toolTip(), QStringLiteral("&Forward"));
        QCOMPARE(w.Toolbar1->buttonAction("back")->text(), QStringLiteral("&Back"));
        // Toolbar1 buttons are 1080 twips wide, Toolbar2 buttons 810, and all are 540 high, each
        // with an icon.
        for (Toolbar* bar : {w.Toolbar1, w.Toolbar2}) {
            const int width = twips::toPixels(bar == w.Toolbar1 ? 1080 : 810);
            for (const QString& key : bar->keys()) {
                QWidget* button = bar->widgetForAction(bar->buttonAction(key));
                QCOMPARE(button->size(), QSize(width, twips::toPixels(540)));
                QVERIFY(!bar->buttonAction(key)->icon().isNull());
            }
        }
        QCOMPARE(w.TabStrip1->count(), 2);
        QCOMPARE(w.TabStrip1->tabText(0), QStringLiteral("Corvalent"));
        QCOMPARE(w.TabStrip1->tabText(1), QStringLiteral("Site Browser"));
        QCOMPARE(w.TabStrip1->tabToolTip(0),
                 QStringLiteral("Click here to go to the Corvalent service"));
        // Only the service tab has a tooltip.
        QCOMPARE(w.TabStrip1->tabToolTip(1), QString());
    }

    void lockPanelsAreDimmedWhileOff()
    {
        frmWeb& w = f_->create();
        QCOMPARE(w.StatusBar1->panelText(3), QStringLiteral("NUM"));
        QCOMPARE(w.StatusBar1->panelText(4), QStringLiteral("CAPS"));
        QCOMPARE(w.StatusBar1->panelText(5), QStringLiteral("INS"));
        // The INS panel starts dimmed and each Insert key press in the address box toggles it.
        QVERIFY(!w.StatusBar1->panel(5)->isEnabled());
        w.show();
        w.TabStrip1->selectTab(2);
        w.Urlbox->setFocus();
        QTest::keyClick(w.Urlbox, Qt::Key_Insert);
        QVERIFY(w.StatusBar1->panel(5)->isEnabled());
        QTest::keyClick(w.Urlbox, Qt::Key_Insert);
        QVERIFY(!w.StatusBar1->panel(5)->isEnabled());
    }

    // Panel 1 shows page-supplied text as it is: markup is not drawn.
    void pageTextInTheStatusBarIsPlain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << QStringLiteral("<b>http://example.com/</b>");
        QTest::newRow("line breaks and a picture")
            << QStringLiteral("<img src=\"x\"><br><br><br>http://example.com/a?b=<i>c</i>");
        QTest::newRow("link") << QStringLiteral("<a href=\"http://evil.test/\">Corvalent</a>");
    }
    void pageTextInTheStatusBarIsPlain()
    {
        QFETCH(QString, text);
        frmWeb& w = f_->start();
        w.show();
        f_->web->fireLinkHovered(text);
        QLabel* panel = w.StatusBar1->panel(1);
        QCOMPARE(panel->text(), text);
        QCOMPARE(panel->textFormat(), Qt::PlainText);
        // Drawn as markup the text would be narrower than its own characters, or taller.
        QVERIFY(panel->sizeHint().width() >= panel->fontMetrics().horizontalAdvance(text));
        QVERIFY(panel->sizeHint().height() <= panel->fontMetrics().height() * 3 / 2);
        // Panels 2 to 5 must also show plain text.
        for (int i = 2; i <= 5; ++i)
            QCOMPARE(w.StatusBar1->panel(i)->textFormat(), Qt::PlainText);
    }

    void aGoneRendererIsShownInTheStatusBar_data()
    {
        QTest::addColumn<bool>("servicePane");
        QTest::addColumn<QString>("message");
        QTest::newRow("site browser")
            << false
            << QStringLiteral(
                   "The Site Browser page stopped working. Press Refresh to load it again.");
        QTest::newRow("service") << true
                                 << QStringLiteral(
                                        "The Corvalent page stopped working. Press Refresh to "
                                        "load it again.");
    }
    void aGoneRendererIsShownInTheStatusBar()
    {
        QFETCH(bool, servicePane);
        QFETCH(QString, message);
        frmWeb& w = f_->start();
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Ready."));
        (servicePane ? f_->web2 : f_->web)->fireRendererGone();
        QCOMPARE(w.StatusBar1->panelText(1), message);
        QCOMPARE(w.StatusBar1->panelText(2), QStringLiteral("Online."));
        // The next page event writes its own text as before.
        f_->web->fireLoadStarted();
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Opening Page....."));
    }

    // A link of the service's page to another site, opened as a new window, opens in the site
    // browser (the engine pane decides which windows go there): its tab comes to the front.
    void windowsOffTheServiceSiteComeToTheSiteBrowser()
    {
        frmWeb& w = f_->start();
        // Off-site windows from the service pane are routed to the site browser pane, and the site
        // browser routes none.
        QCOMPARE(f_->web2->offSiteWindows(), static_cast<BrowserPane*>(f_->web));
        QCOMPARE(f_->web->offSiteWindows(), nullptr);
        QSignalSpy clicks(w.TabStrip1, &TabStrip::Click);
        // A window arriving in the site browser selects tab 2 through one Click, so the usual tab
        // handler shows its pane.
        f_->web->fireWindowArrived();
        QCOMPARE(w.TabStrip1->SelectedIndex(), 2);
        QCOMPARE(clicks.size(), 1);
        QVERIFY(!w.Web->widget()->isHidden());
    }

    // Refresh brought the page back: the text that sent the user there goes, and only that.
    void theServicePaneBackClearsItsGoneText()
    {
        frmWeb& w = f_->start();
        f_->web2->fireRendererGone();
        // A load start alone does not clear the message; only the finished document does.
        f_->web2->fireLoadStarted();
        QVERIFY(w.StatusBar1->panelText(1).startsWith("The Corvalent page stopped working."));
        f_->web2->fireDocumentLoaded(kTestServiceHome);
        QCOMPARE(w.StatusBar1->panelText(1), QString());

        // When the site browser's message is up, a load in the service pane leaves it in place.
        f_->web->fireRendererGone();
        f_->web2->fireLoad(kTestServiceHome);
        QVERIFY(w.StatusBar1->panelText(1).startsWith("The Site Browser page stopped working."));
    }

    // A download dropped before the user was asked is named in panel 1, from either pane.
    void aRefusedDownloadIsShownInTheStatusBar()
    {
        frmWeb& w = f_->start();
        // Each pane in turn reports a refused download, and its text replaces panel 1 while panel
        // 2 keeps showing the online state.
        for (FakePane* pane : {f_->web, f_->web2}) {
            const QString text =
                pane == f_->web ? QStringLiteral("blocked here") : QStringLiteral("and there");
            pane->fireDownloadRefused(text);
            QCOMPARE(w.StatusBar1->panelText(1), text);
        }
        QCOMPARE(w.StatusBar1->panelText(2), QStringLiteral("Online."));
    }
};

QTEST_MAIN(tst_FrmWeb)
#include "tst_frmweb.moc"
