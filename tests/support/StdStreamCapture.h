#pragma once

// Captures what this process writes to standard output or standard error
// (through stdio or straight to the descriptor) while alive.

#include <QByteArray>

#include <cstdio>
#include <unistd.h>

class StdStreamCapture
{
public:
    explicit StdStreamCapture(std::FILE *stream)
        : m_stream(stream), m_fd(fileno(stream))
    {
        std::fflush(m_stream);
        m_file = std::tmpfile();
        m_saved = dup(m_fd);
        if (m_file && m_saved >= 0)
            dup2(fileno(m_file), m_fd);
    }
    ~StdStreamCapture() { restore(); }
    StdStreamCapture(const StdStreamCapture &) = delete;
    StdStreamCapture &operator=(const StdStreamCapture &) = delete;

    // Everything written so far, capturing on. Read by position, so the
    // offset that the captured stream writes at stays where it is.
    QByteArray peek() const
    {
        if (m_saved < 0 || !m_file)
            return m_text;
        std::fflush(m_stream);
        QByteArray text;
        char buffer[4096];
        for (;;) {
            const ssize_t n = pread(fileno(m_file), buffer, sizeof buffer, off_t(text.size()));
            if (n <= 0)
                break;
            text.append(buffer, qsizetype(n));
        }
        return text;
    }

    // Stops capturing and returns everything written meanwhile.
    QByteArray take()
    {
        restore();
        return m_text;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(m_stream);
        dup2(m_saved, m_fd);
        close(m_saved);
        m_saved = -1;
        if (m_file) {
            std::rewind(m_file);
            char buffer[4096];
            size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
                m_text.append(buffer, qsizetype(n));
            std::fclose(m_file);
            m_file = nullptr;
        }
    }

    std::FILE *m_stream;
    int m_fd;
    int m_saved = -1;
    std::FILE *m_file = nullptr;
    QByteArray m_text;
};
