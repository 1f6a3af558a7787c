// The "Save Password" dialog on GTK: its window definition, the credentials file it reads
// and writes, and what happens when other handlers run during the scrambler's yields.
#include "account/credentials.h"
#include "controls/twipslayout.h"
#include "core/codepage.h"
#include "dialogs/form1.h"
#include "support/gtktest.h"
#include "support/realinput.h"
#include "support/windowlookup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using namespace realinput;
using namespace windowlookup;

namespace {

// The stored form, worked out here byte by byte rather than through the scrambler.
QByteArray storedBytes(const QString& plain)
{
    // value() unwraps the encoder's result, so every text passed here must be encodable.
    QByteArray bytes = codepage::encode(plain).value();
    // Each byte is XORed with 0xF0, so 'a' (0x61) is stored as 0x91; applying the same XOR again
    // gives the plain bytes back.
    for (char& b : bytes)
        b = static_cast<char>(static_cast<unsigned char>(b) ^ 0xF0);
    return bytes;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives a visible marker rather than an empty array, so it cannot
    // pass for an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncate makes shorter content replace the old file rather than overwrite its start; success
    // also needs every byte to have been written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QString textOf(GtkWidget* w)
{
    // Reads what the control shows: a button's label, an entry's text or a label's text; any other
    // widget gives a marker.
    if (GTK_IS_BUTTON(w))
        return QString::fromUtf8(gtk_button_get_label(GTK_BUTTON(w)));
    if (GTK_IS_ENTRY(w))
        return QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(w)));
    if (GTK_IS_LABEL(w))
        return QString::fromUtf8(gtk_label_get_text(GTK_LABEL(w)));
    return QStringLiteral("<no text>");
}

QRect pixels(const TwipsRect& box)
{
    const GdkRectangle r = TwipsLayout::pixels(box);
    return QRect(r.x, r.y, r.width, r.height);
}

// Where a label's letters are drawn, in its window.
QRect inkInWindow(GtkWidget* label)
{
    // Ink extents are relative to the layout's own origin, so they still have to be placed in the
    // window.
    PangoRectangle ink;
    pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(label)), &ink, nullptr);
    int x = 0;
    int y = 0;
    // The layout offsets share a frame with the allocation; subtracting the allocation gives the
    // text's place inside the label. An offset of 12 with allocation x 8 puts the text 4 pixels
    // inside.
    gtk_label_get_layout_offsets(GTK_LABEL(label), &x, &y);
    GtkAllocation a;
    gtk_widget_get_allocation(label, &a);
    const QRect box = boxInWindow(label);
    // Sums the text's place inside the label, the label's box in the window and the ink offset
    // within the layout.
    return QRect(x - a.x + box.x() + ink.x, y - a.y + box.y() + ink.y, ink.width, ink.height);
}

}

class tst_Form1 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void controlsFollowTheDefinition_data();
    void controlsFollowTheDefinition();
    void windowAndTabOrder_data();
    void windowAndTabOrder();
    void passwordIsMasked();
    void fieldsAreNamedByTheirLabels_data();
    void fieldsAreNamedByTheirLabels();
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
    GtkWidget* control(const QString& name) const
    {
        // Looks the control up by name among the widgets of the dialog's window.
        return findByName(GTK_WIDGET(form_->window()), name);
    }
    void showActive()
    {
        // Opens the dialog the way the menu handler does, then makes it active so that keys reach
        // it.
        mnuTalvernPassword_Click(*form_);
        QVERIFY(activate(GTK_WIDGET(form_->window())));
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::unique_ptr<Form1> form_;
    // Called once, at the next yield, and then cleared.
    std::function<void()> onYield_;
    // Counts every yield the dialog makes, whether or not a handler ran.
    int yields_ = 0;
    // Each error the dialog reports, stored as "title: text".
    QStringList errors_;
};

