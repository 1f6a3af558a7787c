// A start of the engine as the program makes it, for a test that watches its terminal: the
// web context, a pane in a window, one page (whose script writes to its console and throws),
// then the end. Prints nothing of its own; exits 0 once the page was shown.
//   quietstart <profile folder> <page address>
#include "platform/browserpane.h"
#include "webkit/dialogprompts.h"
#include "webkit/enginesetup.h"
#include "webkit/webcontext.h"
#include "webkit/webkitpane.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtk/gtk.h>

int main(int argc, char* argv[])
{
    quietStartupReports();
    QCoreApplication app(argc, argv);
    if (argc != 3 || !gtk_init_check(nullptr, nullptr))
        return 2;
    DialogPrompts prompts;
    int status = 1;
    {
        WebContext context(QString::fromLocal8Bit(argv[1]));
        WebKitPane pane(&context, &prompts);
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
        gtk_container_add(GTK_CONTAINER(window), pane.widget());
        gtk_widget_show_all(window);
        QObject::connect(&pane, &BrowserPane::documentLoaded, &app, [&] {
            status = 0;
            // A moment for the page's script to run and write what it writes.
            QTimer::singleShot(500, &app, &QCoreApplication::quit);
        });
        QTimer::singleShot(20000, &app, &QCoreApplication::quit);
        if (!pane.Navigate(QString::fromLocal8Bit(argv[2])).ok())
            return 3;
        app.exec();
        pane.release();
        gtk_widget_destroy(window);
    }
    return status;
}
