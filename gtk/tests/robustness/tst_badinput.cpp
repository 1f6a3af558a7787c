// Start-up, the credentials and the site queries against damaged, odd and oversized
// state files and input: nothing crashes, nothing is lost, each outcome is the usual one.
#include "browsing/commands.h"
#include "controls/addressboxwidget.h"
#include "controls/statusbar.h"
#include "controls/tabstripwidget.h"
#include "core/codepage.h"
#include "core/typedaddress.h"
#include "dialogs/form1.h"
#include "files/textfiles.h"
#include "support/fifowatchdog.h"
#include "support/gtktest.h"
#include "support/mainwindowfixture.h"
#include "support/realinput.h"

#include <QMap>

#include <sys/stat.h>

namespace {

// The login post's target. Tests compare the service pane's recorded "post(...)" call against it.
const QString kLoginPage = kTestServiceHome + QStringLiteral("/ca/features/logincheck.cfm");
// This order is also the order prepareFiles creates the files in and the order snapshots are taken
// in.
const QStringList kStateFiles{"setInit.txt", "setHomepage.txt", "pd1.txt"};
// 20 × 1024 × 1024 = 20,971,520 bytes. It is used as filler size for the oversized-file rows.
constexpr qsizetype kLarge = 20 * 1024 * 1024;

QString entryText(GtkWidget* entry)
{
    return QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(entry)));
}

void setEntryText(GtkWidget* entry, const QString& text)
{
    gtk_entry_set_text(GTK_ENTRY(entry), text.toUtf8().constData());
}

QByteArray scrambled(QByteArray bytes)
{
    // XOR with 0xF0 is its own inverse, so the same function both scrambles and unscrambles: 'a'
    // (0x61) becomes 0x91 and back.
    for (char& b : bytes)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ 0xF0);
    return bytes;
}

