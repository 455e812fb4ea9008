/*
 * Prints time-stamped lines to standard output and keeps named counters for the process. mark()
 * and Span share one clock that starts on first use; a Span prints its begin and end lines through
 * mark(), so silencing covers both. The counters live apart from this in one table behind a mutex,
 * which count(), countTime() and counterSnapshot() lock.
 */
#include "diagnostics/lifecycle/Lifecycle.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cstdio>

namespace VRO::lifecycle {
namespace {

QElapsedTimer &clock()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

Q_LOGGING_CATEGORY(lcLifecycle, "vro.lifecycle", QtInfoMsg)

struct CounterTable
{
    QMutex mutex;
    QHash<QByteArray, CounterValue> values;
};

// Relaxed order is enough, as the flag guards no other data.
std::atomic<bool> g_silenced{false};

CounterTable &counters()
{
    static CounterTable table;
    return table;
}

void add(const char *name, long long n, long long ns)
{
    CounterTable &table = counters();
    // Copies the characters, so `name` need not outlive the call.
    const QByteArray key(name);
    QMutexLocker lock(&table.mutex);
    // A name met for the first time gets an entry with both numbers 0.
    CounterValue &value = table.values[key];
    value.count += n;
    value.total += ns;
}

} // namespace

void initClock()
{
    // clock() starts a timer that was never started; restart either way.
    clock().restart();
}

long long sinceStartMs()
{
    return clock().elapsed();
}

void setSilenced(bool silenced)
{
    g_silenced.store(silenced, std::memory_order_relaxed);
}

void mark(const QString &what, const QString &detail)
{
    // Fetched before the early return, so even a silenced first mark starts the clock.
    QElapsedTimer &timer = clock();
    if (g_silenced.load(std::memory_order_relaxed) || !lcLifecycle().isInfoEnabled())
        return;
    // Padded to six places so that the lines align: 42 gives "T+    42ms".
    const QString stamp = QStringLiteral("T+%1ms").arg(timer.elapsed(), 6);
    // One multi-arg pass, so a '%' inside what/detail is never expanded again.
    const QString line = detail.isEmpty()
        ? QStringLiteral("[lifecycle] %1  %2").arg(stamp, what)
        : QStringLiteral("[lifecycle] %1  %2  %3").arg(stamp, what, detail);
    const QByteArray utf8 = line.toUtf8();
    std::fprintf(stdout, "%s\n", utf8.constData());
    std::fflush(stdout);
}

Span::Span(QString name, const QString &detail)
    : m_name(std::move(name))
    , m_start(clock().nsecsElapsed())
{
    mark(m_name + QStringLiteral("  begin"), detail);
}

Span::~Span()
{
    end();
}

void Span::end(const QString &detail)
{
    // An explicit end() sets the flag, so the destructor's call prints no second line.
    if (m_ended)
        return;
    m_ended = true;
    // Nanoseconds to milliseconds: 1500000 gives "(1.50 ms)".
    const double ms = double(clock().nsecsElapsed() - m_start) * 1e-6;
    QString text = QStringLiteral("(%1 ms)").arg(ms, 0, 'f', 2);
    if (!detail.isEmpty())
        text += QStringLiteral("  ") + detail;
    mark(m_name + QStringLiteral("  end"), text);
}

void count(const char *name, long long n)
{
    add(name, n, 0);
}

void countTime(const char *name, long long ns, long long n)
{
    add(name, n, ns);
}

QMap<QString, CounterValue> counterSnapshot()
{
    CounterTable &table = counters();
    // Filled under the lock, so the caller gets one consistent state, sorted by name.
    QMap<QString, CounterValue> out;
    QMutexLocker lock(&table.mutex);
    for (auto it = table.values.cbegin(); it != table.values.cend(); ++it)
        out.insert(QString::fromLatin1(it.key()), it.value());
    return out;
}

} // namespace VRO::lifecycle
