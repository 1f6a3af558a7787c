// The browser keys and the pages' context menus in the real window on the real engine: real
// keys go through the X server to the window while the page (or a text field in it) has the
// keyboard; the mouse's clicks go to the page's own view.
#include "controls/addressboxwidget.h"
#include "controls/tabstripwidget.h"
#include "support/enginewindow.h"
#include "support/gtktest.h"
#include "support/javascript.h"
#include "support/realinput.h"
#include "support/recordingserver.h"
#include "support/sessionbus.h"
#include "support/viewinput.h"
#include "support/webprocesses.h"

#include <webkit2/webkit2.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A page of the site browser: a link filling its top-left corner, a text field below it,
// and a record of the keys the page itself was given.
QByteArray page(const QByteArray& title, const QByteArray& link)
{
    // The listener is registered for the capture phase (the final true), so it records a key
    // before any handler on the field or the page could stop it. Bare modifier presses are left
    // out, so Ctrl+R is recorded only as "r". The link is 300 by 100 pixels at the page's origin
    // (body margin 0), and the tall paragraph makes the page scroll.
    return "<!DOCTYPE html><html><head><title>" + title
           + "</title><script>window.keys=[];addEventListener('keydown',function(e){"
             "if(['Control','Alt','Shift','Meta'].indexOf(e.key)<0)window.keys.push(e.key)},"
             "true)</script></head><body style=\"margin:0\"><a id=\"link\" href=\""
           + link
           + "\" style=\"display:block;width:300px;height:100px;background:#ddf\">link</a>"
             "<input id=\"field\" style=\"margin-top:200px\"><p style=\"height:2000px\">"
             "</p></body></html>";
}

// Milliseconds that each wait on the engine or the server may take.
constexpr int kWait = 20000;
// The path the query entries post to; the server answers it with a fixed page, so the service pane
// has something to show.
const char kQueryPath[] = "/ca/features/findAddNewLinks.cfm";
// Inside the link's 300 by 100 box at the page's top-left corner.
constexpr int kOnLink[] = {50, 50};
// At the link's height but right of its 300 pixel width, so a right click here lands on the page
// itself.
constexpr int kOffLink[] = {600, 50};

// One key press for a data row: the GDK key value and the modifiers held with it. The metatype
// declaration below lets QFETCH carry it.
struct Key {
    guint keyval;
    GdkModifierType modifiers;
};

// Whether a menu of the program is open.
bool aMenuShows()
{
    // The caller must free the returned list, but it does not own the windows in it, so only
    // g_list_free is called.
    GList* toplevels = gtk_window_list_toplevels();
    bool shows = false;
    for (GList* l = toplevels; l; l = l->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
        // A menu shows as the child of its own popup toplevel, so a visible toplevel holding a
        // GtkMenu counts; an invisible one does not.
        shows = shows || (gtk_widget_get_visible(GTK_WIDGET(l->data)) && child && GTK_IS_MENU(child));
    }
    g_list_free(toplevels);
    return shows;
}

// The open menu of the program, or null.
GtkMenu* openMenu()
{
    GList* toplevels = gtk_window_list_toplevels();
    GtkMenu* found = nullptr;
    // Stops at the first visible menu. With none it returns null, which callers read as "not open
    // yet".
    for (GList* l = toplevels; l && !found; l = l->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
        if (gtk_widget_get_visible(GTK_WIDGET(l->data)) && child && GTK_IS_MENU(child))
            found = GTK_MENU(child);
    }
    g_list_free(toplevels);
    return found;
}

// The menu's items by their labels, in order (separators as "-").
QStringList labelsOf(GtkMenu* menu)
{
    QStringList labels;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l; l = l->next) {
        // Separators have no label, so they are marked "-" to keep positions in step with the
        // children list.
        const char* label = GTK_IS_SEPARATOR_MENU_ITEM(l->data)
                                ? "-"
                                : gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
        // Underscores are mnemonic markers in GTK labels and are dropped, so "_Back" compares as
        // "Back"; an item with no label gives an empty string.
        labels << QString::fromUtf8(label ? label : "").remove(u'_');
    }
    g_list_free(children);
    return labels;
}

