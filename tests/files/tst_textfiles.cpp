/*
 * Exercises the text-file layer. readText and writeText move text between files and QString
 * through the code page, one character per byte, and report failures as numbered codes with
 * messages. init gives each test an empty temporary folder, and cleanup requires every number
 * taken from FileNumbers to have been given back. The tests show that writes either replace a
 * whole file or fail with the old one intact. Reads refuse anything but regular files up to
 * maxReadBytes, and the file-number pool runs dry after 255 numbers.
 */
#include "core/codepage.h"
#include "files/textfiles.h"
#include "support/fifowatchdog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes half of the bytes, then fails as a full disk would.
qint64 failHalfWay(QIODevice& file, const QByteArray& bytes)
{
    // A partial write exists on disk when the failure is reported, so the caller's cleanup of
    // half-written output is what gets tested.
    file.write(bytes.left(bytes.size() / 2));
    return -1;
}

// Runs the write as a user whom permission bits stop: as root, in a child process that
// gives up its privileges first. The child's answer is the failure code, 0 for success.
int writeAsUnprivilegedUser(const QString& text, const QString& file, uid_t user)
{
    // Without root, permission bits already stop this process, so the write runs here directly.
    if (::geteuid() != 0) {
        const Status s = files::writeText(text, file);
        return s.ok() ? 0 : s.failure().code;
    }
    // As root the write happens in a forked child, so dropping privileges never affects the test
    // process. The group is set first, because after setuid the child could no longer change it.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(255);
        const Status s = files::writeText(text, file);
        ::_exit(s.ok() ? 0 : s.failure().code);
    }
    int status = 0;
    // A failed fork, a failed wait or a child ended by a signal all give -1, which matches no
    // expected code; the exit status carries only the low 8 bits of the child's code.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}

// dir_ is replaced in init before every test, and path builds each name inside it through
// files::appFile.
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
        // An unreadable file reads back as a marker no test writes, so a comparison fails visibly
        // instead of matching empty content.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

