// The main window on fake panes, shown for a screen-reader client in another process.
// It prints "ready" once shown, then obeys one command per line on standard input and
// answers each with "done":  tab <n>  selects a tab;  status <text>  sets panel 1's text;
// find <active> <total>  opens the site browser's find bar and gives it that count.
#include "browsing/commands.h"
#include "platform/findbar.h"
#include "platform/statusbar.h"
#include "platform/tabstrip.h"
#include "support/mainwindowfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("corvalent-a11yhost"));
    MainWindowFixture f;
    frmWeb& w = f.start();
    w.TabStrip1->selectTab(2);
    w.showCentred();

    QTextStream out(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &w, [&] {
        char line[4096];
        if (!std::fgets(line, sizeof line, stdin)) {
            QApplication::quit();
            return;
        }
        QString command = QString::fromUtf8(line);
        if (command.endsWith(QLatin1Char('\n')))
            command.chop(1);
        if (command.startsWith(QLatin1String("tab ")))
            w.TabStrip1->selectTab(command.mid(4).toInt());
        else if (command.startsWith(QLatin1String("status ")))
            w.StatusBar1->setPanelText(1, command.mid(7));
        else if (command.startsWith(QLatin1String("find "))) {
            const QStringList count = command.mid(5).split(QLatin1Char(' '));
            w.TabStrip1->selectTab(2);
            w.commands()->findInSelectedPane(false, false);
            w.WebFindBar->field->setText(QStringLiteral("link"));
            f.web->fireFindTextFinished(count.value(0).toInt(), count.value(1).toInt());
        }
        out << "done" << Qt::endl;
    });
    // Shown: the first paint has been asked for once the event loop runs.
    QMetaObject::invokeMethod(
        &w, [&out] { out << "ready" << Qt::endl; }, Qt::QueuedConnection);
    return app.exec();
}