void tst_Form1::init()
{
    // Each test gets its own temporary folder, so the credentials file starts out absent.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = account::credentialsPath(dir_->path());
    onYield_ = nullptr;
    yields_ = 0;
    errors_.clear();
    // The dialog is given the folder, a yield callback and an error callback, both of which
    // capture this test object.
    form_ = std::make_unique<Form1>(
        dir_->path(),
        [this] {
            ++yields_;
            if (onYield_)
                std::exchange(onYield_, nullptr)();
        },
        [this](const QString& title, const QString& text) { errors_ << title + ": " + text; });
}

void tst_Form1::cleanup()
{
    // The dialog is destroyed before the folder that holds its file is removed.
    form_.reset();
    dir_.reset();
}

void tst_Form1::type(const QString& user, const QString& password)
{
    // Sets the fields directly, without key events.
    gtk_entry_set_text(GTK_ENTRY(form_->userTxt), user.toUtf8().constData());
    gtk_entry_set_text(GTK_ENTRY(form_->passTxt), password.toUtf8().constData());
}

// Text boxes and buttons sit exactly at their boxes. A label keeps at least its box and
// may grow, within the room its window leaves it, so that all of its letters show.
void tst_Form1::controlsFollowTheDefinition_data()
{
    QTest::addColumn<QString>("name");
    // 72 pixels here stands for 1080 twips.
    QTest::addColumn<QRect>("geometry");  // pixels: twips / 15
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("label");
    QTest::newRow("save") << "save" << QRect(72, 168, 105, 25) << "Save" << false;
    QTest::newRow("userTxt") << "userTxt" << QRect(72, 96, 209, 19) << "" << false;
    QTest::newRow("passTxt") << "passTxt" << QRect(72, 128, 209, 19) << "" << false;
    QTest::newRow("cancel") << "cancel" << QRect(184, 168, 105, 25) << "Cancel" << false;
    QTest::newRow("Label1") << "Label1" << QRect(8, 96, 65, 25) << "User Name:" << true;
    QTest::newRow("Label2") << "Label2" << QRect(8, 128, 65, 25) << "Password:" << true;
    QTest::newRow("Label3") << "Label3" << QRect(40, 24, 257, 57)
                            << "To avoid the inital Corvalent login process, you can store your "
                               "password in the Corvalent program. This will log you in when the "
                               "program is started. "
                            << true;
}

