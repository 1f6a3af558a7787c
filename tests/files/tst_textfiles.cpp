#include "files/textfiles.h"
#include "core/codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class tst_TextFiles : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    QString path(const QString& name) const { return files::appFile(dir_->path(), name); }
    void writeRaw(const QString& name, const QByteArray& bytes)
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readRaw(const QString& name)
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

private slots:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    void cleanup() { QCOMPARE(files::FileNumbers::takenCount(), 0); }

    void missingFileFailsForTheMainWindowCopyAndIsEmptyForTheDialogs()
    {
        const Result<QString> r = files::readText(path("setHomepage.txt"));
        QVERIFY(!r.ok());
        QCOMPARE(r.failure().code, 53);
        QCOMPARE(r.failure().message, QStringLiteral("File not found"));
        QCOMPARE(files::readTextOrEmpty(path("setHomepage.txt")), QString());
    }

    void unreadableNamesFail_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("a folder of that name") << "folder" << 75;
        QTest::newRow("missing parent folder") << "nowhere/setInit.txt" << 76;
    }
    void unreadableNamesFail()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QDir(dir_->path()).mkdir("folder");
        const Result<QString> r = files::readText(path(name));
        QVERIFY(!r.ok());
        QCOMPARE(r.failure().code, code);
    }

    void everyByteValueRoundTrips()
    {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += char(b);
        all += "a,b,\r\nlast line,\r\n";
        writeRaw("pd1.txt", all);
        const Result<QString> r = files::readText(path("pd1.txt"));
        QVERIFY(r.ok());
        QCOMPARE(r.value().size(), all.size());
        QCOMPARE(codepage::encode(r.value()).value(), all);
        QVERIFY(files::writeText(r.value(), path("copy.txt")).ok());
        QCOMPARE(readRaw("copy.txt"), all);
    }

    void zeroLengthFileIsTheEmptyText()
    {
        writeRaw("setInit.txt", {});
        const Result<QString> r = files::readText(path("setInit.txt"));
        QVERIFY(r.ok());
        QVERIFY(r.value().isEmpty());
    }

    void writeReplacesALongerFileAndAddsNoLineBreak()
    {
        writeRaw("setHomepage.txt", QByteArray(1000, 'x'));
        QVERIFY(files::writeText("http://a.example/", path("setHomepage.txt")).ok());
        QCOMPARE(readRaw("setHomepage.txt"), QByteArray("http://a.example/"));
    }

    void appendGoesAfterTheContent()
    {
        writeRaw("log.txt", "one,");
        QVERIFY(files::writeText("two,", path("log.txt"), true).ok());
        QCOMPARE(readRaw("log.txt"), QByteArray("one,two,"));
    }

    void failedWritesReportAndLeaveTheOldFileWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("the name is a folder") << "folder" << "x" << 75;
        QTest::newRow("missing parent folder") << "nowhere/f.txt" << "x" << 76;
        QTest::newRow("text outside the code page") << "old.txt" << QString::fromUtf8("\u4e2d") << 5;
    }
    void failedWritesReportAndLeaveTheOldFileWhole()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, code);
        QDir(dir_->path()).mkdir("folder");
        writeRaw("old.txt", "old content");
        const Status s = files::writeText(text, path(name));
        QVERIFY(!s.ok());
        QCOMPARE(s.failure().code, code);
        QVERIFY(!s.failure().message.isEmpty());
        QCOMPARE(readRaw("old.txt"), QByteArray("old content"));
    }

    void writableFileInAReadOnlyFolderIsStillSaved()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into read-only folders anyway");
        writeRaw("setHomepage.txt", "old");
        QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::ExeOwner);
        const Status s = files::writeText("new", path("setHomepage.txt"));
        QFile::setPermissions(dir_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(s.ok());
        QCOMPARE(readRaw("setHomepage.txt"), QByteArray("new"));
    }

    void noFreeNumberFailsWithTooManyFiles()
    {
        QList<int> taken;
        for (int n; (n = files::FileNumbers::take()) != 0;)
            taken << n;
        QCOMPARE(taken.size(), 255);
        QCOMPARE(taken.first(), 1);
        writeRaw("setInit.txt", "x");
        const Result<QString> r = files::readText(path("setInit.txt"));
        const Status w = files::writeText("y", path("setInit.txt"));
        for (int n : taken)
            files::FileNumbers::release(n);
        QCOMPARE(r.ok() ? 0 : r.failure().code, 67);
        QCOMPARE(w.ok() ? 0 : w.failure().code, 67);
        QCOMPARE(readRaw("setInit.txt"), QByteArray("x"));
    }

    void lowestFreeNumberIsTaken()
    {
        const int a = files::FileNumbers::take();
        const int b = files::FileNumbers::take();
        files::FileNumbers::release(a);
        QCOMPARE(files::FileNumbers::take(), a);
        files::FileNumbers::release(a);
        files::FileNumbers::release(b);
        QCOMPARE(a, 1);
        QCOMPARE(b, 2);
    }

    void fileExists_data()
    {
        QTest::addColumn<QString>("pathName");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty path") << "" << false << false;
        QTest::newRow("ordinary file") << "pd1.txt" << false << true;
        QTest::newRow("missing file") << "setInit.txt" << false << false;
        QTest::newRow("folder, files only") << "folder" << false << false;
        QTest::newRow("folder, folders too") << "folder" << true << true;
        QTest::newRow("file, folders too") << "pd1.txt" << true << true;
        QTest::newRow("star wildcard") << "pd*.txt" << false << true;
        QTest::newRow("question wildcard") << "pd?.txt" << false << true;
        QTest::newRow("wildcard matching only a folder") << "fold*" << false << false;
        QTest::newRow("wildcard matching nothing") << "x*.txt" << false << false;
        QTest::newRow("brackets are plain characters") << "[pd]1.txt" << false << false;
    }
    void fileExists()
    {
        QFETCH(QString, pathName);
        QFETCH(bool, directory);
        QFETCH(bool, expected);
        writeRaw("pd1.txt", "x");
        QDir(dir_->path()).mkdir("folder");
        const QString full = pathName.isEmpty() ? QString() : path(pathName);
        QCOMPARE(files::fileExists(full, directory), expected);
    }
};

QTEST_GUILESS_MAIN(tst_TextFiles)
#include "tst_textfiles.moc"
