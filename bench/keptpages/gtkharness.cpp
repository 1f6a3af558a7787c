// The program's two panes on WebKitGTK (bench/harnesspanes.h) with the site browser's tab
// in front, driven from standard input: each "click" line clicks the middle of the site
// browser's page, as a user does on a link that opens a new window (which the pane opens in
// its own view, after its opener), and prints "clicked <entries in the view's back list>".
//
//   bench_keptpages_harness SERVICE_HOME PROFILE_DIR SERVICE_PAGE HOMEPAGE
#include "harnesspanes.h"

#include <QCoreApplication>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <unistd.h>
#include <cstdio>

namespace {

// A press and release of the first button as GDK delivers them from the X server, which the
// engine takes for the user's own click.
void click(GtkWidget* widget)
{
    GdkWindow* const target = gtk_widget_get_window(widget);
    GdkSeat* const seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    const double x = gtk_widget_get_allocated_width(widget) / 2.0;
    const double y = gtk_widget_get_allocated_height(widget) / 2.0;
    for (const GdkEventType type : {GDK_MOTION_NOTIFY, GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        event->any.window = GDK_WINDOW(g_object_ref(target));
        if (type == GDK_MOTION_NOTIFY) {
            event->motion.x = x;
            event->motion.y = y;
            event->motion.time = GDK_CURRENT_TIME;
        } else {
            event->button.x = x;
            event->button.y = y;
            event->button.button = 1;
            event->button.time = GDK_CURRENT_TIME;
        }
        gtk_widget_event(widget, event);
        gdk_event_free(event);
    }
}

}

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s SERVICE_HOME PROFILE_DIR SERVICE_PAGE HOMEPAGE\n", argv[0]);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    QCoreApplication app(argc, argv);
    HarnessPanes harness(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    if (!harness.openStartPages(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]))) {
        std::fprintf(stderr, "%s: a start page's address was refused\n", argv[0]);
        return 2;
    }
    harness.tabStrip().selectTab(Panes::tabOf(PaneRole::Site));

    g_unix_fd_add(
        STDIN_FILENO, GIOCondition(G_IO_IN | G_IO_HUP),
        +[](gint fd, GIOCondition, gpointer data) -> gboolean {
            char line[64];
            if (::read(fd, line, sizeof line) <= 0)
                return G_SOURCE_REMOVE;
            WebKitWebView* const view = static_cast<WebKitPane*>(data)->view();
            guint kept = 0;
            if (view) {
                click(GTK_WIDGET(view));
                GList* back = webkit_back_forward_list_get_back_list(
                    webkit_web_view_get_back_forward_list(view));
                kept = g_list_length(back);
                g_list_free(back);
            }
            std::printf("clicked %u\n", kept);
            std::fflush(stdout);
            return G_SOURCE_CONTINUE;
        },
        harness.sitePane());
    return app.exec();
}