private slots:
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    // Any path that takes a file number and forgets to release it fails the test it ran in.
    void cleanup() { QCOMPARE(files::FileNumbers::takenCount(), 0); }

    // The two readers differ only on failure: readText reports code 53 with the message "File not
    // found", while readTextOrEmpty turns that into an empty string.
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
    // A folder in the file's place and a missing parent folder are told apart by code, 75 versus
    // 76.
    void unreadableNamesFail()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QDir(dir_->path()).mkdir("folder");
        const Result<QString> r = files::readText(path(name));
        QVERIFY(!r.ok());
        QCOMPARE(r.failure().code, code);
    }

    // All 256 byte values plus CR LF must read as one character per byte, encode back to the same
    // bytes and be written back unchanged, so no byte is lost or translated, line ends included.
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

    // The 1000 'x' bytes are gone entirely, and nothing follows the address, not even a line
    // break.
    void writeReplacesALongerFileAndAddsNoLineBreak()
    {
        writeRaw("setHomepage.txt", QByteArray(1000, 'x'));
        QVERIFY(files::writeText("http://a.example/", path("setHomepage.txt")).ok());
        QCOMPARE(readRaw("setHomepage.txt"), QByteArray("http://a.example/"));
    }

    void appendGoesAfterTheContent()
    {
        writeRaw("log.txt", "one,");
        // The third argument true appends to the existing content instead of replacing it.
        QVERIFY(files::writeText("two,", path("log.txt"), true).ok());
        QCOMPARE(readRaw("log.txt"), QByteArray("one,two,"));
    }

    void failedWritesReportAndLeaveTheOldFileWhole_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("the name is a folder") << "folder"
                                              << "x" << 75;
        QTest::newRow("missing parent folder") << "nowhere/f.txt"
                                               << "x" << 76;
        // A character the code page cannot encode fails the write with code 5.
        QTest::newRow("text outside the code page")
            << "old.txt" << QString::fromUtf8("\u4e2d") << 5;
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
        // old.txt is checked in every row, including rows aimed at other names, so no failed write
        // touches a neighbouring file.
        QCOMPARE(readRaw("old.txt"), QByteArray("old content"));
    }

    // QSaveFile's direct-write fallback would rewrite the file in place here.
    void writableFileInAReadOnlyFolderIsNotRewrittenInPlace()
    {
        // 65534 serves as the unprivileged user. As root it is given the file, but not the folder
        // holding it.
        const uid_t nobody = 65534;
        const bool root = ::geteuid() == 0;
        QVERIFY(QDir(dir_->path()).mkdir("app"));
        const QString app = path("app");
        const QString file = app + "/setHomepage.txt";
        writeRaw("app/setHomepage.txt", "old");
        if (root) {
            // The unprivileged child must reach the file and may write it, not the folder.
            QVERIFY(::chmod(QFile::encodeName(dir_->path()).constData(), 0755) == 0);
            QVERIFY(::chown(QFile::encodeName(file).constData(), nobody, nobody) == 0);
        }
        // At 0555 the file stays writable, but nothing can be created or renamed beside it. The
        // expected outcome is failure 75 with the old content kept.
        QVERIFY(::chmod(QFile::encodeName(app).constData(), 0555) == 0);
        const int code = writeAsUnprivilegedUser("new", file, nobody);
        ::chmod(QFile::encodeName(app).constData(), 0755);
        if (code == 255)
            QSKIP("cannot give up root's privileges here");
        QCOMPARE(code, 75);
        QCOMPARE(readRaw("app/setHomepage.txt"), QByteArray("old"));
        // Hidden entries are listed too, so a leftover temporary file of any name would show.
        QCOMPARE(QDir(app).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"setHomepage.txt"});
    }

    void failedWriteLeavesTheOldFileWhole_data()
    {
        QTest::addColumn<QByteArray>("old");  // null: no file before
        QTest::newRow("replacing a file") << QByteArray("old content, whole");
        QTest::newRow("a new file") << QByteArray();
    }
    void failedWriteLeavesTheOldFileWhole()
    {
        QFETCH(QByteArray, old);
        if (!old.isNull())
            writeRaw("setHomepage.txt", old);
        const QStringList before =
            QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        // setWriteStep swaps the write for failHalfWay and is reset before any check can return
        // early, so later tests write normally.
        files::testing::setWriteStep(&failHalfWay);
        const Status s =
            files::writeText("http://new.example/a-longer-address", path("setHomepage.txt"));
        files::testing::setWriteStep(nullptr);

        QVERIFY(!s.ok());
        QCOMPARE(s.failure().code, 75);
        // The folder listing must match the one taken before the write: no temporary or
        // half-written file is left, and for a new file nothing is created at all.
        QCOMPARE(
            QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            before);
        if (!old.isNull())
            QCOMPARE(readRaw("setHomepage.txt"), old);
    }

    // Each read is bounded: a FIFO is never waited on, a device never read, a file
    // never taken past the cap.
    void readsOnlyRegularFilesUpToTheCap_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("refusal");  // empty: read whole
        QTest::newRow("FIFO") << "fifo"
                              << "not a regular file";
        QTest::newRow("link to /dev/zero") << "/dev/zero"
                                           << "not a regular file";
        QTest::newRow("link to /dev/null") << "/dev/null"
                                           << "not a regular file";
        QTest::newRow("link to a FIFO") << "link to fifo"
                                        << "not a regular file";
        QTest::newRow("one byte over the cap") << "over"
                                               << "larger than 2097152 bytes";
        QTest::newRow("at the cap") << "at"
                                    << "";
        QTest::newRow("link to a regular file") << "link to file"
                                                << "";
    }
    void readsOnlyRegularFilesUpToTheCap()
    {
        QFETCH(QString, shape);
        QFETCH(QString, refusal);
        const QString fifo = path("fifo");
        // The FIFO is created in every row so the watchdog always has one to guard.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QByteArray content = "http://short.example/";
        if (shape == "over" || shape == "at")
            content = QByteArray(files::maxReadBytes + (shape == "over" ? 1 : 0), 'a');
        writeRaw("file.txt", content);
        const QString name = path("setInit.txt");
        if (shape == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(name).constData(), 0600) == 0);
        else if (shape.startsWith('/'))
            QVERIFY(QFile::link(shape, name));
        else if (shape == "link to fifo")
            QVERIFY(QFile::link(fifo, name));
        else if (shape == "link to file")
            QVERIFY(QFile::link(path("file.txt"), name));
        else
            QVERIFY(QFile::rename(path("file.txt"), name));

        // The watchdog covers both the FIFO and the name read; stop reports true if the read
        // waited for a writer.
        FifoWatchdog watchdog({fifo, name});
        const Result<QString> r = files::readText(name);
        QVERIFY2(!watchdog.stop(), "the read waited for a writer");

        if (refusal.isEmpty()) {
            QVERIFY2(r.ok(), qPrintable(r.ok() ? QString() : r.failure().message));
            QCOMPARE(r.value().size(), content.size());
            QCOMPARE(codepage::encode(r.value()).value(), content);
        } else {
            // Every refusal is code 75 with its reason in parentheses, and readTextOrEmpty turns
            // it into empty text.
            QVERIFY(!r.ok());
            QCOMPARE(r.failure().code, 75);
            QCOMPARE(r.failure().message, "Path/File access error (" + refusal + ")");
            QCOMPARE(files::readTextOrEmpty(name), QString());
        }
    }

    // A replace through such a name would put a regular file in place of the FIFO, or
    // of what a link points to.
    void writeNeverGoesIntoAFifo_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("FIFO") << false;
        QTest::newRow("link to a FIFO") << true;
    }
    void writeNeverGoesIntoAFifo()
    {
        QFETCH(bool, throughLink);
        const QString fifo = path("fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const QString name = throughLink ? path("setInit.txt") : fifo;
        if (throughLink)
            QVERIFY(QFile::link(fifo, name));

        const Status s = files::writeText("http://a.example/", name);

        QVERIFY(!s.ok());
        QCOMPARE(s.failure().code, 75);
        QCOMPARE(s.failure().message,
                 QStringLiteral("Path/File access error (not a regular file)"));
        // The FIFO must still be a FIFO, and the link must still point at it, so nothing was
        // replaced through either name.
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(fifo).constData(), &st) == 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        if (throughLink)
            QCOMPARE(QFileInfo(name).symLinkTarget(), fifo);
    }

    void noFreeNumberFailsWithTooManyFiles()
    {
        QList<int> taken;
        // take returns 0 once no number is free; before that the pool hands out 255 numbers,
        // starting at 1.
        for (int n; (n = files::FileNumbers::take()) != 0;)
            taken << n;
        QCOMPARE(taken.size(), 255);
        QCOMPARE(taken.first(), 1);
        writeRaw("setInit.txt", "x");
        const Result<QString> r = files::readText(path("setInit.txt"));
        const Status w = files::writeText("y", path("setInit.txt"));
        // The numbers are released before the checks, so cleanup still sees none taken when a
        // comparison fails.
        for (int n : taken)
            files::FileNumbers::release(n);
        // With the pool empty, both reading and writing fail with 67, and the file still holds
        // "x".
        QCOMPARE(r.ok() ? 0 : r.failure().code, 67);
        QCOMPARE(w.ok() ? 0 : w.failure().code, 67);
        QCOMPARE(readRaw("setInit.txt"), QByteArray("x"));
    }

    // Numbers 1 and 2 are taken and 1 is released; the next take gives 1 again, not 3, so the
    // lowest free number is always reused first.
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

    // The directory flag lets folders count. * and ? are wildcards matched against names in the
    // folder, while brackets are literal. A pattern matching only a folder is false without the
    // flag.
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
        // The empty row passes an empty path, not the temporary folder itself.
        const QString full = pathName.isEmpty() ? QString() : path(pathName);
        QCOMPARE(files::fileExists(full, directory), expected);
    }
};

QTEST_GUILESS_MAIN(tst_TextFiles)
#include "tst_textfiles.moc"
