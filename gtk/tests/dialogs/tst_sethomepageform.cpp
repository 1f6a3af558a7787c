// The "Set Homepage" dialog on GTK: its window definition, the file it edits, its keys and
// its ways out, on an X server of the test's own.
#include "controls/twipslayout.h"
#include "dialogs/sethomepageform.h"
#include "support/gtktest.h"
#include "support/realinput.h"
#include "support/windowlookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace realinput;
using namespace windowlookup;

namespace {

enum class OnDisk { Nothing, File, Folder };

// Writes the bytes in place of any earlier content; a failed open or a short write fails the
// running test at that point.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened reads as "<unreadable>". No expected content in these tests equals
// that text, so a missing file or a directory never passes a comparison as if it were an empty
// file.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QString entryText(GtkWidget* entry) { return QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(entry))); }

// Converts a box given in twips, as in the window definition, to pixels through
// TwipsLayout::pixels. The result is a QRect, so it can be compared directly with the rectangles
// that boxInWindow returns.
QRect pixels(const TwipsRect& box)
{
    const GdkRectangle r = TwipsLayout::pixels(box);
    return QRect(r.x, r.y, r.width, r.height);
}

// The warning dialog shown over `over`, if one is open.
GtkWidget* openWarning(GtkWindow* over)
{
    // Walks every toplevel, not just the newest one. It matches a visible message dialog made
    // transient for `over`; if several match, the last one in list order wins.
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* w = all; w; w = w->next)
        if (GTK_IS_MESSAGE_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))
            && gtk_window_get_transient_for(GTK_WINDOW(w->data)) == over)
            found = GTK_WIDGET(w->data);
    // g_list_free releases only the list cells, not the windows they point to.
    g_list_free(all);
    return found;
}

}

// Registering OnDisk with Qt's meta-type system is what lets data functions add a column of it and
// test functions read it with QFETCH.
Q_DECLARE_METATYPE(OnDisk)

class tst_setHomepageForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void windowAsDefined();
    void labelsShowTheirWholeText_data();
    void labelsShowTheirWholeText();
    void tabGoesFromFieldToButton_data();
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
    // The file the form reads and writes, as the tests' comparisons after saving show. It lives in
    // the per-test directory that init hands to the form.
    QString homepagePath() const { return dir_->filePath(QStringLiteral("setHomepage.txt")); }
    void prepare(OnDisk what, const QByteArray& bytes = {});
    void typeOver(const QString& text);
    // Looks a child of the dialog up by its widget name. windowAsDefined checks that each name
    // finds the same widget the form exposes as a field.
    GtkWidget* control(const QString& name) const
    {
        return findByName(GTK_WIDGET(form_->window()), name);
    }

    // dir_ and form_ are made anew for every test function by init and dropped by cleanup, so no
    // test sees another's file or typing.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<setHomepageForm> form_;
    // Each (title, text) pair the form reports through the callback given in init, in order. Every
    // test expects it to stay empty unless a write fails.
    QList<std::pair<QString, QString>> errors_;
};

void tst_setHomepageForm::init()
{
    // A fresh directory means no homepage file exists until prepare or the form writes one.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    errors_.clear();
    // The callback takes the place of the message box, so a failed write is recorded here instead
    // of opening a modal window. failedWriteShowsMessageBoxByDefault builds its own form without
    // this callback to see the box.
    form_ = std::make_unique<setHomepageForm>(dir_->path(),
                                              [this](const QString& title, const QString& text) {
                                                  errors_.append({title, text});
                                              });
}

void tst_setHomepageForm::cleanup()
{
    // The form goes before its directory is removed.
    form_.reset();
    dir_.reset();
}

void tst_setHomepageForm::prepare(OnDisk what, const QByteArray& bytes)
{
    // OnDisk::Nothing leaves the path absent, and `bytes` is used only for OnDisk::File. A
    // directory at the file's own path makes both reading and writing that name fail.
    if (what == OnDisk::File)
        writeBytes(homepagePath(), bytes);
    else if (what == OnDisk::Folder)
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("setHomepage.txt")));
}

