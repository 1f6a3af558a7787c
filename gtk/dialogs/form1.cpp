/*
 * Builds the Save Password dialog: two entries, Save and Cancel buttons and three labels, placed
 * in twips on a dialog-sized TwipsLayout. showModeless runs Form_Load, which decrypts a stored
 * credentials file into the fields. Save scrambles the fields, writes them to an owner-only file
 * and unloads; Cancel, Esc and the close button unload. Unloading hides the window, clears the
 * fields and bumps generation_. Loads and saves capture generation_, and saves also capture
 * saveTicket_, before any step that may yield; they drop their result when the object is gone or
 * either counter has moved.
 */
#include "dialogs/form1.h"
#include "dialogs/logging.h"

#include "account/credentials.h"
#include "account/scrambler.h"
#include "controls/bringforward.h"
#include "controls/twipslayout.h"
#include "dialogs/messagebox.h"
#include "files/textfiles.h"
#include "resources/pictures.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// Owner read and write only; writeCredentials also masks an existing file's mode with it.
constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

GtkWidget* named(GtkWidget* widget, const char* name)
{
    gtk_widget_set_name(widget, name);
    return widget;
}

// Wrapped and top-left aligned, so labelBox grows the label downwards into its room.
GtkWidget* label(const char* name, const char* text)
{
    GtkWidget* l = named(gtk_label_new(text), name);
    gtk_label_set_line_wrap(GTK_LABEL(l), TRUE);
    gtk_label_set_xalign(GTK_LABEL(l), 0);
    gtk_label_set_yalign(GTK_LABEL(l), 0);
    return l;
}

QString textOf(GtkWidget* entry) { return QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(entry))); }

void setText(GtkWidget* entry, const QString& text)
{
    gtk_entry_set_text(GTK_ENTRY(entry), text.toUtf8().constData());
}

}

