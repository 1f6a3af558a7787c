/*
 * Runs GTK's file chooser in save mode, modal to parent, starting in the suggested path's folder
 * with its file name, and returns the chosen path, or empty text on cancel.
 */
#include "webkit/savedialog.h"

#include <QFile>
#include <QFileInfo>

#include <gtk/gtk.h>

namespace savedialog {

QString ask(GtkWindow* parent, const QString& suggestedPath)
{
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new("Save File", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    const QFileInfo suggested(suggestedPath);
    // The folder goes in the file system's encoding, but the name goes in UTF-8, which is what GTK
    // expects for a display name.
    gtk_file_chooser_set_current_folder(chooser,
                                        QFile::encodeName(suggested.absolutePath()).constData());
    gtk_file_chooser_set_current_name(chooser, suggested.fileName().toUtf8().constData());

    QString path;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        gchar* chosen = gtk_file_chooser_get_filename(chooser);
        // Without a local file name, the path stays empty, as on cancel.
        if (chosen)
            path = QFile::decodeName(chosen);
        g_free(chosen);
    }
    gtk_widget_destroy(dialog);
    return path;
}

}