// What typing or pasting does: the text goes in at the cursor, line breaks included.
void tst_setHomepageForm::typeOver(const QString& text)
{
    // Clears the whole field first, so the result does not depend on what showing the dialog put
    // in it.
    GtkEditable* field = GTK_EDITABLE(form_->setHomepageTextField);
    gtk_editable_delete_text(field, 0, -1);
    const QByteArray utf8 = text.toUtf8();
    int position = 0;
    // `position` starts at 0 and is moved by GTK past the inserted text; nothing reads it
    // afterwards.
    gtk_editable_insert_text(field, utf8.constData(), int(utf8.size()), &position);
    // Confirms the field now holds exactly `text`, including "\r\n" and spaces at either end,
    // before the test goes on to save or cancel.
    QCOMPARE(entryText(form_->setHomepageTextField), text);
}

void tst_setHomepageForm::windowAsDefined()
{
    setHomepageForm& f = *form_;
    QCOMPARE(QString::fromUtf8(gtk_window_get_title(f.window())), QStringLiteral("Set Homepage"));
    // The button's toplevel must be the form's own window, so the controls really sit in that
    // window.
    QCOMPARE(gtk_widget_get_toplevel(f.Command1), GTK_WIDGET(f.window()));
    // The dialog is not made transient for another window; it also has no icon and cannot be
    // resized.
    QVERIFY(!gtk_window_get_transient_for(f.window()));
    QVERIFY(!gtk_window_get_icon_list(f.window()));
    QVERIFY(!gtk_window_get_resizable(f.window()));

    QCOMPARE(control(QStringLiteral("Label1")), f.Label1);
    QCOMPARE(control(QStringLiteral("setHomepageTextField")), f.setHomepageTextField);
    QCOMPARE(control(QStringLiteral("Label2")), f.Label2);
    QCOMPARE(control(QStringLiteral("Command1")), f.Command1);

    QCOMPARE(QString::fromUtf8(gtk_label_get_text(GTK_LABEL(f.Label1))),
             QStringLiteral("Set your site browser homepage.  Users can set their site browser "
                            "homepage to something other than the Corvalent instruction page "
                            "here."));
    // Label1's long sentence must wrap; the height check in labelsShowTheirWholeText relies on
    // this.
    QVERIFY(gtk_label_get_line_wrap(GTK_LABEL(f.Label1)));
    QVERIFY(entryText(f.setHomepageTextField).isEmpty());
    QCOMPARE(QString::fromUtf8(gtk_button_get_label(GTK_BUTTON(f.Command1))),
             QStringLiteral("Set Homepage"));
    QCOMPARE(accessibleName(f.setHomepageTextField), QStringLiteral("Homepage address"));
    QCOMPARE(accessibleName(f.Command1), QStringLiteral("Set Homepage"));

    // Label2 must read "(Example: <address>)". mid(10) drops the 10 characters of "(Example: " and
    // chopped(1) drops the ")", leaving an address that must parse in strict mode as https with a
    // host.
    const QString example = QString::fromUtf8(gtk_label_get_text(GTK_LABEL(f.Label2)));
    QVERIFY2(example.startsWith(QStringLiteral("(Example: ")) && example.endsWith(u')'),
             qPrintable(example));
    const QUrl address(example.mid(10).chopped(1), QUrl::StrictMode);
    QVERIFY(address.isValid());
    QCOMPARE(address.scheme(), QStringLiteral("https"));
    QVERIFY(!address.host().isEmpty());

    // Size and positions are checked only on the shown and active window, as the other layout
    // tests also do.
    mnuSetHomepage_Click(f);
    QVERIFY(activate(GTK_WIDGET(f.window())));
    int width = 0;
    int height = 0;
    gtk_window_get_size(f.window(), &width, &height);
    QCOMPARE(QSize(width, height), QSize(312, 206));
    // Laid out in logical pixels, as at scale 1, on a screen of any scale.
    const int scale = qEnvironmentVariableIsSet("GDK_SCALE") ? qEnvironmentVariableIntValue("GDK_SCALE") : 1;
    QCOMPARE(gtk_widget_get_scale_factor(GTK_WIDGET(f.window())), scale);
    // The field and the button must sit exactly on their defined twips boxes once these are
    // converted to pixels.
    QCOMPARE(boxInWindow(f.setHomepageTextField), pixels({540, 1560, 3735, 285}));
    QCOMPARE(boxInWindow(f.Command1), pixels({660, 2400, 3495, 375}));
}