QByteArray allByteValues()
{
    // Bytes 0 to 255 in ascending order, so every value, including NUL and CR, appears once.
    QByteArray bytes(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<char>(i);
    return bytes;
}

// What a pane loads for a text handed to Navigate: nothing when the text is empty or
// holds no address.
QStringList loadsFor(const QString& text)
{
    const Result<QUrl> url = urlForTypedAddress(text);
    // A failed parse and an empty URL both mean Navigate was not called. Otherwise the result is
    // the fake's call text for the fully encoded URL.
    if (!url || url.value().isEmpty())
        return {};
    return {"load(" + url.value().toString(QUrl::FullyEncoded) + ")"};
}

// A form value as the service must receive it, worked out byte by byte.
QByteArray formValue(const QByteArray& value)
{
    QByteArray out;
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        // Letters, digits and * - . _ pass through, and a space becomes '+'. Any other byte
        // becomes %XX, padded and upper-cased: 0x0E gives "e", then "E", then "%0E".
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*'
            || b == '-' || b == '.' || b == '_')
            out += c;
        else if (b == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

// The login post for a credentials file holding these bytes; a body past 32,768 bytes
// leaves the post data empty.
QByteArray loginPostFor(const QByteArray& stored)
{
    // value() returns an empty array for a missing field, so one field gives an empty password,
    // and fields past the second are ignored.
    const QList<QByteArray> fields = scrambled(stored).split(',');
    const QByteArray body =
        "UserLogin=" + formValue(fields.value(0)) + "&UserPassword=" + formValue(fields.value(1));
    // The cap is inclusive: a body of exactly 32,768 bytes is kept.
    return body.size() > 32768 ? QByteArray() : body;
}

// What a state file is, byte for byte, or that it is a folder, a FIFO, a link to a
// device or missing; nothing but a regular file is opened.
QByteArray snapshot(const QString& path)
{
    const QFileInfo info(path);
    // isFile follows the link. A link to a device or folder is reported by its target, while a
    // link to a regular file falls through and is read.
    if (info.isSymLink() && !info.isFile())
        return "<link to " + QFile::encodeName(info.symLinkTarget()) + ">";
    if (info.isDir())
        return "<folder>";
    if (!info.exists())
        return "<missing>";
    struct stat st;
    // A FIFO is caught before any open, since opening one for reading would wait for a writer.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode))
        return "<fifo>";
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

}

// Every test gets a fresh fixture from init, so the state files and panes never carry over between
// rows.
class tst_BadInput : public QObject {
    Q_OBJECT
    std::unique_ptr<MainWindowFixture> f_;

    // Puts the row's file in place; the other two state files hold ordinary content.
    void prepareFiles(const QString& name, const QString& shape, const QByteArray& content)
    {
        // The two address files hold one URL each; pd1.txt holds scrambled "alice,s3cret," with
        // its trailing comma.
        const QMap<QString, QByteArray> ordinary{{"setInit.txt", "http://first-run.test/"},
                                                 {"setHomepage.txt", "http://home.test/"},
                                                 {"pd1.txt", scrambled("alice,s3cret,")}};
        // The "missing" shape matches no branch, so that file is simply not created.
        for (const QString& file : kStateFiles) {
            if (file != name)
                f_->writeFile(file, ordinary[file]);
            else if (shape == QLatin1String("folder"))
                QVERIFY(QDir(f_->dir.path()).mkdir(file));
            else if (shape == QLatin1String("file"))
                f_->writeFile(file, content);
            else if (shape == QLatin1String("fifo"))
                QVERIFY(::mkfifo(QFile::encodeName(f_->path(file)).constData(), 0600) == 0);
            else if (shape == QLatin1String("link"))
                QVERIFY(QFile::link(QString::fromLatin1(content), f_->path(file)));
        }
    }

    // Collects the state files that exist as FIFOs, so the watchdog can tell whether start-up
    // opened one and waited.
    QStringList fifos() const
    {
        QStringList found;
        for (const QString& file : kStateFiles)
            if (snapshot(f_->path(file)) == "<fifo>")
                found << f_->path(file);
        return found;
    }

private Q_SLOTS:
    void init() { f_ = std::make_unique<MainWindowFixture>(); }
    void cleanup()
    {
        f_.reset();
        // Once the fixture is destroyed, no file number may still be taken, so each test must
        // leave none open.
        QCOMPARE(files::FileNumbers::takenCount(), 0);
    }

    void startupSurvivesABadStateFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shape");       // "file", "missing", "folder", "fifo" or "link"
        QTest::addColumn<QByteArray>("content");  // a file's bytes, a link's target
        for (const QString& name : kStateFiles) {
            const bool credentials = name == QLatin1String("pd1.txt");
            // Each row is named after the file and case, and its first column is filled in; the
            // caller appends shape and content.
            const auto row = [&](const char* what) -> QTestData& {
                return QTest::addRow("%s: %s", qPrintable(name), what) << name;
            };
            row("missing") << "missing" << QByteArray();
            row("empty") << "file" << QByteArray("");
            row("a folder of that name") << "folder" << QByteArray();
            row("every byte value") << "file" << allByteValues();
            // Past the cap of a read: as unreadable as a file without read permission.
            row("20 MB") << "file" << QByteArray(kLarge, credentials ? '\x88' : '\x7F');
            row("FIFO") << "fifo" << QByteArray();
            // Never as setInit.txt, which start-up rewrites: a run without the protection
            // would replace the device itself.
            if (name != QLatin1String("setInit.txt"))
                row("link to /dev/zero") << "link" << QByteArray("/dev/zero");
            // For the address files, the line ending and the second line sit inside the text that
            // loadsFor receives. For the credentials, the CR LF lands in the third field, which
            // the login ignores.
            row("CR LF line endings")
                << "file"
                << (credentials ? scrambled("alice,s3cret,") + "\r\n"
                                : QByteArray("http://crlf.test/\r\nhttp://second.test/\r\n"));
        }
    }
    void startupSurvivesABadStateFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, shape);
        QFETCH(QByteArray, content);
        prepareFiles(name, shape, content);
        // Snapshots are taken before start-up, so the comparisons below show what start-up
        // changed.
        QMap<QString, QByteArray> before;
        for (const QString& file : kStateFiles)
            before[file] = snapshot(f_->path(file));
        const QStringList entriesBefore =
            QDir(f_->dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);

        // The watchdog is armed before start; a true result from stop fails the test with that
        // message.
        FifoWatchdog watchdog(fifos());
        frmWeb& w = f_->start();
        QVERIFY2(!watchdog.stop(), "start-up waited for a writer on a FIFO");

        // Each pane read its file's text exactly as stored as an address, or had nothing to
        // open when the file cannot be read.
        const auto readable = [&](const QString& file) {
            // Anything snapshot reported in angle brackets, and anything over files::maxReadBytes,
            // counts as nothing read. The 20 MB rows therefore expect no load.
            const QByteArray& bytes = before[file];
            return bytes.startsWith('<') || bytes.size() > files::maxReadBytes ? QByteArray()
                                                                               : bytes;
        };
        const auto addressIn = [&](const QString& file) {
            return codepage::decode(readable(file));
        };
        // The login post exactly when the credentials file is a regular file; with what
        // it holds when it can be read.
        const bool stored = !before["pd1.txt"].startsWith('<');
        // The order matters: setInit.txt's load, if any, comes before the login post on the
        // service pane.
        QVERIFY2(f_->web2->calls
                     == loadsFor(addressIn("setInit.txt"))
                            + (stored ? QStringList{"post(" + kLoginPage + ")"} : QStringList()),
                 "the service pane did not get setInit.txt's text, then the login");
        QVERIFY2(f_->web->calls == loadsFor(addressIn("setHomepage.txt")),
                 "the site-browser pane did not get setHomepage.txt's text");
        if (stored)
            QCOMPARE(f_->web2->posts[0].body, loginPostFor(readable("pd1.txt")));
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Ready."));
        QCOMPARE(w.StatusBar1->panelText(2), QStringLiteral("Online."));
        // Whatever the file states, start-up ends on tab 1.
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);

        // Only setInit.txt is rewritten, and only when it is a regular file or missing.
        for (const QString& file : kStateFiles) {
            const QByteArray after = snapshot(f_->path(file));
            // setInit.txt becomes the service home when it was a regular file or missing. A
            // folder, FIFO or link keeps its before-snapshot.
            if (file == QLatin1String("setInit.txt")
                && (!before[file].startsWith('<') || before[file] == "<missing>"))
                QCOMPARE(after, kTestServiceHome.toLatin1());
            else
                QVERIFY2(after == before[file], qPrintable(file + " changed"));
        }
        // The only directory entry start-up may add is setInit.txt, and only when it was missing.
        QStringList expectedEntries = entriesBefore;
        if (!expectedEntries.contains("setInit.txt"))
            expectedEntries << "setInit.txt";
        expectedEntries.sort();
        QCOMPARE(
            QDir(f_->dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
            expectedEntries);
    }

    void startupWithFifosForBothAddressesCompletes()
    {
        // pd1.txt is left absent, so the service pane gets no login post either, and both panes
        // must stay untouched.
        for (const char* name : {"setInit.txt", "setHomepage.txt"})
            QVERIFY(::mkfifo(QFile::encodeName(f_->path(name)).constData(), 0600) == 0);
        FifoWatchdog watchdog(fifos());
        frmWeb& w = f_->start();
        QVERIFY2(!watchdog.stop(), "start-up waited for a writer on a FIFO");
        QCOMPARE(f_->web2->calls, QStringList());
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Ready."));
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
        // The FIFO at setInit.txt is left in place rather than replaced by a rewritten file.
        QCOMPARE(snapshot(f_->path("setInit.txt")), QByteArray("<fifo>"));
    }

    void startupWithoutApplicationFolder()
    {
        QVERIFY(QDir(f_->dir.path()).removeRecursively());
        frmWeb& w = f_->start();
        QCOMPARE(f_->web2->calls, QStringList());
        QCOMPARE(f_->web->calls, QStringList());
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);
        QCOMPARE(w.StatusBar1->panelText(2), QStringLiteral("Online."));
        // Start-up runs without recreating the application folder.
        QVERIFY(!QFileInfo::exists(f_->dir.path()));

        // Opening the credentials dialog there shows empty fields, and a save says why it failed.
        w.mnuTalvernPassword_Click();
        Form1* dialog = f_->dialogs->form1IfCreated();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(entryText(dialog->userTxt), QString());
        setEntryText(dialog->userTxt, "u");
        // The save fails because the folder is gone, so the dialog stays open with the typed text
        // kept, and the folder is still not created.
        dialog->save_Click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(entryText(dialog->userTxt), QStringLiteral("u"));
        QVERIFY(!QFileInfo::exists(f_->dir.path()));
    }

    void storedCredentialsOfAnyShape_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QByteArray>("postData");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // Scrambling an empty array gives an empty array, so the file is empty and both fields
        // post empty.
        QTest::newRow("0 fields") << scrambled("") << QByteArray("UserLogin=&UserPassword=") << ""
                                  << "";
        QTest::newRow("1 field") << scrambled("alice")
                                 << QByteArray("UserLogin=alice&UserPassword=") << "alice"
                                 << "";
        QTest::newRow("2 fields") << scrambled("alice,s3cret")
                                  << QByteArray("UserLogin=alice&UserPassword=s3cret") << "alice"
                                  << "s3cret";
        QTest::newRow("5 fields") << scrambled("alice,s3cret,x,y,z")
                                  << QByteArray("UserLogin=alice&UserPassword=s3cret") << "alice"
                                  << "s3cret";
        // Never scrambled: unscrambles to F1 0E 70 DC "," D0 20.
        QTest::newRow("junk") << QByteArray("\x01\xfe\x80\x2c\xdc\x20\xd0", 7)
                              << QByteArray("UserLogin=%F1%0Ep%DC&UserPassword=%D0+")
                              << QString::fromUtf8("ñ\x0epÜ") << QString::fromUtf8("Ð ");
    }
    void storedCredentialsOfAnyShape()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, postData);
        QFETCH(QString, user);
        QFETCH(QString, password);
        // The row's bytes are written exactly as given, with no further scrambling.
        f_->writeFile("pd1.txt", stored);

        frmWeb& w = f_->start();
        QCOMPARE(f_->web2->posts.size(), 1);
        QCOMPARE(f_->web2->posts[0].body, postData);
        QCOMPARE(w.TabStrip1->SelectedIndex(), 1);

        w.mnuTalvernPassword_Click();
        Form1* dialog = f_->dialogs->form1IfCreated();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(entryText(dialog->userTxt), user);
        QCOMPARE(entryText(dialog->passTxt), password);
        dialog->cancel_Click();
        // Cancel must leave the file byte for byte as it was, even for the junk row.
        QCOMPARE(f_->readFile("pd1.txt"), stored);
    }

    void siteQueriesSendNothingTheyCannotEncode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bodyBytes");  // 0: nothing may be sent
        // "searchType=0&keyword=" counts 21 bytes, so the body length is 21 plus the encoded text.
        const int prefix = 21;               // "searchType=0&keyword="
        QTest::newRow("40,000 characters") << QString(40000, 'a') << 0;
        // 32,747 'a's plus the 21-byte prefix gives exactly the 32,768-byte cap, which is still
        // sent.
        QTest::newRow("longest that fits") << QString(32768 - prefix, 'a') << 32768;
        QTest::newRow("one character more") << QString(32769 - prefix, 'a') << 0;
        // 11,000 characters fit, but each '&' encodes to "%26", and 33,000 bytes exceeds the cap.
        QTest::newRow("over only once encoded") << QString(11000, '&') << 0;
        QTest::newRow("CJK") << QString::fromUtf8("http://例え.jp/中文") << 0;
        QTest::newRow("emoji") << QString::fromUtf8("http://a.test/\U0001F600") << 0;
        QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << 0;
        QTest::newRow("Latin Extended-A") << QString::fromUtf8("http://ā.test/") << 0;
        // €, Š and ÿ are one byte each in Windows-1252 and are sent as three-byte escapes, so 21 +
        // 9 = 30. The rows above hold characters Windows-1252 lacks, so nothing is sent.
        QTest::newRow("Windows-1252 extras") << QString::fromUtf8("€Šÿ") << prefix + 9;
    }
    void siteQueriesSendNothingTheyCannotEncode()
    {
        QFETCH(QString, text);
        QFETCH(int, bodyBytes);
        frmWeb& w = f_->start();
        w.TabStrip1->selectTab(2);
        w.showCentred();
        // keyClick later sends real key events, which need the window to hold focus.
        QVERIFY(realinput::activate(GTK_WIDGET(w.window())));
        w.Urlbox->appendItem("http://earlier.test/");
        w.Urlbox->setText(text);
        QVERIFY2(w.Urlbox->text() == text, "the address box cut or changed the text");
        // The calls are cleared so that only the four queries below are counted.
        f_->web->clearCalls();
        f_->web2->clearCalls();

        // Two menu items and two toolbar buttons reach the same queries, so an encodable text
        // gives 4 posts.
        f_->choose("mnuSnipe");
        f_->choose("mnuLinksToURL");
        w.TabStrip1->selectTab(2);
        w.commands()->Toolbar1_ButtonClick("snipe");
        w.commands()->Toolbar1_ButtonClick("linksToURL");

        QCOMPARE(f_->web2->posts.size(), bodyBytes ? 4 : 0);
        for (const FakePane::Post& post : f_->web2->posts)
            QCOMPARE(post.body.size(), bodyBytes);
        // A sent query switches to the service tab, and a refused one leaves tab 2 selected.
        QCOMPARE(w.TabStrip1->SelectedIndex(), bodyBytes ? 1 : 2);
        QVERIFY(f_->web->calls.isEmpty());
        QCOMPARE(w.Urlbox->text(), text);
        // The queries neither change the text nor add it to the list; only the earlier entry
        // remains.
        QCOMPARE(w.Urlbox->count(), 1);

        // Enter still opens the text as typed, and keeps it in the list when the pane
        // can read an address in it.
        w.TabStrip1->selectTab(2);
        gtk_widget_grab_focus(w.Urlbox->entry());
        realinput::keyClick(GDK_KEY_Return);
        QVERIFY(f_->web->calls == loadsFor(text));
        const bool readable = urlForTypedAddress(text).ok();
        QCOMPARE(w.Urlbox->count(), readable ? 2 : 1);
        if (readable)
            QCOMPARE(w.Urlbox->itemText(1), text);
    }

    void exitOrSecondSaveWhileScrambling_data()
    {
        QTest::addColumn<bool>("exit");
        QTest::newRow("Exit") << true;
        QTest::newRow("second Save") << false;
    }
    void exitOrSecondSaveWhileScrambling()
    {
        QFETCH(bool, exit);
        const QByteArray old = scrambled("old,old,");
        f_->writeFile("pd1.txt", old);
        // The file starts at mode 0600, and the check below requires exactly those bits after the
        // save.
        QVERIFY(QFile::setPermissions(f_->path("pd1.txt"), QFile::ReadOwner | QFile::WriteOwner));
        frmWeb& w = f_->start();
        w.showCentred();
        w.mnuTalvernPassword_Click();
        Form1* dialog = f_->dialogs->form1IfCreated();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(entryText(dialog->userTxt), QStringLiteral("old"));
        setEntryText(dialog->userTxt, "first-user");
        setEntryText(dialog->passTxt, "first-password");  // long enough for the scrambler to yield

        // Posted now, so it runs inside the scrambler's first yield to the event loop.
        bool saving = false;
        bool ranWhileSaving = false;
        QMetaObject::invokeMethod(
            &w,
            [&] {
                ranWhileSaving = saving;
                if (exit) {
                    f_->choose("mnuExit");
                } else {
                    setEntryText(dialog->userTxt, "second-user");
                    setEntryText(dialog->passTxt, "second-pw");
                    gtk_button_clicked(GTK_BUTTON(dialog->save));
                }
            },
            Qt::QueuedConnection);
        saving = true;
        gtk_button_clicked(GTK_BUTTON(dialog->save));
        saving = false;
        QVERIFY(ranWhileSaving);

        QVERIFY(!dialog->isVisible());
        QCOMPARE(entryText(dialog->userTxt), QString());
        // Exit leaves the old credentials untouched, and a second Save wins over the first.
        QCOMPARE(f_->readFile("pd1.txt"), exit ? old : scrambled("second-user,second-pw,"));
        // The mask keeps the nine mode bits and drops Qt's user-permission flags, so the
        // comparison covers owner, group and other only.
        const QFile::Permissions modeBits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                            | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                            | QFile::ReadOther | QFile::WriteOther
                                            | QFile::ExeOther;
        QCOMPARE(QFile::permissions(f_->path("pd1.txt")) & modeBits,
                 QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(w.isVisible(), !exit);
        // The site pane is released exactly when Exit ran.
        QCOMPARE(f_->web->released(), exit);
        QStringList entries = QDir(f_->dir.path()).entryList(QDir::Files | QDir::Hidden);
        // Only the two files may remain, so the save leaves no extra file behind.
        QCOMPARE(entries, (QStringList{"pd1.txt", "setInit.txt"}));
    }

    void tenThousandNavigationsKeepEveryEntry()
    {
        frmWeb& w = f_->start();
        w.TabStrip1->selectTab(2);
        const int n = 10000;
        const auto address = [](int i) {
            // i % 97 repeats every 97 loads, so entry 97 equals entry 0 and duplicates are kept in
            // the list.
            return QStringLiteral("http://site%1.test/").arg(i % 97);
        };
        for (int i = 0; i < n; ++i)
            f_->web->fireLoad(address(i));
        // One entry per load, with no deduplication and no cap at 10,000.
        QCOMPARE(w.Urlbox->count(), n);
        for (int i = 0; i < n; ++i)
            QVERIFY2(w.Urlbox->itemText(i) == address(i), qPrintable(QString::number(i)));
        QCOMPARE(w.Urlbox->text(), address(n - 1));
        QCOMPARE(w.StatusBar1->panelText(1), QStringLiteral("Document Finished."));
        QCOMPARE(f_->web2->calls, QStringList());  // the service pane saw none of it

        // The box still takes a typed address and Enter after all that.
        w.showCentred();
        QVERIFY(realinput::activate(GTK_WIDGET(w.window())));
        w.Urlbox->setText("http://typed.test/");
        gtk_widget_grab_focus(w.Urlbox->entry());
        realinput::keyClick(GDK_KEY_Return);
        QCOMPARE(f_->web->calls.last(), QStringLiteral("load(http://typed.test/)"));
        // The typed address adds one more entry on top of the 10,000 loads.
        QCOMPARE(w.Urlbox->count(), n + 1);
    }
};

CORV_GTK_TEST_MAIN(tst_BadInput)
#include "tst_badinput.moc"
