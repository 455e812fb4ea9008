#include "tools/SelectTool.h"

namespace VRO {

bool SelectTool::hitsCurrentTarget(const QPointF &) const
{
    return false;
}

void SelectTool::beginMovePress(QMouseEvent *, const QPointF &, const QPointF &) {}

bool SelectTool::vertexDragGrabOffset(QPointF *) const
{
    return false;
}

bool SelectTool::reshapeAxisAnchor(QPointF *, QPointF *) const
{
    return false;
}

} // namespace VRO
