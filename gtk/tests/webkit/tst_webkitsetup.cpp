// The engine's set-up: the web context's profile, cookies, sandbox and settings, the
// choices made for this machine, and a start that prints nothing.
#include "support/gtktest.h"
#include "support/panecontract.h"
#include "support/recordingserver.h"
#include "support/scriptedprompts.h"
#include "support/sessionbus.h"
#include "support/webprocesses.h"
#include "webkit/enginesetup.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <webkit2/webkit2.h>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A pane in a window of its own, for one load.
struct ShownPane {
    ScriptedPrompts prompts;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    std::unique_ptr<WebKitPane> pane;
    std::unique_ptr<QSignalSpy> loaded;

    explicit ShownPane(WebContext* context)
        : pane(std::make_unique<WebKitPane>(context, &prompts)),
          loaded(std::make_unique<QSignalSpy>(pane.get(), &BrowserPane::documentLoaded))
    {
        gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
        gtk_container_add(GTK_CONTAINER(window), pane->widget());
        gtk_widget_show(window);
    }
    ~ShownPane()
    {
        const QList<qint64> processes = webprocesses::running();
        pane.reset();
        gtk_widget_destroy(window);
        webprocesses::waitUntilEnded(processes);
    }
    bool show(const QUrl& url)
    {
        const qsizetype before = loaded->size();
        return pane->Navigate(url.toString()).ok()
               && QTest::qWaitFor([&] { return loaded->size() > before; }, 10000);
    }
};

}

class tst_WebKitSetup : public QObject {
    Q_OBJECT
    PrivateSessionBus bus_;
    RecordingServer server_;

private Q_SLOTS:
    void initTestCase()
    {
        bus_.startForThisProcess();
        QVERIFY(server_.listen());
        server_.setPage("/page", "<html><body>page</body></html>");
        server_.setPage("/console",
                        "<html><body><script>console.log('a page writes');"
                        "console.error('a page errs'); throw new Error('a page throws');"
                        "</script></body></html>");
    }
    void init() { server_.clearRequests(); }

    void profileFolderIsPrivate_data();
    void profileFolderIsPrivate();
    void cookiesAreOnDiskAsSoonAsSet_data();
    void cookiesAreOnDiskAsSoonAsSet();
    void sandboxIsOnForEveryUser();
    void settingsKeepLocalPagesAndWindowsShut();
    void aPageFromDiskAtOnceReachesNoWebAddress();
    void noPageFromDiskWithoutTheContentRules();
    void softwareDrawingWithoutRenderNode_data();
    void softwareDrawingWithoutRenderNode();
    void engineIsNamedWithItsRunningVersion();
    void setUpLeavesTheEnvironmentAsItWas();
    void startupReportsAreQuiet_data();
    void startupReportsAreQuiet();
    void aStartPrintsNothing();
};

void tst_WebKitSetup::profileFolderIsPrivate_data()
{
    QTest::addColumn<int>("existingMode");  // -1: not there yet
    QTest::newRow("made by the program") << -1;
    QTest::newRow("left readable by an older run") << 0755;
}

void tst_WebKitSetup::profileFolderIsPrivate()
{
    QFETCH(int, existingMode);
    const mode_t oldMask = ::umask(022);
    QTemporaryDir dir;
    const QString storage = dir.filePath("share/corvalent");
    if (existingMode >= 0) {
        QVERIFY(QDir().mkpath(storage));
        QVERIFY(::chmod(QFile::encodeName(storage).constData(), mode_t(existingMode)) == 0);
    }
    {
        WebContext context(storage);
        ::umask(oldMask);
        ShownPane shown(&context);
        QVERIFY(shown.show(server_.url("/page")));
    }
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(storage).constData(), &st) == 0);
    QCOMPARE(st.st_mode & 0777, 0700u);
}

