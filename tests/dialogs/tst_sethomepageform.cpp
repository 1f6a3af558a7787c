/*
 * Drives the Set Homepage dialog through its public widgets and the free function
 * mnuSetHomepage_Click, each test in a fresh temporary folder where the dialog reads and writes
 * setHomepage.txt. init builds a new dialog for every test, passing the folder path and a callback
 * that records error (title, text) pairs in errors_ so failures can be counted without a message
 * box. cleanup destroys the dialog before the folder. prepare sets up what lies on disk and
 * typeOver sets the field's text. Tests then click, press keys or close the window, and compare
 * the file's bytes and the field against expectations.
 */
#include "dialogs/sethomepageform.h"
#include "platform/twips.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Tells prepare what to leave at the homepage path before the dialog opens: no entry, a file with
// given bytes, or a folder under that same name. The tests expect a folder to read as an empty
// field and to make saving fail.
enum class OnDisk { Nothing, File, Folder };

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Checks that every byte was written, so a short write fails at setup rather than in a later
    // comparison.
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // The marker keeps a missing file apart from an empty one, since an empty QByteArray would
    // otherwise match rows that expect no bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

}

// Registers OnDisk with the meta-type system, which addColumn and QFETCH need for a data column of
// that type.
Q_DECLARE_METATYPE(OnDisk)

class tst_setHomepageForm : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowAsDefined();
    void labelsShowTheirWholeText_data();
    void labelsShowTheirWholeText();
    void tabGoesFromFieldToButton();
    void showingFillsFieldFromFile_data();
    void showingFillsFieldFromFile();
    void setHomepageWritesExactlyWhatWasTyped_data();
    void setHomepageWritesExactlyWhatWasTyped();
    void enterSaves_data();
    void enterSaves();
    void closeBoxOrEscLeavesFileAndForgetsTyping_data();
    void closeBoxOrEscLeavesFileAndForgetsTyping();
    void reopeningReadsFileAfresh();
    void menuWhileOpenOnlyBringsItForward();
    void failedWriteKeepsDialogOpenWithText_data();
    void failedWriteKeepsDialogOpenWithText();
    void failedWriteShowsMessageBoxByDefault();
    void fileRoutinesWorkWithoutTheWindow();
    void unloadingTheLastWindowEndsTheRun_data();
    void unloadingTheLastWindowEndsTheRun();

private:
    // The same name prepare uses when it makes a folder, so that folder occupies exactly the path
    // the dialog writes.
    QString homepagePath() const { return dir_->filePath(QStringLiteral("setHomepage.txt")); }
    void prepare(OnDisk what, const QByteArray& bytes = {});
    void typeOver(const QString& text);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<setHomepageForm> form_;
    // Filled by the callback given to the dialog in init. Tests expect it empty after success and
    // holding exactly one entry after a failed save.
    QList<std::pair<QString, QString>> errors_;
};

void tst_setHomepageForm::init()
{
    // A new temporary folder per test keeps files from one data row out of the next.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    errors_.clear();
    // The callback replaces the message box, so error reports can be inspected and the test never
    // blocks on a modal dialog.
    form_ = std::make_unique<setHomepageForm>(dir_->path(),
                                              [this](const QString& title, const QString& text) {
                                                  errors_.append({title, text});
                                              });
}

void tst_setHomepageForm::cleanup()
{
    // The dialog goes first so it never outlives the folder whose path it was given.
    form_.reset();
    dir_.reset();
}

void tst_setHomepageForm::prepare(OnDisk what, const QByteArray& bytes)
{
    // OnDisk::Nothing falls through both branches and leaves the folder empty.
    if (what == OnDisk::File)
        writeBytes(homepagePath(), bytes);
    else if (what == OnDisk::Folder)
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("setHomepage.txt")));
}

// What typing or pasting does: the text goes in at the cursor, line breaks included.
void tst_setHomepageForm::typeOver(const QString& text)
{
    // Selecting and deleting first makes insert replace the old text instead of adding to it at
    // the cursor.
    form_->setHomepageTextField->selectAll();
    form_->setHomepageTextField->del();
    form_->setHomepageTextField->insert(text);
    // Confirms the field holds the text exactly as given, line breaks included, before anything is
    // saved.
    QCOMPARE(form_->setHomepageTextField->text(), text);
}

