#pragma once

#include <QPointF>
#include <QtGlobal>

#include <vector>

namespace VRO {

// Which of the tiles still to bake a frame takes where a large change is
// spread over frames: those nearest the view's centre first, until a share
// of records is taken (the first tile whatever its size), so that the
// drawing fills in from the middle out and no frame bakes it all.
class TileShare
{
public:
    struct Candidate
    {
        qint64 key = 0;
        qint64 records = 0;
    };
    // Splits `candidates` into the keys taken now, nearest `centre` (in
    // tiles: a key's column and row, its centre half a tile on) first, up
    // to `budget` records, and those left for `later` (may be null).
    static std::vector<qint64> pick(std::vector<Candidate> candidates, const QPointF &centre, qint64 budget,
                                    std::vector<qint64> *later);
};

} // namespace VRO
