#include "webkit/printdialog.h"

#include <gtk/gtkunixprint.h>
#include <webkit2/webkit2.h>

namespace printdialog {

namespace {

// GTK's printer that writes a file; there on every machine.
constexpr char kFilePrinter[] = "Print to File";

struct PrinterSearch {
    GWeakRef dialog;
    GtkPrintSettings* settings;
    bool defaultFound = false;
};

// GTK selects the default printer once it is listed. Without one (no print server, or none
// made the default) nothing is selected and Print stays off, so the dialog could not be
// answered from the keyboard: the file printer is chosen then, once every printer is
// listed, unless the user has chosen one meanwhile.
void chooseFilePrinterWithoutDefault(GtkPrintUnixDialog* print, GtkPrintSettings* settings)
{
    auto* search = new PrinterSearch{{}, gtk_print_settings_copy(settings)};
    g_weak_ref_init(&search->dialog, print);
    gtk_enumerate_printers(
        +[](GtkPrinter* printer, gpointer data) -> gboolean {
            if (gtk_printer_is_default(printer))
                static_cast<PrinterSearch*>(data)->defaultFound = true;
            return FALSE;
        },
        search,
        +[](gpointer data) {
            auto* search = static_cast<PrinterSearch*>(data);
            if (auto* dialog = static_cast<GtkPrintUnixDialog*>(g_weak_ref_get(&search->dialog))) {
                if (!search->defaultFound && !gtk_print_unix_dialog_get_selected_printer(dialog)) {
                    gtk_print_settings_set_printer(search->settings, kFilePrinter);
                    gtk_print_unix_dialog_set_settings(dialog, search->settings);
                }
                g_object_unref(dialog);
            }
            g_weak_ref_clear(&search->dialog);
            g_object_unref(search->settings);
            delete search;
        },
        FALSE);
}

}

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
    if (!gtk_print_settings_get_printer(settings ? settings : fresh))
        chooseFilePrinterWithoutDefault(print, settings ? settings : fresh);
    if (fresh)
        g_object_unref(fresh);
    if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation))
        gtk_print_unix_dialog_set_page_setup(print, setup);
    // Enter prints, once a printer is selected.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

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
