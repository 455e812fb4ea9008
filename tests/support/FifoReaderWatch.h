#pragma once

// Makes a named pipe and watches, from a thread of its own, whether anything
// opens it for reading: the thread waits in opening the write end, which
// returns only once a reader has the pipe open; it then closes its end at
// once (the reader reads an empty pipe and goes on) and remembers it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VRO::test {

class FifoReaderWatch
{
public:
    explicit FifoReaderWatch(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (!m_made)
            return;
        m_thread = std::thread([this] {
            for (;;) {
                const int end = ::open(m_path.constData(), O_WRONLY);
                if (m_stop.load()) {
                    if (end >= 0)
                        ::close(end);
                    return;
                }
                if (end >= 0) {
                    m_opened.store(true);
                    ::close(end);
                }
            }
        });
    }
    ~FifoReaderWatch()
    {
        if (m_thread.joinable()) {
            m_stop.store(true);
            // Our own reader lets the waiting open return.
            const int reader = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK);
            m_thread.join();
            if (reader >= 0)
                ::close(reader);
        }
        ::unlink(m_path.constData());
    }
    FifoReaderWatch(const FifoReaderWatch &) = delete;
    FifoReaderWatch &operator=(const FifoReaderWatch &) = delete;

    bool made() const { return m_made; }
    bool opened() const { return m_opened.load(); }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};

} // namespace VRO::test
