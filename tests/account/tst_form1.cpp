/*
 * Tests the Save Password dialog, Form1. Each test gets a fresh temporary folder and a Form1 built
 * with that folder, a yield callback and an error callback. The yield callback counts yields and
 * runs onYield_ once, so a test can click, close or delete the dialog in the middle of a load or a
 * save. The dialog is opened with mnuTalvernPassword_Click, which loads the file. File contents
 * are checked against storedBytes, which builds the expected bytes without using the scrambler.
 */
#include "account/credentials.h"
#include "account/form1.h"
#include "account/scrambler.h"
#include "core/codepage.h"
#include "files/textfiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace account;

namespace {

// The stored form, worked out here byte by byte rather than through the scrambler.
QByteArray storedBytes(const QString& plain)
{
    // Every text the tests pass in fits the code page, so value() is only taken on a successful
    // encoding.
    QByteArray bytes = codepage::encode(plain).value();
    // Each byte is XORed with 0xF0, which flips its high four bits; for example 0x61 becomes 0x91.
    for (char& b : bytes)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ 0xF0);
    return bytes;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives a marker rather than an empty array, so it cannot pass as
    // an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write counts as a failure, just like a failed open.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}

class tst_Form1 : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlsFollowTheDefinition_data();
    void controlsFollowTheDefinition();
    void windowAndTabOrder();
    void passwordIsMasked();
    void loadFillsFieldsFromFile_data();
    void loadFillsFieldsFromFile();
    void saveStoresScrambledLayout_data();
    void saveStoresScrambledLayout();
    void saveLeavesFileOwnerOnly_data();
    void saveLeavesFileOwnerOnly();
    void cancelAndCloseLeaveFileAndDiscardFields_data();
    void cancelAndCloseLeaveFileAndDiscardFields();
    void reopenWhileOpenKeepsFields();
    void failedWriteKeepsDialogOpen();
    void textOutsideCodePageIsRefused();
    void handlersDuringSaveYield_data();
    void handlersDuringSaveYield();
    void unloadDuringLoadYield();

private:
    void type(const QString& user, const QString& password);

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::unique_ptr<Form1> form_;
    std::function<void()> onYield_;
    // How many times the form has yielded during the current test; loadFillsFieldsFromFile expects
    // one yield per ten characters.
    int yields_ = 0;
    // Each error the form reports, stored as "title: text".
    QStringList errors_;
};

void tst_Form1::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // The credentials file the form reads and writes inside the temporary folder.
    path_ = credentialsPath(dir_->path());
    onYield_ = nullptr;
    yields_ = 0;
    errors_.clear();
    form_ = std::make_unique<Form1>(
        dir_->path(),
        [this] {
            ++yields_;
            // std::exchange clears onYield_ before the hook runs. The hook therefore runs only on
            // the first yield, and a hook that triggers another yield, such as a nested
            // save_Click, does not run itself again.
            if (onYield_)
                std::exchange(onYield_, nullptr)();
        },
        [this](const QString& title, const QString& text) { errors_ << title + ": " + text; });
}

void tst_Form1::cleanup()
{
    // The form is destroyed first, then the temporary folder is removed together with its files.
    form_.reset();
    dir_.reset();
}

void tst_Form1::type(const QString& user, const QString& password)
{
    form_->userTxt->setText(user);
    form_->passTxt->setText(password);
}

void tst_Form1::controlsFollowTheDefinition_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");  // pixels: twips / 15
    QTest::addColumn<QString>("text");
    QTest::newRow("save") << "save" << QRect(72, 168, 105, 25) << "Save";
    QTest::newRow("userTxt") << "userTxt" << QRect(72, 96, 209, 19) << "";
    QTest::newRow("passTxt") << "passTxt" << QRect(72, 128, 209, 19) << "";
    QTest::newRow("cancel") << "cancel" << QRect(184, 168, 105, 25) << "Cancel";
    QTest::newRow("Label1") << "Label1" << QRect(8, 96, 65, 25) << "User Name:";
    QTest::newRow("Label2") << "Label2" << QRect(8, 128, 65, 25) << "Password:";
    QTest::newRow("Label3") << "Label3" << QRect(40, 24, 257, 57)
                            << "To avoid the inital Corvalent login process, you can store your "
                               "password in the Corvalent program. This will log you in when the "
                               "program is started. ";
}

void tst_Form1::controlsFollowTheDefinition()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    // Controls are found by object name, so each name in the data table must match the name the
    // form gives its widget.
    QWidget* w = form_->findChild<QWidget*>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    QString shown;
    // The shown text is read according to the widget type; any other type leaves it empty and can
    // only match an empty expected text.
    if (auto* b = qobject_cast<QPushButton*>(w))
        shown = b->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        shown = e->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        shown = l->text();
    QCOMPARE(shown, text);
}

