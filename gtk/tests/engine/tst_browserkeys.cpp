// The browser keys in the real window on the real engine: real keys go through the X server
// to the window while the page (or a text field in it) has the keyboard.
#include "controls/addressboxwidget.h"
#include "controls/tabstripwidget.h"
#include "support/enginewindow.h"
#include "support/gtktest.h"
#include "support/javascript.h"
#include "support/realinput.h"
#include "support/recordingserver.h"
#include "support/sessionbus.h"
#include "support/webprocesses.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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

constexpr int kWait = 20000;

struct Key {
    guint keyval;
    GdkModifierType modifiers;
};

// Whether a menu of the program is open.
bool aMenuShows()
{
    GList* toplevels = gtk_window_list_toplevels();
    bool shows = false;
    for (GList* l = toplevels; l; l = l->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
        shows = shows || (gtk_widget_get_visible(GTK_WIDGET(l->data)) && child && GTK_IS_MENU(child));
    }
    g_list_free(toplevels);
    return shows;
}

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
    RecordingServer server_;
    QTemporaryDir profileDir_;
    std::unique_ptr<WebContext> context_;
    std::unique_ptr<EngineWindow> app_;
    QList<qint64> lastProcesses_;

    frmWeb& w() { return *app_->window; }
    WebKitPane* pane(int tab) { return static_cast<WebKitPane*>(tab == 1 ? w().Web2 : w().Web); }
    QUrl address(const QString& path) const { return server_.url(path); }

    QVariant evaluate(int tab, const QString& script)
    {
        return evaluateJavaScriptSync(pane(tab)->view(), script)
            .value_or(QStringLiteral("<no answer>"));
    }
    // Opens the path in the pane and waits until it is shown.
    void show(int tab, const QString& path)
    {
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
            evaluate(tab, "document.getElementById('field').focus()");
            QTRY_COMPARE_WITH_TIMEOUT(evaluate(tab, "document.activeElement.id").toString(),
                                      QStringLiteral("field"), kWait);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(
                evaluate(tab, "document.activeElement === document.body").toBool(), true, kWait);
        }
    }
    // The page's own record of the keys it was given.
    QString keysThePageGot(int tab) { return evaluate(tab, "window.keys.join(' ')").toString(); }

private Q_SLOTS:
    void initTestCase()
    {
        bus_.startForThisProcess();
        QVERIFY(server_.listen());
        server_.setPage("/one", page("one", "/two"));
        server_.setPage("/two", page("two", "/one"));
        server_.setResponse("/slow",
                            {200, "text/html", "<html><body>late</body></html>", {}, 60000});
        context_ = std::make_unique<WebContext>(profileDir_.path());
    }
    void cleanupTestCase() { context_.reset(); }
    void init()
    {
        webprocesses::waitUntilEnded(lastProcesses_);
        app_ = std::make_unique<EngineWindow>(context_.get());
        app_->start(server_.url(QString()).toString(QUrl::StripTrailingSlash));
        QVERIFY(realinput::activate(GTK_WIDGET(w().window())));
        server_.clearRequests();
    }
    void cleanup()
    {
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
            for (bool field : {false, true})
                QTest::addRow("%s, %s", name, field ? "text field" : "page")
                    << tab << field << QString::fromLatin1(before) << key
                    << QString::fromLatin1(effect);
        };
        const auto none = GdkModifierType(0);
        const auto ctrl = GDK_CONTROL_MASK;
        const auto alt = GDK_MOD1_MASK;
        rows("F5", 2, "", {GDK_KEY_F5, none}, "reload");
        rows("Ctrl+R, service pane", 1, "", {GDK_KEY_r, ctrl}, "reload");
        rows("Alt+Left", 2, "", {GDK_KEY_Left, alt}, "back");
        rows("Alt+Right", 2, "back", {GDK_KEY_Right, alt}, "forward");
        rows("Esc while loading", 2, "slow", {GDK_KEY_Escape, none}, "stop");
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
        show(1, "/one");
        show(2, "/one");
        show(2, "/two");
        w().TabStrip1->selectTab(tab);
        const QString shownPath = tab == 1 ? "/one" : "/two";
        if (before == "back") {
            QSignalSpy shown(pane(2), &BrowserPane::documentLoaded);
            pane(2)->GoBack();
            QVERIFY(shown.wait(kWait));
        }
        const QUrl start = pane(tab)->url();
        focusPage(tab, inTextField);
        QSignalSpy loads(pane(tab), &BrowserPane::documentLoaded);
        QSignalSpy finished(pane(tab), &BrowserPane::loadFinished);
        if (before == "slow") {
            QVERIFY(pane(tab)->Navigate(address("/slow").toString()).ok());
            QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor("/slow").size(), 1, kWait);
            QVERIFY(pane(tab)->isLoading());
        }
        server_.clearRequests();

        realinput::keyClick(key.keyval, key.modifiers);

        if (effect == "reload") {
            QTRY_COMPARE_WITH_TIMEOUT(server_.requestsFor(shownPath).size(), 1, kWait);
            QTRY_COMPARE_WITH_TIMEOUT(loads.size(), 1, kWait);
        } else if (effect == "back") {
            QTRY_COMPARE_WITH_TIMEOUT(pane(tab)->url(), address("/one"), kWait);
        } else if (effect == "forward") {
            QTRY_COMPARE_WITH_TIMEOUT(pane(tab)->url(), address("/two"), kWait);
        } else if (effect == "stop") {
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kWait);
            QVERIFY(!pane(tab)->isLoading());
            QCOMPARE(pane(tab)->url(), start);
        }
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
            QCOMPARE(keysThePageGot(tab), effect == "page gets it" ? "Escape F12" : "F12");
        }
        const int tabAfter = effect == "address box" ? 2 : effect == "other pane" ? 3 - tab : tab;
        QCOMPARE(w().TabStrip1->SelectedIndex(), tabAfter);
        QCOMPARE(bool(gtk_widget_is_visible(pane(tabAfter)->widget())), true);
        QCOMPARE(bool(gtk_widget_is_visible(pane(3 - tabAfter)->widget())), false);
        if (effect == "address box") {
            QTRY_VERIFY_WITH_TIMEOUT(gtk_widget_has_focus(w().Urlbox->entry()), kWait);
            QCOMPARE(selectedText(w().Urlbox->entry()), address("/two").toString());
        } else if (effect == "other pane") {
            QTRY_VERIFY_WITH_TIMEOUT(pane(tabAfter)->hasPageFocus(), kWait);
        }
        QCOMPARE(app_->shell.opened.size(), effect == "help" ? 1 : 0);
        QVERIFY(!aMenuShows());
    }
};

CORV_GTK_TEST_MAIN(tst_BrowserKeys)
#include "tst_browserkeys.moc"
