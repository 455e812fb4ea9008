/*
 * Keeps a running cost per item, raised at once and lowered by halves, and divides the aim by it
 * to size the next share.
 */
#include "platform/turns/SharePace.h"

#include <algorithm>
#include <cmath>

namespace VRO {

qsizetype SharePace::share(qsizetype most, qsizetype least) const
{
    if (most <= 0)
        return most;
    const qsizetype floor = std::clamp<qsizetype>(least, 1, most);
    if (!(perItemNs > 0.0))
        return most;
    const double fits = std::floor(double(aim) / perItemNs);
    // Compared as doubles, so only a quotient below `most` is cast to an integer.
    if (!(fits < double(most)))
        return most;
    return std::max(floor, qsizetype(fits));
}

void SharePace::took(qsizetype items, qint64 ns)
{
    if (items <= 0 || ns < 0)
        return;
    const double measured = double(ns) / double(items);
    if (!(perItemNs > 0.0) || measured > perItemNs)
        perItemNs = measured;
    else
        perItemNs = (perItemNs + measured) / 2.0;
}

} // namespace VRO
