#include "files/statefolder.h"
#include "support/scopedenv.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class tst_StateFolder : public QObject {
    Q_OBJECT

private slots:
    void theStateFolderFollowsTheWriteCheck_data()
    {
        QTest::addColumn<bool>("appFolderWritable");
        QTest::addColumn<QString>("dataHome");
        QTest::addColumn<QString>("expected");
        QTest::newRow("writable application folder (a build, a home install)")
            << true << "/home/u/.local/share"
            << "/opt/app";
        QTest::newRow("read-only application folder (an installed package)")
            << false << "/home/u/.local/share"
            << "/home/u/.local/share/corvalent";
        QTest::newRow("read-only, no data home at all: writes take their failure paths")
            << false << ""
            << "/opt/app";
    }
    void theStateFolderFollowsTheWriteCheck()
    {
        QFETCH(bool, appFolderWritable);
        QFETCH(QString, dataHome);
        QFETCH(QString, expected);
        QStringList asked;
        const QString chosen = files::chooseStateFolder(QStringLiteral("/opt/app"), dataHome,
                                                        [&](const QString& folder) {
                                                            asked << folder;
                                                            return appFolderWritable;
                                                        });
        QCOMPARE(chosen, expected);
        QCOMPARE(asked, QStringList{"/opt/app"});
    }

    // The real check: access(W_OK) on the folder. Root may write anywhere, so a
    // read-only folder stays the state folder when running as root.
    void theWriteCheckAsksTheSystem()
    {
        QTemporaryDir dir;
        QVERIFY(files::canWriteFolder(dir.path()));
        QCOMPARE(files::chooseStateFolder(dir.path(), QStringLiteral("/home/u/.local/share")),
                 dir.path());

        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        const bool root = ::geteuid() == 0;
        QCOMPARE(files::canWriteFolder(dir.path()), root);
        QCOMPARE(files::chooseStateFolder(dir.path(), QStringLiteral("/home/u/.local/share")),
                 root ? dir.path() : QStringLiteral("/home/u/.local/share/corvalent"));
        QVERIFY(!files::canWriteFolder(dir.path() + QStringLiteral("/missing")));
        QVERIFY(QFile::setPermissions(dir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void theDataHomeFollowsTheXdgRules_data()
    {
        QTest::addColumn<QString>("xdgDataHome");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        QTest::newRow("XDG_DATA_HOME set") << "/data/u"
                                           << "/home/u"
                                           << "/data/u";
        QTest::newRow("XDG_DATA_HOME unset") << ""
                                             << "/home/u"
                                             << "/home/u/.local/share";
        QTest::newRow("XDG_DATA_HOME relative is ignored") << "data/u"
                                                           << "/home/u"
                                                           << "/home/u/.local/share";
        QTest::newRow("XDG_DATA_HOME set, no home") << "/data/u"
                                                    << ""
                                                    << "/data/u";
        QTest::newRow("home is the root") << ""
                                          << "/"
                                          << "/.local/share";
        QTest::newRow("no absolute path anywhere") << "./x"
                                                   << "home/u"
                                                   << "";
    }
    void theDataHomeFollowsTheXdgRules()
    {
        QFETCH(QString, xdgDataHome);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        QCOMPARE(files::userDataHome(xdgDataHome, home), expected);
    }

    void theDataHomeIsReadFromTheEnvironment()
    {
        {
            ScopedEnv xdg("XDG_DATA_HOME", "/data/u");
            ScopedEnv home("HOME", "/home/u");
            QCOMPARE(files::userDataHome(), QStringLiteral("/data/u"));
        }
        {
            ScopedEnv xdg("XDG_DATA_HOME", "relative/data");
            ScopedEnv home("HOME", "/home/u");
            QCOMPARE(files::userDataHome(), QStringLiteral("/home/u/.local/share"));
        }
        {
            // Without a usable $HOME, the account's home folder.
            ScopedEnv xdg("XDG_DATA_HOME", QByteArray());
            ScopedEnv home("HOME", QByteArray());
            const QString dataHome = files::userDataHome();
            QVERIFY2(dataHome.startsWith(QLatin1Char('/')), qPrintable(dataHome));
            QVERIFY(dataHome.endsWith(QStringLiteral("/.local/share")));
        }
        QCOMPARE(files::userDataFolder(QStringLiteral("/data/u")),
                 QStringLiteral("/data/u/corvalent"));
    }
};

QTEST_GUILESS_MAIN(tst_StateFolder)
#include "tst_statefolder.moc"
