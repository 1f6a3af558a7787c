/*
 * Builds the Set Homepage window from twips placements and ties its events to loading, saving and
 * closing. Showing a hidden dialog runs Form_Load, which fills the field from the homepage file
 * when that file exists. Command1_Click, fired by the button or by Enter, writes the field back:
 * on success it unloads, and on failure it reports through the error sink and stays open. Every
 * way out goes through handleClose, which hides the window, empties the field and emits unloaded
 * only when the window had been visible.
 */
#include "dialogs/sethomepageform.h"
#include "dialogs/logging.h"

#include "controls/bringforward.h"
#include "controls/twipslayout.h"
#include "dialogs/messagebox.h"
#include "files/statefiles.h"
#include "files/textfiles.h"

namespace {
const QString kExampleAddress = QStringLiteral("https://duckduckgo.com/");

// Sets the widget's name and returns the same widget, so creating and naming a widget fit in one
// member initialiser.
GtkWidget* named(GtkWidget* widget, const char* name)
{
    gtk_widget_set_name(widget, name);
    return widget;
}

// Labels are aligned to the top left; wraps decides whether TwipsLayout grows the label downwards
// or only sideways about its centre.
GtkWidget* label(const char* name, const QString& text, bool wraps)
{
    GtkWidget* l = named(gtk_label_new(text.toUtf8().constData()), name);
    gtk_label_set_line_wrap(GTK_LABEL(l), wraps);
    gtk_label_set_xalign(GTK_LABEL(l), 0);
    gtk_label_set_yalign(GTK_LABEL(l), 0);
    return l;
}
}

setHomepageForm::setHomepageForm(QString stateFolder, ErrorSink showError, QObject* parent)
    : QObject(parent),
      // Shown exactly as the window definition gives it, the two spaces included.
      Label1(label("Label1",
                   QStringLiteral("Set your site browser homepage.  Users can set their site "
                                  "browser homepage to something other than the Corvalent "
                                  "instruction page here."),
                   true)),
      setHomepageTextField(named(gtk_entry_new(), "setHomepageTextField")),
      Label2(label("Label2", QStringLiteral("(Example: %1)").arg(kExampleAddress), false)),
      Command1(named(gtk_button_new_with_label("Set Homepage"), "Command1")),
      window_(GTK_WIDGET(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      stateFolder_(std::move(stateFolder)), showError_(std::move(showError))
{
    // The default sink captures this, so it shows warnings over this form's own window only while
    // the form exists.
    if (!showError_) {
        showError_ = [this](const QString& title, const QString& text) {
            messagebox::showWarning(window(), title, text);
        };
    }
    gtk_widget_set_name(window_, "setHomepageForm");
    gtk_window_set_title(window(), "Set Homepage");
    gtk_window_set_resizable(window(), FALSE);
    // A fixed-size window with the dialog hint, as its client area is laid out in fixed twips
    // boxes.
    gtk_window_set_type_hint(window(), GDK_WINDOW_TYPE_HINT_DIALOG);

    // The client area is 4680 by 3090 twips, and every box below is left, top, width, height in
    // twips.
    TwipsLayout layout(4680, 3090);
    // Label1 wraps and may grow down to 1050 twips high, that is to 1530, just above the field at
    // 1560, and only within its own 600 to 4215 span.
    layout.placeLabel(Label1, {600, 480, 3615, 615}, {600, 480, 3615, 1050});
    layout.placeCompact(setHomepageTextField, {540, 1560, 3735, 285});
    // Label2 is one line and may widen about its centre across the whole width, 0 to 4680, and
    // grow down to 2400, where Command1 begins.
    layout.placeLabel(Label2, {1080, 2040, 2655, 255}, {0, 2040, 4680, 360});
    layout.placeCompact(Command1, {660, 2400, 3495, 375});
    gtk_container_add(GTK_CONTAINER(window_), layout.widget());
    // The focus chain call is deprecated in GTK 3, so the warning is silenced around it; Tab runs
    // field, then button, and skips the labels.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GList* chain = g_list_append(g_list_append(nullptr, setHomepageTextField), Command1);
    gtk_container_set_focus_chain(GTK_CONTAINER(layout.widget()), chain);
    g_list_free(chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    atk_object_set_name(gtk_widget_get_accessible(setHomepageTextField), "Homepage address");
    // Only the contents are shown; the window itself stays hidden until showModeless.
    gtk_widget_show_all(layout.widget());
    // Focus is kept per window, so the field holds it once the window first appears.
    gtk_widget_grab_focus(setHomepageTextField);

    wireEvents();
}

setHomepageForm::~setHomepageForm()
{
    // Handlers go first, so no callback reaches this object while its widgets are being destroyed.
    for (GtkWidget* w : {window_, setHomepageTextField, Command1})
        g_signal_handlers_disconnect_by_data(w, this);
    gtk_widget_destroy(window_);
    // Drops the reference taken in the constructor.
    g_object_unref(window_);
}

void setHomepageForm::wireEvents()
{
    // A plain window has no default button: Enter in the field saves, as a user expects.
    g_signal_connect_swapped(setHomepageTextField, "activate",
                             G_CALLBACK(+[](setHomepageForm* f) { f->Command1_Click(); }), this);
    g_signal_connect_swapped(Command1, "clicked",
                             G_CALLBACK(+[](setHomepageForm* f) { f->Command1_Click(); }), this);
    // Returning TRUE stops the default handler from destroying the window: it is only hidden, so
    // it can be shown again.
    g_signal_connect(window_, "delete-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, setHomepageForm* f) -> gboolean {
                         f->handleClose();
                         return TRUE;
                     }),
                     this);
    // Esc leaves without saving, by the close box's own way out.
    g_signal_connect(window_, "key-press-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, setHomepageForm* f) -> gboolean {
                         // Only the default modifiers count, so Caps Lock or Num Lock being on
                         // does not stop Esc.
                         const auto modifiers =
                             key->state & gtk_accelerator_get_default_mod_mask();
                         if (key->keyval != GDK_KEY_Escape || modifiers != 0)
                             return FALSE;
                         f->handleClose();
                         return TRUE;
                     }),
                     this);
}

