/*
 * Quit signals pass from the handler to the event loop through a pipe: onQuitSignal() writes the
 * signal number, the notifier wakes drain(), and drain() runs the callback as ordinary code. The
 * pipe, the pending flag and the saved handlers are process-wide, so an object made while another
 * holds the pipe stays inactive.
 */
#include "app/QuitSignals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace VRO {

namespace {

constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

int g_pipe[2] = {-1, -1};
std::atomic<bool> g_pending{false};
struct sigaction g_previous[kSignals.size()];

void onQuitSignal(int sig)
{
    // The event loop may not be running (a frozen window): a second signal
    // must still end the program.
    if (g_pending.exchange(true)) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        // The signal is blocked while its own handler runs, so the raised one arrives on this
        // return.
        return;
    }
    // The interrupted code may be about to read errno, which write() can change.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent)
    , callback(std::move(onSignal))
{
    if (g_pipe[0] >= 0 || ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_pending = false;
    notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);
    struct sigaction action{};
    action.sa_handler = onQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    active = true;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        // The call stands before "&& active" so that one failure does not skip the remaining
        // signals.
        active = ::sigaction(kSignals[i], &action, &g_previous[i]) == 0 && active;
        // A signal ignored from the start (nohup, a job started in the
        // background) stays ignored: whoever started the program said so.
        if (!(g_previous[i].sa_flags & SA_SIGINFO) && g_previous[i].sa_handler == SIG_IGN)
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
    }
}

QuitSignals::~QuitSignals()
{
    // Without a notifier this object never took the pipe, which may belong to another.
    if (g_pipe[0] < 0 || !notifier)
        return;
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    delete notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitSignals::drain()
{
    unsigned char bytes[16];
    ssize_t got = 0;
    int last = 0;
    // The pipe does not block, so reading stops once it is empty; the last byte wins.
    while ((got = ::read(g_pipe[0], bytes, sizeof bytes)) > 0)
        last = bytes[got - 1];
    if (last != 0 && callback)
        callback(last);
}

} // namespace VRO