void tst_Form1::windowAndTabOrder()
{
    QVERIFY(form_->isWindow());
    QVERIFY(!form_->parentWidget());
    QVERIFY(!form_->isVisible());  // made, not shown
    QCOMPARE(form_->windowTitle(), QStringLiteral("Save Password"));
    QCOMPARE(form_->size(), QSize(312, 213));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    QVERIFY(form_->Label3->wordWrap());

    mnuTalvernPassword_Click(*form_);
    // The window is shown and exposed before its focus chain is walked.
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    // Tab from each control reaches the next; the labels take no focus.
    const QList<QWidget*> chain{form_->save, form_->userTxt, form_->passTxt, form_->cancel,
                                form_->save};
    // The walk starts at save and ends at save again, which checks that the tab order wraps round.
    QWidget* w = form_->save;
    for (QWidget* expected : chain) {
        QCOMPARE(w, expected);
        do
            w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus || w == form_.get());
    }
}

void tst_Form1::passwordIsMasked()
{
    form_->passTxt->setText(QStringLiteral("abc"));
    QCOMPARE(form_->passTxt->displayText(), QStringLiteral("***"));
    QVERIFY(!form_->passTxt->testAttribute(Qt::WA_InputMethodEnabled));
}

void tst_Form1::loadFillsFieldsFromFile_data()
{
    // The marker strings "none" and "folder" are shorter than ten characters, so they also expect
    // zero yields.
    QTest::addColumn<QString>("file");  // "none", "folder", or the unscrambled content
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("no file") << "none"
                             << ""
                             << "";
    QTest::newRow("folder of that name") << "folder"
                                         << ""
                                         << "";
    QTest::newRow("empty file") << ""
                                << ""
                                << "";
    QTest::newRow("stored pair") << "alice,s3cret,"
                                 << "alice"
                                 << "s3cret";
    QTest::newRow("two empty fields") << ",,"
                                      << ""
                                      << "";
    QTest::newRow("one field only") << "loner"
                                    << "loner"
                                    << "";
    QTest::newRow("q and m") << "qm,mq,"
                             << "qm"
                             << "mq";
    QTest::newRow("long, yields") << "a-rather-long-user,and-a-long-password,"
                                  << "a-rather-long-user"
                                  << "and-a-long-password";
}

void tst_Form1::loadFillsFieldsFromFile()
{
    QFETCH(QString, file);
    QFETCH(QString, user);
    QFETCH(QString, password);
    // A folder at the file's path makes the load fail, and the fields are expected to stay empty.
    if (file == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path_));
    else if (file != QLatin1String("none"))
        QVERIFY(writeBytes(path_, storedBytes(file)));

    mnuTalvernPassword_Click(*form_);
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->userTxt->text(), user);
    QCOMPARE(form_->passTxt->text(), password);
    // Loading yields once per ten characters of content, rounded down. "alice,s3cret," has 13
    // characters and gives 1 yield; the long pair has 18 + 1 + 19 + 1 = 39 characters and gives 3;
    // "qm,mq," and the empty file give 0.
    QCOMPARE(yields_, int(file.size() / 10));
}

void tst_Form1::saveStoresScrambledLayout_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("both empty") << ""
                                << "";
    QTest::newRow("plain") << "alice"
                           << "s3cret";
    QTest::newRow("q and m") << "q"
                             << "m";
    QTest::newRow("spaces and symbols") << "john doe"
                                        << "p&w+%= ~";
    QTest::newRow("windows-1252") << QString::fromUtf8("jörg") << QString::fromUtf8("€uro");
}

void tst_Form1::saveStoresScrambledLayout()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    mnuTalvernPassword_Click(*form_);
    type(user, password);
    QTest::mouseClick(form_->save, Qt::LeftButton);

    QVERIFY(errors_.isEmpty());
    // The stored layout is the user name and password, each followed by a comma, so both-empty
    // fields store ",,".
    QCOMPARE(fileBytes(path_), storedBytes(user + ',' + password + ','));
    // A successful save hides the dialog and clears its fields; reopening it then has to read both
    // values back from the file.
    QVERIFY(!form_->isVisible());
    QVERIFY(form_->userTxt->text().isEmpty());

    mnuTalvernPassword_Click(*form_);
    QCOMPARE(form_->userTxt->text(), user);
    QCOMPARE(form_->passTxt->text(), password);
}

