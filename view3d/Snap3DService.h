#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/Snap3D.h"

#include <QList>
#include <QPointF>

#include <glm/vec3.hpp>

#include <unordered_set>
#include <vector>

namespace VRO {

class Document;
class Scene2DRenderer;
class SnapEngine;
struct GestureSession;
struct Renderable2D;

// What 3D snapping reads of the view: the source canvas's records and its
// snap engine, whose switches and strengths it takes as its own.
class SnapSource
{
public:
    virtual ~SnapSource() = default;
    // Null while the view has no source canvas.
    virtual Scene2DRenderer *renderer() const = 0;
    virtual Document *document() const = 0;
    virtual const SnapEngine *snapEngine() const = 0;
};

// 3D snapping over the source canvas's records, document coordinates
// throughout: the snap query near a pointer ray, the points a drag along a
// line may snap to, a free move held to the world axis near the pointer,
// and the segments of the drawn objects that lie in a face's plane.
class Snap3DService
{
public:
    // A pointer this many pixels off a point snaps to it.
    static constexpr double kSnapPixels = 12.0;

    struct Seg3D
    {
        glm::dvec3 a{0.0};
        glm::dvec3 b{0.0};
    };
    struct PlaneSeg
    {
        QPointF a;
        QPointF b;
    };

    // The gesture's axis lock and drag line, the acquired points and the
    // draw plane are read as they stand at each call.
    Snap3DService(const SnapSource &source, GestureSession &gesture, const QList<AcquiredPoint3D> &acquired,
                  const DrawPlane3D &plane);

    // A record's edges (its sides too when raised) and the centres of its
    // faces, as it stands in 3D.
    void collect(const UniqueId &id, const Renderable2D &record, std::vector<Seg3D> &segs,
                 std::vector<glm::dvec3> &centres) const;
    Snap3DResult query(const glm::dvec3 &rayOrigin, const glm::dvec3 &rayDir, double pixelSize,
                       const glm::dvec3 *cursor, const QPointF *hover, const glm::dvec3 *anchor) const;
    // Into the gesture: the points near the drag's start, at their distance
    // along the line, leaving out what moves.
    void buildDragCandidates(const glm::dvec3 &origin, const glm::dvec3 &direction,
                             const std::unordered_set<UniqueId> *moving, const UniqueId &dragged);
    double snapDragDelta(double value, double pixelSize, bool *snapped);
    // A free move from `start` restricted to the world axis through it that
    // passes within 12 pixels of the pointer ray.
    glm::dvec3 snapMoveToAxis(const glm::dvec3 &start, const glm::dvec3 &delta, const glm::dvec3 &rayOrigin,
                              const glm::dvec3 &rayDir, double pixelSize);
    // The edges of the drawn objects that lie in the draw plane, in its own
    // coordinates, for drawing on faces; none on the ground.
    void buildFacePlaneCache();
    const std::vector<PlaneSeg> &facePlaneCache() const { return m_facePlaneSegs; }
    QPointF snapOnFacePlane(const QPointF &p, double scale, bool &snapped, int &axisKind, double *score,
                            const QPointF *anchor) const;

private:
    const SnapSource &m_source;
    GestureSession &m_gesture;
    const QList<AcquiredPoint3D> &m_acquired;
    const DrawPlane3D &m_plane;
    std::vector<PlaneSeg> m_facePlaneSegs;
};

} // namespace VRO