void tst_Form1::controlsFollowTheDefinition()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, label);
    showActive();
    GtkWidget* w = control(name);
    QVERIFY(w);
    // The control's text is compared before its geometry.
    QCOMPARE(textOf(w), text);
    const QRect box = boxInWindow(w);
    // Text boxes and buttons must match their boxes exactly; labels get the looser checks below.
    if (!label) {
        QCOMPARE(box, geometry);
        return;
    }
    // Labels must not take focus, which the tab-order test relies on.
    QVERIFY(!gtk_widget_get_can_focus(w));
    // On failure, the message prints the label's actual box.
    QVERIFY2(box.contains(geometry),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
    // A letter's side bearing may reach one pixel beyond the text's own width.
    const QRect ink = inkInWindow(w);
    QVERIFY2(box.adjusted(-1, 0, 1, 0).contains(ink), qPrintable(QStringLiteral("ink %1,%2 %3x%4").arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
    // A label's letters may overlap no text box or button.
    for (GtkWidget* other : {form_->save, form_->userTxt, form_->passTxt, form_->cancel})
        QVERIFY(!ink.intersects(boxInWindow(other)));
    // Nor may they overlap the letters of another label; a label is not compared with itself.
    for (GtkWidget* other : {form_->Label1, form_->Label2, form_->Label3})
        if (other != w)
            QVERIFY(!ink.intersects(inkInWindow(other)));
}

void tst_Form1::windowAndTabOrder_data()
{
    QTest::addColumn<bool>("forward");
    QTest::newRow("Tab") << true;
    QTest::newRow("Shift+Tab") << false;
}

void tst_Form1::windowAndTabOrder()
{
    QFETCH(bool, forward);
    GtkWindow* window = form_->window();
    // Save's toplevel is the dialog window itself, not a window that contains it.
    QCOMPARE(gtk_widget_get_toplevel(form_->save), GTK_WIDGET(window));
    QVERIFY(!gtk_window_get_transient_for(window));
    // Before showActive the window exists but is neither shown nor realized.
    QVERIFY(!form_->isVisible());  // made, not shown
    QVERIFY(!gtk_widget_get_realized(GTK_WIDGET(window)));
    QCOMPARE(QString::fromUtf8(gtk_window_get_title(window)), QStringLiteral("Save Password"));
    QVERIFY(!gtk_window_get_resizable(window));
    QVERIFY(gtk_label_get_line_wrap(GTK_LABEL(form_->Label3)));
    GList* icons = gtk_window_get_icon_list(window);
    // Four icons are expected; the list belongs to the caller and is freed, while its icons are
    // not.
    QCOMPARE(g_list_length(icons), 4u);
    g_list_free(icons);

    showActive();
    int width = 0;
    int height = 0;
    gtk_window_get_size(window, &width, &height);
    // Expected at 312 by 213 logical pixels.
    QCOMPARE(QSize(width, height), QSize(312, 213));
    // Laid out in logical pixels, as at scale 1, on a screen of any scale.
    const int scale = qEnvironmentVariableIsSet("GDK_SCALE") ? qEnvironmentVariableIntValue("GDK_SCALE") : 1;
    QCOMPARE(gtk_widget_get_scale_factor(GTK_WIDGET(window)), scale);
    // The keyboard starts on Save; Tab from each control reaches the next, the labels
    // take no focus, and Shift+Tab goes the same way back.
    QStringList order{"save", "userTxt", "passTxt", "cancel"};
    if (!forward)
        std::reverse(order.begin() + 1, order.end());
    // focusedName is given a widget of the window and reports the name of that window's focused
    // control.
    QStringList seen{focusedName(form_->save)};
    for (int i = 0; i < order.size(); ++i) {
        if (forward)
            keyClick(GDK_KEY_Tab);
        else
            keyClick(GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
        seen << focusedName(form_->save);
    }
    // One press per control brings focus back to Save, so forward expects "save, userTxt, passTxt,
    // cancel, save".
    QCOMPARE(seen, order + QStringList{order.first()});
}

void tst_Form1::passwordIsMasked()
{
    gtk_entry_set_text(GTK_ENTRY(form_->passTxt), "abc");
    // The layout holds the drawn text: "abc" is drawn as three asterisks, one per character.
    QCOMPARE(QString::fromUtf8(pango_layout_get_text(gtk_entry_get_layout(GTK_ENTRY(form_->passTxt)))),
             QStringLiteral("***"));
    QVERIFY(!gtk_entry_get_visibility(GTK_ENTRY(form_->passTxt)));
    QCOMPARE(gtk_entry_get_input_purpose(GTK_ENTRY(form_->passTxt)), GTK_INPUT_PURPOSE_PASSWORD);
    QCOMPARE(atk_object_get_role(gtk_widget_get_accessible(form_->passTxt)), ATK_ROLE_PASSWORD_TEXT);
    // A screen reader does not read the password out either.
    QCOMPARE(QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(form_->passTxt))), QStringLiteral("abc"));
    AtkText* text = ATK_TEXT(gtk_widget_get_accessible(form_->passTxt));
    gchar* spoken = atk_text_get_text(text, 0, -1);
    // The accessible text must not contain the password; on failure it is printed, and it is freed
    // afterwards.
    QVERIFY2(!QString::fromUtf8(spoken).contains(QStringLiteral("abc")), spoken);
    g_free(spoken);
}

void tst_Form1::fieldsAreNamedByTheirLabels_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("name");
    QTest::newRow("user name") << "userTxt" << "Label1" << "User Name";
    QTest::newRow("password") << "passTxt" << "Label2" << "Password";
}

