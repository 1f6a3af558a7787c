// The engine's environment decisions, taken from injected inputs, and the persistent profile.
#include "engine/enginesetup.h"
#include "engine/webenginepane.h"
#include "platform/prompts.h"
#include "platform/shellopen.h"
#include "support/noprompts.h"
#include "support/recordingserver.h"
#include "support/scopedenv.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QWebEngineProfile>

#include <sys/stat.h>

namespace {

// Returns an empty array when the file can't be opened, so a caller polling for a file the engine
// hasn't written yet sees no content instead of an error.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

class tst_EngineSetup : public QObject {
    Q_OBJECT

private slots:
    void rootGetsNoSandboxOnce_data();
    void rootGetsNoSandboxOnce();
    void softwareSceneGraphWithoutRenderNode_data();
    void softwareSceneGraphWithoutRenderNode();
    void profileKeepsCookiesBetweenRuns();
    void profileFolderIsPrivate_data();
    void profileFolderIsPrivate();
    void openerGetsTheUsersEnvironment_data();
    void openerGetsTheUsersEnvironment();
    void startupReportsAreQuiet_data();
    void startupReportsAreQuiet();
};

// Uid 0 is root. The rows show --no-sandbox added after any existing flags with one space between
// them. It is not added when already present, and not added for another uid. saysSo is true only
// in the rows where the flag gets added.
void tst_EngineSetup::rootGetsNoSandboxOnce_data()
{
    QTest::addColumn<uint>("uid");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<bool>("saysSo");
    QTest::newRow("root, no flags") << 0u << QByteArray() << QByteArray("--no-sandbox") << true;
    QTest::newRow("root, other flags")
        << 0u << QByteArray("--disable-gpu") << QByteArray("--disable-gpu --no-sandbox") << true;
    QTest::newRow("root, already there") << 0u << QByteArray("--no-sandbox --disable-gpu")
                                         << QByteArray("--no-sandbox --disable-gpu") << false;
    QTest::newRow("user, no flags") << 1000u << QByteArray() << QByteArray() << false;
    QTest::newRow("user, other flags")
        << 1000u << QByteArray("--disable-gpu") << QByteArray("--disable-gpu") << false;
}

// Calls prepareEngineEnvironment twice; the second call, without a stream, must leave the variable
// exactly as the first call left it, so repeating the call never appends the flag again. For root
// with "--disable-gpu", the first call gives "--disable-gpu --no-sandbox" and the second keeps
// that.
void tst_EngineSetup::rootGetsNoSandboxOnce()
{
    QFETCH(uint, uid);
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, expected);
    QFETCH(bool, saysSo);
    ScopedEnv env("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QString said;
    // The stream writes into said, and the newline count below tells whether exactly one message
    // line was written.
    QTextStream err(&said);

    prepareEngineEnvironment(uid_t(uid), &err);
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), expected);
    QCOMPARE(said.count(u'\n'), saysSo ? 1 : 0);
    prepareEngineEnvironment(uid_t(uid), nullptr);
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), expected);
}

// chooseSceneGraph looks for device files in the folder it is given. With no renderD file it sets
// the software backend and GL integration none, and with one it sets nothing. A backend the user
// already chose leaves both variables alone. A GL integration the user chose is kept while the
// backend still becomes software.
void tst_EngineSetup::softwareSceneGraphWithoutRenderNode_data()
{
    QTest::addColumn<QByteArray>("backend");
    QTest::addColumn<QByteArray>("glIntegration");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QByteArray>("expectedGl");
    QTest::newRow("no render node") << QByteArray() << QByteArray() << QStringList{"card0"}
                                    << QByteArray("software") << QByteArray("none");
    QTest::newRow("render node") << QByteArray() << QByteArray()
                                 << QStringList{"card0", "renderD128"} << QByteArray()
                                 << QByteArray();
    QTest::newRow("user's choice stays") << QByteArray("opengl") << QByteArray() << QStringList()
                                         << QByteArray("opengl") << QByteArray();
    QTest::newRow("user's GL integration stays")
        << QByteArray() << QByteArray("glx") << QStringList() << QByteArray("software")
        << QByteArray("glx");
}