void tst_Form1::saveLeavesFileOwnerOnly_data()
{
    QTest::addColumn<int>("oldMode");  // -1: no file before
    QTest::newRow("new file") << -1;
    QTest::newRow("world readable") << 0644;
    QTest::newRow("world writable") << 0666;
}

void tst_Form1::saveLeavesFileOwnerOnly()
{
    QFETCH(int, oldMode);
    // Each octal mode bit is turned into its QFile flag one at a time; execute bits are never set.
    // For example, 0644 gives ReadOwner, WriteOwner, ReadGroup and ReadOther.
    if (oldMode >= 0) {
        QVERIFY(writeBytes(path_, "old"));
        QFile::Permissions p;
        if (oldMode & 0400)
            p |= QFile::ReadOwner;
        if (oldMode & 0200)
            p |= QFile::WriteOwner;
        if (oldMode & 0040)
            p |= QFile::ReadGroup;
        if (oldMode & 0020)
            p |= QFile::WriteGroup;
        if (oldMode & 0004)
            p |= QFile::ReadOther;
        if (oldMode & 0002)
            p |= QFile::WriteOther;
        QVERIFY(QFile::setPermissions(path_, p));
    }
    mnuTalvernPassword_Click(*form_);
    type(QStringLiteral("u"), QStringLiteral("p"));
    form_->save_Click();
    QVERIFY(errors_.isEmpty());
    // The mask keeps only the owner, group and other bits and drops Qt's current-user flags, which
    // depend on who runs the test.
    const QFile::Permissions mask = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                    | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Whatever the old mode was, the saved file must end up readable and writable by its owner
    // only.
    QCOMPARE(QFile::permissions(path_) & mask, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(fileBytes(path_), storedBytes(QStringLiteral("u,p,")));
}

void tst_Form1::cancelAndCloseLeaveFileAndDiscardFields_data()
{
    QTest::addColumn<bool>("fileBefore");
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("cancel, no file") << false << false;
    QTest::newRow("cancel, stored file") << true << false;
    QTest::newRow("close box, no file") << false << true;
    QTest::newRow("close box, stored file") << true << true;
}

void tst_Form1::cancelAndCloseLeaveFileAndDiscardFields()
{
    QFETCH(bool, fileBefore);
    QFETCH(bool, closeBox);
    const QByteArray stored = storedBytes(QStringLiteral("kept,pw,"));
    if (fileBefore)
        QVERIFY(writeBytes(path_, stored));

    mnuTalvernPassword_Click(*form_);
    type(QStringLiteral("typed"), QStringLiteral("typed"));
    if (closeBox)
        form_->close();
    else
        QTest::mouseClick(form_->cancel, Qt::LeftButton);
    QVERIFY(!form_->isVisible());
    // Cancelling never creates the file, and it leaves an existing file byte for byte as it was.
    QCOMPARE(QFile::exists(path_), fileBefore);
    if (fileBefore)
        QCOMPARE(fileBytes(path_), stored);

    // Reopening loads from the file again, so the text typed before the cancel is gone.
    mnuTalvernPassword_Click(*form_);
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->userTxt->text(), fileBefore ? QStringLiteral("kept") : QString());
    QCOMPARE(form_->passTxt->text(), fileBefore ? QStringLiteral("pw") : QString());
}

void tst_Form1::reopenWhileOpenKeepsFields()
{
    QVERIFY(writeBytes(path_, storedBytes(QStringLiteral("stored,pw,"))));
    mnuTalvernPassword_Click(*form_);
    type(QStringLiteral("edited"), QStringLiteral("edited"));
    // The file changes while the dialog is open, but the second open must not reload it: the edits
    // stay.
    QVERIFY(writeBytes(path_, storedBytes(QStringLiteral("newer,pw,"))));
    mnuTalvernPassword_Click(*form_);
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->userTxt->text(), QStringLiteral("edited"));
}

void tst_Form1::failedWriteKeepsDialogOpen()
{
    // The write fails because a folder, not a file, is at the path.
    QVERIFY(QDir().mkpath(path_));  // a folder where the file should go
    mnuTalvernPassword_Click(*form_);
    type(QStringLiteral("user"), QStringLiteral("secret"));
    form_->save_Click();

    QCOMPARE(errors_.size(), 1);
    // The error message must name the path in native form and mention that a folder is in the way.
    QVERIFY2(errors_[0].contains(QDir::toNativeSeparators(path_)), qPrintable(errors_[0]));
    QVERIFY2(errors_[0].contains(QLatin1String("folder")), qPrintable(errors_[0]));
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->userTxt->text(), QStringLiteral("user"));
    QCOMPARE(form_->passTxt->text(), QStringLiteral("secret"));
    QVERIFY(QFileInfo(path_).isDir());
}