void tst_WebKitSetup::cookiesAreOnDiskAsSoonAsSet_data()
{
    QTest::addColumn<QByteArray>("cookie");
    QTest::addColumn<QByteArray>("removal");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a cookie with an expiry")
        << QByteArray("session=abc123; Max-Age=3600; Path=/") << QByteArray() << true;
    QTest::newRow("a strict cookie with an expiry")
        << QByteArray("session=abc123; Max-Age=3600; Path=/; SameSite=Strict; HttpOnly")
        << QByteArray() << true;
    // Kept between runs as well: the service's login session may be one.
    QTest::newRow("a session cookie") << QByteArray("session=abc123; Path=/") << QByteArray()
                                      << true;
    QTest::newRow("a strict session cookie")
        << QByteArray("session=abc123; Path=/; SameSite=Strict; HttpOnly") << QByteArray() << true;
    // Keeping a session cookie must not bring back one the site has taken away.
    QTest::newRow("a session cookie the site removed")
        << QByteArray("session=abc123; Path=/") << QByteArray("session=; Max-Age=0; Path=/")
        << false;
}

// The cookie file holds the cookie while the context still runs, so no way of ending the
// program can lose it; a context made later on the same folder sends it.
void tst_WebKitSetup::cookiesAreOnDiskAsSoonAsSet()
{
    QFETCH(QByteArray, cookie);
    QFETCH(QByteArray, removal);
    QFETCH(bool, kept);
    QTemporaryDir storage;
    server_.setResponse(
        "/login", {200, "text/html", "<html><body>in</body></html>", {{"Set-Cookie", cookie}}});
    server_.setResponse(
        "/logout", {200, "text/html", "<html><body>out</body></html>", {{"Set-Cookie", removal}}});
    for (int run = 0; run < 2; ++run) {
        WebContext context(storage.path());
        ShownPane shown(&context);
        QVERIFY(shown.show(server_.url(run == 0 ? "/login" : "/again")));
        if (run == 0)
            QTRY_VERIFY(readFile(storage.filePath("cookies.sqlite")).contains("abc123"));
        if (run == 0 && !removal.isEmpty())
            QVERIFY(shown.show(server_.url("/logout")));
    }
    const QList<RecordedRequest> again = server_.requestsFor("/again");
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.first().header("Cookie"), kept ? QByteArray("session=abc123") : QByteArray());
}

// The web processes run inside bubblewrap for every user; here, as root too.
void tst_WebKitSetup::sandboxIsOnForEveryUser()
{
    QTemporaryDir storage;
    WebContext context(storage.path());
    QVERIFY(webkit_web_context_get_sandbox_enabled(context.context()));
    ShownPane shown(&context);
    QVERIFY(shown.show(server_.url("/page")));
    const QList<qint64> processes = webprocesses::running();
    QVERIFY(!processes.isEmpty());
    const QByteArray ownNamespace =
        QFile::symLinkTarget(QStringLiteral("/proc/self/ns/mnt")).toUtf8();
    const QHash<qint64, webprocesses::Entry> table = webprocesses::processTable();
    for (const qint64 pid : processes) {
        bool inBubblewrap = false;
        for (qint64 up = table.value(pid).parent; up > 1; up = table.value(up).parent)
            inBubblewrap = inBubblewrap || table.value(up).name == "bwrap";
        QVERIFY2(inBubblewrap, qPrintable(QString::number(pid)));
        const QString theirs = QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/mnt").arg(pid));
        QVERIFY2(!theirs.isEmpty() && theirs.toUtf8() != ownNamespace, qPrintable(theirs));
    }
    if (::getuid() == 0)
        qInfo("running as root: the web processes are sandboxed all the same");
}

