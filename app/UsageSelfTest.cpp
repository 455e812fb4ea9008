/*
 * Drives the usage counters through a count, take and record round trip and prints the outcome,
 * expecting no counts when metrics are off.
 */
#include "app/UsageSelfTest.h"
#include "app/ActivityMonitor.h"

#include <QJsonDocument>

#include <cstdio>

namespace VRO::telemetry {

int runUsageSelfTest()
{
    const bool enabled = UsageMetrics::enabled();
    if (enabled) {
        UsageMetrics::count(QStringLiteral("selftest.alpha"), 1);
        UsageMetrics::count(QStringLiteral("selftest.alpha"), 1);
        UsageMetrics::count(QStringLiteral("selftest.") + UsageMetrics::sanitize(QStringLiteral("Dyn &Key…")), 1);
    }
    // Taken even when metrics are off, because the disabled case passes only if nothing was
    // counted.
    const UsageMetrics::Counts counts = UsageMetrics::take();
    const QJsonObject record = ActivityMonitor::makeUsageRecord(counts);
    std::printf("enabled: %d\n", enabled ? 1 : 0);
    std::printf("record: %s\n", QJsonDocument(record).toJson(QJsonDocument::Compact).constData());

    bool pass;
    if (enabled) {
        // Two counts of one key must merge into a single entry of 2, and a second take must find
        // nothing left.
        pass = counts.size() == 2 && counts.value(QStringLiteral("selftest.alpha")) == 2
               && counts.value(QStringLiteral("selftest.dyn-key")) == 1 && UsageMetrics::take().isEmpty();
    } else {
        pass = counts.isEmpty();
    }
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass ? 0 : 1;
}

} // namespace VRO::telemetry
