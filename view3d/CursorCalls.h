#pragma once

#include <QList>
#include <QPoint>

namespace VRO {

// What the scene asked of the cursor, for a test standing in for the
// window system: while a record is set, warps are noted instead of made
// and each hide or show request is noted before it is applied.
struct CursorCalls
{
    QList<QPoint> warps;
    QList<bool> hidden;
};

// nullptr restores the real cursor.
void recordCursorCalls(CursorCalls *calls);

} // namespace VRO