void tst_Form1::fieldsAreNamedByTheirLabels()
{
    QFETCH(QString, field);
    QFETCH(QString, label);
    GtkWidget* f = control(field);
    GtkWidget* l = control(label);
    QVERIFY(f && l);
    // QTEST compares the accessible name with the row's "name" column.
    QTEST(accessibleName(f), "name");
    AtkRelationSet* relations = atk_object_ref_relation_set(gtk_widget_get_accessible(f));
    // The relation belongs to the relation set, which is unreferenced at the end.
    AtkRelation* labelledBy = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
    QVERIFY(labelledBy);
    GPtrArray* targets = atk_relation_get_target(labelledBy);
    // Exactly one target labels the field, and it must be that field's label.
    QCOMPARE(targets->len, 1u);
    QCOMPARE(g_ptr_array_index(targets, 0), gpointer(gtk_widget_get_accessible(l)));
    g_object_unref(relations);
}

void tst_Form1::loadFillsFieldsFromFile_data()
{
    QTest::addColumn<QString>("file");  // "none", "folder", or the unscrambled content
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // With no file, or with a folder where the file should be, both fields open empty.
    QTest::newRow("no file") << "none"
                             << ""
                             << "";
    QTest::newRow("folder of that name") << "folder"
                                         << ""
                                         << "";
    QTest::newRow("empty file") << ""
                                << ""
                                << "";
    // The content is the user, a comma, the password and a closing comma.
    QTest::newRow("stored pair") << "alice,s3cret,"
                                 << "alice"
                                 << "s3cret";
    QTest::newRow("two empty fields") << ",,"
                                      << ""
                                      << "";
    // Without a comma, the whole content becomes the user name and the password stays empty.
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
    // A folder in the file's place, to check that it is read as no credentials.
    if (file == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path_));
    else if (file != QLatin1String("none"))
        QVERIFY(writeBytes(path_, storedBytes(file)));

    mnuTalvernPassword_Click(*form_);
    QVERIFY(form_->isVisible());
    QCOMPARE(textOf(form_->userTxt), user);
    QCOMPARE(textOf(form_->passTxt), password);
    // One yield per 10 characters of content: "alice,s3cret," has 13 and gives 1, the long row's
    // 39 give 3, and "none" and "folder" give 0.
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
    showActive();
    // The fields are filled without key events; only the save itself comes from the keyboard.
    type(user, password);
    // Save from the keyboard: it has the keyboard when the dialog opens.
    QCOMPARE(focusedName(form_->save), QStringLiteral("save"));
    // Space presses the focused Save button.
    keyClick(GDK_KEY_space);

    QVERIFY(errors_.isEmpty());
    // The file holds user, comma, password, comma, every byte XORed; the "q and m" row must store
    // "q,m,".
    QCOMPARE(fileBytes(path_), storedBytes(user + ',' + password + ','));
    // Saving closes the dialog and empties both fields.
    QVERIFY(!form_->isVisible());
    QVERIFY(textOf(form_->userTxt).isEmpty());
    QVERIFY(textOf(form_->passTxt).isEmpty());

    // Reopening reads the fields back from the file just written.
    mnuTalvernPassword_Click(*form_);
    QCOMPARE(textOf(form_->userTxt), user);
    QCOMPARE(textOf(form_->passTxt), password);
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
    if (oldMode >= 0) {
        QVERIFY(writeBytes(path_, "old"));
        // Maps the octal read and write bits onto Qt's permission flags; no row sets execute bits.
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
    // The mask keeps only the nine Unix owner, group and other bits, leaving out Qt's separate
    // User flags.
    const QFile::Permissions mask = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                    | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                    | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // Only owner read and write may remain, whatever the mode before: 0666 ends as 0600.
    QCOMPARE(QFile::permissions(path_) & mask, QFile::ReadOwner | QFile::WriteOwner);
    QCOMPARE(fileBytes(path_), storedBytes(QStringLiteral("u,p,")));
}

