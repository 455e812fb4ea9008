#pragma once

// Collects Qt log lines (from any thread) while alive and passes them on to
// the handler that was installed before; given a category name, only that
// category's lines are collected. Captures may nest: each one alive collects
// what it asks for, and the handler below them all hears each line once.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

#include <cstring>
#include <utility>

class LogCapture
{
public:
    explicit LogCapture(const char *category = nullptr)
        : m_category(category)
        , m_outer(s_current)
    {
        s_current = this;
        m_previous = qInstallMessageHandler(handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = m_outer;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    // The lines so far, leaving none behind.
    QStringList take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_lines, {});
    }
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &line : lines())
            if (line.startsWith(prefix))
                out << line;
        return out;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        for (LogCapture *self = s_current; self; self = self->m_outer) {
            if (!self->m_category || (context.category && std::strcmp(context.category, self->m_category) == 0)) {
                QMutexLocker lock(&self->m_mutex);
                self->m_lines.append(message);
            }
            // An inner capture's previous handler is this one again.
            if (!self->m_outer && self->m_previous)
                self->m_previous(type, context, message);
        }
    }

    static inline LogCapture *s_current = nullptr;
    const char *m_category = nullptr;
    LogCapture *m_outer = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};