// Finds the child by its position in labelsOf's list, which works because both walk the same
// children in the same order. A label that is not found gives null, and of two items with the same
// label the first wins.
GtkWidget* itemOf(GtkMenu* menu, const QString& label)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    const int at = labelsOf(menu).indexOf(label);
    GtkWidget* item = at < 0 ? nullptr : GTK_WIDGET(g_list_nth_data(children, at));
    g_list_free(children);
    return item;
}

// Returns an empty string when nothing is selected, not the whole text.
QString selectedText(GtkWidget* entry)
{
    int start = 0;
    int end = 0;
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end))
        return {};
    gchar* text = gtk_editable_get_chars(GTK_EDITABLE(entry), start, end);
    const QString selected = QString::fromUtf8(text);
    g_free(text);
    return selected;
}

}
Q_DECLARE_METATYPE(Key)

class tst_BrowserKeys : public QObject {
    Q_OBJECT
    PrivateSessionBus bus_;
    // Serves the pages set in initTestCase and records each request, so tests can count them and
    // inspect them.
    RecordingServer server_;
    QTemporaryDir profileDir_;
    // One engine context for the whole run, made on the profile directory and destroyed in
    // cleanupTestCase, after the last window is gone.
    std::unique_ptr<WebContext> context_;
    std::unique_ptr<EngineWindow> app_;
    // Web processes still alive when the last window was destroyed; init waits for them to end
    // before it starts the next window.
    QList<qint64> lastProcesses_;

    frmWeb& w() { return *app_->window; }
    // Tab 1 is the service pane (Web2) and any other number is the site browser (Web); the data
    // rows use only 1 and 2.
    WebKitPane* pane(int tab) { return static_cast<WebKitPane*>(tab == 1 ? w().Web2 : w().Web); }
    QUrl address(const QString& path) const { return server_.url(path); }

    QVariant evaluate(int tab, const QString& script)
    {
        // A script that gives no result yields "<no answer>", so a comparison fails on a readable
        // value instead of a null.
        return evaluateJavaScriptSync(pane(tab)->view(), script)
            .value_or(QStringLiteral("<no answer>"));
    }
    // Opens the path in the pane and waits until it is shown.
    void show(int tab, const QString& path)
    {
        // The spy is made before Navigate, so a fast load cannot emit its signal unseen. The URL
        // check then makes sure the loaded document is the one asked for.
        QSignalSpy shown(pane(tab), &BrowserPane::documentLoaded);
        QVERIFY(pane(tab)->Navigate(address(path).toString()).ok());
        QVERIFY(shown.wait(kWait));
        QTRY_COMPARE_WITH_TIMEOUT(pane(tab)->url(), address(path), kWait);
    }
    // The page has the keyboard; in the text field, the page knows it.
    void focusPage(int tab, bool inTextField)
    {
        pane(tab)->focusPage();
        QTRY_VERIFY_WITH_TIMEOUT(pane(tab)->hasPageFocus(), kWait);
        if (inTextField) {
            // Focus is checked through document.activeElement, because the pane's own focus test
            // only says that the view has the keyboard.
            evaluate(tab, "document.getElementById('field').focus()");
            QTRY_COMPARE_WITH_TIMEOUT(evaluate(tab, "document.activeElement.id").toString(),
                                      QStringLiteral("field"), kWait);
        } else {
            // Outside the field the body must be active, so that no key is taken by a link or
            // field left focused earlier.
            QTRY_COMPARE_WITH_TIMEOUT(
                evaluate(tab, "document.activeElement === document.body").toBool(), true, kWait);
        }
    }
    // The page's own record of the keys it was given.
    QString keysThePageGot(int tab) { return evaluate(tab, "window.keys.join(' ')").toString(); }

