// The window's keys against a real page: while a text field in a WebKitGTK page has the
// keyboard, the window's actions run before the page sees their keys (the field types
// nothing, the page's key handlers hear nothing); a key whose rule says no goes to the page.
#include "controls/actions.h"
#include "support/gtktest.h"
#include "support/realinput.h"

#include <webkit2/webkit2.h>

namespace {

// A page whose only field takes the focus on load, and a keydown listener on the document in the
// capture phase (the third argument), so it hears each key before the field; each key other than
// Ctrl, Alt and Shift is recorded with Ctrl+ and Alt+ prefixes.
const char kPage[] = R"(<!doctype html><title>keys</title>
<input id="field" autofocus>
<script>
window.heard = [];
document.addEventListener('keydown', e => {
    if (!['Control', 'Alt', 'Shift'].includes(e.key))
        heard.push((e.ctrlKey ? 'Ctrl+' : '') + (e.altKey ? 'Alt+' : '') + e.key);
}, true);
</script>)";

// The script's answer as text, once it came.
QString evaluate(WebKitWebView* view, const char* script)
{
    // Shared with the callback through the user-data pointer: done marks that the callback ran,
    // text holds the result.
    struct Answer {
        bool done = false;
        QString text;
    } answer;
    webkit_web_view_evaluate_javascript(
        view, script, -1, nullptr, nullptr, nullptr,
        +[](GObject* object, GAsyncResult* result, gpointer data) {
            auto* answer = static_cast<Answer*>(data);
            answer->done = true;
            // A failed script gives no value (no error is asked for), leaving text empty.
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(
                    WEBKIT_WEB_VIEW(object), result, nullptr)) {
                // jsc_value_to_string returns a newly allocated string, freed with g_free once
                // copied; the value's reference is dropped as well.
                char* text = jsc_value_to_string(value);
                answer->text = QString::fromUtf8(text);
                g_free(text);
                g_object_unref(value);
            }
        },
        &answer);
    // Runs the event loop until the callback has run, giving up after 10 seconds.
    QTest::qWaitFor([&] { return answer.done; }, 10000);
    return answer.text;
}

}

// All test functions share one window and one loaded page, set up once in initTestCase; init
// resets the page between rows.
class tst_ActionsPage : public QObject {
    Q_OBJECT
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::unique_ptr<Actions> actions_;
    QStringList ran_;
    // What the "stop" rule returns; false by default, so Escape is the page's unless a test says
    // otherwise.
    bool escapeApplies_ = false;

    QString field() { return evaluate(view_, "document.getElementById('field').value"); }
    // The keys the page's listener heard since init cleared them, joined with spaces.
    QString heard() { return evaluate(view_, "heard.join(' ')"); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set on the default context before the first web view is created.
        webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window_), 500, 300);
        view_ = WEBKIT_WEB_VIEW(webkit_web_view_new());
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        actions_ = std::make_unique<Actions>();
        const auto add = [this](const QString& name, const QStringList& keys,
                                Actions::Rule rule = {}) {
            actions_->add(
                name, this, [this, name] { ran_ << name; }, keys, std::move(rule));
        };
        add("addressBox", {"<Control>l", "<Alt>d", "F6"});
        add("siteInfo", {"<Control>s"});
        add("stop", {"Escape"}, [this] { return escapeApplies_; });
        // Attached before the window is shown, like the other test.
        actions_->attach(window_);
        gtk_widget_show_all(window_);
        QVERIFY(realinput::activate(window_));

        bool loaded = false;
        // Flags the end of the load through the local variable passed as user data.
        g_signal_connect(view_, "load-changed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer done) {
                             if (event == WEBKIT_LOAD_FINISHED)
                                 *static_cast<bool*>(done) = true;
                         }),
                         &loaded);
        webkit_web_view_load_html(view_, kPage, "http://page.test/");
        QTRY_VERIFY_WITH_TIMEOUT(loaded, 20000);
        // The handler writes to a local variable, so it is disconnected, matched by that
        // variable's address, before it goes out of scope.
        g_signal_handlers_disconnect_matched(view_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                             &loaded);
        // The view takes the keyboard, then the script moves the page's focus into the field so
        // typed keys land there.
        gtk_widget_grab_focus(GTK_WIDGET(view_));
        evaluate(view_, "document.getElementById('field').focus()");
    }
    void cleanupTestCase()
    {
        // The actions go before the window they are attached to.
        actions_.reset();
        gtk_widget_destroy(window_);
    }
    void init()
    {
        ran_.clear();
        // Empties the field and the record of heard keys; the trailing 0 makes the script's result
        // a plain number, and evaluate waits until it has run, so nothing from an earlier row is
        // left.
        evaluate(view_, "document.getElementById('field').value = ''; heard = []; 0");
    }

    void theWindowsKeysComeBeforeThePage_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("action");
        QTest::newRow("Ctrl+L") << int(GDK_KEY_l) << int(GDK_CONTROL_MASK) << "addressBox";
        QTest::newRow("Alt+D") << int(GDK_KEY_d) << int(GDK_MOD1_MASK) << "addressBox";
        QTest::newRow("F6") << int(GDK_KEY_F6) << 0 << "addressBox";
        QTest::newRow("Ctrl+S") << int(GDK_KEY_s) << int(GDK_CONTROL_MASK) << "siteInfo";
    }
    void theWindowsKeysComeBeforeThePage()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, action);
        // Two plain letters before the window's key, which the page must hear and the field must
        // type.
        realinput::typeText("ab");
        realinput::keyClick(guint(key), GdkModifierType(modifiers));
        // A last key the page does hear: once it is there, everything before it is too.
        realinput::keyClick(GDK_KEY_z);
        // Polled because the page receives keys asynchronously; "abz" shows the field typed
        // nothing for the window's key.
        QTRY_COMPARE(field(), QStringLiteral("abz"));
        QCOMPARE(ran_, QStringList{action});
        // The window's key is missing between b and z: the page's listener never heard it.
        QCOMPARE(heard(), QStringLiteral("a b z"));
    }

    void escapeIsThePagesWhileItsRuleSaysNo_data()
    {
        QTest::addColumn<bool>("applies");
        QTest::newRow("nothing to stop: the page's") << false;
        QTest::newRow("a load to stop: the window's") << true;
    }
    void escapeIsThePagesWhileItsRuleSaysNo()
    {
        QFETCH(bool, applies);
        escapeApplies_ = applies;
        // Escape types nothing, so the field holds only z in both rows; what differs is who heard
        // Escape.
        realinput::keyClick(GDK_KEY_Escape);
        realinput::keyClick(GDK_KEY_z);
        QTRY_COMPARE(field(), QStringLiteral("z"));
        QCOMPARE(ran_, applies ? QStringList{"stop"} : QStringList());
        // When the rule says no, the page's listener hears Escape before z and stop does not run.
        QCOMPARE(heard(), applies ? QStringLiteral("z") : QStringLiteral("Escape z"));
    }
};

CORV_GTK_TEST_MAIN(tst_ActionsPage)
#include "tst_actions_page.moc"
