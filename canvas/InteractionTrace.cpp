/*
 * Gathers timings apart for each pass and logs them in batches; sample does not look at enabled,
 * which is left to the caller.
 */
#include "canvas/InteractionTrace.h"

#include <QtDebug>

#include <algorithm>

namespace VRO {

namespace {

constexpr int kSamplesPerLine = 30;

} // namespace

// An unset or non-numeric variable reads as 0 and leaves the trace off.
InteractionTrace::InteractionTrace()
    : enabled(qEnvironmentVariableIntValue("VRO_TRACE_INTERACT") != 0)
{
}

void InteractionTrace::sample(Pass pass, double ms, int renderables)
{
    Stat &stat = stats[pass];
    stat.count += 1;
    stat.totalMs += ms;
    stat.maxMs = std::max(stat.maxMs, ms);
    if (stat.count >= kSamplesPerLine) {
        qInfo("[interact] %-7s avg %6.2f ms  max %6.2f ms  (%d samples, %d renderables)",
              pass == Snap ? "snap" : "overlay", stat.totalMs / stat.count, stat.maxMs, stat.count, renderables);
        stat = Stat();
    }
}

} // namespace VRO
