/*
 * Tests that makePrivateFolder leaves a folder, and any folders it had to create above it, with
 * mode 0700, whether the folder was missing or already there with a wider mode. It also checks
 * that a second call succeeds, and that a file standing where the folder or a parent should be
 * gives failure code 75 and is left as a file. Each test runs in a fresh QTemporaryDir under umask
 * 022, and the earlier umask is put back afterwards.
 */
#include "core/privatefolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

int modeOf(const QString& path)
{
    struct stat st;
    // Masks st_mode down to the permission bits, including setuid, setgid and sticky, so the
    // file-type bits do not spoil the comparison with 0700; -1 means stat failed, for example
    // because the path does not exist.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

}

class tst_PrivateFolder : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    // The umask that was in force before init, restored by cleanup so one test's setting does not
    // leak into the next.
    mode_t umask_ = 0;

private slots:
    void init()
    {
        // The usual umask, which leaves a folder made the ordinary way open to everyone.
        umask_ = ::umask(022);
        // A new temporary folder for each data row, so a folder made by one row is never "already
        // there" for the next.
        dir_ = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { ::umask(umask_); }

    void folderEndsPrivate_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<int>("existingMode");  // -1: not there yet
        QTest::addColumn<QStringList>("madeOnTheWay");
        QTest::newRow("missing, with missing folders above")
            << "share/corvalent" << -1 << QStringList{"share"};
        QTest::newRow("missing") << "corvalent" << -1 << QStringList();
        QTest::newRow("open to everyone") << "corvalent" << 0777 << QStringList();
        QTest::newRow("readable by others") << "corvalent" << 0755 << QStringList();
        QTest::newRow("enterable by the group") << "corvalent" << 0710 << QStringList();
        QTest::newRow("private already") << "corvalent" << 0700 << QStringList();
    }
    void folderEndsPrivate()
    {
        QFETCH(QString, relative);
        QFETCH(int, existingMode);
        QFETCH(QStringList, madeOnTheWay);
        const QString path = dir_->filePath(relative);
        if (existingMode >= 0) {
            QVERIFY(QDir().mkpath(path));
            // mkpath under umask 022 gives 0755; chmod then sets the exact mode this row starts
            // from.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)) == 0);
        }

        const Status s = makePrivateFolder(path);
        // failure() is read only when the call did not succeed, so a passing row never touches it.
        QVERIFY2(s.ok(), qPrintable(s.ok() ? QString() : s.failure().message));
        QCOMPARE(modeOf(path), 0700);
        for (const QString& above : madeOnTheWay)
            QCOMPARE(modeOf(dir_->filePath(above)), 0700);
        // Folders that were there before keep their mode.
        QCOMPARE(modeOf(dir_->path()), 0700);
        // Calling again on a folder that is now private must also succeed.
        QVERIFY(makePrivateFolder(path).ok());
    }

    void somethingInTheWayFails_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("a file of that name") << "corvalent";
        QTest::newRow("a file above it") << "corvalent/storage";
    }
    void somethingInTheWayFails()
    {
        QFETCH(QString, relative);
        // The file is always named "corvalent": in the first row it takes the folder's own place,
        // in the second it sits where a parent folder is needed.
        QFile file(dir_->filePath("corvalent"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const Status s = makePrivateFolder(dir_->filePath(relative));
        QVERIFY(!s.ok());
        // Both rows expect the same failure code, whether the obstacle is the target itself or a
        // folder above it.
        QCOMPARE(s.failure().code, 75);
        // The file survives as a regular file: it is not removed or replaced by a folder.
        QVERIFY(QFileInfo(dir_->filePath("corvalent")).isFile());
    }
};

QTEST_GUILESS_MAIN(tst_PrivateFolder)
#include "tst_privatefolder.moc"
