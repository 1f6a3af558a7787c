/*
 * The constructor makes a non-blocking pipe and installs onEndSignal for the three end signals;
 * the handler writes the signal number into the pipe, and listen() attaches a socket notifier
 * whose readPipe drains it and emits received() once per byte. The pipe and the tables are globals
 * shared with the handler, which is why only one object may exist at a time. The destructor puts
 * back the previous actions, then drops the notifier and closes the pipe.
 */
#include "session/endsignals.h"
#include "session/logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <csignal>

namespace session {
namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

// Shared with the handler, which may run on any thread; set before it is installed.
int g_pipe[2] = {-1, -1};
// g_handled[i] is true only when the constructor replaced kSignals[i]'s action, so the handler and
// the destructor leave ignored signals alone.
std::array<bool, kSignals.size()> g_handled{};
std::array<struct sigaction, kSignals.size()> g_previous{};

extern "C" void onEndSignal(int signalNumber)
{
    // sigaction and write may change errno; putting it back keeps the interrupted code's errno
    // intact.
    const int savedErrno = errno;
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i)
        if (g_handled[i])
            sigaction(kSignals[i], &fallback, nullptr);
    // All three signal numbers fit in one byte.
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a signal for the event loop.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

}

EndSignals::EndSignals(QObject* parent) : QObject(parent)
{
    Q_ASSERT(g_pipe[0] < 0);
    // O_NONBLOCK keeps the handler's write from blocking and lets readPipe stop at EAGAIN;
    // O_CLOEXEC keeps the pipe out of child processes.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCWarning(lcSession) << "the end signals keep their default action: no pipe,"
                             << qt_error_string(errno);
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // All three stay blocked while the handler runs, so a second end signal cannot break in on the
    // first one's resetting.
    for (int signalNumber : kSignals)
        sigaddset(&action.sa_mask, signalNumber);
    for (size_t i = 0; i < kSignals.size(); ++i) {
        struct sigaction current = {};
        // Querying first keeps a signal that was ignored at start (SIG_IGN) uncaught.
        sigaction(kSignals[i], nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            qCInfo(lcSession) << "signal" << kSignals[i] << "was ignored at start and stays so";
            continue;
        }
        // The old action is kept for the destructor; a failed install leaves g_handled false.
        g_handled[i] = sigaction(kSignals[i], &action, &g_previous[i]) == 0;
    }
    // Without an application object there is no event loop yet; caught signals wait in the pipe
    // until listen().
    if (QCoreApplication::instance())
        listen();
}

void EndSignals::listen()
{
    if (notifier_ || g_pipe[0] < 0)
        return;
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readPipe);
}

EndSignals::~EndSignals()
{
    for (size_t i = 0; i < kSignals.size(); ++i) {
        if (g_handled[i])
            sigaction(kSignals[i], &g_previous[i], nullptr);
        g_handled[i] = false;
    }
    // The notifier goes before the pipe closes, so it never watches a closed descriptor.
    delete notifier_;
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void EndSignals::readPipe()
{
    unsigned char byte = 0;
    ssize_t n;
    while ((n = ::read(g_pipe[0], &byte, 1)) == 1)
        Q_EMIT received(byte);
    // End of file or a real read error would wake the notifier again at once; disabling it stops
    // that loop.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        notifier_->setEnabled(false);
}

}
