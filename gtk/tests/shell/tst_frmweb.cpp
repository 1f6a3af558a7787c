// The main window on fake panes: start-up with and without the state files, the controls
// where the window definition and start-up put them, the pane switch, the resize rules, the
// menus, toolbars and tabs as defined, every control by its name, and what the status bar
// shows.
#include "controls/actions.h"
#include "controls/addressboxwidget.h"
#include "controls/findbarwidget.h"
#include "controls/statusbar.h"
#include "controls/tabstripwidget.h"
#include "controls/toolbar.h"
#include "dialogs/form1.h"
#include "dialogs/sethomepageform.h"
#include "downloads/downloadswindow.h"
#include "files/textfiles.h"
#include "platform/twips.h"
#include "support/fakedownload.h"
#include "support/gtktest.h"
#include "support/mainwindowfixture.h"
#include "support/realinput.h"
#include "support/windowlookup.h"

#include <QSignalSpy>

namespace {

// Converts a position given in twips to pixels with twips::toPixels, so expectations can be
// written in the units of the window definition.
QPoint at(int leftTwips, int topTwips)
{
    return {twips::toPixels(float(leftTwips)), twips::toPixels(float(topTwips))};
}

// Does the same conversion for a width and height. Placement and size checks compare against these
// rounded pixel values, not raw twips.
QSize sized(int widthTwips, int heightTwips)
{
    return {twips::toPixels(float(widthTwips)), twips::toPixels(float(heightTwips))};
}

QString entryText(GtkWidget* entry)
{
    // gtk_entry_get_text returns a string the entry owns, so it is copied into a QString and not
    // freed.
    return QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(entry)));
}

// Where a control stands in the window's layout, and the size it is set to.
QPoint placedAt(frmWeb& w, GtkWidget* control)
{
    int x = -1, y = -1;
    // Reads the "x" and "y" child properties the layout container keeps for each control. The -1
    // starting values remain only if the read does not set them.
    gtk_container_child_get(GTK_CONTAINER(w.layout()->widget()), control, "x", &x, "y", &y,
                            nullptr);
    return {x, y};
}

QSize requested(GtkWidget* control)
{
    int width = -1, height = -1;
    // Reports the size request written by the window's layout code, not the allocation the toolkit
    // later gives.
    gtk_widget_get_size_request(control, &width, &height);
    return {width, height};
}

QSize allocated(GtkWidget* w)
{
    // Reports the size the toolkit actually gave. It only settles after the window is shown and
    // the event loop runs, which is why its uses sit in QTRY_ checks.
    return {gtk_widget_get_allocated_width(w), gtk_widget_get_allocated_height(w)};
}

// A menu as its items show: the caption as the window definition writes it, the shortcut
// shown, and whether it is hidden.
QStringList menuFace(GtkWidget* menuItem)
{
    QStringList out;
    // Items are read from the submenu, so a menu bar entry lists what drops down from it.
    GtkWidget* menu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(menuItem));
    GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* i = items; i; i = i->next) {
        GtkWidget* label = gtk_bin_get_child(GTK_BIN(i->data));
        QString face = QString::fromUtf8(gtk_label_get_label(GTK_LABEL(label)));
        // GTK marks the mnemonic with an underscore. Mapping it back to "&" lets expectations be
        // written as the definition's captions, so "_Print" reads as "&Print".
        face.replace(QLatin1Char('_'), QLatin1Char('&'));
        guint key = 0;
        GdkModifierType modifiers{};
        // The item's child is an accel label. A key of zero means no shortcut is shown and nothing
        // is appended.
        gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
        if (key) {
            // gtk_accelerator_get_label returns a newly allocated string, freed right after it is
            // copied.
            gchar* shown = gtk_accelerator_get_label(key, modifiers);
            face += QLatin1Char(' ') + QString::fromUtf8(shown);
            g_free(shown);
        }
        // Hidden items are still children of the menu, so they are listed with a marker rather
        // than dropped, keeping both their place and their state visible.
        if (!gtk_widget_get_visible(GTK_WIDGET(i->data)))
            face += QStringLiteral(" (hidden)");
        out << face;
    }
    // Frees only the list from gtk_container_get_children; the widgets stay owned by the menu.
    g_list_free(items);
    return out;
}

}

// Each test function gets a fresh MainWindowFixture in init, so written files, fake panes and
// dialogs never carry over between tests.
class tst_FrmWeb : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    // Shown and holding the keyboard.
    frmWeb& shown(frmWeb& w)
    {
        w.showCentred();
        // QVERIFY returns from the function it is written in, and this helper returns a reference,
        // so the check sits in a void lambda. On failure the test is marked failed and the helper
        // still returns the window.
        [&] { QVERIFY(realinput::activate(GTK_WIDGET(w.window()))); }();
        return w;
    }

