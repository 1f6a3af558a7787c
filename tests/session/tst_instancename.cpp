// The name a running program is found by: one per user and profile folder, and a socket
// path only in a folder nobody else may enter.
#include "session/instancename.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Both functions are checked here only through their results: instanceName from a user id and a
// folder, socketPath from a user id, a profile folder and a runtime folder.
class tst_InstanceName : public QObject {
    Q_OBJECT

private slots:
    void oneNamePerUserAndFolder_data()
    {
        QTest::addColumn<uint>("uidA");
        QTest::addColumn<QString>("folderA");
        QTest::addColumn<uint>("uidB");
        QTest::addColumn<QString>("folderB");
        QTest::addColumn<bool>("same");
        // A sample path; nothing in this test creates it, so the names are compared only as
        // strings.
        const QString home = QStringLiteral("/home/ann/.local/share/corvalent");
        QTest::newRow("same user, same folder") << 1000u << home << 1000u << home << true;
        QTest::newRow("same user, another folder")
            << 1000u << home << 1000u << "/home/ann/other/corvalent" << false;
        // A folder inside the profile folder must get its own name, so a name shared by a folder
        // and its parent would fail this row.
        QTest::newRow("same user, a folder inside")
            << 1000u << home << 1000u << home + "/storage" << false;
        QTest::newRow("another user, same folder") << 1000u << home << 1001u << home << false;
        QTest::newRow("another user, own folder")
            << 1000u << home << 1001u << "/home/bob/.local/share/corvalent" << false;
        // User id 0 must still produce the "corvalent-0-" prefix checked below.
        QTest::newRow("root and a user")
            << 0u << "/root/.local/share/corvalent" << 1000u << home << false;
    }
    void oneNamePerUserAndFolder()
    {
        QFETCH(uint, uidA);
        QFETCH(QString, folderA);
        QFETCH(uint, uidB);
        QFETCH(QString, folderB);
        QFETCH(bool, same);
        const QString a = session::instanceName(uidA, folderA);
        const QString b = session::instanceName(uidB, folderB);
        QCOMPARE(a == b, same);
        // Each name must start with "corvalent-", its user id and a dash, and contain no '/', so
        // it can serve as a single entry inside a folder.
        for (const auto& [name, uid] : {std::pair(a, uidA), std::pair(b, uidB)}) {
            QVERIFY2(name.startsWith(QStringLiteral("corvalent-%1-").arg(uid)), qPrintable(name));
            QVERIFY2(!name.contains(QLatin1Char('/')), qPrintable(name));
        }
    }

    // The socket is in the runtime folder only when that folder is the user's alone;
    // otherwise it sits in the profile folder, which is private.
    void theSocketGoesWhereNobodyElseCanReachIt_data()
    {
        // Values in angle brackets are built in the test under a temporary folder; any other value
        // is passed as written, so "" means no runtime folder and "run" is a relative path.
        QTest::addColumn<QString>("runtime");  // "<private>", "<0750>", … made in the test
        QTest::addColumn<bool>("inRuntime");
        QTest::newRow("private runtime folder") << "<private>" << true;
        QTest::newRow("no runtime folder") << "" << false;
        QTest::newRow("relative runtime folder") << "run" << false;
        QTest::newRow("runtime folder others may enter") << "<0750>" << false;
        QTest::newRow("runtime folder missing") << "<missing>" << false;
        QTest::newRow("runtime folder is a file") << "<file>" << false;
        QTest::newRow("runtime folder of another user") << "<other user>" << false;
        QTest::newRow("runtime path too long for a socket") << "<long>" << false;
    }
    void theSocketGoesWhereNobodyElseCanReachIt()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, inRuntime);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString profile = dir.filePath(QStringLiteral("profile"));
        QVERIFY(QDir().mkpath(profile));
        const QString made = dir.filePath(QStringLiteral("run"));
        if (runtime == QLatin1String("<private>") || runtime == QLatin1String("<0750>")
            || runtime == QLatin1String("<other user>")) {
            QVERIFY(QDir().mkpath(made));
            // 0700 for a private folder and for the other-user row, 0750 for the row whose group
            // may enter.
            QCOMPARE(::chmod(QFile::encodeName(made).constData(),
                             runtime == QLatin1String("<0750>") ? 0750 : 0700),
                     0);
            if (runtime == QLatin1String("<other user>")) {
                // Only root may change a folder's owner, so without it the row is skipped rather
                // than failed.
                if (::getuid() != 0)
                    QSKIP("only root can give a folder to another user");
                // The folder stays 0700 but now belongs to a different user id, so only ownership
                // tells this row from the private one.
                QCOMPARE(::chown(QFile::encodeName(made).constData(), 65534, 65534), 0);
            }
            runtime = made;
        } else if (runtime == QLatin1String("<missing>")) {
            runtime = made;
        } else if (runtime == QLatin1String("<file>")) {
            QFile file(made);
            QVERIFY(file.open(QIODevice::WriteOnly));
            runtime = made;
        } else if (runtime == QLatin1String("<long>")) {
            // The last component alone has as many characters as sun_path has bytes, so no socket
            // path under this folder can fit, even with the folder private.
            runtime = made + QLatin1Char('/') + QString(sizeof(sockaddr_un::sun_path), 'r');
            QVERIFY(QDir().mkpath(runtime));
            // Made private so that length is the only reason this row falls back to the profile
            // folder.
            QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        }
        const QString path = session::socketPath(::getuid(), profile, runtime);
        const QString name = session::instanceName(::getuid(), profile);
        // The expected path is the chosen folder, a slash and the instance name, so the fallback
        // puts the socket directly in the profile folder.
        QCOMPARE(path, (inRuntime ? runtime : profile) + QLatin1Char('/') + name);
    }

    void noSocketWhereNoPathFits()
    {
        // The profile path is longer than sun_path and there is no runtime folder, so neither
        // place fits and socketPath must return an empty string.
        const QString deep = QLatin1Char('/') + QString(sizeof(sockaddr_un::sun_path), 'p');
        QCOMPARE(session::socketPath(1000, deep, QString()), QString());
    }
};

QTEST_GUILESS_MAIN(tst_InstanceName)
#include "tst_instancename.moc"
