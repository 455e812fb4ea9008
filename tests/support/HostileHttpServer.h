#pragma once

// A loopback HTTP server on threads of its own whose answers a test scripts
// by path: a whole reply, a redirect, or a body that runs on (as fast as the
// client takes it, or one byte at a time) up to a bound. It keeps serving
// while the test's own thread is busy or blocked, counts what it sent, and
// stops with its destructor.

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

class HostileHttpServer
{
public:
    struct Answer
    {
        QByteArray head;         // status line and headers, without the blank line
        QByteArray body;         // sent once after the head
        qint64 streamBytes = 0;  // then this many bytes more
        int trickleMs = 0;       // above 0: the stream goes one byte every trickleMs
    };

    static Answer ok(const QByteArray &body)
    {
        return {"HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\nConnection: close",
                body};
    }
    static Answer redirect(const QString &location, int status = 302)
    {
        return {"HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + location.toUtf8()
                    + "\r\nContent-Length: 0\r\nConnection: close",
                {}};
    }
    // A body that never ends within bytes; with a length header that claims
    // `claimed` bytes when it is above 0.
    static Answer endless(qint64 bytes, qint64 claimed = 0, int trickleMs = 0)
    {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close";
        if (claimed > 0)
            head += "\r\nContent-Length: " + QByteArray::number(claimed);
        return {head, {}, bytes, trickleMs};
    }

    // address: an IPv4 loopback address ("127.0.0.2" stands for another host).
    explicit HostileHttpServer(const char *address = "127.0.0.1")
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in in = {};
        in.sin_family = AF_INET;
        ::inet_pton(AF_INET, address, &in.sin_addr);
        if (::bind(listener, reinterpret_cast<sockaddr *>(&in), sizeof in) != 0 || ::listen(listener, 64) != 0) {
            ::close(listener);
            listener = -1;
            return;
        }
        socklen_t length = sizeof in;
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&in), &length);
        boundPort = ntohs(in.sin_port);
        host = QString::fromLatin1(address);
        acceptor = std::thread([this] { acceptLoop(); });
    }
    ~HostileHttpServer()
    {
        stopping = true;
        if (acceptor.joinable())
            acceptor.join();
        for (std::thread &t : workers)
            t.join();
        if (listener >= 0)
            ::close(listener);
    }
    HostileHttpServer(const HostileHttpServer &) = delete;
    HostileHttpServer &operator=(const HostileHttpServer &) = delete;

    bool isListening() const { return listener >= 0; }
    quint16 port() const { return boundPort; }
    QString baseUrl() const { return QStringLiteral("http://%1:%2").arg(host).arg(boundPort); }
    QString url(const char *path) const { return baseUrl() + QLatin1String(path); }

    // What a request for path (its query cut off) gets; unknown paths 404.
    void route(const QByteArray &path, const Answer &answer)
    {
        std::lock_guard<std::mutex> lock(mutex);
        routes.insert(path, answer);
    }
    int requests(const QByteArray &path) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return seen.value(path);
    }
    int requests() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const int c : seen)
            n += c;
        return n;
    }
    // Stream bytes sent in all, over every connection.
    qint64 streamed() const { return sentStream.load(); }

    // Spins, without running the calling thread's event loop, until a stream
    // has made no progress for quietMs while it still had bytes to send (its
    // client stopped reading), or until it has sent atLeast bytes, or boundMs
    // passed. True for the first. Not test::waitUntil: running the loop would
    // let the client under test read, which is what the stall must rule out.
    bool waitStalled(int quietMs, qint64 atLeast, int boundMs) const
    {
        QElapsedTimer clock;
        clock.start();
        qint64 last = -1;
        QElapsedTimer still;
        still.start();
        while (clock.elapsed() < boundMs && sentStream.load() < atLeast) {
            const qint64 now = sentStream.load();
            if (now != last || !pendingStream.load()) {
                last = now;
                still.restart();
            } else if (still.elapsed() >= quietMs) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    void acceptLoop()
    {
        while (!stopping) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            std::lock_guard<std::mutex> lock(mutex);
            workers.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    // Waits for fd to be ready for events within ms, or the server to stop.
    bool ready(int fd, short events, int ms) const
    {
        QElapsedTimer clock;
        clock.start();
        while (!stopping && clock.elapsed() < ms) {
            pollfd p{fd, events, 0};
            const int n = ::poll(&p, 1, 50);
            if (n > 0)
                return (p.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0 || (p.revents & events);
        }
        return false;
    }

    bool sendAll(int fd, const char *data, qint64 size, bool stream)
    {
        while (size > 0) {
            if (!ready(fd, POLLOUT, 30000))
                return false;
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                return false;
            }
            data += n;
            size -= n;
            if (stream)
                sentStream += n;
        }
        return true;
    }

    void serve(int fd)
    {
        QByteArray request;
        char buffer[4096];
        while (request.indexOf("\r\n\r\n") < 0 && request.size() < 65536) {
            if (!ready(fd, POLLIN, 10000))
                return;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n == 0)
                return;
            if (n > 0)
                request.append(buffer, n);
        }
        QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
        if (const qsizetype query = path.indexOf('?'); query >= 0)
            path.truncate(query);
        Answer answer{"HTTP/1.1 404 Missing\r\nContent-Length: 0\r\nConnection: close", {}};
        {
            std::lock_guard<std::mutex> lock(mutex);
            seen[path] += 1;
            answer = routes.value(path, answer);
        }
        const QByteArray head = answer.head + "\r\n\r\n" + answer.body;
        if (!sendAll(fd, head.constData(), head.size(), false))
            return;
        const QByteArray chunk(answer.trickleMs > 0 ? 1 : 64 * 1024, 'x');
        qint64 left = answer.streamBytes;
        pendingStream += left > 0;
        while (left > 0 && !stopping) {
            const qint64 size = std::min<qint64>(left, chunk.size());
            if (!sendAll(fd, chunk.constData(), size, true))
                break;
            left -= size;
            if (answer.trickleMs > 0) {
                // The client's close ends the wait early.
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, answer.trickleMs) > 0 && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) == 0)
                    break;
            }
        }
        pendingStream -= answer.streamBytes > 0;
        ::shutdown(fd, SHUT_WR);
    }

    int listener = -1;
    quint16 boundPort = 0;
    QString host;
    std::atomic<bool> stopping{false};
    std::atomic<qint64> sentStream{0};
    std::atomic<int> pendingStream{0};
    mutable std::mutex mutex;
    QHash<QByteArray, Answer> routes;
    QHash<QByteArray, int> seen;
    std::thread acceptor;
    std::list<std::thread> workers;
};