private Q_SLOTS:
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup()
    {
        // The fixture is destroyed first so its teardown can give back file numbers. A count of
        // zero afterwards means every file number taken during the test was given back.
        f_.reset();
        QCOMPARE(files::FileNumbers::takenCount(), 0);
    }

    void firstStartWithNoFiles()
    {
        // start() creates the window and runs start-up. With no state files, neither pane is asked
        // to load anything.
        frmWeb& w = f_->start();
        QCOMPARE(f_->web2->calls, QStringList());
        QCOMPARE(f_->web->calls, QStringList());
        // The first start writes the service home into setInit.txt, where the next start will find
        // it.
        QCOMPARE(f_->readFile("setInit.txt"), kTestServiceHome.toLatin1());
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Ready."));
        QCOMPARE(w.StatusBar1->panelText(2), QStringLiteral("Online."));
        // Tab 1 is selected after start-up; tabs are counted from one.
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
        QCOMPARE(w.Urlbox->text(), QString());
        QCOMPARE(w.Urlbox->count(), 0);
        // A plain start writes neither the homepage nor the credentials file and builds neither
        // dialog.
        QVERIFY(!QFile::exists(f_->path("setHomepage.txt")));
        QVERIFY(!QFile::exists(f_->path("pd1.txt")));
        QVERIFY(!f_->dialogs->homepageFormIfCreated());
        QVERIFY(!f_->dialogs->form1IfCreated());
    }

    void aFirstRunPageIsShownOnceThenTheServiceHome()
    {
        // The address in setInit.txt goes to the service pane once, and the file is then
        // overwritten with the service home. setHomepage.txt goes to the site-browser pane.
        f_->writeFile("setInit.txt", "http://first-run.test/welcome");
        f_->writeFile("setHomepage.txt", "http://home.test/");
        f_->start();
        QCOMPARE(f_->web2->calls, QStringList{"load(http://first-run.test/welcome)"});
        QCOMPARE(f_->web->calls, QStringList{"load(http://home.test/)"});
        QCOMPARE(f_->readFile("setInit.txt"), kTestServiceHome.toLatin1());

        // The second start reads back what the first one wrote, so the service pane loads the
        // service home. setHomepage.txt is left as the user wrote it.
        f_->start();
        QCOMPARE(f_->web2->calls, QStringList{"load(" + kTestServiceHome + ")"});
        QCOMPARE(f_->readFile("setHomepage.txt"), QByteArray("http://home.test/"));
    }

    void startupSkipsFailingSteps_data()
    {
        // Each row breaks one start-up step. A folder named setInit.txt makes that file
        // unwritable; the other row gives texts the panes will not load.
        QTest::addColumn<bool>("setInitIsFolder");
        QTest::addColumn<bool>("panesRefuse");
        QTest::newRow("setInit.txt cannot be written") << true << false;
        QTest::newRow("the panes refuse every address") << false << true;
    }
    void startupSkipsFailingSteps()
    {
        QFETCH(bool, setInitIsFolder);
        QFETCH(bool, panesRefuse);
        if (setInitIsFolder)
            QDir(f_->dir.path()).mkdir("setInit.txt");
        // Texts no pane reads an address in, a service address no form can be posted to.
        const QByteArray home = panesRefuse ? "home page" : "http://home.test/";
        if (panesRefuse) {
            f_->writeFile("setInit.txt", "javascript:alert('init')");
            f_->serviceHome = QStringLiteral("ftp://service.test");
        }
        f_->writeFile("setHomepage.txt", home);
        f_->writeFile("pd1.txt", "\x85\xdc");
        frmWeb& w = f_->start();
        // When the panes refuse, no load call is recorded at all; otherwise the home page address
        // is loaded as written.
        QCOMPARE(f_->web->calls, panesRefuse ? QStringList() : QStringList{"load(" + home + ")"});
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Ready."));
        QCOMPARE(w.StatusBar1->panelText(2), QStringLiteral("Online."));
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
        // The folder stays in place: start-up does not remove it in order to write the file.
        QCOMPARE(QFileInfo(f_->path("setInit.txt")).isDir(), setInitIsFolder);
        // The login step ran (and was refused, when the service cannot take a post) and
        // start-up still ended.
        QCOMPARE(f_->web2->posts.size(), panesRefuse ? 0 : 1);
        // Only when the file could be written does it hold the service home afterwards, which is
        // the ftp address in the refusing row.
        if (!setInitIsFolder)
            QCOMPARE(f_->readFile("setInit.txt"), f_->serviceHome.toLatin1());
    }

    // An installed copy: the application folder is read-only to the user, so the state
    // files are read and written in the state folder, and help.html still comes from the
    // application folder.
    void stateFilesLiveInTheStateFolder()
    {
        // The state folder is a temporary directory apart from the fixture's application folder,
        // removed when the test ends.
        QTemporaryDir state;
        f_->stateFolder = state.path();
        const auto inState = [&](const QString& name) { return state.filePath(name); };
        // A missing file yields "<missing>" rather than an empty array, so a file never written
        // cannot match any expected contents.
        const auto bytes = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
        };
        // Decoys in the application folder that must not be read.
        f_->writeFile("setInit.txt", "http://app-folder.test/init");
        f_->writeFile("setHomepage.txt", "http://app-folder.test/home");
        {
            // Only setHomepage.txt is placed in the state folder. setInit.txt is absent there, so
            // the first start has to create it.
            QFile file(inState("setHomepage.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("http://state.test/home");
        }

        frmWeb& w = f_->start();
        QCOMPARE(w.stateFolder(), state.path());
        QCOMPARE(w.appFolder(), f_->dir.path());
        QCOMPARE(f_->web2->calls, QStringList());
        QCOMPARE(f_->web->calls, QStringList{"load(http://state.test/home)"});
        // setInit.txt is created in the state folder holding the service home, while the decoy in
        // the application folder keeps its own text.
        QCOMPARE(bytes(inState("setInit.txt")), kTestServiceHome.toLatin1());
        QCOMPARE(f_->readFile("setInit.txt"), QByteArray("http://app-folder.test/init"));

        f_->choose("mnuSetHomepage");
        setHomepageForm* homepage = f_->dialogs->homepageFormIfCreated();
        QVERIFY(homepage && homepage->isVisible());
        // The homepage dialog is filled from the state folder's file, not from the decoy.
        QCOMPARE(entryText(homepage->setHomepageTextField),
                 QStringLiteral("http://state.test/home"));
        gtk_entry_set_text(GTK_ENTRY(homepage->setHomepageTextField), "http://state.test/new");
        // The dialog's button writes the new address to the state folder only.
        homepage->Command1_Click();
        QCOMPARE(bytes(inState("setHomepage.txt")), QByteArray("http://state.test/new"));
        QCOMPARE(f_->readFile("setHomepage.txt"), QByteArray("http://app-folder.test/home"));

        // Calls are cleared so the check below sees only what the menu command loads.
        f_->web->clearCalls();
        // Choosing mnuDuzu loads the homepage just saved, so the command rereads it from the state
        // folder.
        f_->choose("mnuDuzu");
        QCOMPARE(f_->web->calls, QStringList{"load(http://state.test/new)"});

        Form1& password = f_->dialogs->form1();
        password.showModeless();
        gtk_entry_set_text(GTK_ENTRY(password.userTxt), "user");
        gtk_entry_set_text(GTK_ENTRY(password.passTxt), "secret");
        // Saving the password form writes pd1.txt in the state folder.
        password.save_Click();
        QVERIFY(QFile::exists(inState("pd1.txt")));
        QVERIFY(!QFile::exists(f_->path("pd1.txt")));

        // The next start finds the stored credentials there and logs in.
        f_->start();
        // QTRY_VERIFY spins the event loop until the post appears or the timeout ends, so a login
        // post sent after start() returns still counts.
        QTRY_VERIFY(!f_->web2->posts.isEmpty());

        f_->shell.opened.clear();
        // The help command opens help.html from the application folder even though state lives
        // elsewhere.
        f_->choose("mnuContents");
        QCOMPARE(f_->shell.opened, QStringList{f_->path("help.html")});
    }

    void controlsStandWhereStartUpPutsThem()
    {
        // create() builds the window without running start-up, so the first positions checked are
        // those of the window definition.
        frmWeb& w = f_->create();
        // As created, before start-up moves them.
        QCOMPARE(placedAt(w, w.Toolbar1->widget()), at(0, 570));
        QCOMPARE(placedAt(w, w.Urlbox->widget()), at(2160, 1560));
        QCOMPARE(placedAt(w, w.Web2FindBar->area()), at(1200, 4440));
        QCOMPARE(requested(w.WebFindBar->area()), sized(9495, 2000));
        QCOMPARE(requested(w.TabStrip1->widget()), sized(4815, 1815));
        // Form_Load is the step that moves and sizes the controls. Calling it directly isolates
        // its effect from the rest of start().
        w.Form_Load();
        QCOMPARE(placedAt(w, w.Toolbar1->widget()), at(0, 0));
        QCOMPARE(placedAt(w, w.Toolbar2->widget()), at(0, 0));
        // Both find-bar areas share one place, 1400 twips down; the tab handler shows one of them
        // at a time.
        QCOMPARE(placedAt(w, w.WebFindBar->area()), at(0, 1400));
        QCOMPARE(placedAt(w, w.Web2FindBar->area()), at(0, 1400));
        QCOMPARE(placedAt(w, w.Urlbox->widget()), at(840, 1080));
        QCOMPARE(placedAt(w, w.TabStrip1->widget()), at(0, 600));
        QCOMPARE(placedAt(w, w.picboxAddress), at(120, 1080));
        QCOMPARE(requested(w.picboxAddress), sized(615, 255));
        QCOMPARE(requested(w.Label1), sized(735, 495));
        QCOMPARE(requested(w.Toolbar1->widget()), sized(11595, 540));
        // The tab strip lies behind every other control.
        GList* controls = w.layout()->controls();
        // The layout's first child is the tab strip. Children listed earlier are drawn first, so
        // every other control is painted over it.
        QCOMPARE(controls->data, gpointer(w.TabStrip1->widget()));
        // Seven controls sit in the layout; adding or dropping a control changes this count.
        QCOMPARE(g_list_length(controls), 7u);
        g_list_free(controls);
        QCOMPARE(gtk_window_get_title(w.window()), "Dure Rudaruza RAZ udi Zuv IRA Radu");
    }

    // Tests and screen readers find the controls by the names of the window definition.
    void everyControlHasItsName_data()
    {
        QTest::addColumn<QString>("name");
        // Each name becomes its own row, so a missing name is reported by name. Dotted names are a
        // toolbar button under its toolbar.
        for (const char* name : {"frmWeb",
                                 "Toolbar1",
                                 "Toolbar2",
                                 "Toolbar1.back",
                                 "Toolbar1.snipe",
                                 "Toolbar2.help",
                                 "Web",
                                 "Web2",
                                 "StatusBar1",
                                 "Urlbox",
                                 "TabStrip1",
                                 "picboxAddress",
                                 "Label1",
                                 "mnuFile",
                                 "mnuPrint",
                                 "mnuExit",
                                 "mnuNavigate",
                                 "mnuBack",
                                 "mnuForward",
                                 "mnuStop",
                                 "mnuRefresh",
                                 "mnuDuzu",
                                 "mnuTalvern",
                                 "mnuTools",
                                 "mnuSnipe",
                                 "mnuLinksToURL",
                                 "mnuSetHomepage",
                                 "mnuTalvernPassword",
                                 "mnuHelp",
                                 "mnuContents",
                                 "mnuTalvernHomepage"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyControlHasItsName()
    {
        QFETCH(QString, name);
        frmWeb& w = f_->start();
        // findByName searches the widget tree under the window.
        GtkWidget* found = windowlookup::findByName(GTK_WIDGET(w.window()), name);
        // Menu items the search from the window does not reach are looked up in the menu bar under
        // the same name.
        if (!found && name.startsWith("mnu"))
            found = w.menus()->item(name.toLatin1().constData());
        QVERIFY(found);
    }

    void clientAreaIsTheDefinedSize()
    {
        // The window is shown without start-up, so the sizes checked come from the window
        // definition.
        frmWeb& w = shown(f_->create());
        GtkWidget* client = windowlookup::findByName(GTK_WIDGET(w.window()), "client");
        QVERIFY(client);
        // Allocation waits for the window to be laid out, so the first check polls. Once the width
        // is in place, the heights are read directly.
        QTRY_COMPARE(gtk_widget_get_allocated_width(GTK_WIDGET(w.window())),
                     twips::toPixels(11775.0f));
        QCOMPARE(gtk_widget_get_allocated_height(client), twips::toPixels(9810.0f));
        // The client height of 9810 twips excludes the menu bar and equals the layout plus the
        // status bar.
        QCOMPARE(gtk_widget_get_allocated_height(GTK_WIDGET(w.window()))
                     - gtk_widget_get_allocated_height(w.menus()->widget()),
                 twips::toPixels(9810.0f));
        QCOMPARE(gtk_widget_get_allocated_height(w.layout()->widget())
                     + gtk_widget_get_allocated_height(w.StatusBar1->widget()),
                 twips::toPixels(9810.0f));
    }

    void tabClickShowsOnePane_data()
    {
        // first and then are tab indices. The rows cover switching both ways and reselecting the
        // tab already shown.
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
        // The first selection sets the starting state; only the second one is checked.
        w.TabStrip1->selectTab(first);
        const QList<GtkWidget*> switched{w.WebFindBar->area(),
                                         w.Web2FindBar->area(),
                                         w.Toolbar1->widget(),
                                         w.Toolbar2->widget(),
                                         w.Label1,
                                         w.Urlbox->widget()};
        // Hide everything so that the handler's own work is what shows.
        if (then == first)
            for (GtkWidget* c : switched)
                gtk_widget_hide(c);
        w.TabStrip1->selectTab(then);
        // Tab 2 is the site-browser tab, which shows its own controls and hides the service find
        // bar and Toolbar2. Tab 1 does the reverse.
        const bool site = then == 2;
        QCOMPARE(bool(gtk_widget_get_visible(w.WebFindBar->area())), site);
        QCOMPARE(bool(gtk_widget_get_visible(w.Toolbar1->widget())), site);
        QCOMPARE(bool(gtk_widget_get_visible(w.Label1)), site);
        QCOMPARE(bool(gtk_widget_get_visible(w.Urlbox->widget())), site);
        QCOMPARE(bool(gtk_widget_get_visible(w.Web2FindBar->area())), !site);
        QCOMPARE(bool(gtk_widget_get_visible(w.Toolbar2->widget())), !site);
        // The address picture box stays visible on both tabs.
        QVERIFY(gtk_widget_get_visible(w.picboxAddress));
        // Switching tabs must not load a page in either pane.
        QVERIFY(f_->web->calls.isEmpty() && f_->web2->calls.isEmpty());
    }

    void aClickOnTheSelectedTabRunsTheHandlerAgain()
    {
        frmWeb& w = shown(f_->start());
        int clicks = 0;
        // Counts Click signals coming from real pointer clicks on the tab labels.
        connect(w.TabStrip1, &TabStrip::Click, this, [&clicks] { ++clicks; });
        // Tab 1 is already selected after start-up, yet a click on it still emits Click once.
        realinput::click(w.TabStrip1->tabLabel(1));
        QCOMPARE(clicks, 1);
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
        realinput::click(w.TabStrip1->tabLabel(2));
        QCOMPARE(clicks, 2);
        QCOMPARE(w.TabStrip1->SelectedIndex(), 2);
        // The site-browser find bar showing after the click on tab 2 proves the handler ran.
        QVERIFY(gtk_widget_get_visible(w.WebFindBar->area()));
    }

    // The window has no minimum size: at any size the rules apply, a size that comes out at
    // zero or less skipped.
    void resizeFollowsTheWindow_data()
    {
        // outer is the window size in pixels. The two flags say whether the height rule and the
        // address box width rule take effect at that size.
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<bool>("heightsApply");
        QTest::addColumn<bool>("urlboxApplies");
        // At 15 twips per pixel, 900x700 gives W 13500 and H 10500, so panes are 13400 by 8210
        // twips and the address box is 10500 wide. At 100 high, H-2290 is -790, so heights keep
        // their earlier values.
        QTest::newRow("normal") << QSize(900, 700) << true << true;
        QTest::newRow("low: heights skipped") << QSize(900, 100) << false << true;
        // At 200 wide, W is 3000 and W-3000 is zero, so the address box keeps its width. At 20x20,
        // W-100 is 200, so only the pane widths change.
        QTest::newRow("3000 twips wide: address box kept") << QSize(200, 700) << true << false;
        QTest::newRow("tiny: only widths") << QSize(20, 20) << false << false;
    }
    void resizeFollowsTheWindow()
    {
        QFETCH(QSize, outer);
        QFETCH(bool, heightsApply);
        QFETCH(bool, urlboxApplies);
        frmWeb& w = shown(f_->start());
        // A known 800x600 start fixes the earlier sizes that skipped rules must keep; 800 pixels
        // wide gives 11900 twips of pane width.
        gtk_window_resize(w.window(), 800, 600);
        QTRY_COMPARE(allocated(GTK_WIDGET(w.window())), QSize(800, 600));
        QTRY_COMPARE(requested(w.WebFindBar->area()).width(), twips::toPixels(800 * 15.0f - 100));
        // Saved so that rows whose rule is skipped can be checked against the size held before.
        const QSize paneBefore = requested(w.WebFindBar->area());
        const int urlboxBefore = requested(w.Urlbox->widget()).width();

        gtk_window_resize(w.window(), outer.width(), outer.height());
        QTRY_COMPARE(allocated(GTK_WIDGET(w.window())), outer);
        // Pixels become twips at 15 per pixel. Panes subtract 100 from the width and 2290 from the
        // height; the address box subtracts 3000 from the width.
        const float W = outer.width() * 15.0f, H = outer.height() * 15.0f;
        const QSize pane(twips::toPixels(W - 100),
                         heightsApply ? twips::toPixels(H - 2290) : paneBefore.height());
        QTRY_COMPARE(requested(w.WebFindBar->area()), pane);
        QCOMPARE(requested(w.Web2FindBar->area()), pane);
        // The tab strip takes the same size as both panes.
        QCOMPARE(requested(w.TabStrip1->widget()), pane);
        QCOMPARE(requested(w.Urlbox->widget()).width(),
                 urlboxApplies ? twips::toPixels(W - 3000) : urlboxBefore);
        // Resizing never moves the pane from its start-up position.
        QCOMPARE(placedAt(w, w.WebFindBar->area()), at(0, 1400));
        // The pane in view is laid out as set, whatever the window's own size.
        QTRY_COMPARE(allocated(w.Web2FindBar->area()), pane);
    }

    void minimiseAndRestoreKeepTheLayout()
    {
        frmWeb& w = shown(f_->start());
        // Waits until the service pane has a height, so the saved size is one set by the resize
        // rules.
        QTRY_VERIFY(requested(w.Web2FindBar->area()).height() > 0);
        const QSize pane = requested(w.Web2FindBar->area());
        gtk_window_iconify(w.window());
        // settle lets the iconify take effect before the restore; afterwards both the pane and the
        // tab strip must keep the saved size.
        realinput::settle();
        gtk_window_deiconify(w.window());
        gtk_window_present(w.window());
        realinput::settle();
        QCOMPARE(requested(w.Web2FindBar->area()), pane);
        QCOMPARE(requested(w.TabStrip1->widget()), pane);
    }

    void menusAreAsDefined()
    {
        frmWeb& w = f_->create();
        MenuBar* bar = w.menus();
        // Each entry is the caption, then the shown shortcut if any, then "(hidden)" for hidden
        // items, as menuFace builds them.
        QCOMPARE(menuFace(bar->item("mnuFile")), (QStringList{"&Print Ctrl+P", "&Exit"}));
        QCOMPARE(menuFace(bar->item("mnuNavigate")),
                 (QStringList{"&Back", "&Forward", "&Stop", "&Refresh", "&Home", "&Corvalent"}));
        QCOMPARE(menuFace(bar->item("mnuTools")),
                 (QStringList{"&Get site info Ctrl+S", "&Get links to URL",
                              "&Set site browser homepage", "&Store Corvalent password (hidden)"}));
        // About comes after the described items: the program's and the engine's versions.
        QCOMPARE(menuFace(bar->item("mnuHelp")),
                 (QStringList{"&Contents Ctrl+H", "&Corvalent FAQ", "&About"}));
        // The password item is both insensitive as a widget and disabled in the action set.
        QVERIFY(!gtk_widget_get_sensitive(bar->item("mnuTalvernPassword")));
        QVERIFY(!w.actions()->isEnabled("mnuTalvernPassword"));
        QStringList menus;
        // Top-level captions are read with their mnemonic underscores mapped back to "&".
        GList* items = gtk_container_get_children(GTK_CONTAINER(bar->widget()));
        for (GList* i = items; i; i = i->next)
            menus << QString::fromUtf8(gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)))
                         .replace(QLatin1Char('_'), QLatin1Char('&'));
        g_list_free(items);
        QCOMPARE(menus, (QStringList{"&File", "&Navigate", "&Tools", "&Help"}));
    }

    void toolbarsAndTabsAreAsDefined()
    {
        frmWeb& w = f_->create();
        // Keys are listed in button order; Toolbar1 has the snipe and links buttons that Toolbar2
        // lacks.
        QCOMPARE(w.Toolbar1->keys(), (QStringList{"back", "forward", "stop", "refresh", "home",
                                                  "snipe", "linksToURL", "print", "help"}));
        QCOMPARE(w.Toolbar2->keys(),
                 (QStringList{"back", "forward", "stop", "refresh", "home", "print", "help"}));
        QCOMPARE(windowlookup::tooltipText(w.Toolbar1->button("forward")),
                 QStringLiteral("&Forward"));
        // caption keeps the "&" mnemonic, while shownCaption is the text drawn on the button.
        QCOMPARE(w.Toolbar1->caption("back"), QStringLiteral("&Back"));
        QCOMPARE(w.Toolbar1->shownCaption("linksToURL"), QStringLiteral("Links to URL"));
        for (Toolbar* bar : {w.Toolbar1, w.Toolbar2}) {
            // Toolbar1 buttons are 1080 by 540 twips and Toolbar2 buttons 810 by 540. Every button
            // must also carry a non-empty image.
            const QSize size = sized(bar == w.Toolbar1 ? 1080 : 810, 540);
            for (const QString& key : bar->keys()) {
                GtkWidget* button = bar->button(key);
                QCOMPARE(requested(button), size);
                GtkWidget* picture = gtk_tool_button_get_icon_widget(GTK_TOOL_BUTTON(button));
                QVERIFY(picture
                        && gtk_image_get_storage_type(GTK_IMAGE(picture)) != GTK_IMAGE_EMPTY);
            }
        }
        // The strip holds exactly two tabs, and only tab 1 has a tooltip.
        QCOMPARE(w.TabStrip1->count(), 2);
        QCOMPARE(gtk_label_get_text(GTK_LABEL(w.TabStrip1->tabLabel(1))), "Corvalent");
        QCOMPARE(gtk_label_get_text(GTK_LABEL(w.TabStrip1->tabLabel(2))), "Site Browser");
        QCOMPARE(w.TabStrip1->tabToolTip(1),
                 QStringLiteral("Click here to go to the Corvalent service"));
        QCOMPARE(w.TabStrip1->tabToolTip(2), QString());
    }

    void lockPanelsAreDimmedWhileOff()
    {
        frmWeb& w = f_->start();
        // Panels 3 to 5 are the lock panels; panel 5 starts insensitive, standing for Insert off.
        QCOMPARE(w.StatusBar1->panelText(3), QStringLiteral("NUM"));
        QCOMPARE(w.StatusBar1->panelText(4), QStringLiteral("CAPS"));
        QCOMPARE(w.StatusBar1->panelText(5), QStringLiteral("INS"));
        QVERIFY(!gtk_widget_get_sensitive(w.StatusBar1->panel(5)));
        // The site-browser tab is selected so the address box can take focus before keys are sent.
        w.TabStrip1->selectTab(2);
        shown(w);
        gtk_widget_grab_focus(w.Urlbox->entry());
        // Each press of Insert flips panel 5's sensitivity: on, then off again.
        realinput::keyClick(GDK_KEY_Insert);
        QVERIFY(gtk_widget_get_sensitive(w.StatusBar1->panel(5)));
        realinput::keyClick(GDK_KEY_Insert);
        QVERIFY(!gtk_widget_get_sensitive(w.StatusBar1->panel(5)));
    }

    // Panel 1 shows page-supplied text as it is: markup is not drawn.
    void pageTextInTheStatusBarIsPlain_data()
    {
        // The rows hold markup tags and a newline, and each must appear in panel 1 unchanged.
        QTest::addColumn<QString>("text");
        QTest::newRow("bold") << QStringLiteral("<b>http://example.com/</b>");
        QTest::newRow("line breaks and a picture")
            << QStringLiteral("<img src=\"x\"><br><br><br>http://example.com/a?b=<i>c</i>");
        QTest::newRow("link") << QStringLiteral("<a href=\"http://evil.test/\">Corvalent</a>");
        QTest::newRow("a line break") << QStringLiteral("first line\nsecond line");
    }
    void pageTextInTheStatusBarIsPlain()
    {
        QFETCH(QString, text);
        frmWeb& w = shown(f_->start());
        // The fake site-browser pane reports a hovered link carrying the row's text.
        f_->web->fireLinkHovered(text);
        GtkWidget* panel = w.StatusBar1->panel(1);
        QCOMPARE(w.StatusBar1->panelText(1), text);
        // None of the five panels draws markup, not only panel 1.
        for (int i = 1; i <= 5; ++i)
            QVERIFY(!gtk_label_get_use_markup(GTK_LABEL(w.StatusBar1->panel(i))));
        // Drawn as markup the text would lose characters; on more lines it would be taller.
        PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(panel));
        QCOMPARE(QString::fromUtf8(pango_layout_get_text(layout)), text);
        QCOMPARE(pango_layout_get_line_count(layout), 1);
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
        // The service pane hands windows off its site to the site-browser pane; the site-browser
        // pane has no such target.
        QCOMPARE(f_->web2->offSiteWindows(), static_cast<BrowserPane*>(f_->web));
        QCOMPARE(f_->web->offSiteWindows(), nullptr);
        QSignalSpy clicks(w.TabStrip1, &TabStrip::Click);
        // A window arriving in the site-browser pane selects tab 2 and emits Click exactly once,
        // so the tab handler shows that pane's controls.
        f_->web->fireWindowArrived();
        QCOMPARE(w.TabStrip1->SelectedIndex(), 2);
        QCOMPARE(clicks.size(), 1);
        QVERIFY(gtk_widget_get_visible(w.WebFindBar->area()));
    }

    // Refresh brought the page back: the text that sent the user there goes, and only that.
    void theServicePaneBackClearsItsGoneText()
    {
        frmWeb& w = f_->start();
        f_->web2->fireRendererGone();
        // A load start alone leaves the gone text in place.
        f_->web2->fireLoadStarted();
        QVERIFY(w.StatusBar1->panelText(1).startsWith("The Corvalent page stopped working."));
        // Panel 1 is cleared once the document finishes loading the service home.
        f_->web2->fireDocumentLoaded(kTestServiceHome);
        QCOMPARE(w.StatusBar1->panelText(1), QString());

        // Here the gone text belongs to the site-browser pane, and a service page load does not
        // remove it.
        f_->web->fireRendererGone();
        f_->web2->fireLoad(kTestServiceHome);
        QVERIFY(w.StatusBar1->panelText(1).startsWith("The Site Browser page stopped working."));
    }

    // A download dropped before the user was asked is named in panel 1, from either pane.
    void aRefusedDownloadIsShownInTheStatusBar()
    {
        frmWeb& w = f_->start();
        // Both panes are tried with different texts. The second text replacing the first shows
        // that each pane writes panel 1.
        for (FakePane* pane : {f_->web, f_->web2}) {
            const QString text =
                pane == f_->web ? QStringLiteral("blocked here") : QStringLiteral("and there");
            pane->fireDownloadRefused(text);
            QCOMPARE(w.StatusBar1->panelText(1), text);
        }
        QCOMPARE(w.StatusBar1->panelText(2), QStringLiteral("Online."));
    }

    void aPrintNotPrintedIsShownInTheStatusBar_data()
    {
        QTest::addColumn<bool>("service");
        QTest::addColumn<QString>("notPrinted");
        QTest::addColumn<QString>("expected");
        const QString lost =
            QStringLiteral("The page was not printed: it closed before printing was done.");
        QTest::newRow("site browser, lost") << false << lost << lost;
        QTest::newRow("service, lost") << true << lost << lost;
        // Printed, cancelled at the prompt or given up: the user knows; the text stays.
        QTest::newRow("printed or given up") << false << QString() << QStringLiteral("Ready.");
    }
    void aPrintNotPrintedIsShownInTheStatusBar()
    {
        QFETCH(bool, service);
        QFETCH(QString, notPrinted);
        QFETCH(QString, expected);
        frmWeb& w = f_->start();
        FakePane* pane = service ? f_->web2 : f_->web;
        // The pane is marked as printing before the finish event, as a print in progress would be.
        pane->setPrinting(true);
        // An empty reason means nothing is written, so panel 1 keeps "Ready.".
        pane->firePrintFinished(notPrinted);
        QCOMPARE(w.StatusBar1->panelText(1), expected);
        QCOMPARE(w.StatusBar1->panelText(2), QStringLiteral("Online."));
    }

    // A download either pane's user accepted gets its row in the Downloads window.
    void anAcceptedDownloadGetsItsRow()
    {
        frmWeb& w = f_->start();
        // Kept until the window is gone, as the engine keeps its downloads.
        auto* site = new FakeDownload(QStringLiteral("/tmp/from-the-site-browser.bin"));
        auto* service = new FakeDownload(QStringLiteral("/tmp/from-the-service.bin"));
        for (FakeDownload* item : {site, service}) {
            // Parented to the window, both items are deleted along with it.
            item->setParent(&w);
            // Both items are set to finished with 10 of 10 done.
            item->set(DownloadItem::State::Finished, 10, 10);
        }
        f_->web->fireDownloadAccepted(site);
        f_->web2->fireDownloadAccepted(service);
        // There is one row per accepted download, from either pane.
        QCOMPARE(w.downloads()->rows().size(), 2);
    }

    // Help > About names the program's version and the engine's running one.
    void aboutNamesTheVersions()
    {
        frmWeb& w = shown(f_->start());
        f_->choose("mnuAbout");
        // aboutBox gives the dialog the menu command made; it must be mapped, transient for the
        // main window and hold the versions.
        GtkWidget* about = w.aboutBox();
        QVERIFY(about);
        QTRY_VERIFY(gtk_widget_get_mapped(about));
        QCOMPARE(gtk_window_get_transient_for(GTK_WINDOW(about)), w.window());
        QCOMPARE(gtk_about_dialog_get_version(GTK_ABOUT_DIALOG(about)), "1.0.0");
        QVERIFY(QString::fromUtf8(gtk_about_dialog_get_comments(GTK_ABOUT_DIALOG(about)))
                    .contains("WebKitGTK 2.50.6"));
        // Escape on the activated dialog hides it, and no page load is triggered.
        QVERIFY(realinput::activate(about));
        realinput::keyClick(GDK_KEY_Escape);
        QTRY_VERIFY(!gtk_widget_get_visible(about));
        QCOMPARE(f_->web->calls, QStringList());
        // Shown again, it is the same window.
        f_->choose("mnuAbout");
        // The second choice reuses the same dialog object and shows it again.
        QCOMPARE(w.aboutBox(), about);
        QTRY_VERIFY(gtk_widget_get_visible(about));
    }
};

CORV_GTK_TEST_MAIN(tst_FrmWeb)
#include "tst_frmweb.moc"
