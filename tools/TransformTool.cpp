#include "tools/TransformTool.h"

#include "scene/data/DocumentObject.h"
#include "scene/data/rig/ChordSnap.h"

namespace VRO {

void TransformTool::setSelection(const QList<DocumentObject *> &objects)
{
    m_targets.clear();
    for (DocumentObject *o : objects)
        if (o)
            m_targets.append(o);
}

bool TransformTool::hasTargets() const
{
    for (const QPointer<DocumentObject> &t : m_targets)
        if (t)
            return true;
    return false;
}

void MoveNudgeTool::beginSelectionSwapPress(QMouseEvent *, const QPointF &) {}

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
