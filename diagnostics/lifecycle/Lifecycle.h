#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Lifecycle log and counters: named time points and spans from start-up on.
// Lines go to standard output; the logging category "vro.lifecycle" (info
// level) only switches them on or off. Counters are process-wide and may be
// bumped from any thread.
namespace VRO::lifecycle {

struct CounterValue
{
    long long count = 0;
    long long total = 0; // nanoseconds
};

// (Re)starts the clock; the entry point calls it first thing.
void initClock();
// Milliseconds since the clock started; starts it (returning 0) when needed.
long long sinceStartMs();

// Prints "[lifecycle] T+<ms>ms  <what>[  <detail>]" when the category is on
// and the log is not silenced.
void mark(const QString &what, const QString &detail = QString());

// A named timing span: a begin line now, an end line with the duration at
// end() or destruction, whichever comes first.
class Span
{
public:
    explicit Span(QString name, const QString &detail = QString());
    ~Span();
    Span(const Span &) = delete;
    Span &operator=(const Span &) = delete;

    void end(const QString &detail = QString());

private:
    QString m_name;
    long long m_start = 0;
    bool m_ended = false;
};

// A command-line job owns standard output: its log stays silent, counters
// still count.
void setSilenced(bool silenced);

void count(const char *name, long long n = 1);
void countTime(const char *name, long long ns, long long n = 1);
QMap<QString, CounterValue> counterSnapshot();

} // namespace VRO::lifecycle
