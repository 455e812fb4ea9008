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

void sendAll(int descriptor, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(descriptor, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        pollfd ready{descriptor, POLLOUT, 0};
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ::poll(&ready, 1, kSendBoundMs) > 0)
            continue;
        return;
    }
}
} // namespace

struct McpAnswerWatch::Ticket
{
    std::atomic<int> state{kArmed};
    // A descriptor of the watch's own for the socket: the GUI thread may
    // close the connection's meanwhile, and its number be used again.
    int descriptor = -1;
    QByteArray lateAnswer;
    std::chrono::steady_clock::time_point due;
};

McpAnswerWatch::McpAnswerWatch()
    : m_thread([this] { loop(); })
{
}

McpAnswerWatch::~McpAnswerWatch()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    int expected = kArmed;
    if (m_watched && m_watched->state.compare_exchange_strong(expected, kWatch))
        ::close(m_watched->descriptor);
}

std::shared_ptr<McpAnswerWatch::Ticket> McpAnswerWatch::arm(qintptr descriptor, QByteArray lateAnswer,
                                                          std::chrono::milliseconds deadline)
{
    if (descriptor < 0)
        return nullptr;
    auto ticket = std::make_shared<Ticket>();
    ticket->descriptor = ::fcntl(int(descriptor), F_DUPFD_CLOEXEC, 0);
    if (ticket->descriptor < 0)
        return nullptr;
    ticket->lateAnswer = std::move(lateAnswer);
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
    if (!ticket->state.compare_exchange_strong(expected, kGui))
        return false;
    ::close(ticket->descriptor);
    return true;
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
        if (m_wake.wait_until(lock, ticket->due, [&] { return m_stopping || m_watched != ticket; }))
            continue;
        m_watched.reset();
        int expected = kArmed;
        if (!ticket->state.compare_exchange_strong(expected, kWatch))
            continue;
        lock.unlock();
        sendAll(ticket->descriptor, ticket->lateAnswer);
        ::shutdown(ticket->descriptor, SHUT_WR);
        ::close(ticket->descriptor);
        lock.lock();
    }
}

} // namespace VRO::mcp