void tst_WebKitSetup::settingsKeepLocalPagesAndWindowsShut()
{
    QTemporaryDir storage;
    WebContext context(storage.path());
    WebKitSettings* settings = context.settings();
    QVERIFY(!webkit_settings_get_allow_file_access_from_file_urls(settings));
    QVERIFY(!webkit_settings_get_allow_universal_access_from_file_urls(settings));
    QVERIFY(!webkit_settings_get_javascript_can_open_windows_automatically(settings));
    QVERIFY(!webkit_settings_get_enable_developer_extras(settings));
    QVERIFY(!webkit_settings_get_enable_write_console_messages_to_stdout(settings));
    WebKitWebsiteDataManager* data = context.dataManager();
    QVERIFY(!webkit_website_data_manager_get_persistent_credential_storage_enabled(data));
    QCOMPARE(webkit_website_data_manager_get_tls_errors_policy(data),
             WEBKIT_TLS_ERRORS_POLICY_FAIL);
    // Every view of the context follows them.
    ShownPane shown(&context);
    QCOMPARE(webkit_web_view_get_settings(shown.pane->view()), settings);
    QCOMPARE(webkit_web_view_get_user_content_manager(shown.pane->view()),
             context.contentManager());
}

// The content rules are made a moment after the context: a page from disk asked for at
// once waits for them, so even the first one reaches no web address.
void tst_WebKitSetup::aPageFromDiskAtOnceReachesNoWebAddress()
{
    QTemporaryDir storage;
    const QString page = storage.filePath("saved.html");
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body><img src=\"" + server_.url("/leak").toEncoded() + "\"></body></html>");
    file.close();
    WebContext context(storage.filePath("profile"));
    ShownPane shown(&context);
    QVERIFY(!context.contentRulesReady());
    QVERIFY(shown.show(QUrl::fromLocalFile(page)));
    QVERIFY(context.contentRulesReady());
    QVERIFY(shown.show(server_.url("/page")));
    QCOMPARE(server_.requestsFor("/leak").size(), 0);
}

// Where the engine cannot make the rules (their store cannot be written), a page from disk
// does not open: without them it could reach the web. Web pages still open.
void tst_WebKitSetup::noPageFromDiskWithoutTheContentRules()
{
    QTemporaryDir storage;
    const QString page = storage.filePath("saved.html");
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body><img src=\"" + server_.url("/leak").toEncoded() + "\"></body></html>");
    file.close();
    QVERIFY(QDir().mkpath(storage.filePath("profile")));
    QFile blocker(storage.filePath("profile/content-rules"));
    QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the store's folder would go
    blocker.close();
    WebContext context(storage.filePath("profile"));
    QTRY_VERIFY(context.contentRulesReady());
    QVERIFY(context.contentRulesFailed());
    ShownPane shown(&context);
    QVERIFY(shown.pane->Navigate(QUrl::fromLocalFile(page).toString()).ok());
    // Nothing loads: no page event and no request, in the time a page from disk takes.
    QVERIFY(!QTest::qWaitFor(
        [&] { return !shown.loaded->isEmpty() || !server_.requestsFor("/leak").isEmpty(); },
        3000));
    QVERIFY(shown.show(server_.url("/page")));
    QCOMPARE(shown.pane->url(), server_.url("/page"));
    QCOMPARE(server_.requestsFor("/leak").size(), 0);
}

void tst_WebKitSetup::softwareDrawingWithoutRenderNode_data()
{
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<bool>("renderNode");
    QTest::newRow("no GPU at all") << QStringList() << false;
    QTest::newRow("a display controller but no render node") << QStringList{"card0"} << false;
    QTest::newRow("a GPU's render node") << QStringList{"card0", "renderD128"} << true;
}

