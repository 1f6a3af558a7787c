// The browser keys and the pages' context menus in the real window on the real engine:
// real key and mouse events go to the page's own widget, as the keyboard and the mouse
// send them, while the page (or a text field in it) has the keyboard.
#include "engine/enginesetup.h"
#include "engine/webenginepane.h"
#include "platform/addressbox.h"
#include "platform/tabstrip.h"
#include "resources/pictures.h"
#include "support/enginewindow.h"
#include "support/javascript.h"
#include "support/recordingserver.h"

#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

// A page of the site browser: a link filling its top-left corner, a text field below it,
// and a record of the keys the page itself was given.
QByteArray page(const QByteArray& title, const QByteArray& link)
{
    return "<!DOCTYPE html><html><head><title>" + title
           + "</title><script>window.keys=[];addEventListener('keydown',function(e){"
             "if(['Control','Alt','Shift','Meta'].indexOf(e.key)<0)window.keys.push(e.key)},"
             "true)</script></head><body style=\"margin:0\"><a id=\"link\" href=\""
           + link
           + "\" style=\"display:block;width:300px;height:100px;background:#ddf\">link</a>"
             "<input id=\"field\" style=\"margin-top:200px\"><p style=\"height:2000px\">"
             "</p></body></html>";
}

const QPoint kOnLink(50, 50);
const QPoint kOffLink(600, 50);
const char kQueryPath[] = "/ca/features/findAddNewLinks.cfm";
// What the engine does is bounded, but slow under the sanitizers.
constexpr int kWait = 20000;

}

class tst_BrowserKeys : public QObject {
    Q_OBJECT
    RecordingServer server_;
    QTemporaryDir profileDir_;
    QWebEngineProfile* profile_ = nullptr;
    std::unique_ptr<EngineWindow> app_;

    frmWeb& w() { return *app_->window; }
    WebEnginePane* pane(int tab)
    {
        // Tab 1 is the pane the tests call the service pane and maps to Web2; any other tab number
        // maps to Web, the site browser.
        return static_cast<WebEnginePane*>(tab == 1 ? w().Web2 : w().Web);
    }
    // As the pane reports it.
    QString address(const QString& path) const
    {
        // FullyEncoded keeps escapes as they were sent, so "/target?x=1&y=2%20z" stays with its
        // "%20" and compares equal to what LocationURL reports.
        return server_.url(path).toString(QUrl::FullyEncoded);
    }

    QVariant evaluate(int tab, const QString& script)
    {
        // A script that gives no answer yields the string "<no answer>" instead of an empty
        // optional, so comparisons against it fail with a readable value.
        return evaluateJavaScriptSync(pane(tab)->page(), script)
            .value_or(QStringLiteral("<no answer>"));
    }
    // Opens the path in the pane and waits until it is shown.
    void show(int tab, const QString& path)
    {
        // The spy is made before Navigate so that a documentLoaded sent during the call is still
        // counted.
        QSignalSpy shown(pane(tab), &BrowserPane::documentLoaded);
        QVERIFY(pane(tab)->Navigate(address(path)).ok());
        QVERIFY(shown.wait(kWait));
        // documentLoaded alone does not prove which address ended up shown, so the location is
        // polled until it equals the requested one.
        QTRY_COMPARE_WITH_TIMEOUT(pane(tab)->LocationURL(), address(path), kWait);
    }
    // The page's widget has the keyboard; in the text field, the engine knows it.
    void focusPage(int tab, bool inTextField)
    {
        // The focus proxy is the widget that really receives key and mouse events for the page, so
        // all input in these tests is sent to it.
        QWidget* content = pane(tab)->view()->focusProxy();
        QVERIFY(content);
        pane(tab)->view()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(content->hasFocus(), kWait);
        if (inTextField) {
            QVERIFY(evaluateJavaScriptSync(pane(tab)->page(),
                                           "document.getElementById('field').focus()"));
            // ImEnabled turns true only once the engine reports an editable element focused, which
            // is how the text field's focus is confirmed from the widget side.
            QTRY_VERIFY_WITH_TIMEOUT(content->inputMethodQuery(Qt::ImEnabled).toBool(), kWait);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(
                evaluate(tab, "document.activeElement === document.body").toBool(), true, kWait);
            // With the body active and no field focused, the input method must be off; otherwise a
            // key would go to a text field.
            QVERIFY(!content->inputMethodQuery(Qt::ImEnabled).toBool());
        }
    }
    // The page's own record of the keys it was given.
    QString keysThePageGot(int tab) { return evaluate(tab, "window.keys.join(' ')").toString(); }