void tst_Form1::cancelAndCloseLeaveFileAndDiscardFields_data()
{
    QTest::addColumn<bool>("fileBefore");
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel, no file") << false << "cancel";
    QTest::newRow("cancel, stored file") << true << "cancel";
    QTest::newRow("close box, no file") << false << "close";
    QTest::newRow("close box, stored file") << true << "close";
    QTest::newRow("Esc, no file") << false << "esc";
    QTest::newRow("Esc, stored file") << true << "esc";
}

void tst_Form1::cancelAndCloseLeaveFileAndDiscardFields()
{
    QFETCH(bool, fileBefore);
    QFETCH(QString, how);
    // Known content, so that its survival can be checked byte for byte.
    const QByteArray stored = storedBytes(QStringLiteral("kept,pw,"));
    if (fileBefore)
        QVERIFY(writeBytes(path_, stored));

    showActive();
    type(QStringLiteral("typed"), QStringLiteral("typed"));
    int unloads = 0;
    // Counts emissions of unloaded; each way of leaving must emit it exactly once.
    connect(form_.get(), &Form1::unloaded, this, [&unloads] { ++unloads; });
    if (how == QLatin1String("close")) {
        // Leaves through the window's close box.
        closeBox(form_->save);
    } else if (how == QLatin1String("esc")) {
        // Escape is sent from a text field, not from a button.
        gtk_widget_grab_focus(form_->passTxt);
        keyClick(GDK_KEY_Escape);
    } else {
        // Enter on the focused Cancel button.
        gtk_widget_grab_focus(form_->cancel);
        keyClick(GDK_KEY_Return);
    }
    QVERIFY(!form_->isVisible());
    QCOMPARE(unloads, 1);
    // Leaving creates no file, and changes an existing one in no way.
    QCOMPARE(QFile::exists(path_), fileBefore);
    if (fileBefore)
        QCOMPARE(fileBytes(path_), stored);

    mnuTalvernPassword_Click(*form_);
    QVERIFY(form_->isVisible());
    // After reopening, the fields come from the file, never from the text typed before leaving.
    QCOMPARE(textOf(form_->userTxt), fileBefore ? QStringLiteral("kept") : QString());
    QCOMPARE(textOf(form_->passTxt), fileBefore ? QStringLiteral("pw") : QString());
}

void tst_Form1::reopenWhileOpenKeepsFields()
{
    QVERIFY(writeBytes(path_, storedBytes(QStringLiteral("stored,pw,"))));
    mnuTalvernPassword_Click(*form_);
    type(QStringLiteral("edited"), QStringLiteral("edited"));
    // The file changes while the dialog is still open.
    QVERIFY(writeBytes(path_, storedBytes(QStringLiteral("newer,pw,"))));
    // Opening again while it is shown keeps the edits; the newer file is not read.
    mnuTalvernPassword_Click(*form_);
    QVERIFY(form_->isVisible());
    QCOMPARE(textOf(form_->userTxt), QStringLiteral("edited"));
}

void tst_Form1::failedWriteKeepsDialogOpen()
{
    // A folder in the file's place makes the write fail.
    QVERIFY(QDir().mkpath(path_));  // a folder where the file should go
    mnuTalvernPassword_Click(*form_);
    type(QStringLiteral("user"), QStringLiteral("secret"));
    form_->save_Click();

    QCOMPARE(errors_.size(), 1);
    // The message must name the path and mention the folder.
    QVERIFY2(errors_[0].contains(path_), qPrintable(errors_[0]));
    QVERIFY2(errors_[0].contains(QLatin1String("folder")), qPrintable(errors_[0]));
    QVERIFY(form_->isVisible());
    QCOMPARE(textOf(form_->userTxt), QStringLiteral("user"));
    QCOMPARE(textOf(form_->passTxt), QStringLiteral("secret"));
    // The folder is left in place.
    QVERIFY(QFileInfo(path_).isDir());
}

