/*
 * Builds a warning box over a given window and brings it forward, without waiting for the user's
 * answer.
 */
#include "dialogs/messagebox.h"

#include "controls/bringforward.h"

namespace messagebox {

void showWarning(GtkWindow* over, const QString& title, const QString& text)
{
    GtkWidget* box = gtk_message_dialog_new(over, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                            GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s",
                                            text.toUtf8().constData());
    gtk_widget_set_name(box, "warning");
    gtk_window_set_title(GTK_WINDOW(box), title.toUtf8().constData());
    // Any response, whether OK or closing the box, destroys it, and nothing reads the answer.
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    bringForward(GTK_WINDOW(box));
}

}