void tst_setHomepageForm::windowAsDefined()
{
    setHomepageForm& f = *form_;
    QCOMPARE(f.windowTitle(), QStringLiteral("Set Homepage"));
    QVERIFY(f.isWindow());
    QVERIFY(!f.parentWidget());
    // No window icon is set on the dialog itself.
    QVERIFY(!f.testAttribute(Qt::WA_SetWindowIcon));
    // Equal minimum and maximum sizes fix the window at 312 by 206, so it cannot be resized.
    QCOMPARE(f.minimumSize(), QSize(312, 206));
    QCOMPARE(f.maximumSize(), QSize(312, 206));

    // The object names must match the member pointers, because other tests look children up by
    // name with findChild.
    QCOMPARE(f.findChild<QLabel*>(QStringLiteral("Label1")), f.Label1);
    QCOMPARE(f.findChild<QLineEdit*>(QStringLiteral("setHomepageTextField")),
             f.setHomepageTextField);
    QCOMPARE(f.findChild<QLabel*>(QStringLiteral("Label2")), f.Label2);
    QCOMPARE(f.findChild<QPushButton*>(QStringLiteral("Command1")), f.Command1);

    QCOMPARE(f.Label1->text(),
             QStringLiteral("Set your site browser homepage.  Users can set their site browser "
                            "homepage to something other than the Corvalent instruction page "
                            "here."));
    QVERIFY(f.Label1->wordWrap());
    // The field starts empty until the menu handler fills it from the file.
    QVERIFY(f.setHomepageTextField->text().isEmpty());
    QCOMPARE(f.Command1->text(), QStringLiteral("Set Homepage"));

    const QString example = f.Label2->text();
    QVERIFY2(example.startsWith(QStringLiteral("(Example: ")) && example.endsWith(u')'),
             qPrintable(example));
    // The example text has the form '(Example: address)'. mid(10) drops the ten-character
    // '(Example: ' prefix and chopped(1) drops the closing parenthesis, leaving the address to be
    // parsed in strict mode.
    const QUrl address(example.mid(10).chopped(1), QUrl::StrictMode);
    QVERIFY(address.isValid());
    QCOMPARE(address.scheme(), QStringLiteral("https"));
    QVERIFY(!address.host().isEmpty());

    // Field and button must sit exactly at the rectangles twips::rect builds from these numbers.
    // The labels are checked more loosely in labelsShowTheirWholeText.
    QCOMPARE(f.setHomepageTextField->geometry(), twips::rect(540, 1560, 3735, 285));
    QCOMPARE(f.Command1->geometry(), twips::rect(660, 2400, 3495, 375));
}

void tst_setHomepageForm::labelsShowTheirWholeText_data()
{
    QTest::addColumn<QString>("name");
    // defined is the smallest box each label must still cover. The label may grow beyond it so
    // that its text fits.
    QTest::addColumn<QRect>("defined");
    QTest::newRow("Label1") << QStringLiteral("Label1") << twips::rect(600, 480, 3615, 615);
    QTest::newRow("Label2") << QStringLiteral("Label2") << twips::rect(1080, 2040, 2655, 255);
}

void tst_setHomepageForm::labelsShowTheirWholeText()
{
    QFETCH(QString, name);
    QFETCH(QRect, defined);
    const QLabel* label = form_->findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->focusPolicy(), Qt::NoFocus);

    const QRect box = label->geometry();
    // The label may be larger than its defined box, but it must stay inside the window and clear
    // of the field and the button.
    QVERIFY(box.contains(defined));
    QVERIFY(form_->rect().contains(box));
    QVERIFY(!box.intersects(form_->setHomepageTextField->geometry()));
    QVERIFY(!box.intersects(form_->Command1->geometry()));
    // A wrapping label needs the height its text takes at the box's width. A single-line label
    // needs its size hint's height, and also its width, which is checked below.
    const int neededHeight =
        label->wordWrap() ? label->heightForWidth(box.width()) : label->sizeHint().height();
    QVERIFY2(box.height() >= neededHeight, qPrintable(QString::number(neededHeight)));
    if (!label->wordWrap())
        QVERIFY2(box.width() >= label->sizeHint().width(),
                 qPrintable(QString::number(label->sizeHint().width())));
}

void tst_setHomepageForm::tabGoesFromFieldToButton()
{
    // The menu handler shows and activates the dialog, and the field must get the focus first.
    // With the labels at NoFocus, Tab cycles only between the field and the button.
    mnuSetHomepage_Click(*form_);
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QCOMPARE(QApplication::focusWidget(), form_->setHomepageTextField);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->Command1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form_->setHomepageTextField);
}

