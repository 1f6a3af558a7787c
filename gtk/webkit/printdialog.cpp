#include "webkit/printdialog.h"

#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

namespace printdialog {

bool ask(GtkWindow* parent, WebKitPrintOperation* operation)
{
    GtkWidget* dialog = gtk_print_unix_dialog_new(nullptr, parent);
    gtk_widget_set_name(dialog, "printDialog");
    GtkPrintUnixDialog* print = GTK_PRINT_UNIX_DIALOG(dialog);
    // What the engine does itself when it lays out the pages, and the one file format it
    // makes them in: the file printer then offers PDF only.
    gtk_print_unix_dialog_set_manual_capabilities(
        print, GtkPrintCapabilities(GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_COPIES
                                    | GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_REVERSE
                                    | GTK_PRINT_CAPABILITY_SCALE | GTK_PRINT_CAPABILITY_NUMBER_UP
                                    | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT
                                    | GTK_PRINT_CAPABILITY_GENERATE_PDF));
    gtk_print_unix_dialog_set_embed_page_setup(print, TRUE);
    // GTK's file printer needs settings to start from.
    GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation);
    GtkPrintSettings* fresh = settings ? nullptr : gtk_print_settings_new();
    gtk_print_unix_dialog_set_settings(print, settings ? settings : fresh);
    if (fresh)
        g_object_unref(fresh);
    if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation))
        gtk_print_unix_dialog_set_page_setup(print, setup);

    const bool chosen = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK;
    if (chosen) {
        GtkPrintSettings* answer = gtk_print_unix_dialog_get_settings(print);
        webkit_print_operation_set_print_settings(operation, answer);
        g_object_unref(answer);
        webkit_print_operation_set_page_setup(operation,
                                              gtk_print_unix_dialog_get_page_setup(print));
    }
    gtk_widget_destroy(dialog);
    return chosen;
}

}
