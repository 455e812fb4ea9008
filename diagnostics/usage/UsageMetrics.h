#pragma once

#include <QHash>
#include <QString>

namespace VRO::telemetry {

// How often named features were used this run. Keys are lower-case dotted
// words; parts taken from user-visible labels go through sanitize(). Any
// thread may count; telemetry takes the counts every two minutes.
class UsageMetrics
{
public:
    using Counts = QHash<QString, quint64>;

    // Off when "VRO_NO_ANALYTICS" or "VRO_TELEMETRY_DISABLE" is non-zero
    // (read once). Test it before building a key.
    static bool enabled();
    static void count(const QString &key, quint64 amount = 1);
    // The counts since the previous take; leaves them empty.
    static Counts take();
    // "Dyn &Key…" -> "dyn-key".
    static QString sanitize(QString label);
};

} // namespace VRO::telemetry