// window_ gets an extra reference so the destructor can release it after destroying the window.
// With no yield callback, yields process pending Qt events; with no showError, errors go to a
// warning box over this window.
Form1::Form1(QString stateFolder, Yield yield, ShowError showError, QObject* parent)
    : QObject(parent), save(named(gtk_button_new_with_label("Save"), "save")),
      userTxt(named(gtk_entry_new(), "userTxt")), passTxt(named(gtk_entry_new(), "passTxt")),
      cancel(named(gtk_button_new_with_label("Cancel"), "cancel")),
      Label1(label("Label1", "User Name:")), Label2(label("Label2", "Password:")),
      // Label3 is shown exactly as the window definition gives it, spelling included.
      Label3(label("Label3",
                   "To avoid the inital Corvalent login process, you can store your password "
                   "in the Corvalent program. This will log you in when the program is started. ")),
      window_(GTK_WIDGET(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      stateFolder_(std::move(stateFolder)),
      yield_(yield ? std::move(yield) : Yield([] { QCoreApplication::processEvents(); })),
      showError_(std::move(showError))
{
    if (!showError_) {
        showError_ = [this](const QString& title, const QString& text) {
            messagebox::showWarning(window(), title, text);
        };
    }
    gtk_widget_set_name(window_, "Form1");
    gtk_window_set_title(window(), "Save Password");
    gtk_window_set_resizable(window(), FALSE);
    gtk_window_set_type_hint(window(), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_icon_list(window(), pictures::form1Icons());

    // The layout object is local: once its widget is added to the window, the window's reference
    // keeps that widget alive after the constructor ends.
    TwipsLayout layout(4680, 3195);
    layout.placeCompact(save, {1080, 2520, 1575, 375});
    layout.placeCompact(userTxt, {1080, 1440, 3135, 285});
    layout.placeCompact(passTxt, {1080, 1920, 3135, 285});
    layout.placeCompact(cancel, {2760, 2520, 1575, 375});
    // The two field labels may take the room left of their fields, and a second line.
    layout.placeLabel(Label1, {120, 1440, 975, 375}, {0, 1440, 1095, 480});
    layout.placeLabel(Label2, {120, 1920, 975, 375}, {0, 1920, 1095, 600});
    layout.placeLabel(Label3, {600, 360, 3855, 855}, {600, 360, 3855, 1020});
    gtk_container_add(GTK_CONTAINER(window_), layout.widget());
    // Tab moves through Save, the user name, the password and Cancel, leaving the labels out; the
    // focus-chain call is deprecated in GTK 3, which is why its warnings are silenced.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GList* chain = nullptr;
    for (GtkWidget* w : {save, userTxt, passTxt, cancel})
        chain = g_list_append(chain, w);
    gtk_container_set_focus_chain(GTK_CONTAINER(layout.widget()), chain);
    g_list_free(chain);
    G_GNUC_END_IGNORE_DEPRECATIONS

    // Screen readers name each text box after its label.
    gtk_label_set_mnemonic_widget(GTK_LABEL(Label1), userTxt);
    gtk_label_set_mnemonic_widget(GTK_LABEL(Label2), passTxt);
    atk_object_set_name(gtk_widget_get_accessible(userTxt), "User Name");
    atk_object_set_name(gtk_widget_get_accessible(passTxt), "Password");
    gtk_entry_set_visibility(GTK_ENTRY(passTxt), FALSE);
    gtk_entry_set_invisible_char(GTK_ENTRY(passTxt), '*');
    // No input method composes the password: it would see every character typed.
    gtk_entry_set_input_purpose(GTK_ENTRY(passTxt), GTK_INPUT_PURPOSE_PASSWORD);
    // Only the layout's contents are shown here; the window itself stays hidden, so isVisible
    // stays false until something shows it.
    gtk_widget_show_all(layout.widget());

    wireEvents();
}

Form1::~Form1()
{
    // Handlers are disconnected first so that nothing emitted while the window is destroyed calls
    // into this object; the final unref drops the extra reference.
    for (GtkWidget* w : {window_, save, cancel})
        g_signal_handlers_disconnect_by_data(w, this);
    gtk_widget_destroy(window_);
    g_object_unref(window_);
}

void Form1::wireEvents()
{
    g_signal_connect_swapped(save, "clicked", G_CALLBACK(+[](Form1* f) { f->save_Click(); }),
                             this);
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(+[](Form1* f) { f->cancel_Click(); }),
                             this);
    // Returning TRUE keeps GTK from destroying the window; it is only hidden, so the dialog can be
    // shown again.
    g_signal_connect(window_, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, Form1* f) -> gboolean {
                         f->handleClose();
                         return TRUE;
                     }),
                     this);
    // Esc cancels, as in any dialog.
    g_signal_connect(window_, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, Form1* f) -> gboolean {
                         // Only modifiers in the default mask count, so lock keys such as Num Lock
                         // do not block Esc, while Shift+Esc is passed on.
                         const auto modifiers =
                             key->state & gtk_accelerator_get_default_mod_mask();
                         if (key->keyval != GDK_KEY_Escape || modifiers != 0)
                             return FALSE;
                         f->cancel_Click();
                         return TRUE;
                     }),
                     this);
}

QString Form1::credentialsPath() const { return account::credentialsPath(stateFolder_); }

void Form1::Form_Load()
{
    if (files::fileExists(credentialsPath(), false))
        loadPass();
}

void Form1::loadPass()
{
    // Decrypting may yield. If Cancel runs meanwhile, generation_ moves on and the cleared fields
    // are not refilled; if the dialog is deleted, nothing is touched.
    const quint64 generation = generation_;
    const QPointer<Form1> self(this);
    const QString plain =
        EncryptDecrypt(ReadTextFileContents(credentialsPath()), account::kCredentialKey);
    if (!self || generation != generation_)
        return;
    const account::Credentials c = account::splitCredentials(plain);
    setText(userTxt, c.user);
    setText(passTxt, c.password);
}

