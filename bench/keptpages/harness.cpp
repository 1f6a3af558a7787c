// The program as main.cpp builds it, with the service home, application folder and
// profile folder given on the command line, the site-browser tab in front, driven from
// standard input: each "click" line clicks the middle of the site-browser pane's page, as
// a user does on a link that opens a new window, and prints "clicked <pages kept>".
//
//   bench_keptpages_harness APP_FOLDER SERVICE_HOME PROFILE_DIR
#include "harnesswindow.h"
#include "platform/tabstrip.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QWebEngineView>

#include <unistd.h>
#include <cstdio>

namespace {

void click(QWidget* target)
{
    const QPointF middle(target->width() / 2.0, target->height() / 2.0);
    const QPointF global = target->mapToGlobal(middle);
    QMouseEvent press(QEvent::MouseButtonPress, middle, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, middle, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

}

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s APP_FOLDER SERVICE_HOME PROFILE_DIR\n", argv[0]);
        return 2;
    }
    HarnessWindow::prepareEngine();
    QApplication app(argc, argv);
    HarnessWindow harness(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                          QString::fromLocal8Bit(argv[3]));
    frmWeb& window = harness.window();
    WebEnginePane* const site = harness.sitePane();
    window.TabStrip1->selectTab(2);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char line[64];
        if (::read(STDIN_FILENO, line, sizeof line) <= 0) {
            input.setEnabled(false);
            return;
        }
        if (site->view() && site->view()->focusProxy())
            click(site->view()->focusProxy());
        std::printf("clicked %d\n", site->pageCount());
        std::fflush(stdout);
    });
    return app.exec();
}