void tst_setHomepageForm::showingFillsFieldFromFile_data()
{
    QTest::addColumn<OnDisk>("onDisk");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // A missing file, an empty file and a folder of that name all leave the field empty.
    QTest::newRow("no file") << OnDisk::Nothing << QByteArray() << QString();
    QTest::newRow("address") << OnDisk::File << QByteArray("http://home.example/")
                             << QStringLiteral("http://home.example/");
    QTest::newRow("empty file") << OnDisk::File << QByteArray() << QString();
    // Bytes are shown as read, with spaces and CR LF kept. The non-ASCII bytes come back one
    // character per byte, as listed, so the file is not read as UTF-8.
    QTest::newRow("spaces, comma, line break, code page letters")
        << OnDisk::File << QByteArray(" a,b\r\ncaf\xe9 \x80 ")
        << QStringLiteral(" a,b\r\ncaf\u00e9 \u20ac ");
    QTest::newRow("folder of that name") << OnDisk::Folder << QByteArray() << QString();
}

void tst_setHomepageForm::showingFillsFieldFromFile()
{
    QFETCH(OnDisk, onDisk);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    prepare(onDisk, bytes);

    mnuSetHomepage_Click(*form_);
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->setHomepageTextField->text(), expected);
    // No row may report an error, including the folder row.
    QVERIFY(errors_.isEmpty());
}

void tst_setHomepageForm::setHomepageWritesExactlyWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("address") << QStringLiteral("http://new.example/")
                             << QByteArray("http://new.example/");
    // An empty entry must still produce a file with no bytes; if the file were missing, readBytes
    // would return its marker and the comparison would fail.
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("spaces kept") << QStringLiteral("  not an address  ")
                                 << QByteArray("  not an address  ");
    QTest::newRow("line break kept") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
    // Saving is the reverse of reading: each listed character becomes the single byte shown.
    QTest::newRow("code page letters") << QStringLiteral("http://caf\u00e9.example/\u20ac")
                                       << QByteArray("http://caf\xe9.example/\x80");
}

void tst_setHomepageForm::setHomepageWritesExactlyWhatWasTyped()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    // The earlier content is longer than any row's text, so any bytes left past the new end would
    // make the comparison fail.
    prepare(OnDisk::File, "http://a.much.longer.previous.example/homepage/address.html");

    mnuSetHomepage_Click(*form_);
    typeOver(typed);
    QTest::mouseClick(form_->Command1, Qt::LeftButton);

    QVERIFY(errors_.isEmpty());
    // A successful save closes the dialog.
    QVERIFY(!form_->isVisible());
    QCOMPARE(readBytes(homepagePath()), bytes);
}

void tst_setHomepageForm::enterSaves_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("key");
    // Return and keypad Enter in the field, and Return on the button, must all save the way a
    // click on Command1 does.
    QTest::newRow("Return in the field")
        << QStringLiteral("setHomepageTextField") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter in the field")
        << QStringLiteral("setHomepageTextField") << int(Qt::Key_Enter);
    QTest::newRow("Return on the button") << QStringLiteral("Command1") << int(Qt::Key_Return);
}

void tst_setHomepageForm::enterSaves()
{
    QFETCH(QString, target);
    QFETCH(int, key);

    mnuSetHomepage_Click(*form_);
    // keyClicks types character by character, as a user would, instead of setting the text
    // directly.
    QTest::keyClicks(form_->setHomepageTextField, QStringLiteral("http://typed.example/"));
    QWidget* receiver = form_->findChild<QWidget*>(target);
    QVERIFY(receiver);
    QTest::keyClick(receiver, Qt::Key(key));

    QVERIFY(!form_->isVisible());
    QCOMPARE(readBytes(homepagePath()), QByteArray("http://typed.example/"));
}

void tst_setHomepageForm::closeBoxOrEscLeavesFileAndForgetsTyping_data()
{
    QTest::addColumn<OnDisk>("onDisk");
    QTest::addColumn<QString>("shownAgain");
    // Where Esc is pressed; empty: the close box.
    QTest::addColumn<QString>("escOn");
    // shownAgain is what the field must show on reopening: the stored content, or empty when no
    // file exists, never the typed text.
    const QString stored = QStringLiteral("http://stored.example/");
    QTest::newRow("with a file") << OnDisk::File << stored << QString();
    QTest::newRow("without a file") << OnDisk::Nothing << QString() << QString();
    QTest::newRow("Esc in the field, with a file")
        << OnDisk::File << stored << QStringLiteral("setHomepageTextField");
    QTest::newRow("Esc in the field, without a file")
        << OnDisk::Nothing << QString() << QStringLiteral("setHomepageTextField");
    QTest::newRow("Esc on the button") << OnDisk::File << stored << QStringLiteral("Command1");
}

