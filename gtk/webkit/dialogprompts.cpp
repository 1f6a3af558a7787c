/*
 * Implements the user prompts on GTK: each method builds a dialog, runs it modally with
 * gtk_dialog_run (a nested main loop that returns the clicked response), reads the answer and
 * destroys the dialog before returning. Labels are translated through Qt and handed to GTK as
 * UTF-8, while file paths go through QFile's local encoding. The print prompt is passed on to
 * printdialog::ask unchanged.
 */
#include "webkit/dialogprompts.h"

#include "webkit/printdialog.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <webkit2/webkit2.h>

namespace {

// A free function has no class context of its own, so lookups use the fixed "DialogPrompts"
// context.
QString tr(const char* text) { return QCoreApplication::translate("DialogPrompts", text); }

// The returned QByteArray is a temporary that lives until the end of the full expression, so
// utf8(x).constData() is valid only inside the GTK call it is passed to.
QByteArray utf8(const QString& text) { return text.toUtf8(); }

// A text field with its label, which names it to the keyboard (Alt and the underlined
// letter) and to screen readers.
GtkWidget* addField(GtkGrid* grid, int row, const QString& label, const char* name)
{
    // An underscore in the label marks its mnemonic letter: "_User name:" becomes Alt+U.
    GtkWidget* caption = gtk_label_new_with_mnemonic(utf8(label).constData());
    gtk_widget_set_halign(caption, GTK_ALIGN_END);
    GtkWidget* field = gtk_entry_new();
    gtk_widget_set_name(field, name);
    gtk_widget_set_hexpand(field, TRUE);
    // Enter in the field triggers the dialog's default response, so it submits as the OK button
    // would.
    gtk_entry_set_activates_default(GTK_ENTRY(field), TRUE);
    // Ties the mnemonic to the entry, so Alt+letter focuses it and the label becomes its
    // accessible name.
    gtk_label_set_mnemonic_widget(GTK_LABEL(caption), field);
    // Label in column 0, right-aligned, with the field beside it in column 1 on the same row.
    gtk_grid_attach(grid, caption, 0, row, 1, 1);
    gtk_grid_attach(grid, field, 1, row, 1, 1);
    return field;
}

}

QString DialogPrompts::askSavePath(GtkWindow* parent, const QString& suggestedPath)
{
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        utf8(tr("Save File")).constData(), parent, GTK_FILE_CHOOSER_ACTION_SAVE,
        utf8(tr("_Cancel")).constData(), GTK_RESPONSE_CANCEL, utf8(tr("_Save")).constData(),
        GTK_RESPONSE_ACCEPT, nullptr);
    gtk_widget_set_name(dialog, "saveDialog");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK asks before accepting a name that already exists, so any path returned here is one the
    // user agreed to replace.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    // Restricts the choice to local files, so gtk_file_chooser_get_filename has a path to return.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    const QFileInfo suggested(suggestedPath);
    // The folder goes through the filename encoding and the name through UTF-8, because GTK takes
    // a filename for the one and display text for the other; "/home/u/Downloads/a.pdf" opens in
    // "/home/u/Downloads" with "a.pdf" filled in.
    gtk_file_chooser_set_current_folder(chooser, QFile::encodeName(suggested.path()).constData());
    gtk_file_chooser_set_current_name(chooser, utf8(suggested.fileName()).constData());
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);

    QString path;
    // Cancel, Esc or closing the window give other responses and leave path empty, which callers
    // read as no answer.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        char* file = gtk_file_chooser_get_filename(chooser);
        // A NULL filename also yields an empty path; g_free ignores NULL.
        path = file ? QFile::decodeName(file) : QString();
        g_free(file);
    }
    // Destroyed only after the filename has been read, since the chooser is the dialog itself.
    gtk_widget_destroy(dialog);
    return path;
}

bool DialogPrompts::askCredentials(GtkWindow* parent, const QUrl& url, const QString& realm,
                                   const QString& proxyHost, QString* user, QString* password)
{
    // A non-empty proxyHost selects the proxy title and wording.
    const bool proxy = !proxyHost.isEmpty();
    GtkWidget* dialog = gtk_dialog_new_with_buttons(
        utf8(proxy ? tr("Proxy Authentication Required") : tr("Authentication Required"))
            .constData(),
        parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        utf8(tr("_Cancel")).constData(), GTK_RESPONSE_CANCEL, utf8(tr("_OK")).constData(),
        GTK_RESPONSE_OK, nullptr);
    gtk_widget_set_name(dialog, "loginDialog");
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
    const QString text =
        proxy ? tr("The proxy %1 asks for a user name and password (%2) to open %3.")
                    .arg(proxyHost, realm, url.host())
              : tr("%1 asks for a user name and password (%2).").arg(url.host(), realm);
    // Plain text: the realm is the site's own words.
    GtkWidget* message = gtk_label_new(utf8(text).constData());
    gtk_widget_set_name(message, "loginMessage");
    gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
    // Wraps at about 50 characters, so a long realm or host grows the dialog downward rather than
    // sideways.
    gtk_label_set_max_width_chars(GTK_LABEL(message), 50);
    gtk_label_set_xalign(GTK_LABEL(message), 0);
    gtk_grid_attach(GTK_GRID(grid), message, 0, 0, 2, 1);
    GtkWidget* userField = addField(GTK_GRID(grid), 1, tr("_User name:"), "userEdit");
    GtkWidget* passwordField = addField(GTK_GRID(grid), 2, tr("_Password:"), "passwordEdit");
    // Hides the typed characters, and the input purpose tells input methods this is a password.
    gtk_entry_set_visibility(GTK_ENTRY(passwordField), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(passwordField), GTK_INPUT_PURPOSE_PASSWORD);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid, TRUE, TRUE,
                       0);
    // Shows only the new grid; gtk_dialog_run shows the dialog itself.
    gtk_widget_show_all(grid);
    gtk_widget_grab_focus(userField);

    // Only OK writes to user and password; on any other response both are left untouched and false
    // is returned.
    const bool accepted = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    if (accepted) {
        *user = QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(userField)));
        *password = QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(passwordField)));
    }
    gtk_widget_destroy(dialog);
    return accepted;
}

bool DialogPrompts::askCertificateException(GtkWindow* parent, const QUrl& url,
                                            const QString& description)
{
    // "%s" keeps a host or description containing % from being read as a format directive.
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s",
        utf8(tr("The certificate of %1 is not trusted: %2.").arg(url.host(), description))
            .constData());
    gtk_widget_set_name(dialog, "certificateDialog");
    gtk_window_set_title(GTK_WINDOW(dialog), utf8(tr("Certificate Error")).constData());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s",
                                             utf8(tr("Go on to this site anyway?")).constData());
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), utf8(tr("_Yes")).constData(), GTK_RESPONSE_YES,
                           utf8(tr("_No")).constData(), GTK_RESPONSE_NO, nullptr);
    // Going on is the user's explicit choice: Enter and Esc mean No.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO);
    // Focus starts on No as well, so Space or Enter on the focused button also declines.
    gtk_widget_grab_focus(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO));

    // Any response but Yes, closing the window included, counts as No.
    const bool goOn = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_YES;
    gtk_widget_destroy(dialog);
    return goOn;
}

bool DialogPrompts::askPrint(GtkWindow* parent, WebKitPrintOperation* operation)
{
    return printdialog::ask(parent, operation);
}