    QMenu* openContextMenu(int tab, const QString& how)
    {
        QWidget* content = pane(tab)->view()->focusProxy();
        // Mouse variants click at kOnLink, inside the 300x100 link block, or at kOffLink, which
        // lies right of it.
        if (how == "mouse on link" || how == "mouse off link") {
            // A page just shown may let the very first click pass: click until it answers.
            for (int i = 0; i < 20 && !QApplication::activePopupWidget(); ++i) {
                QTest::mouseClick(content, Qt::RightButton, {},
                                  how == "mouse on link" ? kOnLink : kOffLink);
                (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; },
                                      500);
            }
        } else {
            focusPage(tab, false);
            // QVERIFY returns with no value on failure, which cannot compile in a function
            // returning QMenu*, so it is wrapped in a lambda; a failure is still recorded but only
            // ends the lambda.
            [&] {
                QVERIFY(evaluateJavaScriptSync(pane(tab)->page(),
                                               "document.getElementById('link').focus()"));
            }();
            // Any how other than "Shift+F10" and the two mouse forms sends the Menu key.
            if (how == "Shift+F10")
                QTest::keyClick(content, Qt::Key_F10, Qt::ShiftModifier);
            else
                QTest::keyClick(content, Qt::Key_Menu);
            (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; },
                                  10000);
        }
        // Null when no popup opened or the popup is not a QMenu; callers check it with QVERIFY.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    static QAction* actionOf(QMenu* menu, const QString& text)
    {
        // Only exact text matches; the first action with that text wins, and null is returned when
        // none matches.
        for (QAction* a : menu->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        initResources();
        // The pages below are served from this local server, and its recorded requests are what
        // the tests count.
        QVERIFY(server_.listen());
        server_.setPage("/one", page("one", "/two"));
        server_.setPage("/two", page("two", "/one"));
        server_.setPage("/links", page("links", "/target?x=1&y=2%20z"));
        server_.setPage("/target", page("target", "/one"));
        server_.setPage(kQueryPath, "<html><body>answered</body></html>");
        // /slow is answered late enough that a navigation to it is still loading when the test
        // checks isLoading.
        server_.setResponse("/slow",
                            {200, "text/html", "<html><body>late</body></html>", {}, 60000});
        // One profile serves every test function; each init builds a fresh window on it.
        profile_ = createProfile(profileDir_.path(), this);
    }
    void init()
    {
        app_ = std::make_unique<EngineWindow>(profile_);
        // The server's base address without a trailing slash is what the window starts from.
        app_->start(server_.url(QString()).toString(QUrl::StripTrailingSlash));
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        // No window manager under Xvfb: the window is made active by hand, as keys need.
        w().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w()));
        // Requests made while the window started are dropped, so each test counts only its own.
        server_.clearRequests();
    }
    // Resetting the window after each test keeps panes, history and focus from leaking into the
    // next row.
    void cleanup() { app_.reset(); }

    // What each key does, pressed on the page or in a text field of it. Each starts with
    // the site browser showing /two after /one, the service pane showing /one.
    void keysWorkWhileThePageHasTheKeyboard_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("inTextField");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("effect");
        const auto rows = [](const char* name, int tab, const char* before, QKeyCombination key,
                             const char* effect) {
            // Each key gets two rows, one with the body focused and one in the text field, named
            // for example "F5, page" and "F5, text field".
            for (bool field : {false, true})
                QTest::addRow("%s, %s", name, field ? "text field" : "page")
                    << tab << field << QString::fromLatin1(before) << key
                    << QString::fromLatin1(effect);
        };
        rows("F5", 2, "", Qt::Key_F5, "reload");
        rows("Ctrl+R, service pane", 1, "", Qt::CTRL | Qt::Key_R, "reload");
        rows("Alt+Left", 2, "", Qt::ALT | Qt::Key_Left, "back");
        rows("Alt+Right", 2, "back", Qt::ALT | Qt::Key_Right, "forward");
        rows("Esc while loading", 2, "slow", Qt::Key_Escape, "stop");
        rows("Esc, nothing loading", 2, "", Qt::Key_Escape, "page gets it");
        rows("Ctrl+L", 1, "", Qt::CTRL | Qt::Key_L, "address box");
        rows("Alt+D", 2, "", Qt::ALT | Qt::Key_D, "address box");
        rows("F6", 1, "", Qt::Key_F6, "address box");
        rows("Ctrl+Tab", 2, "", Qt::CTRL | Qt::Key_Tab, "other pane");
        // Qt reports Shift+Tab as Key_Backtab, so that is the key sent with Shift held.
        rows("Ctrl+Shift+Tab", 1, "", Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, "other pane");
        rows("Ctrl+PageDown", 1, "", Qt::CTRL | Qt::Key_PageDown, "other pane");
        rows("Ctrl+PageUp", 2, "", Qt::CTRL | Qt::Key_PageUp, "other pane");
        rows("F1", 2, "", Qt::Key_F1, "help");
    }
    void keysWorkWhileThePageHasTheKeyboard()
    {
        QFETCH(int, tab);
        QFETCH(bool, inTextField);
        QFETCH(QString, before);
        QFETCH(QKeyCombination, key);
        QFETCH(QString, effect);
        // The service pane shows /one; the site browser shows /one and then /two, so it has a page
        // to go back to.
        show(1, "/one");
        show(2, "/one");
        show(2, "/two");
        w().TabStrip1->selectTab(tab);
        const QString shownPath = tab == 1 ? "/one" : "/two";
        // For the Alt+Right row the site browser first goes back to /one, so there is a page to go
        // forward to.
        if (before == "back") {
            QSignalSpy shown(pane(2), &BrowserPane::documentLoaded);
            pane(2)->GoBack();
            QVERIFY(shown.wait(kWait));
        }
        // The start address is taken after any going back, so it is /one in the "back" row and the
        // shown page otherwise.
        const QString start = pane(tab)->LocationURL();
        focusPage(tab, inTextField);
        // The spies start after all setup loads, so only effects of the key itself are counted.
        QSignalSpy loads(pane(tab), &BrowserPane::documentLoaded);
        QSignalSpy finished(pane(tab), &BrowserPane::loadFinished);
        if (before == "slow") {
            QVERIFY(pane(tab)->Navigate(address("/slow")).ok());
            // Waiting until the server has seen the /slow request makes sure the load really
            // started before Esc is pressed.
            QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/slow").size(), 1, kWait);
            QVERIFY(pane(tab)->isLoading());
        }
        // Clearing here keeps the /slow request and earlier loads out of the reload count below.
        server_.clearRequests();

        QTest::keyClick(pane(tab)->view()->focusProxy(), key.key(), key.keyboardModifiers());

        if (effect == "reload") {
            // A reload must fetch the shown page exactly once and load one document, for example
            // /two in the F5 rows.
            QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor(shownPath).size(), 1, kWait);
            QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, kWait);
        } else if (effect == "back") {
            QTRY_COMPARE_WITH_TIMEOUT(pane(tab)->LocationURL(), address("/one"), kWait);
        } else if (effect == "forward") {
            QTRY_COMPARE_WITH_TIMEOUT(pane(tab)->LocationURL(), address("/two"), kWait);
        } else if (effect == "stop") {
            // Stop ends the load with one loadFinished and leaves the pane on the address it
            // showed before.
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
            QVERIFY(!pane(tab)->isLoading());
            QCOMPARE(pane(tab)->LocationURL(), start);
        }
        // Every effect that is not a navigation must leave the address unchanged and load nothing.
        if (effect != "reload" && effect != "back" && effect != "forward") {
            QCOMPARE(pane(tab)->LocationURL(), start);
            QCOMPARE(loads.size(), 0);
        }
        // The page script logs every key but modifiers, so after F24 arrives the log shows whether
        // the tested key reached the page too.
        if (effect == "stop" || effect == "help" || effect == "page gets it") {
            // The page was given the key only where the window left it: a key every page
            // is given follows it, and input arrives in order.
            QTest::keyClick(pane(tab)->view()->focusProxy(), Qt::Key_F24);
            QTRY_VERIFY_WITH_TIMEOUT(keysThePageGot(tab).endsWith("F24"), kWait);
            // Only Esc with nothing loading passes through, giving "Escape F24"; when the window
            // used the key, the page saw only "F24".
            QCOMPARE(keysThePageGot(tab), effect == "page gets it" ? "Escape F24" : "F24");
        }
        // The address box always selects tab 2, so Ctrl+L pressed in tab 1 ends on tab 2; other
        // pane gives 3 - tab, for example tab 1 becomes 2.
        const int tabAfter = effect == "address box" ? 2 : effect == "other pane" ? 3 - tab : tab;
        QCOMPARE(w().TabStrip1->SelectedIndex(), tabAfter);
        // Only the selected pane's widget may be visible.
        QCOMPARE(pane(tabAfter)->widget()->isVisible(), true);
        QCOMPARE(pane(3 - tabAfter)->widget()->isVisible(), false);
        if (effect == "address box") {
            QCOMPARE(QApplication::focusWidget(), w().Urlbox);
            // The address box is focused with its whole text selected, which is the site browser's
            // address, /two, even when the key was pressed in the service pane.
            QCOMPARE(w().Urlbox->lineEdit()->selectedText(), address("/two"));
        } else if (effect == "other pane") {
            // After switching panes, the keyboard is somewhere inside the newly shown pane.
            QVERIFY(pane(tabAfter)->widget()->isAncestorOf(QApplication::focusWidget()));
        }
        // Only F1 hands one item to the shell; every other key opens nothing outside the window.
        QCOMPARE(app_->shell.opened.size(), effect == "help" ? 1 : 0);
        // No menu or other popup may be left open by any key.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    // Each of the program's entries, chosen from the keyboard in the menu the engine opened,
    // which keeps the engine's own entries. The queries arrive with their exact bodies.
    void contextMenuEntriesOnALink_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("body");
        // The server address as a form value, with ':' and '/' percent-encoded.
        const QByteArray host = "http%3A%2F%2F127.0.0.1%3A" + QByteArray::number(server_.port());
        // The link's own "%20" has its '%' encoded again as %25, so it arrives as "%2520".
        const QByteArray keyword = host + "%2Ftarget%3Fx%3D1%26y%3D2%2520z";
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
        // Opening the link sends no query, so no body is expected.
        QTest::newRow("service pane, open in the site browser")
            << 1 << "mouse on link"
            << "Open link in Site Browser" << QByteArray();
        QTest::newRow("site browser, site info for the page") << 2 << "mouse off link"
                                                              << "Get site info"
                                                              << "searchType=0&keyword=" + page;
        QTest::newRow("site browser, links to the page") << 2 << "mouse off link"
                                                         << "Get links to URL"
                                                         << "searchType=1&keyword=" + page;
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
        // For rows on tab 1, the site browser shows /one first, which the end of the test expects
        // to be kept.
        show(2, "/one");
        show(tab, "/links");
        w().TabStrip1->selectTab(tab);
        // The address box text is recorded before the menu opens, to check later that the entry
        // did not change it.
        const QString boxText = w().Urlbox->text();
        server_.clearRequests();

        QMenu* menu = openContextMenu(tab, how);
        QVERIFY(menu);
        QAction* chosen = actionOf(menu, entry);
        QVERIFY2(chosen, qPrintable(entry));
        // The engine's own entries must remain and come before the program's: Back when off the
        // link, Copy link when on it.
        const QWebEnginePage::WebAction own =
            how.contains("off link") ? QWebEnginePage::Back : QWebEnginePage::CopyLinkToClipboard;
        QVERIFY(menu->actions().contains(pane(tab)->page()->action(own)));
        QVERIFY(menu->actions().indexOf(pane(tab)->page()->action(own))
                < menu->actions().indexOf(chosen));
        // The entry is chosen from the keyboard: made active, then activated with Return.
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);

        // Opening in the site browser loads the target once, switches to tab 2, leaves the service
        // pane on /links and sends no query.
        if (entry == "Open link in Site Browser") {
            QTRY_COMPARE_WITH_TIMEOUT(pane(2)->LocationURL(), address("/target?x=1&y=2%20z"),
                                      kWait);
            QCOMPARE(server_.requestsFor("/target").size(), 1);
            QCOMPARE(w().TabStrip1->SelectedIndex(), 2);
            QCOMPARE(pane(1)->LocationURL(), address("/links"));
            QCOMPARE(server_.requestsFor(kQueryPath).size(), 0);
            return;
        }
        // Each query entry sends exactly one request to the query path.
        QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor(kQueryPath).size(), 1, kWait);
        const RecordedRequest query = server_.requestsFor(kQueryPath).first();
        QCOMPARE(query.method, QByteArray("POST"));
        QCOMPARE(query.body, body);
        QCOMPARE(query.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        // The answer is shown in the service pane, which gets selected whichever pane the menu
        // came from.
        QCOMPARE(w().TabStrip1->SelectedIndex(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(pane(1)->LocationURL(), address(kQueryPath), kWait);
        // The site browser keeps its page and the address box its text.
        QCOMPARE(pane(2)->LocationURL(), address(tab == 2 ? "/links" : "/one"));
        QCOMPARE(w().Urlbox->text(), boxText);
        QCOMPARE(server_.requestsFor("/target").size(), 0);
    }
};

QTEST_MAIN(tst_BrowserKeys)
#include "tst_browserkeys.moc"