void tst_EngineSetup::softwareSceneGraphWithoutRenderNode()
{
    QFETCH(QByteArray, backend);
    QFETCH(QByteArray, glIntegration);
    QFETCH(QStringList, nodes);
    QFETCH(QByteArray, expected);
    QFETCH(QByteArray, expectedGl);
    ScopedEnv env("QT_QUICK_BACKEND", backend);
    ScopedEnv gl("QT_XCB_GL_INTEGRATION", glIntegration);
    QTemporaryDir dri;
    // Files are created empty and closed at the end of each pass; only their names matter.
    for (const QString& node : nodes) {
        QFile file(dri.filePath(node));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    chooseSceneGraph(dri.path());
    QCOMPARE(qgetenv("QT_QUICK_BACKEND"), expected);
    QCOMPARE(qgetenv("QT_XCB_GL_INTEGRATION"), expectedGl);
}

// The cookie has a Max-Age, so it is persistent and belongs in the disk store. The second run
// opens a fresh profile on the same folder and must send the first run's cookie to /again.
void tst_EngineSetup::profileKeepsCookiesBetweenRuns()
{
    QTemporaryDir storage;
    RecordingServer server;
    QVERIFY(server.listen());
    server.setResponse("/login", {200,
                                  "text/html",
                                  "<html><body>in</body></html>",
                                  {{"Set-Cookie", "session=abc123; Max-Age=3600; Path=/"}}});
    NoPrompts prompts;

    for (int run = 0; run < 2; ++run) {
        // The profile has no parent, so the test deletes it; the pane is deleted first, because a
        // page must not outlive the profile it uses.
        QWebEngineProfile* profile = createProfile(storage.path(), nullptr);
        QVERIFY(!profile->isOffTheRecord());
        // A fixed storage name on a profile that is not off the record is what lets both runs open
        // the same on-disk store.
        QCOMPARE(profile->storageName(), QStringLiteral("corvalent"));
        auto* pane = new WebEnginePane(profile, &prompts, nullptr);
        QSignalSpy loaded(pane, &BrowserPane::documentLoaded);
        QVERIFY(pane->Navigate(server.url(run == 0 ? "/login" : "/again").toString()).ok());
        QTRY_COMPARE(loaded.size(), 1);
        delete pane;
        delete profile;
        // The engine writes its cookie file in the background, soon after the profile goes.
        QTRY_VERIFY_WITH_TIMEOUT(readFile(storage.filePath("storage/Cookies")).contains("abc123"),
                                 30000);
    }
    // Exactly one request reached /again, and it carried the cookie set during the first run,
    // after that run's profile had already been deleted.
    QCOMPARE(server.requestsFor("/again").size(), 1);
    QCOMPARE(server.requestsFor("/again").first().header("Cookie"), QByteArray("session=abc123"));
}

void tst_EngineSetup::profileFolderIsPrivate_data()
{
    QTest::addColumn<int>("existingMode");  // -1: not there yet
    QTest::newRow("made by the program") << -1;
    QTest::newRow("left readable by an older run") << 0755;
}

// createProfile must leave the storage folder at exactly 0700, both when it creates the folder and
// when it finds one left at 0755.
void tst_EngineSetup::profileFolderIsPrivate()
{
    QFETCH(int, existingMode);
    // Under umask 022 a newly made folder gets 0755, so a 0700 result shows that createProfile
    // sets the mode itself; the old mask is put back right after createProfile.
    const mode_t oldMask = ::umask(022);
    QTemporaryDir dir;
    const QString storage = dir.filePath("share/corvalent");
    if (existingMode >= 0) {
        QVERIFY(QDir().mkpath(storage));
        QVERIFY(::chmod(QFile::encodeName(storage).constData(), mode_t(existingMode)) == 0);
    }
    std::unique_ptr<QWebEngineProfile> profile(createProfile(storage, nullptr));
    ::umask(oldMask);
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(storage).constData(), &st) == 0);
    // Masking with 0777 drops the file-type bits from st_mode and keeps only the permission bits.
    QCOMPARE(st.st_mode & 0777, 0700u);
}

// Each row is what the user had set before start-up. The program's own process then changes these
// variables, but the opened child must see the user's values. In the root rows, --no-sandbox must
// stay out of the child.
void tst_EngineSetup::openerGetsTheUsersEnvironment_data()
{
    QTest::addColumn<uint>("uid");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("backend");
    QTest::addColumn<QByteArray>("glIntegration");
    QTest::newRow("root, nothing set by the user")
        << 0u << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("root, the user's flags and GL integration")
        << 0u << QByteArray("--user-flag") << QByteArray() << QByteArray("glx");
    QTest::newRow("user, the user's scene graph")
        << 1000u << QByteArray() << QByteArray("opengl") << QByteArray();
}

