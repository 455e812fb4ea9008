#pragma once

#include "exchange/svg/SvgDocument.h"

#include <QByteArray>

namespace VRO {

// Reads an SVG document in one streaming pass into flat shapes with their
// transforms and paints, the definitions they name and a few counters. Keeps
// no state between calls and touches no document, so it runs on any thread.
// Document type declarations are read but never load anything, and entity
// expansion stays within the XML reader's limit.
class SvgParser
{
public:
    SvgParser() = delete;

    // Geometry beyond these budgets is left out and counted in droppedOther,
    // so a small hostile file cannot make the reader hold gigabytes.
    static constexpr qsizetype kPointBudget = 8'000'000;
    static constexpr qsizetype kPrimitiveBudget = 500'000;

    static SvgParseResult parse(const QByteArray &data);

    // Path data to sub-paths in the path's own coordinates, with curves and
    // arcs flattened; closed gets one flag per sub-path. Stops at the first
    // command it cannot carry out, and once the sub-paths hold pointBudget
    // points (truncated then tells so).
    static QList<QList<QPointF>> parsePathData(const QString &d, QList<bool> &closed,
                                               qsizetype pointBudget = kPointBudget, bool *truncated = nullptr);
};

} // namespace VRO