    // Opens the engine's context menu in one of four ways and returns it, or null if none
    // appeared. The "mouse ..." ways click at a fixed point; the others focus the link and press a
    // key.
    GtkMenu* openContextMenu(int tab, const QString& how)
    {
        GtkWidget* view = GTK_WIDGET(pane(tab)->view());
        if (how == "mouse on link" || how == "mouse off link") {
            const int* at = how == "mouse on link" ? kOnLink : kOffLink;
            // A page just shown may let the very first click pass: click until it answers.
            for (int i = 0; i < 20 && !openMenu(); ++i) {
                // Button 3 is the right button.
                viewinput::click(view, at[0], at[1], 3);
                (void)QTest::qWaitFor([] { return openMenu() != nullptr; }, 500);
            }
        } else {
            focusPage(tab, false);
            evaluate(tab, "document.getElementById('link').focus()");
            // QTRY macros return from the enclosing function on failure, which cannot compile in a
            // function that returns GtkMenu*; the void lambda gives them a function to return
            // from.
            [&] {
                QTRY_COMPARE_WITH_TIMEOUT(evaluate(tab, "document.activeElement.id").toString(),
                                          QStringLiteral("link"), kWait);
            }();
            // Shift+F10 and the Menu key both open the menu for the focused element, here the
            // link.
            if (how == "Shift+F10")
                realinput::keyClick(GDK_KEY_F10, GDK_SHIFT_MASK);
            else
                realinput::keyClick(GDK_KEY_Menu);
            (void)QTest::qWaitFor([] { return openMenu() != nullptr; }, 10000);
        }
        // Asked once more, so the result is the menu as it stands after the last wait, whether or
        // not that wait succeeded.
        return openMenu();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Started first, before the server listens and the engine context is made.
        bus_.startForThisProcess();
        QVERIFY(server_.listen());
        server_.setPage("/one", page("one", "/two"));
        server_.setPage("/two", page("two", "/one"));
        // The link's query already holds an escaped space, so the encoded bodies below show that
        // it is escaped once more as a form value.
        server_.setPage("/links", page("links", "/target?x=1&y=2%20z"));
        server_.setPage("/target", page("target", "/one"));
        server_.setPage(kQueryPath, "<html><body>answered</body></html>");
        // The 60000 is the answer's delay in milliseconds, longer than any wait here, so the page
        // is still loading when Esc comes.
        server_.setResponse("/slow",
                            {200, "text/html", "<html><body>late</body></html>", {}, 60000});
        context_ = std::make_unique<WebContext>(profileDir_.path());
    }
    void cleanupTestCase() { context_.reset(); }
    void init()
    {
        webprocesses::waitUntilEnded(lastProcesses_);
        app_ = std::make_unique<EngineWindow>(context_.get());
        // The server's root without its trailing slash is the service home given to the window.
        app_->start(server_.url(QString()).toString(QUrl::StripTrailingSlash));
        // Real key events go to the active X window, so the main window must be active before any
        // key is sent.
        QVERIFY(realinput::activate(GTK_WIDGET(w().window())));
        // Requests made while the window started are dropped, so each test counts only its own.
        server_.clearRequests();
    }
    void cleanup()
    {
        // Recorded before the window is destroyed, so init can wait for exactly these processes.
        lastProcesses_ = webprocesses::running();
        app_.reset();
    }