void tst_setHomepageForm::labelsShowTheirWholeText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("defined");
    // The defined boxes are a floor, not an exact size. A label may grow, but it must still cover
    // its defined box, stay inside the 312x206 window, and not overlap the field or the button.
    QTest::newRow("Label1") << QStringLiteral("Label1") << pixels({600, 480, 3615, 615});
    QTest::newRow("Label2") << QStringLiteral("Label2") << pixels({1080, 2040, 2655, 255});
}

void tst_setHomepageForm::labelsShowTheirWholeText()
{
    QFETCH(QString, name);
    QFETCH(QRect, defined);
    mnuSetHomepage_Click(*form_);
    QVERIFY(activate(GTK_WIDGET(form_->window())));
    GtkWidget* label = control(name);
    QVERIFY(label);
    // Labels never take the keyboard, so Tab stops only at the field and the button.
    QVERIFY(!gtk_widget_get_can_focus(label));

    const QRect box = boxInWindow(label);
    QVERIFY2(box.contains(defined), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    QVERIFY(QRect(0, 0, 312, 206).contains(box));
    QVERIFY(!box.intersects(boxInWindow(form_->setHomepageTextField)));
    QVERIFY(!box.intersects(boxInWindow(form_->Command1)));
    int minimum = 0;
    int natural = 0;
    // Asks for the height the label needs at the width it actually got. A shorter box would cut
    // off lines of text.
    gtk_widget_get_preferred_height_for_width(label, box.width(), &minimum, &natural);
    QVERIFY2(box.height() >= minimum, qPrintable(QString::number(minimum)));
    // A label that does not wrap must also be at least as wide as its one-line natural width.
    // Wrapping labels are exempt, since they fold their text to fit.
    if (!gtk_label_get_line_wrap(GTK_LABEL(label))) {
        gtk_widget_get_preferred_width(label, &minimum, &natural);
        QVERIFY2(box.width() >= natural, qPrintable(QString::number(natural)));
    }
}

void tst_setHomepageForm::tabGoesFromFieldToButton_data()
{
    QTest::addColumn<bool>("forward");
    QTest::newRow("Tab") << true;
    QTest::newRow("Shift+Tab") << false;
}

void tst_setHomepageForm::tabGoesFromFieldToButton()
{
    QFETCH(bool, forward);
    mnuSetHomepage_Click(*form_);
    QVERIFY(activate(GTK_WIDGET(form_->window())));
    // The dialog opens with the keyboard in the field.
    QCOMPARE(focusedName(form_->Command1), QStringLiteral("setHomepageTextField"));
    // GTK reports Shift+Tab as ISO_Left_Tab with Shift held, so the backward case sends that pair.
    // With only two stops, either direction reaches the button and then comes back to the field.
    const guint key = forward ? GDK_KEY_Tab : GDK_KEY_ISO_Left_Tab;
    const auto modifiers = forward ? GdkModifierType(0) : GDK_SHIFT_MASK;
    keyClick(key, modifiers);
    QCOMPARE(focusedName(form_->Command1), QStringLiteral("Command1"));
    keyClick(key, modifiers);
    QCOMPARE(focusedName(form_->Command1), QStringLiteral("setHomepageTextField"));
}

void tst_setHomepageForm::showingFillsFieldFromFile_data()
{
    QTest::addColumn<OnDisk>("onDisk");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // Two cases expect an empty field: no file, and a directory at that path.
    QTest::newRow("no file") << OnDisk::Nothing << QByteArray() << QString();
    QTest::newRow("address") << OnDisk::File << QByteArray("http://home.example/")
                             << QStringLiteral("http://home.example/");
    QTest::newRow("empty file") << OnDisk::File << QByteArray() << QString();
    // The bytes are single-byte characters that the field must show as the expected text. The
    // "\r\n" and the spaces at both ends are kept as they are.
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
    // For OnDisk::Nothing and OnDisk::Folder, the empty `bytes` is not used.
    prepare(onDisk, bytes);

    mnuSetHomepage_Click(*form_);
    // Showing reads the file at once: right after the menu handler returns, the field already
    // holds the contents.
    QVERIFY(form_->isVisible());
    QCOMPARE(entryText(form_->setHomepageTextField), expected);
    // A missing, empty or unreadable file is not reported as an error.
    QVERIFY(errors_.isEmpty());
}

void tst_setHomepageForm::setHomepageWritesExactlyWhatWasTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("address") << QStringLiteral("http://new.example/")
                             << QByteArray("http://new.example/");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("spaces kept") << QStringLiteral("  not an address  ")
                                 << QByteArray("  not an address  ");
    QTest::newRow("line break kept") << QStringLiteral("a\r\nb") << QByteArray("a\r\nb");
    // Written back as the same single bytes that showingFillsFieldFromFile reads as these letters.
    QTest::newRow("code page letters") << QStringLiteral("http://caf\u00e9.example/\u20ac")
                                       << QByteArray("http://caf\xe9.example/\x80");
}

