#include "shell/endsignals.h"
#include "shell/logging.h"

#include <glib-unix.h>

#include <pthread.h>
#include <unistd.h>

#include <thread>

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

bool ignoredAtStart(int signalNumber)
{
    struct sigaction current = {};
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// Shared with the handler, which runs in the signal thread; set before it is installed.
std::array<bool, kSignals.size()> g_caught{};
std::array<struct sigaction, kSignals.size()> g_glibActions{};

// In front of GLib's handler: the three get their default action back at once, not when the
// event loop comes to the source, so the next one ends the process even while the loop is
// busy or has not yet run.
void onEndSignal(int signalNumber, siginfo_t* info, void* context)
{
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (g_caught[i])
            sigaction(kSignals[i], &fallback, nullptr);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        const struct sigaction& glib = g_glibActions[i];
        if (kSignals[i] != signalNumber)
            continue;
        if (glib.sa_flags & SA_SIGINFO)
            glib.sa_sigaction(signalNumber, info, context);
        else if (glib.sa_handler != SIG_DFL && glib.sa_handler != SIG_IGN)
            glib.sa_handler(signalNumber);
    }
}

struct Catch {
    EndSignals* owner;
    int signalNumber;
};

// The one thread the three signals are delivered to: it only sleeps, and GLib's handler
// runs in it. Started once per process, before the main thread blocks them.
void startSignalThread()
{
    static const bool started = [] {
        std::thread([] {
            for (;;)
                pause();
        }).detach();
        return true;
    }();
    (void)started;
}

sigset_t threeSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals)
        sigaddset(&set, s);
    return set;
}

}

EndSignals::EndSignals(QObject* parent) : QObject(parent)
{
    startSignalThread();
    sigemptyset(&blocked_);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (ignoredAtStart(kSignals[i]))
            continue;
        sigaddset(&blocked_, kSignals[i]);
        sigaction(kSignals[i], nullptr, &previous_[i]);
        sources_[i] = g_unix_signal_add_full(
            G_PRIORITY_DEFAULT, kSignals[i],
            [](gpointer data) -> gboolean {
                const auto* c = static_cast<Catch*>(data);
                c->owner->handle(c->signalNumber);
                return G_SOURCE_REMOVE;
            },
            new Catch{this, kSignals[i]}, [](gpointer data) { delete static_cast<Catch*>(data); });
        sigaction(kSignals[i], nullptr, &g_glibActions[i]);
        g_caught[i] = true;
        struct sigaction ours = {};
        ours.sa_sigaction = onEndSignal;
        ours.sa_flags = (g_glibActions[i].sa_flags & ~SA_RESETHAND) | SA_SIGINFO;
        ours.sa_mask = threeSignals();
        sigaction(kSignals[i], &ours, nullptr);
    }
    pthread_sigmask(SIG_BLOCK, &blocked_, &previousMask_);
}

EndSignals::~EndSignals()
{
    stopCatching();
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (g_caught[i])
            sigaction(kSignals[i], &previous_[i], nullptr);
        g_caught[i] = false;
    }
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

void EndSignals::withUsersSignals(const std::function<void()>& start)
{
    const sigset_t set = threeSignals();
    sigset_t before;
    pthread_sigmask(SIG_UNBLOCK, &set, &before);
    start();
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Removing GLib's last source of a signal gives that signal its default action back.
void EndSignals::stopCatching()
{
    for (guint& source : sources_) {
        if (source)
            g_source_remove(source);
        source = 0;
    }
}

void EndSignals::handle(int signalNumber)
{
    // The source that called is removed by its own return value, not here.
    for (std::size_t i = 0; i < kSignals.size(); ++i)
        if (kSignals[i] == signalNumber)
            sources_[i] = 0;
    stopCatching();
    if (received_)
        return;
    received_ = signalNumber;
    qCInfo(lcShell) << "signal" << signalNumber << "received: ending";
    Q_EMIT received(signalNumber);
}