void tst_setHomepageForm::closeBoxOrEscLeavesFileAndForgetsTyping()
{
    QFETCH(OnDisk, onDisk);
    QFETCH(QString, shownAgain);
    QFETCH(QString, escOn);
    prepare(onDisk, "http://stored.example/");

    mnuSetHomepage_Click(*form_);
    // Waiting until the window is exposed ensures it has a native handle, which the close-box
    // branch uses.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    typeOver(QStringLiteral("http://typed.but.not.saved.example/"));
    if (escOn.isEmpty()) {
        // An empty escOn means the close box, reached here by closing the dialog's QWindow.
        form_->windowHandle()->close();
    } else {
        auto* target = form_->findChild<QWidget*>(escOn);
        QVERIFY(target);
        // Focus is set first so the Escape key arrives through the focused widget, as it would
        // from the keyboard.
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
    }

    QVERIFY(!form_->isVisible());
    // Cancelling must leave an existing file unchanged and must not create one where none existed.
    if (onDisk == OnDisk::File)
        QCOMPARE(readBytes(homepagePath()), QByteArray("http://stored.example/"));
    else
        QVERIFY(!QFileInfo::exists(homepagePath()));

    // Reopening rereads the file, so the abandoned typing is gone.
    mnuSetHomepage_Click(*form_);
    QCOMPARE(form_->setHomepageTextField->text(), shownAgain);
}

void tst_setHomepageForm::reopeningReadsFileAfresh()
{
    // The folder starts empty, so this first save creates the file.
    mnuSetHomepage_Click(*form_);
    typeOver(QStringLiteral("http://saved.example/"));
    form_->Command1->click();
    QVERIFY(!form_->isVisible());

    mnuSetHomepage_Click(*form_);
    QCOMPARE(form_->setHomepageTextField->text(), QStringLiteral("http://saved.example/"));

    // Closing before the outside write makes the next menu call open the dialog afresh, and that
    // opening rereads the file.
    form_->close();
    writeBytes(homepagePath(), "http://changed.meanwhile.example/");
    mnuSetHomepage_Click(*form_);
    QCOMPARE(form_->setHomepageTextField->text(),
             QStringLiteral("http://changed.meanwhile.example/"));
}

void tst_setHomepageForm::menuWhileOpenOnlyBringsItForward()
{
    prepare(OnDisk::File, "http://stored.example/");
    mnuSetHomepage_Click(*form_);
    typeOver(QStringLiteral("http://being.typed.example/"));
    // The file changes while the dialog is still open with unsaved typing.
    writeBytes(homepagePath(), "http://changed.meanwhile.example/");

    // A second menu call on an open dialog must neither reread the file nor lose the typed text;
    // it only brings the window forward and activates it.
    mnuSetHomepage_Click(*form_);

    QVERIFY(form_->isVisible());
    QCOMPARE(form_->setHomepageTextField->text(), QStringLiteral("http://being.typed.example/"));
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void tst_setHomepageForm::failedWriteKeepsDialogOpenWithText_data()
{
    QTest::addColumn<OnDisk>("onDisk");
    QTest::addColumn<QString>("typed");
    // Each row makes the save fail: either a folder occupies the file's path, or the typed text
    // holds a character outside the file's code page.
    QTest::newRow("folder in the way") << OnDisk::Folder << QStringLiteral("http://a.example/");
    QTest::newRow("character outside the code page")
        << OnDisk::File << QStringLiteral("http://\u4e2d.example/");
}

void tst_setHomepageForm::failedWriteKeepsDialogOpenWithText()
{
    QFETCH(OnDisk, onDisk);
    QFETCH(QString, typed);
    prepare(onDisk, "http://stored.example/");

    mnuSetHomepage_Click(*form_);
    typeOver(typed);
    form_->Command1->click();

    // Exactly one report, titled like the dialog, naming the file with the platform's own
    // separators.
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(errors_[0].first, QStringLiteral("Set Homepage"));
    QVERIFY2(errors_[0].second.contains(QDir::toNativeSeparators(homepagePath())),
             qPrintable(errors_[0].second));
    // The dialog stays open with the typed text so the user can correct it and retry, and the
    // existing file or folder is left as it was.
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->setHomepageTextField->text(), typed);
    if (onDisk == OnDisk::File)
        QCOMPARE(readBytes(homepagePath()), QByteArray("http://stored.example/"));
    else
        QVERIFY(QFileInfo(homepagePath()).isDir());

    // Once the cause is gone, the same dialog saves.
    if (onDisk == OnDisk::Folder)
        QVERIFY(QDir(homepagePath()).removeRecursively());
    // For the code-page row, replacing the text is what removes the cause.
    typeOver(QStringLiteral("http://fixed.example/"));
    form_->Command1->click();
    // Still only one report: the retry succeeded, closed the dialog and wrote the new text.
    QCOMPARE(errors_.size(), 1);
    QVERIFY(!form_->isVisible());
    QCOMPARE(readBytes(homepagePath()), QByteArray("http://fixed.example/"));
}

