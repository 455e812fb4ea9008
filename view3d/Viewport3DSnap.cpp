// The chrome of 3D snapping: the guide and cross of a drag's snap and the
// axis a free move is held to, drawn dashed.
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DInternal.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Dashes per guide beyond which they get longer: a long guide at a close
// zoom would otherwise be hundreds of thousands of segments every step.
constexpr double kMaxDashPairs = 600.0;

const glm::dvec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

} // namespace

namespace v3d_detail {

void addDashes(v3d_detail::Accum &acc, const QPointF &bakeOrigin, const glm::dvec3 &a, const glm::dvec3 &b,
               double dash, const float colour[4], int &segments)
{
    const auto vertex = [&](const glm::dvec3 &p) {
        return acc.addV(float(p.x - bakeOrigin.x()), float(p.z), float(p.y - bakeOrigin.y()), 0, 1, 0, colour[0],
                        colour[1], colour[2], colour[3]);
    };
    const double length = glm::length(b - a);
    if (!(length > 1e-9))
        return;
    const glm::dvec3 e = (b - a) / length;
    if (length / (2.0 * dash) > kMaxDashPairs)
        dash = length / (2.0 * kMaxDashPairs);
    // Counted, not stepped: rounding must not add a dash past the cap.
    const int dashes = int(std::ceil(length / (2.0 * dash) - 1e-9));
    for (int k = 0; k < dashes; ++k) {
        const double s = 2.0 * dash * k;
        acc.idx.push_back(vertex(a + s * e));
        acc.idx.push_back(vertex(a + std::min(length, s + dash) * e));
        ++segments;
    }
}

} // namespace v3d_detail

void Viewport3D::renderGestureSnapChrome(bool show)
{
    m_previewSegments = 0;
    if (!show || !m_gesture.snapHit) {
        if (previewGeometry())
            previewGeometry()->clearMeshData();
        return;
    }
    const float colour[4] = {255 / 255.f, 190 / 255.f, 60 / 255.f, 0.95f};
    const double q = std::max(m_gesture.pixelSize, 1e-9);
    const double dash = 6.0 * q;
    v3d_detail::Accum acc;
    addDashes(acc, bakeOrigin, m_gesture.snapPoint, m_gesture.snapAxisPoint, dash, colour, m_previewSegments);
    // The cross: one segment an arm, six pixels either side.
    const glm::dvec3 &a = m_gesture.snapPoint;
    for (const glm::dvec3 &axis : kAxes)
        addDashes(acc, bakeOrigin, a - dash * axis, a + dash * axis, 2.0 * dash + 1.0, colour, m_previewSegments);
    uploadPreview(acc);
}

void Viewport3D::uploadPreview(const v3d_detail::Accum &acc)
{
    v3d_detail::loadAccum(previewGeometry(), acc, true);
}

void Viewport3D::renderMoveAxisSnapChrome()
{
    m_previewSegments = 0;
    if (m_gesture.moveAxisSnap < 0 || m_gesture.moveAxisSnap > 2) {
        if (previewGeometry())
            previewGeometry()->clearMeshData();
        return;
    }
    static const float colours[3][4] = {{230 / 255.f, 80 / 255.f, 80 / 255.f, 0.9f},
                                        {90 / 255.f, 200 / 255.f, 110 / 255.f, 0.9f},
                                        {90 / 255.f, 150 / 255.f, 255 / 255.f, 0.9f}};
    const double q = std::max(m_gesture.pixelSize, 1e-9);
    const double half = std::max(4.0 * double(m_sceneRadius), 8000.0 * q);
    const glm::dvec3 &k = kAxes[m_gesture.moveAxisSnap];
    v3d_detail::Accum acc;
    addDashes(acc, bakeOrigin, m_gesture.moveAxisSnapOrigin - half * k, m_gesture.moveAxisSnapOrigin + half * k, 6.0 * q,
              colours[m_gesture.moveAxisSnap], m_previewSegments);
    uploadPreview(acc);
}

void Viewport3D::collectSnapGeometry3D(const UniqueId &id, const Renderable2D &record, std::vector<Seg3D> &segs,
                                       std::vector<glm::dvec3> &centres) const
{
    m_snap->collect(id, record, segs, centres);
}

Snap3DResult Viewport3D::snap3DQuery(const glm::dvec3 &rayOrigin, const glm::dvec3 &rayDir, double pixelSize,
                                     const glm::dvec3 *cursor, const QPointF *hover, const glm::dvec3 *anchor) const
{
    return m_snap->query(rayOrigin, rayDir, pixelSize, cursor, hover, anchor);
}

void Viewport3D::buildDragSnapCandidates(const glm::dvec3 &origin, const glm::dvec3 &direction,
                                         const std::unordered_set<UniqueId> *moving, const UniqueId &dragged)
{
    m_snap->buildDragCandidates(origin, direction, moving, dragged);
}

double Viewport3D::snapDragDelta(double value, double pixelSize, bool *snapped)
{
    return m_snap->snapDragDelta(value, pixelSize, snapped);
}

glm::dvec3 Viewport3D::snapMoveDeltaToAxis(const glm::dvec3 &delta, const glm::dvec3 &rayOrigin,
                                           const glm::dvec3 &rayDir, double pixelSize)
{
    return m_snap->snapMoveToAxis(m_gizmo->moveStartPoint, delta, rayOrigin, rayDir, pixelSize);
}

QPointF Viewport3D::snapOnFacePlane(const QPointF &p, double scale, bool &snapped, int &axisKind, double *score,
                                    const QPointF *anchor) const
{
    return m_snap->snapOnFacePlane(p, scale, snapped, axisKind, score, anchor);
}

} // namespace VRO