void tst_setHomepageForm::setHomepageWritesExactlyWhatWasTyped()
{
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    // The earlier content is longer than every typed value. A save that did not truncate the file
    // would leave its tail behind and fail the byte comparison.
    prepare(OnDisk::File, "http://a.much.longer.previous.example/homepage/address.html");

    mnuSetHomepage_Click(*form_);
    typeOver(typed);
    // A successful save hides the dialog; an empty field saves an empty file, not a deleted one.
    gtk_button_clicked(GTK_BUTTON(form_->Command1));

    QVERIFY(errors_.isEmpty());
    QVERIFY(!form_->isVisible());
    QCOMPARE(readBytes(homepagePath()), bytes);
}

void tst_setHomepageForm::enterSaves_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<uint>("key");
    // Return and keypad Enter in the field both save, as does Return while the button has the
    // keyboard.
    QTest::newRow("Return in the field") << QStringLiteral("setHomepageTextField") << uint(GDK_KEY_Return);
    QTest::newRow("keypad Enter in the field")
        << QStringLiteral("setHomepageTextField") << uint(GDK_KEY_KP_Enter);
    QTest::newRow("Return on the button") << QStringLiteral("Command1") << uint(GDK_KEY_Return);
}

void tst_setHomepageForm::enterSaves()
{
    QFETCH(QString, target);
    QFETCH(uint, key);

    mnuSetHomepage_Click(*form_);
    QVERIFY(activate(GTK_WIDGET(form_->window())));
    // typeText sends real key events to the active window, so it lands in the field, which has the
    // keyboard on opening.
    typeText(QStringLiteral("http://typed.example/"));
    QCOMPARE(entryText(form_->setHomepageTextField), QStringLiteral("http://typed.example/"));
    GtkWidget* receiver = control(target);
    QVERIFY(receiver);
    // The keyboard is moved to the target before the key, so the same key is tried from each
    // control.
    gtk_widget_grab_focus(receiver);
    keyClick(key);

    QVERIFY(!form_->isVisible());
    QCOMPARE(readBytes(homepagePath()), QByteArray("http://typed.example/"));
}

void tst_setHomepageForm::closeBoxOrEscLeavesFileAndForgetsTyping_data()
{
    QTest::addColumn<OnDisk>("onDisk");
    QTest::addColumn<QString>("shownAgain");
    // Where Esc is pressed; empty: the close box.
    QTest::addColumn<QString>("escOn");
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
    // The bytes are written only in the rows that prepare a file.
    prepare(onDisk, "http://stored.example/");

    mnuSetHomepage_Click(*form_);
    QVERIFY(activate(GTK_WIDGET(form_->window())));
    typeOver(QStringLiteral("http://typed.but.not.saved.example/"));
    // An empty escOn means the close box, as the column's own comment says.
    if (escOn.isEmpty()) {
        closeBox(GTK_WIDGET(form_->window()));
    } else {
        GtkWidget* target = control(escOn);
        QVERIFY(target);
        gtk_widget_grab_focus(target);
        keyClick(GDK_KEY_Escape);
    }

    QVERIFY(!form_->isVisible());
    // Leaving without saving must not touch a stored file. Where there was none, it must not
    // create one.
    if (onDisk == OnDisk::File)
        QCOMPARE(readBytes(homepagePath()), QByteArray("http://stored.example/"));
    else
        QVERIFY(!QFileInfo::exists(homepagePath()));

    // Showing again reads the file afresh, so the typed-but-unsaved text is gone. Without a file
    // the field is empty.
    mnuSetHomepage_Click(*form_);
    QCOMPARE(entryText(form_->setHomepageTextField), shownAgain);
}