QString setHomepageForm::homepageFile() const
{
    // The homepage file sits in the state folder given at construction.
    return files::appFile(stateFolder_, QString::fromLatin1(files::kHomepageFile));
}

void setHomepageForm::Form_Load()
{
    const QString path = homepageFile();
    // A missing file is no error: the field keeps the empty text that the last clearFields left.
    if (files::fileExists(path, false))
        loadHomepage();
    else
        qCInfo(lcDialogs) << "no homepage file" << path << "- the field starts empty";
}

void setHomepageForm::loadHomepage()
{
    const QString path = homepageFile();
    // The read routine gives the empty text on failure, so an unreadable file also shows as an
    // empty field.
    gtk_entry_set_text(GTK_ENTRY(setHomepageTextField), ReadTextFileContents(path).toUtf8().constData());
}

void setHomepageForm::Command1_Click()
{
    const QString path = homepageFile();
    // The text is saved exactly as typed, with no trimming or check, and an empty field is saved
    // too.
    const QString text = QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(setHomepageTextField)));
    // false replaces the file's contents rather than appending to them.
    const Status written = WriteTextFileContents(text, path, false);
    if (!written) {
        // The dialog stays open with what was typed, so the user can try again.
        showError_(QStringLiteral("Set Homepage"),
                   tr("The homepage could not be saved to the file\n%1\n\n%2")
                       .arg(path, written.failure().message));
        return;
    }
    // Success hides and clears the dialog and emits unloaded.
    unload();
}

QString setHomepageForm::ReadTextFileContents(const QString& file)
{
    return files::readTextOrEmpty(file);
}

Status setHomepageForm::WriteTextFileContents(const QString& text, const QString& filename,
                                              bool appendMode)
{
    return files::writeText(text, filename, appendMode);
}

bool setHomepageForm::isVisible() const { return gtk_widget_get_visible(window_); }

void setHomepageForm::showModeless()
{
    // Only a hidden dialog is loaded, so bringing an open one forward keeps what the user has
    // typed.
    if (!isVisible())
        Form_Load();
    bringForward(window());
}

void setHomepageForm::unload()
{
    // A hidden dialog is only cleared, so unloaded is never emitted for a window that was not
    // shown.
    if (isVisible())
        handleClose();
    else
        clearFields();
}

void setHomepageForm::handleClose()
{
    // Visibility is taken before hiding, as after gtk_widget_hide it would always read false.
    const bool wasVisible = isVisible();
    gtk_widget_hide(window_);
    clearFields();
    if (wasVisible)
        Q_EMIT unloaded();
}

void setHomepageForm::clearFields()
{
    gtk_entry_set_text(GTK_ENTRY(setHomepageTextField), "");
    // Focus goes back to the field, ready for the next showing.
    gtk_widget_grab_focus(setHomepageTextField);
}

// Opens the dialog, or brings it forward if it is already open.
void mnuSetHomepage_Click(setHomepageForm& form) { form.showModeless(); }
