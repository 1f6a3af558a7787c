#include "core/filemove.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

}

class tst_FileMove : public QObject {
    Q_OBJECT
private slots:
    // The finished file takes its name, or the next free number; whatever was there before
    // keeps its name and its bytes, unless it is the file the user agreed to replace.
    void finishedFileNeverReplacesAnother_data()
    {
        QTest::addColumn<QStringList>("present");      // names in the folder beforehand
        QTest::addColumn<QString>("agreedToReplace");  // name whose identity is passed, or ""
        QTest::addColumn<bool>("changedSince");        // that file was written again afterwards
        QTest::addColumn<QString>("taken");
        QTest::newRow("free name") << QStringList() << "" << false << "report.pdf";
        QTest::newRow("name taken") << QStringList{"report.pdf"} << "" << false << "report (1).pdf";
        QTest::newRow("name and first number taken")
            << QStringList{"report.pdf", "report (1).pdf"} << "" << false << "report (2).pdf";
        QTest::newRow("agreed to replace it")
            << QStringList{"report.pdf"} << "report.pdf" << false << "report.pdf";
        QTest::newRow("agreed to replace a file saved over since")
            << QStringList{"report.pdf"} << "report.pdf" << true << "report (1).pdf";
        QTest::newRow("agreement about another file")
            << QStringList{"report.pdf", "other.pdf"} << "other.pdf" << false << "report (1).pdf";
    }
    void finishedFileNeverReplacesAnother()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, agreedToReplace);
        QFETCH(bool, changedSince);
        QFETCH(QString, taken);
        QTemporaryDir dir;
        for (const QString& name : present)
            QVERIFY(writeFile(dir.filePath(name), "before: " + name.toUtf8()));
        std::optional<FileIdentity> replaceable;
        if (!agreedToReplace.isEmpty()) {
            replaceable = fileIdentity(dir.filePath(agreedToReplace));
            QVERIFY(replaceable);
        }
        if (changedSince) {
            // Saved again by someone else: a new file under the same name.
            QVERIFY(QFile::remove(dir.filePath(agreedToReplace)));
            QVERIFY(writeFile(dir.filePath(agreedToReplace), "saved since"));
        }
        const QString partial = dir.filePath("report.pdf.part");
        QVERIFY(writeFile(partial, "new bytes"));

        const Result<QString> moved =
            moveToFreeName(partial, dir.filePath("report.pdf"), replaceable);
        QVERIFY2(moved.ok(), qPrintable(moved.ok() ? QString() : moved.failure().message));
        QCOMPARE(moved.value(), dir.filePath(taken));
        QCOMPARE(readFile(moved.value()), QByteArray("new bytes"));
        QVERIFY(!QFile::exists(partial));
        for (const QString& name : present) {
            if (name == taken)
                continue;
            QCOMPARE(readFile(dir.filePath(name)), changedSince && name == agreedToReplace
                                                       ? QByteArray("saved since")
                                                       : "before: " + name.toUtf8());
        }
    }

    // Something other than a file under the name: a link (even a dangling one) and a
    // folder are neither followed nor replaced.
    void linkOrFolderUnderTheNameStays()
    {
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath("elsewhere"), "target"));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath("a.bin")));
        QVERIFY(QFile::link(dir.filePath("missing"), dir.filePath("b.bin")));
        QVERIFY(QDir(dir.path()).mkdir("c.bin"));
        for (const QString name : {"a", "b", "c"}) {
            const QString partial = dir.filePath(name + ".bin.part");
            QVERIFY(writeFile(partial, name.toUtf8()));
            const Result<QString> moved = moveToFreeName(partial, dir.filePath(name + ".bin"));
            QVERIFY(moved.ok());
            QCOMPARE(moved.value(), dir.filePath(name + " (1).bin"));
            QCOMPARE(readFile(moved.value()), name.toUtf8());
        }
        QCOMPARE(readFile(dir.filePath("elsewhere")), QByteArray("target"));
        QVERIFY(!QFile::exists(dir.filePath("missing")));
        QVERIFY(QFileInfo(dir.filePath("c.bin")).isDir());
    }

    // A move that cannot happen leaves the data where it was and says why.
    void failedMoveKeepsTheData()
    {
        QTemporaryDir dir;
        const QString partial = dir.filePath("data.bin.part");
        QVERIFY(writeFile(partial, "precious"));
        const Result<QString> moved = moveToFreeName(partial, dir.filePath("gone/data.bin"));
        QVERIFY(!moved.ok());
        QVERIFY2(moved.failure().message.contains("gone/data.bin"),
                 qPrintable(moved.failure().message));
        QCOMPARE(readFile(partial), QByteArray("precious"));
    }
};

QTEST_GUILESS_MAIN(tst_FileMove)
#include "tst_filemove.moc"