void tst_setHomepageForm::reopeningReadsFileAfresh()
{
    // The first round saves through the button, then reopens to find the saved text.
    mnuSetHomepage_Click(*form_);
    typeOver(QStringLiteral("http://saved.example/"));
    gtk_button_clicked(GTK_BUTTON(form_->Command1));
    QVERIFY(!form_->isVisible());

    mnuSetHomepage_Click(*form_);
    QCOMPARE(entryText(form_->setHomepageTextField), QStringLiteral("http://saved.example/"));

    // The file is changed while the dialog is closed; the next opening must show that change, not
    // the text from the last save.
    closeBox(GTK_WIDGET(form_->window()));
    writeBytes(homepagePath(), "http://changed.meanwhile.example/");
    mnuSetHomepage_Click(*form_);
    QCOMPARE(entryText(form_->setHomepageTextField),
             QStringLiteral("http://changed.meanwhile.example/"));
}

void tst_setHomepageForm::menuWhileOpenOnlyBringsItForward()
{
    // The file changes under an open dialog. The menu item must keep the typed text and not read
    // the file again.
    prepare(OnDisk::File, "http://stored.example/");
    mnuSetHomepage_Click(*form_);
    typeOver(QStringLiteral("http://being.typed.example/"));
    writeBytes(homepagePath(), "http://changed.meanwhile.example/");
    QVERIFY(activate(GTK_WIDGET(form_->window())));
    // Another window has the keyboard: the menu item brings the dialog back in front of it.
    GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(other);
    QVERIFY(activate(other));
    // Activation moves to the other window through the window manager, so the check waits for it.
    QTRY_VERIFY(!gtk_window_is_active(form_->window()));

    mnuSetHomepage_Click(*form_);
    // The other window is destroyed only after the menu click, so the click really happens while
    // the dialog is behind it.
    gtk_widget_destroy(other);

    QVERIFY(form_->isVisible());
    QCOMPARE(entryText(form_->setHomepageTextField), QStringLiteral("http://being.typed.example/"));
    // The dialog's own activation also arrives later, hence the wait.
    QTRY_VERIFY(gtk_window_is_active(form_->window()));
}

void tst_setHomepageForm::failedWriteKeepsDialogOpenWithText_data()
{
    QTest::addColumn<OnDisk>("onDisk");
    QTest::addColumn<QString>("typed");
    // A directory in the way makes opening the file fail. A character the code page cannot hold
    // makes the text fail to convert, with the old file still there.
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
    gtk_button_clicked(GTK_BUTTON(form_->Command1));

    // Exactly one report, titled "Set Homepage", whose text names the full path of the file.
    QCOMPARE(errors_.size(), 1);
    QCOMPARE(errors_[0].first, QStringLiteral("Set Homepage"));
    QVERIFY2(errors_[0].second.contains(homepagePath()), qPrintable(errors_[0].second));
    QVERIFY(form_->isVisible());
    QCOMPARE(entryText(form_->setHomepageTextField), typed);
    // A failed save leaves the old content, or the directory, as it was, and keeps the dialog open
    // with the typed text.
    if (onDisk == OnDisk::File)
        QCOMPARE(readBytes(homepagePath()), QByteArray("http://stored.example/"));
    else
        QVERIFY(QFileInfo(homepagePath()).isDir());

    // Once the cause is gone, the same dialog saves.
    if (onDisk == OnDisk::Folder)
        QVERIFY(QDir(homepagePath()).removeRecursively());
    typeOver(QStringLiteral("http://fixed.example/"));
    gtk_button_clicked(GTK_BUTTON(form_->Command1));
    // The successful second save adds no report, so the count stays at the 1 from the failure.
    QCOMPARE(errors_.size(), 1);
    QVERIFY(!form_->isVisible());
    QCOMPARE(readBytes(homepagePath()), QByteArray("http://fixed.example/"));
}