void tst_Form1::textOutsideCodePageIsRefused()
{
    const QByteArray stored = storedBytes(QStringLiteral("kept,pw,"));
    QVERIFY(writeBytes(path_, stored));
    mnuTalvernPassword_Click(*form_);
    // The password holds a character outside the code page, so saving is refused: the file is
    // untouched and the dialog stays open with the typed text.
    type(QStringLiteral("kept"), QString::fromUtf8("pw中"));
    form_->save_Click();

    QCOMPARE(errors_.size(), 1);
    QVERIFY(errors_[0].contains(QDir::toNativeSeparators(path_)));
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->passTxt->text(), QString::fromUtf8("pw中"));
    QCOMPARE(fileBytes(path_), stored);
}

void tst_Form1::handlersDuringSaveYield_data()
{
    QTest::addColumn<QString>("during");
    // An empty value means the file must still hold the "old,old," bytes.
    QTest::addColumn<QString>("stored");  // "" when the file must stay as it was
    // Whether the dialog is still shown afterwards; this is only checked when the form still
    // exists.
    QTest::addColumn<bool>("visible");
    // How many errors must have been reported.
    QTest::addColumn<int>("messages");
    // The newest click wins, and only it writes.
    QTest::newRow("second save") << "save"
                                 << "second-user,second-pw," << false << 0;
    QTest::newRow("second save refused") << "refused"
                                         << "" << true << 1;
    QTest::newRow("cancel") << "cancel"
                            << "" << false << 0;
    QTest::newRow("close box") << "close"
                               << "" << false << 0;
    QTest::newRow("dialog deleted") << "delete"
                                    << "" << false << 0;
    QTest::newRow("reopened") << "reopen"
                              << "" << true << 0;
}

void tst_Form1::handlersDuringSaveYield()
{
    QFETCH(QString, during);
    QFETCH(QString, stored);
    QFETCH(bool, visible);
    QFETCH(int, messages);
    const QByteArray old = storedBytes(QStringLiteral("old,old,"));
    QVERIFY(writeBytes(path_, old));

    mnuTalvernPassword_Click(*form_);
    type(QStringLiteral("first-user"), QStringLiteral("first-password"));  // long enough to yield
    // The hook runs at the first save's first yield. The "reopen" case cancels and reopens; the
    // data table expects that reopened dialog to stay shown.
    onYield_ = [&] {
        if (during == QLatin1String("save")) {
            type(QStringLiteral("second-user"), QStringLiteral("second-pw"));
            form_->save_Click();
        } else if (during == QLatin1String("refused")) {
            type(QStringLiteral("second-user"), QString::fromUtf8("pw中"));
            form_->save_Click();
        } else if (during == QLatin1String("cancel")) {
            form_->cancel_Click();
        } else if (during == QLatin1String("close")) {
            form_->close();
        } else if (during == QLatin1String("delete")) {
            // The dialog is deleted in the middle of its own save_Click; the checks below then
            // only look at the file and the error count.
            form_.reset();
        } else {
            form_->cancel_Click();
            mnuTalvernPassword_Click(*form_);
        }
    };
    // A programmatic click emits clicked synchronously, so the whole save, hook included, finishes
    // before the checks.
    form_->save->click();

    // This shows the save yielded at least once, so the hook really did run.
    QVERIFY(yields_ > 0);
    QCOMPARE(errors_.size(), messages);
    QCOMPARE(fileBytes(path_), stored.isEmpty() ? old : storedBytes(stored));
    // After the "delete" case form_ is null, and the visibility checks are skipped.
    if (form_) {
        QCOMPARE(form_->isVisible(), visible);
        if (during == QLatin1String("reopen"))  // a fresh load shows the file
            QCOMPARE(form_->userTxt->text(), QStringLiteral("old"));
    }
}

void tst_Form1::unloadDuringLoadYield()
{
    QVERIFY(writeBytes(path_, storedBytes(QStringLiteral("a-long-user-name,pw,"))));
    // Unloading at the first load yield abandons that load: the dialog stays hidden with empty
    // fields.
    onYield_ = [&] { form_->unload(); };
    mnuTalvernPassword_Click(*form_);
    QVERIFY(!form_->isVisible());
    QVERIFY(form_->userTxt->text().isEmpty());

    // onYield_ was cleared when the hook ran, so this second open loads all 20 characters without
    // being interrupted.
    mnuTalvernPassword_Click(*form_);
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->userTxt->text(), QStringLiteral("a-long-user-name"));
}

QTEST_MAIN(tst_Form1)
#include "tst_form1.moc"