    // What each key does, pressed on the page or in a text field of it. Each starts with
    // the site browser showing /two after /one, the service pane showing /one.
    void keysWorkWhileThePageHasTheKeyboard_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("inTextField");
        QTest::addColumn<QString>("before");
        QTest::addColumn<Key>("key");
        QTest::addColumn<QString>("effect");
        const auto rows = [](const char* name, int tab, const char* before, Key key,
                             const char* effect) {
            // Every effect is tried twice, once with the body focused and once inside the text
            // field, so keys the field might keep for itself are covered as well.
            for (bool field : {false, true})
                QTest::addRow("%s, %s", name, field ? "text field" : "page")
                    << tab << field << QString::fromLatin1(before) << key
                    << QString::fromLatin1(effect);
        };
        const auto none = GdkModifierType(0);
        const auto ctrl = GDK_CONTROL_MASK;
        // GDK_MOD1_MASK is the Alt key under X.
        const auto alt = GDK_MOD1_MASK;
        rows("F5", 2, "", {GDK_KEY_F5, none}, "reload");
        rows("Ctrl+R, service pane", 1, "", {GDK_KEY_r, ctrl}, "reload");
        rows("Alt+Left", 2, "", {GDK_KEY_Left, alt}, "back");
        rows("Alt+Right", 2, "back", {GDK_KEY_Right, alt}, "forward");
        rows("Esc while loading", 2, "slow", {GDK_KEY_Escape, none}, "stop");
        // With nothing loading, Esc must reach the page, and the page's own record has to show it.
        rows("Esc, nothing loading", 2, "", {GDK_KEY_Escape, none}, "page gets it");
        rows("Ctrl+L", 1, "", {GDK_KEY_l, ctrl}, "address box");
        rows("Alt+D", 2, "", {GDK_KEY_d, alt}, "address box");
        rows("F6", 1, "", {GDK_KEY_F6, none}, "address box");
        rows("Ctrl+Tab", 2, "", {GDK_KEY_Tab, ctrl}, "other pane");
        rows("Ctrl+Shift+Tab", 1, "", {GDK_KEY_Tab, GdkModifierType(ctrl | GDK_SHIFT_MASK)},
             "other pane");
        rows("Ctrl+PageDown", 1, "", {GDK_KEY_Page_Down, ctrl}, "other pane");
        rows("Ctrl+PageUp", 2, "", {GDK_KEY_Page_Up, ctrl}, "other pane");
        rows("F1", 2, "", {GDK_KEY_F1, none}, "help");
    }
    void keysWorkWhileThePageHasTheKeyboard()
    {
        QFETCH(int, tab);
        QFETCH(bool, inTextField);
        QFETCH(QString, before);
        QFETCH(Key, key);
        QFETCH(QString, effect);
        // The site browser is given /one and then /two, so it has a page to go back to; the
        // service pane shows /one.
        show(1, "/one");
        show(2, "/one");
        show(2, "/two");
        w().TabStrip1->selectTab(tab);
        // The page the pane shows before the key; a reload must ask the server for it again.
        const QString shownPath = tab == 1 ? "/one" : "/two";
        if (before == "back") {
            // For Alt+Right the site browser first goes back to /one, which leaves /two ahead to
            // go forward to.
            QSignalSpy shown(pane(2), &BrowserPane::documentLoaded);
            pane(2)->GoBack();
            QVERIFY(shown.wait(kWait));
        }
        // Taken after any going back, so start is the page the key is pressed on.
        const QUrl start = pane(tab)->url();
        focusPage(tab, inTextField);
        // Both spies are made after focusing and before the slow load and the key, so they count
        // only what follows.
        QSignalSpy loads(pane(tab), &BrowserPane::documentLoaded);
        QSignalSpy finished(pane(tab), &BrowserPane::loadFinished);
        if (before == "slow") {
            QVERIFY(pane(tab)->Navigate(address("/slow").toString()).ok());
            QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/slow").size(), 1, kWait);
            // The engine tells the load's start from its web process: the server may see
            // the request first.
            QTRY_VERIFY_WITH_TIMEOUT(pane(tab)->isLoading(), kWait);
        }
        // Drops the /slow request, so the counts after the key start from zero.
        server_.clearRequests();

        // The key goes through the X server, not to a widget, so it meets the window's key
        // handling just as a typed key would.
        realinput::keyClick(key.keyval, key.modifiers);

        if (effect == "reload") {
            // Exactly one new request for the shown path proves a real reload, not a load of some
            // other page.
            QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor(shownPath).size(), 1, kWait);
            QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, kWait);
        } else if (effect == "back") {
            QTRY_COMPARE_WITH_TIMEOUT(pane(tab)->url(), address("/one"), kWait);
        } else if (effect == "forward") {
            QTRY_COMPARE_WITH_TIMEOUT(pane(tab)->url(), address("/two"), kWait);
        } else if (effect == "stop") {
            // Esc while loading must end the load (one loadFinished) and leave the pane on the
            // page where the load began.
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
            QVERIFY(!pane(tab)->isLoading());
            QCOMPARE(pane(tab)->url(), start);
        }
        // Every effect except going through history must leave the pane on its page, with no
        // document loaded.
        if (effect != "reload" && effect != "back" && effect != "forward") {
            QCOMPARE(pane(tab)->url(), start);
            QCOMPARE(loads.size(), 0);
        }
        if (effect == "stop" || effect == "help" || effect == "page gets it") {
            // The page was given the key only where the window left it: a key every page is
            // given (F12, which the program leaves alone) follows it, and input arrives in
            // order.
            realinput::keyClick(GDK_KEY_F12);
            QTRY_VERIFY_WITH_TIMEOUT(keysThePageGot(tab).endsWith("F12"), kWait);
            // Only in the "page gets it" rows did Escape reach the page; after a stop or F1 the
            // program kept the key, so F12 is the only key recorded.
            QCOMPARE(keysThePageGot(tab), effect == "page gets it" ? "Escape F12" : "F12");
        }
        // The address-box keys end with tab 2 selected; switching panes turns 1 into 2 and 2 into
        // 1 (3 - tab); all other keys leave the tab as it was.
        const int tabAfter = effect == "address box" ? 2 : effect == "other pane" ? 3 - tab : tab;
        QCOMPARE(w().TabStrip1->SelectedIndex(), tabAfter);
        // Only the selected pane's widget is visible.
        QCOMPARE(bool(gtk_widget_is_visible(pane(tabAfter)->widget())), true);
        QCOMPARE(bool(gtk_widget_is_visible(pane(3 - tabAfter)->widget())), false);
        if (effect == "address box") {
            QTRY_VERIFY_WITH_TIMEOUT(gtk_widget_has_focus(w().Urlbox->entry()), kWait);
            // The address box gets the keyboard with all its text selected, and that text is
            // /two's address even in the rows that start on the service pane.
            QCOMPARE(selectedText(w().Urlbox->entry()), address("/two").toString());
        } else if (effect == "other pane") {
            QTRY_VERIFY_WITH_TIMEOUT(pane(tabAfter)->hasPageFocus(), kWait);
        }
        // Only F1 hands something to the shell to open; every other key opens nothing.
        QCOMPARE(app_->shell.opened.size(), effect == "help" ? 1 : 0);
        // No key may leave a menu open.
        QVERIFY(!aMenuShows());
    }

    // Each of the program's entries, chosen from the keyboard in the menu the engine opened,
    // which keeps the engine's own entries first. The queries arrive with their exact bodies.
    void contextMenuEntriesOnALink_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("body");
        const QByteArray host = "http%3A%2F%2F127.0.0.1%3A" + QByteArray::number(server_.port());
        // The link's target encoded as a form value: "/target?x=1&y=2%20z" becomes
        // "%2Ftarget%3Fx%3D1%26y%3D2%2520z", with the % of the existing %20 itself escaped to %25.
        const QByteArray keyword = host + "%2Ftarget%3Fx%3D1%26y%3D2%2520z";
        // The page's own address, which the entries offered off the link send.
        const QByteArray page = host + "%2Flinks";
        QTest::newRow("site browser, site info for the link") << 2 << "mouse on link"
                                                              << "Get site info for this link"
                                                              << "searchType=0&keyword=" + keyword;
        QTest::newRow("site browser, links to the link") << 2 << "mouse on link"
                                                         << "Get links to this link"
                                                         << "searchType=1&keyword=" + keyword;
        QTest::newRow("service pane, site info for the link") << 1 << "mouse on link"
                                                              << "Get site info for this link"
                                                              << "searchType=0&keyword=" + keyword;
        QTest::newRow("service pane, links to the link") << 1 << "mouse on link"
                                                         << "Get links to this link"
                                                         << "searchType=1&keyword=" + keyword;
        // This entry sends no query, so its body is empty.
        QTest::newRow("service pane, open in the site browser")
            << 1 << "mouse on link"
            << "Open link in Site Browser" << QByteArray();
        QTest::newRow("site browser, site info for the page") << 2 << "mouse off link"
                                                              << "Get site info"
                                                              << "searchType=0&keyword=" + page;
        QTest::newRow("site browser, links to the page") << 2 << "mouse off link"
                                                         << "Get links to URL"
                                                         << "searchType=1&keyword=" + page;
        // The keyboard rows focus the link first, so their entries act on the link as a right
        // click on it would.
        QTest::newRow("Shift+F10 on the focused link") << 2 << "Shift+F10"
                                                       << "Get links to this link"
                                                       << "searchType=1&keyword=" + keyword;
        QTest::newRow("Menu key on the focused link") << 1 << "Menu key"
                                                      << "Get site info for this link"
                                                      << "searchType=0&keyword=" + keyword;
    }
    void contextMenuEntriesOnALink()
    {
        QFETCH(int, tab);
        QFETCH(QString, how);
        QFETCH(QString, entry);
        QFETCH(QByteArray, body);
        // The site browser is given /one first, so the service pane rows can check that a query
        // leaves it there.
        show(2, "/one");
        show(tab, "/links");
        w().TabStrip1->selectTab(tab);
        // Kept so the end of the test can check that no entry changed the address box.
        const QString boxText = w().Urlbox->text();
        server_.clearRequests();

        GtkMenu* menu = openContextMenu(tab, how);
        QVERIFY(menu);
        const QStringList labels = labelsOf(menu);
        GtkWidget* chosen = itemOf(menu, entry);
        // On failure the labels are printed, showing what the menu offered instead.
        QVERIFY2(chosen, qPrintable(labels.join(" | ")));
        // The engine's own entries come first: one for the link, or Back for the page.
        const QString own = how.contains("off link") ? "Back" : "Copy Link Location";
        QVERIFY2(labels.contains(own), qPrintable(labels.join(" | ")));
        // The program's entry must come after the engine's own entry.
        QVERIFY(labels.indexOf(own) < labels.indexOf(entry));
        // Selecting the item and pressing Return chooses it from the keyboard, as a user would,
        // instead of emitting activate directly.
        gtk_menu_shell_select_item(GTK_MENU_SHELL(menu), chosen);
        realinput::keyClick(GDK_KEY_Return);

        if (entry == "Open link in Site Browser") {
            // The site browser opens the link's target unchanged, with its escaped space intact.
            QTRY_COMPARE_WITH_TIMEOUT(pane(2)->url(), address("/target?x=1&y=2%20z"), kWait);
            QCOMPARE(server_.requestsFor("/target").size(), 1);
            QCOMPARE(w().TabStrip1->SelectedIndex(), 2);
            QCOMPARE(pane(1)->url(), address("/links"));
            // Opening the link must not post a query.
            QCOMPARE(server_.requestsFor(kQueryPath).size(), 0);
            return;
        }
        // Every other entry posts exactly one query to the service.
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor(kQueryPath).size(), 1, kWait);
        const RecordedRequest query = server_.requestsFor(kQueryPath).first();
        QCOMPARE(query.method, QByteArray("POST"));
        // The body is compared byte for byte, so any change in escaping or field order shows up
        // here.
        QCOMPARE(query.body, body);
        QCOMPARE(query.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The answer is shown in the service pane, which is selected whichever pane the menu was
        // opened in.
        QCOMPARE(w().TabStrip1->SelectedIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(pane(1)->url(), address(kQueryPath), kWait);
        // The site browser keeps its page and the address box its text.
        QCOMPARE(pane(2)->url(), address(tab == 2 ? "/links" : "/one"));
        QCOMPARE(w().Urlbox->text(), boxText);
        QCOMPARE(server_.requestsFor("/target").size(), 0);
    }
};

CORV_GTK_TEST_MAIN(tst_BrowserKeys)
#include "tst_browserkeys.moc"
