#pragma once

// Makes a named pipe and watches, from a thread of its own, whether anything
// opens it for reading: a reader that does blocks until a writer comes, so
// the watch opens the other end at once (the reader then reads an empty
// pipe and goes on) and remembers that it had to.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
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
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                // Opening the write end without blocking only succeeds
                // while a reader has the pipe open.
                const int end = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (end >= 0) {
                    m_opened.store(true);
                    ::close(end);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~FifoReaderWatch()
    {
        m_stop.store(true);
        m_thread.join();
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
