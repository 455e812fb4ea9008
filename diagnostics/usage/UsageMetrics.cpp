/*
 * Tallies feature uses by key until someone collects them. count() adds to a table behind a mutex
 * and take() swaps that table for an empty one. With VRO_USAGE_DEBUG non-zero, count() also feeds
 * a second tally that take() leaves alone, printed to standard error when the application object
 * goes.
 */
#include "diagnostics/usage/UsageMetrics.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cstdio>

namespace VRO::telemetry {
namespace {

struct State
{
    QMutex mutex;
    UsageMetrics::Counts counts;
    UsageMetrics::Counts debugTally; // whole run, never taken
    bool dumpRegistered = false;
};

State &state()
{
    static State s;
    return s;
}

bool debugDump()
{
    static const bool on = qEnvironmentVariableIntValue("VRO_USAGE_DEBUG") != 0;
    return on;
}

void dumpTally()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    QStringList keys = s.debugTally.keys();
    // A QHash has no fixed order; sorting makes the lists of two runs comparable.
    std::sort(keys.begin(), keys.end());
    std::fprintf(stderr, "[usage] %d distinct event(s) this session:\n", int(keys.size()));
    for (const QString &key : keys)
        std::fprintf(stderr, "[usage]   %s = %llu\n", key.toUtf8().constData(),
                     static_cast<unsigned long long>(s.debugTally.value(key)));
    std::fflush(stderr);
}

} // namespace

bool UsageMetrics::enabled()
{
    static const bool on = qEnvironmentVariableIntValue("VRO_NO_ANALYTICS") == 0
                           && qEnvironmentVariableIntValue("VRO_TELEMETRY_DISABLE") == 0;
    return on;
}

void UsageMetrics::count(const QString &key, quint64 amount)
{
    // An amount of 0 stops here, so it leaves no entry behind.
    if (!enabled() || key.isEmpty() || amount == 0)
        return;
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.counts[key] += amount;
    if (debugDump()) {
        s.debugTally[key] += amount;
        // The flag is tested and set under the lock, so the tally is registered, and printed,
        // once.
        if (!s.dumpRegistered) {
            s.dumpRegistered = true;
            qAddPostRoutine(dumpTally);
        }
    }
}

UsageMetrics::Counts UsageMetrics::take()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    Counts out;
    // Swapped under the lock: a use counted at the same time lands in this take or in the next,
    // never in both.
    out.swap(s.counts);
    return out;
}

QString UsageMetrics::sanitize(QString label)
{
    // Removed rather than treated as a separator: "Sa&ve" becomes "save", not "sa-ve".
    label.remove(QLatin1Char('&'));
    label.remove(QChar(0x2026));
    label = label.toLower();
    QString out;
    out.reserve(label.size());
    // A hyphen is written only when a further word follows, so runs of separators shrink to one
    // and none leads or trails: "Line / Arc (2)" gives "line-arc-2".
    bool pendingHyphen = false;
    // Goes by whole code points, so a letter stored as a surrogate pair is tested as one.
    for (const char32_t u : label.toUcs4()) {
        const bool asciiWord = (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        const bool otherWord = u > 0x7F && (QChar::isLetter(u) || QChar::isNumber(u));
        if (asciiWord || otherWord) {
            if (pendingHyphen && !out.isEmpty())
                out.append(QLatin1Char('-'));
            pendingHyphen = false;
            out.append(QString::fromUcs4(&u, 1));
        } else {
            pendingHyphen = true;
        }
    }
    return out;
}

} // namespace VRO::telemetry