// The opener is a script that writes its argument and its environment to a file.
void tst_EngineSetup::openerGetsTheUsersEnvironment()
{
    QFETCH(uint, uid);
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, backend);
    QFETCH(QByteArray, glIntegration);
    QTemporaryDir dir;
    const QString dump = dir.filePath("opened.txt");
    const QString script = dir.filePath("opener");
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script writes to a .part file and renames it when done, so the test, which waits for
        // the final name, never reads a half-written dump.
        f.write("#!/bin/sh\n{ printf '%s\n' \"$1\"; env; } > '" + QFile::encodeName(dump)
                + ".part' && mv '" + QFile::encodeName(dump) + ".part' '" + QFile::encodeName(dump)
                + "'\n");
        f.close();
        // Owner read, write and execute: the script has to be executable to run as the opener.
        QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    ScopedEnv env("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    ScopedEnv scene("QT_QUICK_BACKEND", backend);
    ScopedEnv gl("QT_XCB_GL_INTEGRATION", glIntegration);
    // A variable the program never touches, which must still reach the child.
    ScopedEnv marker("CORVALENT_TEST_MARKER", "kept");
    // An empty folder has no render node, so chooseSceneGraph picks the software backend unless
    // the user set one.
    QTemporaryDir noRenderNode;

    prepareEngineEnvironment(uid_t(uid), nullptr);
    chooseSceneGraph(noRenderNode.path());
    // What the program itself now runs with.
    QCOMPARE(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox"), uid == 0);
    QCOMPARE(qgetenv("QT_QUICK_BACKEND"), backend.isNull() ? QByteArray("software") : backend);

    // The script is the opener, and the document to open arrives as its first argument.
    DesktopShellOpen shell(script);
    QVERIFY(shell.open(dir.filePath("help.html")));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dump), 20000);
    const QList<QByteArray> lines = readFile(dump).split('\n');
    // The first dump line is the script's argument: the local file passed as a file URL, not as a
    // plain path.
    QCOMPARE(lines.value(0), QUrl::fromLocalFile(dir.filePath("help.html")).toString().toUtf8());
    // Returns the text after "NAME=" from the first dump line that starts with it. An absent
    // variable gives an empty array, which matches the rows where the user set nothing.
    const auto childValue = [&lines](const QByteArray& name) -> QByteArray {
        for (const QByteArray& line : lines)
            if (line.startsWith(name + '='))
                return line.mid(name.size() + 1);
        return {};
    };
    // The child gets the user's original values: no --no-sandbox added, no software backend and no
    // GL integration chosen by the program.
    QCOMPARE(childValue("QTWEBENGINE_CHROMIUM_FLAGS"), flags);
    QCOMPARE(childValue("QT_QUICK_BACKEND"), backend);
    QCOMPARE(childValue("QT_XCB_GL_INTEGRATION"), glIntegration);
    QCOMPARE(childValue("CORVALENT_TEST_MARKER"), QByteArray("kept"));
}

// Qt's and the engine's reports are off; criticals and the program's own categories are not.
void tst_EngineSetup::startupReportsAreQuiet_data()
{
    // Columns: a category name ("default" meaning Qt's default category), a message type, and
    // whether that type should be enabled after quietStartupReports.
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("the engine's start-up report")
        << "qt.webenginecontext" << int(QtInfoMsg) << false;
    QTest::newRow("a page's console warning") << "js" << int(QtWarningMsg) << false;
    QTest::newRow("a page's console error") << "js" << int(QtCriticalMsg) << false;
    QTest::newRow("Qt's uncategorised warning") << "default" << int(QtWarningMsg) << false;
    QTest::newRow("Qt's uncategorised critical") << "default" << int(QtCriticalMsg) << true;
    QTest::newRow("a Qt category's warning") << "qt.qpa.xcb" << int(QtWarningMsg) << true;
    QTest::newRow("the program's warning") << "corvalent.engine" << int(QtWarningMsg) << true;
    QTest::newRow("the program's log line") << "corvalent.engine" << int(QtInfoMsg) << false;
}

// quietStartupReports installs filter rules. Each row builds a category with the row's name, so
// the check shows what those rules switch off.
void tst_EngineSetup::startupReportsAreQuiet()
{
    QFETCH(QString, category);
    QFETCH(int, type);
    QFETCH(bool, enabled);
    quietStartupReports();
    const QByteArray name = category.toLatin1();
    // The program's categories are declared with their own threshold.
    const QLoggingCategory declared(name.constData(),
                                    name.startsWith("corvalent.") ? QtWarningMsg : QtDebugMsg);
    // The "default" row must test Qt's own default category, which carries uncategorised messages,
    // not a new category that happens to have that name.
    const QLoggingCategory& tested =
        category == QLatin1String("default") ? *QLoggingCategory::defaultCategory() : declared;
    QCOMPARE(tested.isEnabled(QtMsgType(type)), enabled);
    // Clears the filter rules so the next row starts without them.
    QLoggingCategory::setFilterRules(QString());
}

QTEST_MAIN(tst_EngineSetup)
#include "tst_enginesetup.moc"
