#pragma once

#include "scene/data/paperwork/TitleBlockLayout.h"

#include <QRectF>

namespace VRO::tbl {

// What the layout knows of the part a slot shows; the missing-part values
// are the defaults.
struct PartMetrics
{
    double naturalWidth = -1.0;
    double naturalHeight = -1.0;
    double originX = 0.0;
    double originY = 0.0;
    double minWidth = -1.0;
    double minHeight = -1.0;
    bool stretchH = false;
    bool stretchV = false;
};

struct PlacedSlot
{
    QString id;
    QRectF rect{0.0, 0.0, 0.0, 0.0};
    bool placed = false;
};

struct Result
{
    QList<PlacedSlot> placements;
    QList<Warning> warnings;
};

// Places the slots in order inside `frame` (y grows downward), each from the
// sheet and the slots above it; metrics are taken by position. Never fails:
// what cannot be honoured is reported as a warning.
Result resolveLayout(const QRectF &frame, const QList<Slot> &slotList, const QList<PartMetrics> &metrics);

} // namespace VRO::tbl
