// The floor the program is measured against: one window, two web views (the second
// hidden), each loading one page at start, and nothing else.
//
//   bench_floor [--our-settings PROFILE_DIR] [--post URL [--post-body TEXT]] VISIBLE HIDDEN
//
// --our-settings takes the program's rendering choice (before the application object
// exists) and its kind of profile (persistent, in PROFILE_DIR) instead of the defaults.
// --post reads lines from standard input; each "post" line makes the visible view post
// the body to URL as a bare QWebEngineHttpRequest and prints "sent <seconds> ok <seconds>":
// the monotonic clock just before the request was built and just after load() returned.
#include "clock.h"
#include "engine/enginesetup.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include <unistd.h>
#include <cstdio>

namespace {

struct Options {
    QString profileDir;
    QString postUrl;
    QByteArray postBody = "searchType=0&keyword=x";
    QStringList pages;
    bool ourSettings = false;
};

bool parse(int argc, char* argv[], Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--our-settings" && hasValue) {
            o->ourSettings = true;
            o->profileDir = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--post" && hasValue) {
            o->postUrl = QString::fromLocal8Bit(argv[++i]);
        } else if (a == "--post-body" && hasValue) {
            o->postBody = argv[++i];
        } else if (a.startsWith("--")) {
            return false;
        } else {
            o->pages << QString::fromLocal8Bit(a);
        }
    }
    return o->pages.size() == 2;
}

}

int main(int argc, char* argv[])
{
    Options options;
    if (!parse(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: %s [--our-settings PROFILE_DIR] [--post URL [--post-body "
                     "TEXT]] VISIBLE_URL HIDDEN_URL\n",
                     argv[0]);
        return 2;
    }
    if (options.ourSettings)
        chooseSceneGraph();
    QApplication app(argc, argv);
    QWebEngineProfile* profile = options.ourSettings ? createProfile(options.profileDir, &app)
                                                     : QWebEngineProfile::defaultProfile();

    // The program's window and pane size, so both draw the same number of pixels.
    QWidget window;
    window.resize(785, 676);
    QWebEngineView* views[2];
    for (QWebEngineView*& view : views) {
        view = new QWebEngineView(&window);
        view->setPage(new QWebEnginePage(profile, view));
        view->setGeometry(0, 93, 778, 523);
    }
    views[1]->hide();
    views[0]->load(QUrl(options.pages[0]));
    views[1]->load(QUrl(options.pages[1]));
    window.show();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    input.setEnabled(!options.postUrl.isEmpty());
    QObject::connect(&input, &QSocketNotifier::activated, &window, [&] {
        char line[64];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        const double sent = bench::monotonicSeconds();
        // Built in this one object: a copy of a request loses its post data in Qt 6.4.
        QWebEngineHttpRequest request(QUrl(options.postUrl), QWebEngineHttpRequest::Post);
        request.setPostData(options.postBody);
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        views[0]->page()->load(request);
        const double returned = bench::monotonicSeconds();
        std::printf("sent %.6f ok %.6f\n", sent, returned);
        std::fflush(stdout);
    });
    return app.exec();
}
