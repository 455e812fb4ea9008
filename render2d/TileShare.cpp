/*
 * Sorts the candidate tiles by distance from the centre and cuts the row once, where the budget is
 * exceeded.
 */
#include "render2d/TileShare.h"

#include <algorithm>

namespace VRO {

std::vector<qint64> TileShare::pick(std::vector<Candidate> candidates, const QPointF &centre, qint64 budget,
                                    std::vector<qint64> *later)
{
    // A key holds its column in the high half, its row in the low one.
    auto distance = [&centre](qint64 key) {
        const double dx = double(qint32(key >> 32)) + 0.5 - centre.x();
        const double dy = double(qint32(quint32(quint64(key)))) + 0.5 - centre.y();
        return dx * dx + dy * dy;
    };
    std::sort(candidates.begin(), candidates.end(), [&](const Candidate &a, const Candidate &b) {
        const double da = distance(a.key), db = distance(b.key);
        // Equal distances fall back to the key, so the order does not depend on the input's.
        return da < db || (da == db && a.key < b.key);
    });
    std::vector<qint64> taken;
    qint64 spent = 0;
    bool full = false;
    for (const Candidate &c : candidates) {
        const qint64 records = std::max<qint64>(c.records, 1);
        // Stays set: with budget 100 and tiles of 60, 50 and 10 records, only the first is taken,
        // though the last would fit.
        full = full || (!taken.empty() && spent + records > budget);
        if (!full) {
            spent += records;
            taken.push_back(c.key);
        } else if (later) {
            later->push_back(c.key);
        }
    }
    return taken;
}

} // namespace VRO
