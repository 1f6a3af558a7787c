/*
 * Checks how the program picks the folder it keeps its state in. chooseStateFolder asks a folder
 * check about the application folder alone. It keeps that folder when the check accepts it, and
 * otherwise falls back to the program's subfolder of the user's data home. isOwnPrivateFolder, the
 * default check, is run against real temporary folders whose owner and mode the test sets.
 * userDataHome is fed both explicit values and the process environment, and the table in each
 * _data slot states the expected outcome row by row.
 */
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
    // An accepted folder wins whatever the data home is. A refused one sends state under the data
    // home. With no data home at all, the application folder comes back anyway, so later writes
    // there fail on their own paths.
    void theStateFolderFollowsTheFolderCheck_data()
    {
        QTest::addColumn<bool>("appFolderOwn");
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
    // The lambda stands in for the folder check and records every folder it is asked about, which
    // shows what the check is consulted on in each row.
    void theStateFolderFollowsTheFolderCheck()
    {
        QFETCH(bool, appFolderOwn);
        QFETCH(QString, dataHome);
        QFETCH(QString, expected);
        QStringList asked;
        const QString chosen = files::chooseStateFolder(QStringLiteral("/opt/app"), dataHome,
                                                        [&](const QString& folder) {
                                                            asked << folder;
                                                            return appFolderOwn;
                                                        });
        QCOMPARE(chosen, expected);
        // In every row the check is asked exactly once, about /opt/app; the data home is never
        // passed to it, even when it is used as the fallback.
        QCOMPARE(asked, QStringList{"/opt/app"});
    }

    // The real check: the folder's owner and mode, and access(W_OK). A folder that others
    // may write is not the user's own, whoever runs; giving it away needs root.
    void theFolderCheckAsksOwnerAndMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ownedByAnother");
        QTest::addColumn<bool>("own");
        QTest::newRow("mine, 0700") << 0700 << false << true;
        QTest::newRow("mine, 0755") << 0755 << false << true;
        // Any group or other write bit refuses the folder even though the running user owns it, so
        // 0775 and 0757 both come out false.
        QTest::newRow("mine, group may write") << 0775 << false << false;
        QTest::newRow("mine, others may write") << 0757 << false << false;
        // The sticky bit still leaves others write access, so 01777 is refused like 0777.
        QTest::newRow("mine, sticky and world-writable") << 01777 << false << false;
        // Root may write anywhere; only a user without root finds a read-only folder closed.
        QTest::newRow("mine, read-only") << 0555 << false << (::geteuid() == 0);
        // Rows owned by another user run only as root, since chown to a different user needs it;
        // elsewhere they are skipped.
        QTest::newRow("another user's, 0755") << 0755 << true << false;
        QTest::newRow("another user's, 0777") << 0777 << true << false;
    }
    void theFolderCheckAsksOwnerAndMode()
    {
        QFETCH(int, mode);
        QFETCH(bool, ownedByAnother);
        QFETCH(bool, own);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.path());
        if (ownedByAnother) {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            // The folder is given to user and group 65534. The result is compared so that a failed
            // chown stops the test, rather than running the row with the wrong owner.
            QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
        }
        QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);

        // The same verdict must drive chooseStateFolder's built-in check: a private folder is
        // kept, and anything else falls back to the data home's subfolder.
        QCOMPARE(files::isOwnPrivateFolder(dir.path()), own);
        QCOMPARE(files::chooseStateFolder(dir.path(), QStringLiteral("/home/u/.local/share")),
                 own ? dir.path() : QStringLiteral("/home/u/.local/share/corvalent"));
        // The mode and owner go back to the runner's before QTemporaryDir removes the folder.
        QCOMPARE(::chmod(path.constData(), 0700), 0);
        if (ownedByAnother)
            QCOMPARE(::chown(path.constData(), ::geteuid(), ::getegid()), 0);
    }

    // Neither a missing path nor a regular file passes, so isOwnPrivateFolder needs an existing
    // folder, not just a writable path.
    void aMissingFolderOrAFileIsNoStateFolder()
    {
        QTemporaryDir dir;
        QVERIFY(!files::isOwnPrivateFolder(dir.path() + QStringLiteral("/missing")));
        QFile file(dir.filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(!files::isOwnPrivateFolder(file.fileName()));
    }

    // XDG_DATA_HOME counts only when absolute, otherwise home plus "/.local/share" when home is
    // absolute, and otherwise the result is empty. A relative value in either place counts as
    // unset, and home "/" joins to "/.local/share" with no doubled slash.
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

    // The no-argument overload reads both variables from the environment. The braces bound each
    // pair of ScopedEnv values to its own case.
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
            // The account's home is not known to the test, so only the shape of the result is
            // checked: absolute and ending in /.local/share.
            QVERIFY2(dataHome.startsWith(QLatin1Char('/')), qPrintable(dataHome));
            QVERIFY(dataHome.endsWith(QStringLiteral("/.local/share")));
        }
        // userDataFolder appends the program's own folder name to the given data home, giving the
        // path chooseStateFolder falls back to.
        QCOMPARE(files::userDataFolder(QStringLiteral("/data/u")),
                 QStringLiteral("/data/u/corvalent"));
    }
};

QTEST_GUILESS_MAIN(tst_StateFolder)
#include "tst_statefolder.moc"
