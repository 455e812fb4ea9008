// The view's snapping forwarders.
#include "view3d/GizmoGesture3D.h"
#include "view3d/Viewport3D.h"

namespace VRO {

void Viewport3D::collectSnapGeometry3D(const UniqueId &id, const Renderable2D &record, std::vector<Seg3D> &segs,
                                       std::vector<glm::dvec3> &centres) const
{
    m_gestures.snap->collect(id, record, segs, centres);
}

// The cursor, hover and anchor pointers go on untested, so what a null one means is settled by the
// snap object and not here.
Snap3DResult Viewport3D::snap3DQuery(const glm::dvec3 &rayOrigin, const glm::dvec3 &rayDir, double pixelSize,
                                     const glm::dvec3 *cursor, const QPointF *hover, const glm::dvec3 *anchor) const
{
    return m_gestures.snap->query(rayOrigin, rayDir, pixelSize, cursor, hover, anchor);
}

// Goes to the same snap object as snapDragDelta, whose arguments name neither the drag's line nor
// the moving objects; those are handed over in this call.
void Viewport3D::buildDragSnapCandidates(const glm::dvec3 &origin, const glm::dvec3 &direction,
                                         const std::unordered_set<UniqueId> *moving, const UniqueId &dragged)
{
    m_gestures.snap->buildDragCandidates(origin, direction, moving, dragged);
}

double Viewport3D::snapDragDelta(double value, double pixelSize, bool *snapped)
{
    return m_gestures.snap->snapDragDelta(value, pixelSize, snapped);
}

glm::dvec3 Viewport3D::snapMoveDeltaToAxis(const glm::dvec3 &delta, const glm::dvec3 &rayOrigin,
                                           const glm::dvec3 &rayDir, double pixelSize)
{
    // The start point is read from the gizmo gesture and not passed in, so moveStartPoint must
    // already belong to the move whose delta is given. With a start left from another move the
    // delta would be measured from the wrong place.
    return m_gestures.snap->snapMoveToAxis(m_gestures.gizmo->moveStartPoint, delta, rayOrigin, rayDir, pixelSize);
}

QPointF Viewport3D::snapOnFacePlane(const QPointF &p, double scale, bool &snapped, int &axisKind, double *score,
                                    const QPointF *anchor) const
{
    return m_gestures.snap->snapOnFacePlane(p, scale, snapped, axisKind, score, anchor);
}

} // namespace VRO