void tst_Form1::textOutsideCodePageIsRefused()
{
    const QByteArray stored = storedBytes(QStringLiteral("kept,pw,"));
    QVERIFY(writeBytes(path_, stored));
    mnuTalvernPassword_Click(*form_);
    // 中 is not in the code page, so the whole save is refused.
    type(QStringLiteral("kept"), QString::fromUtf8("pw中"));
    form_->save_Click();

    QCOMPARE(errors_.size(), 1);
    QVERIFY(errors_[0].contains(path_));
    QVERIFY(form_->isVisible());
    QCOMPARE(textOf(form_->passTxt), QString::fromUtf8("pw中"));
    // The refused save leaves the file untouched.
    QCOMPARE(fileBytes(path_), stored);
}

void tst_Form1::handlersDuringSaveYield_data()
{
    QTest::addColumn<QString>("during");
    QTest::addColumn<QString>("stored");  // "" when the file must stay as it was
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("messages");
    // The newest click wins, and only it writes.
    QTest::newRow("second save") << "save"
                                 << "second-user,second-pw," << false << 0;
    // A refused second save reports one message, keeps the dialog open and leaves the file as it
    // was.
    QTest::newRow("second save refused") << "refused"
                                         << "" << true << 1;
    QTest::newRow("cancel") << "cancel"
                            << "" << false << 0;
    QTest::newRow("close box") << "close"
                               << "" << false << 0;
    QTest::newRow("dialog deleted") << "delete"
                                    << "" << false << 0;
    // Cancel followed by a new open, all during the first save's yield; the dialog ends up shown.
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
    // Runs at the first yield, in the middle of the first save.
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
            closeBox(form_->save);
        } else if (during == QLatin1String("delete")) {
            // Destroys the dialog mid-save; the checks below then skip the dialog's state.
            form_.reset();
        } else {
            form_->cancel_Click();
            mnuTalvernPassword_Click(*form_);
        }
    };
    // gtk_button_clicked runs the Save handler directly, without any key.
    gtk_button_clicked(GTK_BUTTON(form_->save));

    QVERIFY(yields_ > 0);
    QCOMPARE(errors_.size(), messages);
    // Rows with an empty stored value require the old bytes to remain.
    QCOMPARE(fileBytes(path_), stored.isEmpty() ? old : storedBytes(stored));
    // form_ is null after the "delete" row.
    if (form_) {
        QCOMPARE(form_->isVisible(), visible);
        // The reopened dialog has read the old file, so the user field shows "old".
        if (during == QLatin1String("reopen"))  // a fresh load shows the file
            QCOMPARE(textOf(form_->userTxt), QStringLiteral("old"));
    }
}

void tst_Form1::unloadDuringLoadYield()
{
    QVERIFY(writeBytes(path_, storedBytes(QStringLiteral("a-long-user-name,pw,"))));
    // Unloads the dialog at the first yield of loading the 20-character content.
    onYield_ = [&] { form_->unload(); };
    mnuTalvernPassword_Click(*form_);
    // The interrupted load shows no dialog and leaves the user field empty.
    QVERIFY(!form_->isVisible());
    QVERIFY(textOf(form_->userTxt).isEmpty());

    // The first yield cleared the handler, so this open loads the whole file.
    mnuTalvernPassword_Click(*form_);
    QVERIFY(form_->isVisible());
    QCOMPARE(textOf(form_->userTxt), QStringLiteral("a-long-user-name"));
}

CORV_GTK_TEST_MAIN(tst_Form1)
#include "tst_form1.moc"
