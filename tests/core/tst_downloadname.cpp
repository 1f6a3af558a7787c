/*
 * Tests four helpers from downloadname. safeDownloadName turns a suggested name into a bare file
 * name, numberedPath inserts " (n)" before an extension, firstFreePath asks a predicate for the
 * first untaken numbered path, and downloadFolder picks the folder a save prompt opens in. Table
 * rows pair an input with its expected output. The folder test writes user-dirs.dirs into a
 * temporary tree and points HOME and XDG_CONFIG_HOME at it through ScopedEnv.
 */
#include "core/downloadname.h"
#include "support/scopedenv.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

class tst_DownloadName : public QObject {
    Q_OBJECT
private slots:
    // Whatever a server or page suggests, the name never leaves the folder, never hides,
    // never disguises its ending and always fits in a file name.
    void suggestionBecomesABaseName_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("name");
        // Shortens each table row to a tag, an input and an expected name.
        const auto row = [](const char* tag, const QString& suggested, const QString& name) {
            QTest::newRow(tag) << suggested << name;
        };
        row("plain", "report.pdf", "report.pdf");
        row("up and into autostart", "../.config/autostart/x.desktop", "x.desktop");
        row("absolute", "/etc/cron.d/evil", "evil");
        // Names that reduce to nothing, such as dots, separators, blanks or an empty string, fall
        // back to "download".
        row("parent folder only", "..", "download");
        row("dots only", "...", "download");
        row("current folder", ".", "download");
        row("hidden file", ".bashrc", "bashrc");
        row("hidden after spaces and dots", " . ..profile", "profile");
        row("backslashes", "a\\b\\c.txt", "c.txt");
        row("mixed separators", "a/b\\..\\.ssh/authorized_keys", "authorized_keys");
        row("trailing separator", "folder/", "download");
        row("empty", "", "download");
        row("spaces only", "   \t ", "download");
        row("trimmed", "  spaced name.txt  ", "spaced name.txt");
        // Each control character, DEL 0x7f included, becomes one underscore; the characters around
        // it are kept.
        row("control characters",
            QString::fromLatin1("a\x01"
                                "b\x1f"
                                "c\x7f.txt"),
            "a_b_c_.txt");
        row("line breaks inside", "two\nlines\r.txt", "two_lines_.txt");
        row("NUL", QString::fromLatin1("evil\0.txt", 9), "evil_.txt");
        // "evil" + right-to-left override + "fdp.exe" shows as "evilexe.pdf".
        row("right-to-left override", QString::fromUtf8("evil\u202Efdp.exe"), "evil_fdp.exe");
        row("zero-width space", QString::fromUtf8("a\u200Bb.txt"), "a_b.txt");
        // A lone surrogate also becomes one underscore, as do the invisible and non-character code
        // points above.
        row("lone surrogate", QString(QChar(0xD800)) + "x.txt", "_x.txt");
        row("non-character", QString::fromUtf8("a\uFFFE.txt"), "a_.txt");
        row("unicode", QString::fromUtf8("отчёт 2024 – ĉu.pdf"),
            QString::fromUtf8("отчёт 2024 – ĉu.pdf"));
        row("emoji", QString::fromUtf8("📄.txt"), QString::fromUtf8("📄.txt"));
        // Only unsafe characters are replaced: colon, star, question mark and a trailing dot stay.
        row("colon and star stay", "a:b*c?.txt", "a:b*c?.txt");
        row("trailing dot stays", "file.", "file.");
    }
    void suggestionBecomesABaseName()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, name);
        QCOMPARE(safeDownloadName(suggested), name);
    }

    // A very long name is cut on a character, keeps its extension and still leaves room
    // for a number and the partial file's ending within a file name's 255 bytes.
    void longNameFitsAndKeepsItsExtension_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("extension");
        QTest::newRow("ASCII") << QString(600, 'a') + ".tar.gz"
                               << ".tar.gz";
        QTest::newRow("two-byte letters") << QString(300, QChar(0x0436)) + ".pdf"
                                          << ".pdf";
        QTest::newRow("four-byte characters") << QString::fromUtf8("📄").repeated(100) + ".txt"
                                              << ".txt";
        QTest::newRow("no extension") << QString(400, 'b') << "";
        // The dot sits too far from the end to start an extension, so no extension is expected and
        // the result must be a plain prefix.
        QTest::newRow("dot far back is no extension") << "x." + QString(300, 'y') << "";
    }
    // For each row the name must be shorter and keep the extension. It must also leave room within
    // 255 UTF-8 bytes for the number and ".9999.part.download", and must not split a character.
    // Its stem must be a prefix of the suggestion.
    void longNameFitsAndKeepsItsExtension()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, extension);
        const QString name = safeDownloadName(suggested);
        QVERIFY2(!name.isEmpty() && name.size() < suggested.size(), qPrintable(name));
        QVERIFY(name.endsWith(extension));
        QVERIFY2((numberedPath(name, 9999) + ".9999.part.download").toUtf8().size() <= 255,
                 qPrintable(name));
        // Cut on a character: the text survives a round trip through UTF-8.
        QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
        QVERIFY(!name.contains(QChar(QChar::ReplacementCharacter)));
        QVERIFY(suggested.startsWith(name.left(name.size() - extension.size())));
    }

    // A known compressed-archive ending such as ".tar.gz" is kept whole in any case, while
    // "data.csv.bak" only loses ".bak". Hidden files, trailing dots and dots in the folder get the
    // number at the end.
    void numberGoesBeforeTheExtension_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("numbered");
        QTest::newRow("extension") << "/d/report.pdf"
                                   << "/d/report (1).pdf";
        QTest::newRow("compressed archive") << "/d/archive.tar.gz"
                                            << "/d/archive (1).tar.gz";
        QTest::newRow("compressed archive, upper case") << "/d/A.TAR.XZ"
                                                        << "/d/A (1).TAR.XZ";
        QTest::newRow("two extensions, not an archive") << "/d/data.csv.bak"
                                                        << "/d/data.csv (1).bak";
        QTest::newRow("no extension") << "/d/notes"
                                      << "/d/notes (1)";
        QTest::newRow("hidden file") << "/d/.profile"
                                     << "/d/.profile (1)";
        QTest::newRow("dot in the folder only") << "/d.e/notes"
                                                << "/d.e/notes (1)";
        QTest::newRow("sentence, not an extension") << "/d/Mr. Smith"
                                                    << "/d/Mr. Smith (1)";
        QTest::newRow("trailing dot") << "/d/file."
                                      << "/d/file. (1)";
        QTest::newRow("bare name") << "report.pdf"
                                   << "report (1).pdf";
    }
    void numberGoesBeforeTheExtension()
    {
        QFETCH(QString, path);
        QFETCH(QString, numbered);
        QCOMPARE(numberedPath(path, 1), numbered);
    }

    // Tries the path itself, then (1), (2) and so on. With three names taken it gives "a (3).txt";
    // when the predicate says every name is taken it gives an empty QString.
    void firstFreePathSkipsTakenNames()
    {
        QSet<QString> taken;
        const auto isTaken = [&taken](const QString& p) { return taken.contains(p); };
        QCOMPARE(firstFreePath("/d/a.txt", isTaken), QStringLiteral("/d/a.txt"));
        taken = {"/d/a.txt", "/d/a (1).txt", "/d/a (2).txt"};
        QCOMPARE(firstFreePath("/d/a.txt", isTaken), QStringLiteral("/d/a (3).txt"));
        QCOMPARE(firstFreePath("/d/a.txt", [](const QString&) { return true; }), QString());
    }

    // The prompt's folder: the one chosen last while it exists, else the user's download
    // folder while it exists, else home.
    void promptFolder_data()
    {
        QTest::addColumn<bool>("downloadsExists");
        // "gone" stands for a last folder whose path is passed but never created.
        QTest::addColumn<QString>("chosenLast");  // "": none, "there" or "gone"
        QTest::addColumn<QString>("expected");    // "home", "downloads" or "last"
        QTest::newRow("download folder") << true << ""
                                         << "downloads";
        QTest::newRow("no download folder") << false << ""
                                            << "home";
        QTest::newRow("chosen last") << true << "there"
                                     << "last";
        QTest::newRow("chosen last, gone since") << true << "gone"
                                                 << "downloads";
        QTest::newRow("chosen last, no download folder") << false << "there"
                                                         << "last";
    }
    // The download folder comes from user-dirs.dirs as $HOME/Incoming, so it exists only when
    // downloadsExists creates it.
    void promptFolder()
    {
        QFETCH(bool, downloadsExists);
        QFETCH(QString, chosenLast);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString home = dir.filePath("home");
        const QString config = dir.filePath("config");
        const QString downloads = dir.filePath("home/Incoming");
        const QString last = dir.filePath("elsewhere");
        QVERIFY(QDir().mkpath(config) && QDir().mkpath(home));
        QFile dirs(config + "/user-dirs.dirs");
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n");
        dirs.close();
        if (downloadsExists)
            QVERIFY(QDir().mkpath(downloads));
        if (chosenLast == "there")
            QVERIFY(QDir().mkpath(last));
        ScopedEnv homeEnv("HOME", QFile::encodeName(home));
        ScopedEnv configEnv("XDG_CONFIG_HOME", QFile::encodeName(config));

        // An empty QString means no folder was chosen last.
        const QString folder = downloadFolder(chosenLast.isEmpty() ? QString() : last);
        const QString wanted = expected == "home" ? home : expected == "last" ? last : downloads;
        // Compares absolute paths so the comparison does not depend on how each path was spelled.
        QCOMPARE(QDir(folder).absolutePath(), QDir(wanted).absolutePath());
    }
};

QTEST_GUILESS_MAIN(tst_DownloadName)
#include "tst_downloadname.moc"