// Without a GPU's render node the engine draws in software, never through Mesa's software
// OpenGL; with one, the engine's own policy stays.
void tst_WebKitSetup::softwareDrawingWithoutRenderNode()
{
    QFETCH(QStringList, nodes);
    QFETCH(bool, renderNode);
    QTemporaryDir dri;
    for (const QString& node : nodes) {
        QFile file(dri.filePath(node));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(hasRenderNode(dri.path()), renderNode);
    QVERIFY(!hasRenderNode(dri.filePath("missing")));

    // This machine's context follows the rule.
    QTemporaryDir storage;
    WebContext context(storage.path());
    WebKitSettings* engineDefault = webkit_settings_new();
    QCOMPARE(webkit_settings_get_hardware_acceleration_policy(context.settings()),
             hasRenderNode() ? webkit_settings_get_hardware_acceleration_policy(engineDefault)
                             : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_object_unref(engineDefault);
}

// The version is the library's that runs, which an upgrade of the engine's package changes
// without a rebuild: never older than the one the program was built with.
void tst_WebKitSetup::engineIsNamedWithItsRunningVersion()
{
    const QString text = engineVersionText();
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^WebKitGTK (\\d+)\\.(\\d+)\\.(\\d+)$")).match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    QCOMPARE(match.captured(1).toUInt(), webkit_get_major_version());
    QCOMPARE(match.captured(2).toUInt(), webkit_get_minor_version());
    QCOMPARE(match.captured(3).toUInt(), webkit_get_micro_version());
    const auto version = [](uint major, uint minor, uint micro) {
        return major * 1000000 + minor * 1000 + micro;
    };
    QVERIFY(
        version(webkit_get_major_version(), webkit_get_minor_version(), webkit_get_micro_version())
        >= version(WEBKIT_MAJOR_VERSION, WEBKIT_MINOR_VERSION, WEBKIT_MICRO_VERSION));
}

// The engine is set up by its own settings, not by the environment, so the programs the
// browser starts (the desktop's opener) get the user's environment as it was.
void tst_WebKitSetup::setUpLeavesTheEnvironmentAsItWas()
{
    const QProcessEnvironment before = QProcessEnvironment::systemEnvironment();
    QTemporaryDir storage;
    {
        WebContext context(storage.path());
        ShownPane shown(&context);
        QVERIFY(shown.show(server_.url("/page")));
        QCOMPARE(QProcessEnvironment::systemEnvironment(), before);
    }
    QCOMPARE(QProcessEnvironment::systemEnvironment(), before);
}

// The program's categories log warnings only; the user's rules may turn more on.
void tst_WebKitSetup::startupReportsAreQuiet_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("the program's log line") << "corvalent.webkit" << int(QtInfoMsg) << false;
    QTest::newRow("the program's debug line") << "corvalent.shell" << int(QtDebugMsg) << false;
    QTest::newRow("the program's warning") << "corvalent.webkit" << int(QtWarningMsg) << true;
    QTest::newRow("a Qt category's warning") << "qt.core" << int(QtWarningMsg) << true;
    QTest::newRow("Qt's uncategorised critical") << "default" << int(QtCriticalMsg) << true;
}

void tst_WebKitSetup::startupReportsAreQuiet()
{
    QFETCH(QString, category);
    QFETCH(int, type);
    QFETCH(bool, enabled);
    quietStartupReports();
    const QByteArray name = category.toLatin1();
    const QLoggingCategory declared(name.constData(), QtDebugMsg);
    const QLoggingCategory& tested =
        category == QLatin1String("default") ? *QLoggingCategory::defaultCategory() : declared;
    QCOMPARE(tested.isEnabled(QtMsgType(type)), enabled);
    QLoggingCategory::setFilterRules(QString());
}

// A start as on a desktop (a session bus, accessibility on) prints nothing: not the engine's
// reports, not the page's console, not its script errors.
void tst_WebKitSetup::aStartPrintsNothing()
{
    PrivateSessionBus bus;
    const QString address = bus.start();
    if (address.isEmpty())
        QSKIP("no dbus-daemon to make a desktop's session bus with");
    QTemporaryDir storage;
    QProcess start;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    environment.remove(QStringLiteral("NO_AT_BRIDGE"));
    environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    start.setProcessEnvironment(environment);
    start.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quietstart"),
                {storage.filePath("profile"), server_.url("/console").toString()});
    // The test's own server answers the page: its event loop runs meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(start.state() == QProcess::NotRunning, 60000);
    const QByteArray output = start.readAllStandardOutput() + start.readAllStandardError();
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    QCOMPARE(start.exitCode(), 0);
    QVERIFY2(output.isEmpty(), output.constData());
    QCOMPARE(server_.requestsFor("/console").size(), 1);
}

CORV_GTK_TEST_MAIN(tst_WebKitSetup)
#include "tst_webkitsetup.moc"
