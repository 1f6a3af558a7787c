// The program's two panes on WebKitGTK with the site queries' handler, as the window wires
// them (bench/harnesspanes.h), driven from standard input: once the start pages have loaded,
// each "post" line types ADDRESS into the address box and runs the site-info query
// (mnuSnipe_Click, which posts through the service pane's Navigate2), printing
// "sent <seconds> ok|failed <seconds>": the monotonic clock just before the handler and just
// after it returned.
//
//   bench_latency_harness SERVICE_HOME PROFILE_DIR ADDRESS SERVICE_PAGE HOMEPAGE
#include "clock.h"
#include "harnesspanes.h"
#include "tools/sitequeries.h"

#include <QCoreApplication>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <unistd.h>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s SERVICE_HOME PROFILE_DIR ADDRESS SERVICE_PAGE HOMEPAGE\n",
                     argv[0]);
        return 2;
    }
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    QCoreApplication app(argc, argv);
    const QString serviceHome = QString::fromLocal8Bit(argv[1]);
    const QString address = QString::fromLocal8Bit(argv[3]);
    HarnessPanes harness(serviceHome, QString::fromLocal8Bit(argv[2]));
    const Panes panes = harness.panes();
    tools::SiteQueries queries(serviceHome, &harness.addressBox(), panes.of(PaneRole::Service),
                               &harness.tabStrip());
    if (!harness.openStartPages(QString::fromLocal8Bit(argv[4]), QString::fromLocal8Bit(argv[5]))) {
        std::fprintf(stderr, "%s: a start page's address was refused\n", argv[0]);
        return 2;
    }

    struct Driver {
        AddressBox* box;
        tools::SiteQueries* queries;
        QString address;
    } driver{&harness.addressBox(), &queries, address};
    g_unix_fd_add(
        STDIN_FILENO, GIOCondition(G_IO_IN | G_IO_HUP),
        +[](gint fd, GIOCondition, gpointer data) -> gboolean {
            char line[64];
            if (::read(fd, line, sizeof line) <= 0)
                return G_SOURCE_REMOVE;
            auto* d = static_cast<Driver*>(data);
            d->box->setText(d->address);
            const double sent = bench::monotonicSeconds();
            const Status status = d->queries->mnuSnipe_Click();
            const double returned = bench::monotonicSeconds();
            std::printf("sent %.6f %s %.6f\n", sent, status ? "ok" : "failed", returned);
            std::fflush(stdout);
            return G_SOURCE_CONTINUE;
        },
        &driver);
    return app.exec();
}
