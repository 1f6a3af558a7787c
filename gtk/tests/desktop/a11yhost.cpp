// The main window on fake panes, shown for a screen-reader client in another process.
// It prints "ready" once shown, then obeys one command per line on standard input and
// answers each with "done":  tab <n>  selects a tab;  status <text>  sets panel 1's text;
// find <active> <total>  opens the site browser's find bar and gives it that count;
// downloads  shows the Downloads window with a running, a finished and a failed download.
#include "browsing/commands.h"
#include "controls/findbarwidget.h"
#include "controls/statusbar.h"
#include "controls/tabstripwidget.h"
#include "support/fakedownload.h"
#include "support/mainwindowfixture.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    g_set_prgname("corvalent-a11yhost");
    g_set_application_name("corvalent-a11yhost");
    if (!gtk_init_check(nullptr, nullptr))
        return 1;
    MainWindowFixture f;
    frmWeb& w = f.start();
    w.TabStrip1->selectTab(2);
    w.showCentred();

    QTextStream out(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &w, [&] {
        char line[4096];
        if (!std::fgets(line, sizeof line, stdin)) {
            QCoreApplication::quit();
            return;
        }
        QString command = QString::fromUtf8(line);
        if (command.endsWith(QLatin1Char('\n')))
            command.chop(1);
        if (command.startsWith(QLatin1String("tab "))) {
            w.TabStrip1->selectTab(command.mid(4).toInt());
        } else if (command.startsWith(QLatin1String("status "))) {
            w.StatusBar1->setPanelText(1, command.mid(7));
        } else if (command.startsWith(QLatin1String("find "))) {
            const QStringList count = command.mid(5).split(QLatin1Char(' '));
            w.TabStrip1->selectTab(2);
            w.commands()->findInSelectedPane(false, false);
            gtk_entry_set_text(GTK_ENTRY(w.WebFindBar->field()), "link");
            f.web->fireFindTextFinished(count.value(0).toInt(), count.value(1).toInt());
        } else if (command == QLatin1String("downloads")) {
            auto* finished = new FakeDownload(QStringLiteral("/tmp/report.csv"));
            auto* failed = new FakeDownload(QStringLiteral("/tmp/export.zip"));
            auto* running = new FakeDownload(QStringLiteral("/tmp/backlinks.pdf"));
            for (FakeDownload* d : {finished, failed, running})
                f.web->fireDownloadAccepted(d);
            finished->set(DownloadItem::State::Finished, 2000, 2000);
            failed->set(DownloadItem::State::Failed, 0, 0, QStringLiteral("Network failed"));
            running->set(DownloadItem::State::Running, 1000, 4000);
        }
        out << "done" << Qt::endl;
    });
    // Shown: the first frame has been asked for once the event loop runs.
    QMetaObject::invokeMethod(
        &w, [&out] { out << "ready" << Qt::endl; }, Qt::QueuedConnection);
    return app.exec();
}
