#pragma once
// The print dialog: GTK's own, for a WebKitGTK print operation. It only asks: the answer
// goes into the operation's print settings and page setup, and the print job prints once
// it knows the view is still there. (WebKitGTK's own dialog call prints by itself when the
// dialog closes, through a view that may have gone while the dialog was open.)
typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitPrintOperation WebKitPrintOperation;

namespace printdialog {

// Opens the dialog with the operation's settings, modal to parent (which may be null);
// true when the user chose to print.
bool ask(GtkWindow* parent, WebKitPrintOperation* operation);

}
