#pragma once

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace VRO::mcp {

// Answers a client for the GUI thread when the GUI thread is still working
// on its request once the deadline has passed: Python code stuck in a call
// into C that never returns holds the GUI thread for good, and the client
// would wait as long. The answer goes out on this watch's own thread,
// straight onto the connection's socket, and closes the client's side of
// it; whichever of the two answers first is the one the client gets. Until
// the GUI thread is back, the watch also takes the new connections off the
// listening socket and tells each at once that the program is busy.
class McpAnswerWatch
{
public:
    struct Ticket;

    McpAnswerWatch();
    ~McpAnswerWatch();
    McpAnswerWatch(const McpAnswerWatch &) = delete;
    McpAnswerWatch &operator=(const McpAnswerWatch &) = delete;

    // GUI thread, as a request is dispatched on the socket `connection`:
    // `lateAnswer` (a whole HTTP response) goes out after `deadline` unless
    // the ticket is claimed first, and `busyAnswer` to every newcomer on
    // `listener` from then on. Null when the socket cannot be watched.
    std::shared_ptr<Ticket> arm(qintptr connection, qintptr listener, QByteArray lateAnswer, QByteArray busyAnswer,
                                std::chrono::milliseconds deadline);
    // GUI thread, once the request is done: true when the GUI thread is to
    // answer it, false when the watch already did (the connection is then
    // closed on the client's side and the late reply is to be dropped).
    bool claim(const std::shared_ptr<Ticket> &ticket);

private:
    void loop();
    // The watch's thread, once it has answered for the GUI thread.
    void turnNewcomersAway(Ticket &ticket);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::shared_ptr<Ticket> m_watched;
    std::atomic<bool> m_stopping{false};
    // Written to when the GUI thread is back, to end the watch's wait on
    // the listening socket at once.
    int m_wakePipe[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace VRO::mcp
