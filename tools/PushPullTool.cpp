/*
 * Carries one face drag at a time from a begin call through updates to an end or a cancel. The
 * begin calls open a 3D gesture and store the shape's starting values, and each update computes
 * the new shape from those values and the total distance. Side drags go to the run offset when
 * prepareRun found a run, otherwise to the single edge. Ending tidies the shape, makes or
 * refreshes its solid and commits, while cancelling rolls back. Both finish in resetDrag.
 */
#include "tools/PushPullTool.h"

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <glm/geometric.hpp>

namespace VRO {

PushPullTool::PushPullTool(QObject *parent)
    : TransformTool(parent)
{
    clearRunState();
    setText(QStringLiteral("Push/Pull"));
    setIconPath(QStringLiteral(":/icons/tools/threed/PushPull.svg"));
    buildTooltip();
}

QList<double> PushPullTool::snapValueList() const
{
    return distanceSnapValues();
}

QStringList PushPullTool::snapValueLabels() const
{
    return distanceSnapLabels();
}

void PushPullTool::deactivate()
{
    if (dragging())
        cancelFaceDrag(document);
    Tool::deactivate();
}

// Setting face to None is what makes dragging() false. lastWrapped is left alone, so it can still
// be read after the drag.
void PushPullTool::resetDrag()
{
    face = Face::None;
    target = nullptr;
    edgeIndex = -1;
    clearRunState();
}

bool PushPullTool::beginFaceDrag(SceneObject2D *shape, Face which, Document *doc, const glm::dvec3 &dragAxis)
{
    if (!doc || !shape || which == Face::None)
        return false;
    cancelFaceDrag(doc);
    begin3D(QStringLiteral("Push/Pull"), doc, Qt::NoModifier);
    // begin3D may not have started a gesture. No drag state is set before this check, so a refusal
    // leaves the tool idle.
    if (!transforming || !gesture3D)
        return false;
    face = which;
    target = shape;
    startHeight = shape->extrudeHeight();
    startLocation = shape->location();
    axis = dragAxis;
    edgeIndex = -1;
    clearRunState();
    gizmoReadout.clear();
    return true;
}

bool PushPullTool::beginEdgeDrag(SceneObject2D *shape, int edge, const QPointF &start, const QPointF &end,
                                 const QPointF &normal, Document *doc)
{
    if (!beginFaceDrag(shape, Face::Side, doc, {0.0, 0.0, 1.0}))
        return false;
    edgeIndex = edge;
    edgeStart = start;
    edgeEnd = end;
    edgeNormal = normal;
    // Must come last: prepareRun reads target, edgeIndex and edgeNormal.
    prepareRun();
    return true;
}

void PushPullTool::updateFaceDrag(double distance)
{
    if (!dragging() || !target)
        return;
    const SceneUnits *units = SceneUnits::instance();
    switch (face) {
    case Face::Top: {
        const double h = snapLinear(startHeight + distance);
        target->setExtrudeHeight(h);
        gizmoReadout = QStringLiteral("h %1").arg(units->format(h));
        break;
    }
    case Face::Base: {
        const double s = snapLinear(distance);
        target->setLocation(startLocation + s * axis);
        // Height gives up what the base moves: pulling by 500 on a height of 3000 leaves 2500.
        target->setExtrudeHeight(startHeight - s);
        gizmoReadout = QStringLiteral("base %1").arg(units->format(s));
        break;
    }
    case Face::Side: {
        const double s = snapLinear(distance);
        if (!runEdges.isEmpty()) {
            applyRunOffset(s * normalScale);
            // Shows the offset really applied, converted back to drag distance, which can be less
            // than s.
            gizmoReadout = QStringLiteral("wall %1").arg(units->format(appliedOffset / normalScale));
        } else {
            target->moveEditEdge(edgeIndex, edgeStart + s * edgeNormal, edgeEnd + s * edgeNormal);
            gizmoReadout = QStringLiteral("edge %1").arg(units->format(s));
        }
        break;
    }
    case Face::None:
        break;
    }
    emit previewChanged();
}

void PushPullTool::endFaceDrag(Document *doc)
{
    if (!dragging())
        return;
    lastWrapped = nullptr;
    if (target) {
        if (face == Face::Side)
            target->normalizeAfterEdit();
        const double h = target->extrudeHeight();
        if (h < 0.0) {
            // Turned inside out: the base goes to where the top is.
            Transform3D turn;
            turn.rotation = target->worldTransform().rotation;
            glm::dvec3 up = glm::dvec3(turn.toMatrix() * glm::dvec4(0.0, 0.0, 1.0, 0.0));
            const double length = glm::length(up);
            if (length > 0.0)
                up /= length;
            // With h = -500 the location moves 500 against up and the height becomes 500, so the
            // solid fills the same space.
            target->setLocation(target->location() + h * up);
            target->setExtrudeHeight(-h);
        }
        // A shape already linked to a solid just has its mesh rebuilt. One without is wrapped only
        // if it has height, and before the commit, so the new object belongs to the same step.
        if (auto *pair = qobject_cast<ComputedGeometryObject *>(target->parentGroupLink().linkedObject()))
            pair->regenerateMesh();
        else if (target->extrudeHeight() > 0.0)
            lastWrapped = ComputedGeometryObject::wrap(target, doc);
    }
    commit3D(doc);
    resetDrag();
}

void PushPullTool::cancelFaceDrag(Document *doc)
{
    if (!dragging())
        return;
    // The whole step goes, with anything it made, and leaves no entry.
    if (Document *open = doc ? doc : document3D; open && open->hasActiveTransaction())
        open->rollbackTransaction();
    cancel3D(doc);
    resetDrag();
}

} // namespace VRO
