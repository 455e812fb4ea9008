/*
 * Sends a prepared answer from a thread of its own when a request outlasts its deadline, then
 * turns new connections away until the GUI thread comes back. arm duplicates the sockets into a
 * ticket and wakes loop, which sleeps until the ticket is due; claim withdraws the ticket when the
 * request ends in time. One compare-exchange on the ticket's state settles which side answers, and
 * that side closes the ticket's descriptors. The mutex guards the watched ticket and awayDone, and
 * it is not held while a socket is read or written.
 */
#include "automation/McpAnswerWatch.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace VRO::mcp {

namespace {
enum : int { kArmed = 0, kGui = 1, kWatch = 2 };
// A client that reads nothing for this long loses the late answer.
constexpr int kSendBoundMs = 5000;
// A newcomer's request is read (and dropped) for this long before it is
// answered, and after it for as long: a socket closed with unread bytes is
// reset, and the client could lose the answer.
constexpr int kLingerMs = 250;
constexpr int kListenPollMs = 100;

// Waits up to boundMs for the first bytes only; later rounds take what is already queued and stop
// at the first empty poll, at the end of the stream or at an error.
void drain(int descriptor, int boundMs)
{
    char sink[4096];
    pollfd readable{descriptor, POLLIN, 0};
    while (::poll(&readable, 1, boundMs) > 0 && ::recv(descriptor, sink, sizeof sink, 0) > 0)
        boundMs = 0;
}

void sendAll(int descriptor, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE, which by
        // default ends the process.
        const ssize_t n = ::send(descriptor, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd ready{descriptor, POLLOUT, 0};
        // The bound counts for each stall, not for the whole answer: a client that keeps reading
        // slowly is still served.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ::poll(&ready, 1, kSendBoundMs) > 0)
            continue;
        return;
    }
}
} // namespace

struct McpAnswerWatch::Ticket
{
    // Leaves kArmed once at most; whoever changes it owns the descriptors below and has to close
    // them.
    std::atomic<int> state{kArmed};
    // A descriptor of the watch's own for the socket: the GUI thread may
    // close the connection's meanwhile, and its number be used again.
    int descriptor = -1;
    int listener = -1;
    QByteArray lateAnswer;
    QByteArray busyAnswer;
    std::atomic<bool> guiBack{false};
    bool awayDone = false; // under the watch's mutex
    std::chrono::steady_clock::time_point due;
};

McpAnswerWatch::McpAnswerWatch()
{
    if (::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wakePipe[0] = m_wakePipe[1] = -1;
    m_thread = std::thread([this] { loop(); });
}

McpAnswerWatch::~McpAnswerWatch()
{
    {
        // Set under the mutex so that loop cannot miss the wake-up between testing its condition
        // and going to sleep.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_wakePipe[1] >= 0)
        (void)!::write(m_wakePipe[1], "x", 1);
    m_thread.join();
    for (const int end : m_wakePipe)
        if (end >= 0)
            ::close(end);
    int expected = kArmed;
    if (m_watched && m_watched->state.compare_exchange_strong(expected, kWatch)) {
        ::close(m_watched->descriptor);
        if (m_watched->listener >= 0)
            ::close(m_watched->listener);
    }
}

std::shared_ptr<McpAnswerWatch::Ticket> McpAnswerWatch::arm(qintptr connection, qintptr listener,
                                                          QByteArray lateAnswer, QByteArray busyAnswer,
                                                          std::chrono::milliseconds deadline)
{
    if (connection < 0)
        return nullptr;
    auto ticket = std::make_shared<Ticket>();
    ticket->descriptor = ::fcntl(int(connection), F_DUPFD_CLOEXEC, 0);
    if (ticket->descriptor < 0)
        return nullptr;
    // If the listener cannot be duplicated it stays at -1: the late answer still goes out, but
    // newcomers are not turned away.
    ticket->listener = listener >= 0 ? ::fcntl(int(listener), F_DUPFD_CLOEXEC, 0) : -1;
    ticket->lateAnswer = std::move(lateAnswer);
    ticket->busyAnswer = std::move(busyAnswer);
    ticket->due = std::chrono::steady_clock::now() + deadline;
    {
        const std::lock_guard lock(m_mutex);
        m_watched = ticket;
    }
    m_wake.notify_all();
    return ticket;
}

bool McpAnswerWatch::claim(const std::shared_ptr<Ticket> &ticket)
{
    if (!ticket)
        return true;
    {
        const std::lock_guard lock(m_mutex);
        if (m_watched == ticket)
            m_watched.reset();
    }
    int expected = kArmed;
    if (!ticket->state.compare_exchange_strong(expected, kGui)) {
        // Newcomers are the GUI thread's again once the watch lets go of
        // the listening socket.
        ticket->guiBack = true;
        if (m_wakePipe[1] >= 0)
            (void)!::write(m_wakePipe[1], "x", 1);
        std::unique_lock lock(m_mutex);
        // Waiting releases the mutex, which loop needs to set awayDone. Two seconds bound the
        // wait, as a newcomer being served may take longer.
        m_wake.wait_for(lock, std::chrono::seconds(2), [&] { return ticket->awayDone; });
        return false;
    }
    ::close(ticket->descriptor);
    if (ticket->listener >= 0)
        ::close(ticket->listener);
    return true;
}

void McpAnswerWatch::turnNewcomersAway(Ticket &ticket)
{
    if (ticket.listener < 0)
        return;
    char sink[64];
    while (!ticket.guiBack && !m_stopping) {
        pollfd pending[2] = {{ticket.listener, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (::poll(pending, m_wakePipe[0] >= 0 ? 2 : 1, kListenPollMs) <= 0)
            continue;
        // Emptied so that a stale byte does not end every later poll at once; the non-blocking
        // read stops when the pipe is empty.
        if (pending[1].revents & POLLIN)
            while (::read(m_wakePipe[0], sink, sizeof sink) > 0) {
            }
        if (!(pending[0].revents & POLLIN))
            continue;
        const int newcomer = ::accept4(ticket.listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (newcomer < 0)
            continue;
        drain(newcomer, kLingerMs);
        sendAll(newcomer, ticket.busyAnswer);
        ::shutdown(newcomer, SHUT_WR);
        drain(newcomer, kLingerMs);
        ::close(newcomer);
    }
    ::close(ticket.listener);
}

void McpAnswerWatch::loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_watched) {
            m_wake.wait(lock);
            continue;
        }
        const std::shared_ptr<Ticket> ticket = m_watched;
        // True means stopping, claimed or replaced; only an untouched ticket that is due goes on.
        if (m_wake.wait_until(lock, ticket->due, [&] { return m_stopping || m_watched != ticket; }))
            continue;
        m_watched.reset();
        int expected = kArmed;
        if (!ticket->state.compare_exchange_strong(expected, kWatch))
            continue;
        // Sending can stall for seconds, and arm and claim need this mutex on the GUI thread
        // meanwhile.
        lock.unlock();
        // The shutdown acts on the socket itself, so the client sees the end of the answer
        // although the GUI thread's own descriptor may still be open.
        sendAll(ticket->descriptor, ticket->lateAnswer);
        ::shutdown(ticket->descriptor, SHUT_WR);
        ::close(ticket->descriptor);
        turnNewcomersAway(*ticket);
        lock.lock();
        ticket->awayDone = true;
        m_wake.notify_all();
    }
}

} // namespace VRO::mcp