void tst_setHomepageForm::failedWriteShowsMessageBoxByDefault()
{
    // Built without a callback, so the failure is shown in a message box.
    setHomepageForm form(dir_->path());
    prepare(OnDisk::Folder);
    mnuSetHomepage_Click(form);
    form.setHomepageTextField->setText(QStringLiteral("http://a.example/"));

    QString shown;
    QTimer watcher;
    // click blocks inside the message box's own event loop. This timer fires every 10 ms within
    // that loop, records the box's text and accepts the box so that click can return.
    connect(&watcher, &QTimer::timeout, &form, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    watcher.start(10);
    form.Command1->click();
    // Stopped right after click returns, so the timer cannot act on a later modal widget.
    watcher.stop();

    QVERIFY2(shown.contains(QDir::toNativeSeparators(homepagePath())), qPrintable(shown));
    QVERIFY(form.isVisible());
    QCOMPARE(form.setHomepageTextField->text(), QStringLiteral("http://a.example/"));
}

void tst_setHomepageForm::fileRoutinesWorkWithoutTheWindow()
{
    // A different file in the same folder, showing the routines work on any path they are given.
    const QString setInit = dir_->filePath(QStringLiteral("setInit.txt"));
    writeBytes(setInit, "http://an.older.and.longer.start.example/page");

    // Writing over a longer file leaves only the new text, and ok() on the result reports success.
    QVERIFY(
        form_->WriteTextFileContents(QStringLiteral("https://service.example.org"), setInit).ok());
    QCOMPARE(readBytes(setInit), QByteArray("https://service.example.org"));
    QCOMPARE(form_->ReadTextFileContents(setInit), QStringLiteral("https://service.example.org"));
    // A missing file reads as an empty string.
    QCOMPARE(form_->ReadTextFileContents(dir_->filePath(QStringLiteral("missing.txt"))), QString());

    // Neither routine shows the dialog or creates its native window.
    QVERIFY(!form_->isVisible());
    QVERIFY(!form_->windowHandle());
}

void tst_setHomepageForm::unloadingTheLastWindowEndsTheRun_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("Set Homepage") << true;
    QTest::newRow("close box") << false;
}

// With the main window already gone, unloading this dialog must let the program end.
void tst_setHomepageForm::unloadingTheLastWindowEndsTheRun()
{
    QFETCH(bool, save);
    // The test relies on Qt quitting when the last visible window closes, and the dialog is the
    // only window shown here.
    QVERIFY(QApplication::quitOnLastWindowClosed());
    mnuSetHomepage_Click(*form_);
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));

    // Posted with a zero timeout, so it runs only after exec below has started its event loop.
    QTimer::singleShot(0, form_.get(), [this, save] {
        if (save)
            form_->Command1->click();
        else
            form_->windowHandle()->close();
    });
    // If the run has not ended within 5 seconds, the guard exits with code 1 and the comparison
    // below fails, instead of the test hanging.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    // exec returns 0 when the application quits by itself after the last window closes.
    const int ended = QCoreApplication::exec();
    guard.stop();

    QCOMPARE(ended, 0);
    QVERIFY(!form_->isVisible());
}

// QTEST_MAIN supplies main with a QApplication, which the widget tests need.
QTEST_MAIN(tst_setHomepageForm)
#include "tst_sethomepageform.moc"