void tst_setHomepageForm::failedWriteShowsMessageBoxByDefault()
{
    // This form has no error callback, so it must report a failure through a real message box. The
    // directory is made after construction, which works because the file is read on showing.
    setHomepageForm form(dir_->path());
    prepare(OnDisk::Folder);
    mnuSetHomepage_Click(form);
    gtk_entry_set_text(GTK_ENTRY(form.setHomepageTextField), "http://a.example/");

    gtk_button_clicked(GTK_BUTTON(form.Command1));
    GtkWidget* warning = nullptr;
    // The warning may appear after the click returns, so it is polled. The inner parentheses
    // assign `warning` and test it in one expression.
    QTRY_VERIFY((warning = openWarning(form.window())));
    QVERIFY(gtk_window_get_modal(GTK_WINDOW(warning)));
    gchar* text = nullptr;
    // g_object_get hands back a copy of the string property, which must be released with g_free.
    g_object_get(warning, "text", &text, nullptr);
    const QString shown = QString::fromUtf8(text);
    g_free(text);
    QVERIFY2(shown.contains(homepagePath()), qPrintable(shown));
    QCOMPARE(QString::fromUtf8(gtk_window_get_title(GTK_WINDOW(warning))),
             QStringLiteral("Set Homepage"));
    QVERIFY(form.isVisible());
    QCOMPARE(entryText(form.setHomepageTextField), QStringLiteral("http://a.example/"));

    // Answering OK must close the warning while the dialog stays open behind it.
    gtk_dialog_response(GTK_DIALOG(warning), GTK_RESPONSE_OK);
    QVERIFY(!openWarning(form.window()));
    QVERIFY(form.isVisible());
}

void tst_setHomepageForm::fileRoutinesWorkWithoutTheWindow()
{
    const QString setInit = dir_->filePath(QStringLiteral("setInit.txt"));
    writeBytes(setInit, "http://an.older.and.longer.start.example/page");

    // Overwrites a longer file with a shorter address; the byte comparison then shows the old tail
    // was cut off.
    QVERIFY(
        form_->WriteTextFileContents(QStringLiteral("https://service.example.org"), setInit).ok());
    QCOMPARE(readBytes(setInit), QByteArray("https://service.example.org"));
    QCOMPARE(form_->ReadTextFileContents(setInit), QStringLiteral("https://service.example.org"));
    // A file that does not exist reads as an empty string, not an error.
    QCOMPARE(form_->ReadTextFileContents(dir_->filePath(QStringLiteral("missing.txt"))), QString());

    QVERIFY(!form_->isVisible());
    // Neither routine shows or even realizes the dialog's window.
    QVERIFY(!gtk_widget_get_realized(GTK_WIDGET(form_->window())));
}

void tst_setHomepageForm::unloadingTheLastWindowEndsTheRun_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Set Homepage") << QStringLiteral("save");
    QTest::newRow("close box") << QStringLiteral("close");
    QTest::newRow("Esc") << QStringLiteral("esc");
}

// With the main window already gone, unloading this dialog must let the program end: it
// says so once, and the program's loop ends on it.
void tst_setHomepageForm::unloadingTheLastWindowEndsTheRun()
{
    QFETCH(QString, how);
    mnuSetHomepage_Click(*form_);
    QVERIFY(activate(GTK_WIDGET(form_->window())));
    // Counts unloaded signals, so a second signal from a repeated unload would show up.
    int unloads = 0;
    // The first unloaded signal ends the event loop below with 0.
    connect(form_.get(), &setHomepageForm::unloaded, this, [&unloads] {
        ++unloads;
        QCoreApplication::exit(0);
    });

    // The zero timer defers the way out until exec below has started the loop, so the loop is
    // running when the dialog unloads.
    QTimer::singleShot(0, form_.get(), [this, how] {
        if (how == QLatin1String("save"))
            gtk_button_clicked(GTK_BUTTON(form_->Command1));
        else if (how == QLatin1String("close"))
            closeBox(GTK_WIDGET(form_->window()));
        else
            keyClick(GDK_KEY_Escape);
    });
    // If no unload arrives within 5 seconds, the guard ends the loop with 1, so a dialog that
    // never unloads fails instead of hanging the run.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    guard.start(5000);
    const int ended = QCoreApplication::exec();
    guard.stop();

    // An exit code of 0 proves that the unloaded signal, not the guard, ended the loop.
    QCOMPARE(ended, 0);
    QCOMPARE(unloads, 1);
    QVERIFY(!form_->isVisible());
    // An unload of a window already closed says nothing.
    form_->unload();
    QCOMPARE(unloads, 1);
}

CORV_GTK_TEST_MAIN(tst_setHomepageForm)
#include "tst_sethomepageform.moc"
