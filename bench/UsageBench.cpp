// Cost of the start-up services on the paths that run often: counting a
// usage key (any thread), cleaning a label into a key part, and recording a
// breadcrumb for the crash report.
#include "diagnostics/usage/UsageMetrics.h"
#include "platform/crash/sentry.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

using VRO::telemetry::UsageMetrics;

static void BM_UsageCount(benchmark::State &state)
{
    const QString key = QStringLiteral("menu.file.open");
    for (auto _ : state)
        UsageMetrics::count(key);
    if (state.thread_index() == 0)
        UsageMetrics::take();
}
BENCHMARK(BM_UsageCount)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

static void BM_UsageSanitize(benchmark::State &state)
{
    const QString label = QStringLiteral("Export &Sheets as PDF…");
    for (auto _ : state)
        benchmark::DoNotOptimize(UsageMetrics::sanitize(label));
}
BENCHMARK(BM_UsageSanitize);

static void BM_SentryBreadcrumb(benchmark::State &state)
{
    QTemporaryDir dir;
    sentry_options_t *options = sentry_options_new();
    sentry_options_set_database_path(options, dir.path().toUtf8().constData());
    if (sentry_init(options) != 0) {
        state.SkipWithError("sentry_init failed");
        return;
    }
    for (auto _ : state) {
        sentry_value_t crumb = sentry_value_new_breadcrumb("default", "[hang] main thread recovered after ~1200 ms.");
        sentry_value_set_by_key(crumb, "level", sentry_value_new_string("warning"));
        sentry_add_breadcrumb(crumb);
    }
    sentry_close();
}
BENCHMARK(BM_SentryBreadcrumb);