void Form1::save_Click()
{
    const QString path = credentialsPath();
    const QString plain = account::credentialsPlaintext(textOf(userTxt), textOf(passTxt));
    // Example: if Save is pressed twice during a slow scramble, the clicks take tickets 1 and 2;
    // when the first returns, saveTicket_ is 2, so only the second one writes.
    const quint64 ticket = ++saveTicket_;
    const quint64 generation = generation_;
    const QPointer<Form1> self(this);
    // Handlers run during the yields: the dialog may be unloaded, deleted or saved again.
    const Yield yield = yield_;
    // scramble gives no value when a character cannot be stored; the copied yield stays valid even
    // if the dialog is deleted while it runs.
    const std::optional<QString> scrambled =
        account::scramble(plain, account::kCredentialKey, yield);
    if (!self || generation != generation_ || ticket != saveTicket_)
        return;
    if (!scrambled) {
        showSaveError(tr("The user name or the password holds a character that cannot be "
                         "stored in the file %1. Nothing was saved.")
                          .arg(path));
        return;
    }
    if (const Status written = writeCredentials(*scrambled, path); !written) {
        showSaveError(tr("The password could not be saved to the file %1:\n%2")
                          .arg(path, written.failure().message));
        return;
    }
    // The dialog unloads only after a successful write; after any error it stays open with its
    // fields filled.
    unload();
}

void Form1::cancel_Click() { unload(); }

Status Form1::writeCredentials(const QString& text, const QString& path)
{
    // The file must never be readable by others, not even for a moment: a new one is
    // created private before anything is written, an older one loses its group and
    // other bits first (the atomic replacement takes over the old file's mode).
    const QFileInfo info(path);
    bool created = false;
    // NewOnly fails if the file has appeared meanwhile, which leaves created false, so a failed
    // write never removes a file this call did not make. The empty file is closed when f goes out
    // of scope.
    if (!info.exists()) {
        QFile f(path);
        created = f.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivate);
    } else if (info.isFile() && !QFile::setPermissions(path, info.permissions() & kPrivate)) {
        qCInfo(lcDialogs) << "could not narrow the mode of" << path << "before saving";
    }
    const Status written = WriteTextFileContents(text, path, false);
    if (!written) {
        if (created)
            QFile::remove(path);
        return written;
    }
    // Made owner read-write whatever mode the write left behind; if that fails, the save is
    // reported as failed even though the text was written.
    if (!QFile::setPermissions(path, kPrivate))
        return Status::fail(errors::PathFileAccess,
                            tr("Path/File access error (the file could not be made private)"));
    return {};
}

QString Form1::EncryptDecrypt(const QString& str, int key)
{
    const Yield yield = yield_;
    return account::EncryptDecrypt(str, key, yield);
}

QString Form1::ReadTextFileContents(const QString& file) { return files::readTextOrEmpty(file); }

Status Form1::WriteTextFileContents(const QString& text, const QString& filename, bool appendMode)
{
    return files::writeText(text, filename, appendMode);
}

bool Form1::isVisible() const { return gtk_widget_get_visible(window_); }

void Form1::showModeless()
{
    // A second call while the window is visible, or while Form_Load is still yielding, only brings
    // the window forward.
    if (isVisible() || loading_) {
        bringForward(window());
        return;
    }
    const quint64 generation = generation_;
    const QPointer<Form1> self(this);
    loading_ = true;
    Form_Load();
    if (!self)
        return;
    loading_ = false;
    if (generation != generation_)
        return;  // unloaded while loading
    gtk_widget_grab_focus(save);
    bringForward(window());
}

void Form1::unload()
{
    // Only a visible dialog goes through handleClose and so emits unloaded; a hidden one just has
    // its fields cleared.
    if (isVisible())
        handleClose();
    else
        discardFields();
}

void Form1::handleClose()
{
    const bool wasVisible = isVisible();
    gtk_widget_hide(window_);
    discardFields();
    if (wasVisible)
        Q_EMIT unloaded();
}

void Form1::discardFields()
{
    // Bumping the generation makes any load, save or showModeless still waiting on a yield drop
    // its result.
    ++generation_;
    loading_ = false;
    setText(userTxt, {});
    setText(passTxt, {});
}

void Form1::showSaveError(const QString& text)
{
    // A copy, so the callable survives even if this object is deleted while the error is shown.
    const ShowError showError = showError_;
    showError(QStringLiteral("Save Password"), text);
}

// The menu command opens the dialog, or brings it forward when it is already open or loading.
void mnuTalvernPassword_Click(Form1& form) { form.showModeless(); }
