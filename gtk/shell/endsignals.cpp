#include "shell/endsignals.h"
#include "shell/logging.h"

#include <glib-unix.h>

#include <signal.h>

namespace {

constexpr std::array<int, 3> kSignals = {SIGTERM, SIGHUP, SIGINT};

bool ignoredAtStart(int signalNumber)
{
    struct sigaction current = {};
    return sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

struct Catch {
    EndSignals* owner;
    int signalNumber;
};

}

EndSignals::EndSignals(QObject* parent) : QObject(parent)
{
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (ignoredAtStart(kSignals[i]))
            continue;
        sources_[i] = g_unix_signal_add_full(
            G_PRIORITY_DEFAULT, kSignals[i],
            [](gpointer data) -> gboolean {
                const auto* c = static_cast<Catch*>(data);
                c->owner->handle(c->signalNumber);
                return G_SOURCE_REMOVE;
            },
            new Catch{this, kSignals[i]}, [](gpointer data) { delete static_cast<Catch*>(data); });
    }
}

EndSignals::~EndSignals() { stopCatching(); }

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
