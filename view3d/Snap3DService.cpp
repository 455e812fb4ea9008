/*
 * Finds what a pointer should snap to in the 3D view: targets near a ray, stops along a drag
 * direction, a document axis for a free move, and points on a tilted or upright drawing plane.
 * Geometry comes from the 2D renderer's records, which are lifted into space as edges and face
 * centres. Two pairs of calls depend on order: buildDragCandidates fills the list in the gesture
 * session that snapDragDelta searches, and buildFacePlaneCache fills the segments that
 * snapOnFacePlane reads. The snap engine supplies the switches and strengths for the scored
 * searches.
 */
#include "view3d/Snap3DService.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "tools/SnapEngine.h"
#include "view3d/Gizmo3DController.h"
#include "view3d/GestureSession.h"
#include "view3d/Viewport3DInternal.h"
#include "view3d/Viewport3DPick.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kSnapPixels = Snap3DService::kSnapPixels;
constexpr int kMaxQueryIds = 255;
constexpr int kMaxDragObjects = 128;
// Like the caps on ids and plane segments, this one is tested after adding and not before, so a
// list can end somewhat above it.
constexpr size_t kMaxDragCandidates = 8000;
constexpr size_t kMaxPlaneSegs = 6000;

// The index into this table is the axis number used for axisLock, moveAxisSnap and
// Snap3DResult::axis.
const glm::dvec3 kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Keeps the best of the points offered for one ray, writing straight into the caller's result.
// `dir` must have unit length, or the distance taken from the cross product is scaled by it.
struct Scorer
{
    const glm::dvec3 &origin;
    const glm::dvec3 &dir;
    double pixelSize;
    Snap3DResult &best;

    void offer(const glm::dvec3 &p, double weight, Snap3DKind kind, const UniqueId &source, int axis = -1,
               const glm::dvec3 &guide = glm::dvec3(0.0)) const
    {
        const glm::dvec3 v = p - origin;
        // Points behind the start of the ray do not count, though the line through it may pass
        // close to them.
        if (glm::dot(v, dir) < 0.0)
            return;
        const double d = glm::length(glm::cross(v, dir)) / pixelSize;
        // Written as a negation so that a distance that is not a number is turned away as well.
        if (!(d <= kSnapPixels))
            return;
        // Score falls with the distance in pixels, but below 0.75 pixels it stays level, so that
        // strength decides between points right under the pointer. Weight 3 at 1.5 pixels scores 2
        // and beats weight 1 at 0.2 pixels, which scores 1.33.
        const double score = weight / std::max(0.75, d);
        // A tie keeps the earlier offer, so the order of the calls matters. As the best score
        // starts at 0, a weight of 0 cannot snap.
        if (!(score > best.score))
            return;
        best.snapped = true;
        best.point = p;
        best.score = score;
        best.kind = kind;
        const bool axial = kind == Snap3DKind::AxisExtension || kind == Snap3DKind::AxisIntersection;
        best.axis = axial ? axis : -1;
        best.guideOrigin = axial ? guide : glm::dvec3(0.0);
        best.source = source;
    }
};

// Polygons of at least three points whose ends meet.
bool isClosed(const QPolygonF &poly)
{
    return poly.size() > 2 && poly.first() == poly.last();
}

// Shared by collect and buildFacePlaneCache, so that both snap to the same set of records.
bool contributes(const Renderable2D &record)
{
    return record.isShown() && !record.projected;
}

SceneObject *recordObject(const Document *document, const UniqueId &id, const Renderable2D &record)
{
    return document ? v3d_detail::recordSceneObject(*document, document->objectById(id), record) : nullptr;
}

} // namespace

Snap3DService::Snap3DService(const SnapSource &source, GestureSession &gesture, const QList<AcquiredPoint3D> &acquired,
                             const DrawPlane3D &plane)
    : m_source(source)
    , m_gesture(gesture)
    , m_acquired(acquired)
    , m_plane(plane)
{
}

// Adds the edges and face centres of a record to the two lists, which the caller has to clear. A
// raised square, closed with 5 points, gives 4 lower, 4 upper and 4 upright edges, and as centres
// its 4 sides, its bottom and its top.
void Snap3DService::collect(const UniqueId &id, const Renderable2D &record, std::vector<Seg3D> &segs,
                            std::vector<glm::dvec3> &centres) const
{
    if (!contributes(record))
        return;
    const v3d_detail::RecordFrame frame(recordObject(m_source.document(), id, record));
    const double h = frame.h;
    const auto at = [&frame](const QPointF &p, double z) { return frame.at(p, z); };
    // A negative height counts as raised too.
    const bool raised = h != 0.0;
    for (const QPolygonF &poly : record.worldPath.toSubpathPolygons()) {
        const qsizetype n = poly.size();
        if (n < 2)
            continue;
        const bool closed = isClosed(poly);
        for (qsizetype i = 0; i + 1 < n; ++i) {
            segs.push_back({at(poly[i], 0.0), at(poly[i + 1], 0.0)});
            if (raised) {
                segs.push_back({at(poly[i], h), at(poly[i + 1], h)});
                centres.push_back((at(poly[i], 0.0) + at(poly[i + 1], 0.0) + at(poly[i], h) + at(poly[i + 1], h))
                                  / 4.0);
            }
        }
        if (raised) {
            // A closed polygon repeats its first point at the end; leaving that one out avoids a
            // doubled upright edge.
            const qsizetype m = closed ? n - 1 : n;
            for (qsizetype k = 0; k < m; ++k)
                segs.push_back({at(poly[k], 0.0), at(poly[k], h)});
        }
        if (closed) {
            // The shoelace sums: a2 is twice the signed area, so the centroid is the sum over 3 *
            // a2, and the sign of the winding cancels out. For the square from (0, 0) to (2, 2),
            // a2 is 8 and cx is 24, which gives x = 1.
            double a2 = 0.0, cx = 0.0, cy = 0.0;
            for (qsizetype i = 0; i + 1 < n; ++i) {
                const double c = poly[i].x() * poly[i + 1].y() - poly[i + 1].x() * poly[i].y();
                a2 += c;
                cx += (poly[i].x() + poly[i + 1].x()) * c;
                cy += (poly[i].y() + poly[i + 1].y()) * c;
            }
            // An outline with next to no area, such as a line run back over itself, has no usable
            // centroid and would divide by nearly zero.
            if (std::abs(a2) > 1e-9) {
                const QPointF centroid(cx / (3.0 * a2), cy / (3.0 * a2));
                centres.push_back(at(centroid, 0.0));
                if (raised)
                    centres.push_back(at(centroid, h));
            }
        }
    }
}

// Scores the targets around a ray and returns the best one. `cursor` and `hover` are places in
// plan around which records are looked up; without both, only the anchor and the acquired points
// remain. `pixelSize` is the size of a pixel in document units and must be above zero.
Snap3DResult Snap3DService::query(const glm::dvec3 &origin, const glm::dvec3 &dir, double pixelSize,
                                  const glm::dvec3 *cursor, const QPointF *hover, const glm::dvec3 *anchor) const
{
    Snap3DResult best;
    const SnapEngine *engine = m_source.snapEngine();
    const Scene2DRenderer *source = m_source.renderer();
    if (!source || !engine || !engine->enabled || !(pixelSize > 0.0))
        return best;
    // Holds a reference to `best`, so each offer below updates the value returned.
    const Scorer score{origin, dir, pixelSize, best};
    const Scene2DRenderer &renderer = *source;

    // A set, since the squares around cursor and hover can overlap and find the same record twice.
    QSet<UniqueId> ids;
    const double r = std::max(1.0, 2.0 * kSnapPixels * pixelSize);
    const auto gather = [&](const QPointF &c) {
        for (const UniqueId &id : renderer.spatialIndex.query(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r))) {
            ids.insert(id);
            if (ids.size() > kMaxQueryIds)
                return;
        }
    };
    if (cursor)
        gather(QPointF(cursor->x, cursor->y));
    if (hover)
        gather(*hover);

    std::vector<Seg3D> segs;
    std::vector<glm::dvec3> centres;
    for (const UniqueId &id : std::as_const(ids)) {
        // The spatial index may give an id that has no record.
        const Renderable2D *record = renderer.records.value(id);
        if (!record)
            continue;
        segs.clear();
        centres.clear();
        collect(id, *record, segs, centres);
        for (const Seg3D &s : segs) {
            if (engine->endpoints) {
                score.offer(s.a, engine->endpointStrength, Snap3DKind::Endpoint, id);
                score.offer(s.b, engine->endpointStrength, Snap3DKind::Endpoint, id);
            }
            if (engine->midpoints)
                score.offer((s.a + s.b) / 2.0, engine->midpointStrength, Snap3DKind::Midpoint, id);
            if (engine->onLine) {
                // The point of the segment nearest to the ray. `den` is the squared length of the
                // segment as seen along the ray, near zero when the segment has no length or runs
                // along it. For a ray from (1, 0, 10) straight down and a segment from (0, 0, 0)
                // to (4, 0, 0), e is 0, den is 16 and t is 4 / 16, which gives (1, 0, 0).
                const glm::dvec3 hv = s.b - s.a;
                const double e = glm::dot(dir, hv);
                const double den = glm::dot(hv, hv) - e * e;
                if (den > 1e-12) {
                    const glm::dvec3 w0 = s.a - origin;
                    const double t = std::clamp((glm::dot(w0, dir) * e - glm::dot(w0, hv)) / den, 0.0, 1.0);
                    score.offer(s.a + t * hv, engine->onLineStrength, Snap3DKind::OnLine, id);
                }
            }
        }
        // Face centres have no switch of their own; they go by the one for midpoints and its
        // strength.
        if (engine->midpoints)
            for (const glm::dvec3 &c : centres)
                score.offer(c, engine->midpointStrength, Snap3DKind::FaceCentre, id);
    }
    // This switch also rules the anchor, the acquired points and the intersections, all of which
    // are offered below.
    if (!engine->axisExtensions)
        return best;

    // An axis line outweighs an edge at the same distance, twice over normally and four times when
    // the gesture is locked to it.
    const auto axisWeight = [&](int k) { return (k == m_gesture.axisLock ? 4.0 : 2.0) * engine->onLineStrength; };
    const auto offerAxes = [&](const glm::dvec3 &p, const UniqueId &source, bool forAnchor) {
        for (int k = 0; k < 3; ++k) {
            // With a lock only that axis is offered, even if it leaves the drawing plane.
            if (m_gesture.axisLock >= 0 && m_gesture.axisLock <= 2) {
                if (k != m_gesture.axisLock)
                    continue;
            } else if (forAnchor) {
                // The sum is the squared length of the axis as it falls on the plane. On the
                // ground plane it is 1 for x and y and 0 for z, so an unlocked anchor offers no
                // vertical line there.
                const double du = glm::dot(kAxes[k], m_plane.uAxis), dv = glm::dot(kAxes[k], m_plane.vAxis);
                if (!(du * du + dv * dv > 1e-9))
                    continue;
            }
            double t = 0.0;
            if (!Gizmo3DController::paramAlongAxis(p, kAxes[k], origin, dir, t))
                continue;
            // `p` goes along as the origin of the guide from which the axis line starts.
            score.offer(p + t * kAxes[k], axisWeight(k), Snap3DKind::AxisExtension, source, k, p);
        }
    };
    const UniqueId none = UniqueId::createNull();
    if (anchor) {
        score.offer(*anchor, engine->endpointStrength, Snap3DKind::AcquiredPoint, none);
        offerAxes(*anchor, none, true);
    }
    for (const AcquiredPoint3D &q : m_acquired) {
        score.offer(q.position, q.weight, Snap3DKind::AcquiredPoint, q.source);
        offerAxes(q.position, q.source, false);
    }
    // Only the first two acquired points are paired.
    if (engine->intersections && m_acquired.size() >= 2) {
        const AcquiredPoint3D &a = m_acquired[0];
        const AcquiredPoint3D &b = m_acquired[1];
        const int pairs[6][2] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
        for (const auto &pair : pairs) {
            const int i = pair[0];
            // The three axis numbers add up to 3, so this is the axis not in the pair. The points
            // must agree on it within one unit, or their axis lines would pass each other.
            const int third = 3 - pair[0] - pair[1];
            if (std::abs(a.position[third] - b.position[third]) > 1.0)
                continue;
            // Runs from `a` along axis i until level with `b`. With a = (0, 0, 0) and b = (5, 3,
            // 0), the pair {0, 1} gives (5, 0, 0) and {1, 0} gives (0, 3, 0), while the others
            // fail the check above.
            glm::dvec3 meet = a.position;
            meet[i] = b.position[i];
            score.offer(meet, engine->intersectionStrength, Snap3DKind::AxisIntersection, a.source, i, a.position);
        }
    }
    return best;
}

// Gathers the points a drag along `direction` can stop at. `direction` must have unit length, so
// that a candidate's t is a distance from `origin` and can be compared with the drag value.
void Snap3DService::buildDragCandidates(const glm::dvec3 &origin, const glm::dvec3 &direction,
                                        const std::unordered_set<UniqueId> *moving, const UniqueId &dragged)
{
    // Cleared before the early return, so that candidates of an earlier drag do not live on when
    // snapping is off.
    m_gesture.snapCandidates.clear();
    m_gesture.dragOrigin = origin;
    m_gesture.dragDirection = direction;
    m_gesture.snapHit = false;
    const SnapEngine *engine = m_source.snapEngine();
    const Scene2DRenderer *source = m_source.renderer();
    if (!source || !engine || !engine->enabled)
        return;
    const Scene2DRenderer &renderer = *source;
    double r = 20000.0;
    // A large object searches further: one of 6000 by 8000 has a diagonal of 10000 and gets a
    // radius of 30000.
    if (!dragged.isNull())
        if (const Renderable2D *record = renderer.records.value(dragged))
            r = std::max(r, 3.0 * std::hypot(record->worldBounds.width(), record->worldBounds.height()));
    std::vector<std::pair<double, const Renderable2D *>> near;
    for (const UniqueId &id : renderer.spatialIndex.query(QRectF(origin.x - r, origin.y - r, 2 * r, 2 * r))) {
        const Renderable2D *record = renderer.records.value(id);
        if (!record)
            continue;
        const UniqueId &owner = record->hitOwnerId;
        // What moves along with the drag must not be a target, or the drag would snap to its own
        // geometry. The same goes for the moving set below, and in both cases a record counts
        // through its owner too.
        if (!dragged.isNull() && (id == dragged || owner == dragged))
            continue;
        if (moving && (moving->count(id) || (!owner.isNull() && moving->count(owner))))
            continue;
        const QPointF c = record->worldBounds.center();
        // The squared distance in plan is enough for ranking.
        near.emplace_back((c.x() - origin.x) * (c.x() - origin.x) + (c.y() - origin.y) * (c.y() - origin.y), record);
    }
    // Puts the nearest records in front without sorting them, which costs less than a full sort
    // and leaves them in no set order.
    if (near.size() > size_t(kMaxDragObjects)) {
        std::nth_element(near.begin(), near.begin() + kMaxDragObjects, near.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        near.resize(kMaxDragObjects);
    }
    std::vector<Seg3D> segs;
    std::vector<glm::dvec3> centres;
    const auto add = [this](const glm::dvec3 &p) {
        // t is how far along the drag direction the point lies; its distance sideways plays no
        // part.
        m_gesture.snapCandidates.push_back({p, glm::dot(p - m_gesture.dragOrigin, m_gesture.dragDirection)});
    };
    for (const auto &[distance, record] : near) {
        if (m_gesture.snapCandidates.size() > kMaxDragCandidates)
            break;
        segs.clear();
        centres.clear();
        collect(record->id, *record, segs, centres);
        for (const Seg3D &s : segs) {
            if (engine->endpoints) {
                add(s.a);
                add(s.b);
            }
            if (engine->midpoints)
                add((s.a + s.b) / 2.0);
        }
        if (engine->midpoints)
            for (const glm::dvec3 &c : centres)
                add(c);
    }
}

// Replaces the drag value with the nearest candidate's t, or returns it unchanged when none is
// within reach. With candidates at 100 and 130 a value of 104 becomes 100, given a tolerance above
// 4.
double Snap3DService::snapDragDelta(double value, double pixelSize, bool *snapped)
{
    if (snapped)
        *snapped = false;
    // Reset on each call, so that the hit of the previous pointer move does not linger.
    m_gesture.snapHit = false;
    if (m_gesture.snapCandidates.empty() || !(pixelSize > 0.0))
        return value;
    const double tolerance = kSnapPixels * pixelSize;
    const DragSnapCandidate *best = nullptr;
    double bestDistance = tolerance;
    for (const DragSnapCandidate &c : m_gesture.snapCandidates) {
        const double d = std::abs(c.t - value);
        if (d < bestDistance) {
            bestDistance = d;
            best = &c;
        }
    }
    if (!best)
        return value;
    m_gesture.snapHit = true;
    m_gesture.snapPoint = best->point;
    // The foot of the candidate on the drag line, which differs from snapPoint whenever the
    // candidate lies off that line.
    m_gesture.snapAxisPoint = m_gesture.dragOrigin + best->t * m_gesture.dragDirection;
    if (snapped)
        *snapped = true;
    return best->t;
}

// Pulls a free move onto the document axis through `start` that passes closest to the pointer ray,
// if one is within reach. `rayDir` must have unit length for the distance to hold.
glm::dvec3 Snap3DService::snapMoveToAxis(const glm::dvec3 &start, const glm::dvec3 &delta, const glm::dvec3 &rayOrigin,
                                         const glm::dvec3 &rayDir, double pixelSize)
{
    m_gesture.moveAxisSnap = -1;
    int best = -1;
    double bestDistance = kSnapPixels;
    double bestT = 0.0;
    for (int k = 0; k < 3; ++k) {
        double t = 0.0;
        if (!Gizmo3DController::paramAlongAxis(start, kAxes[k], rayOrigin, rayDir, t))
            continue;
        const glm::dvec3 p = start + t * kAxes[k];
        // The lower bound keeps a pixel size of zero from dividing by zero.
        const double d = glm::length(glm::cross(p - rayOrigin, rayDir)) / std::max(1e-9, pixelSize);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
            bestT = t;
        }
    }
    if (best < 0)
        return delta;
    m_gesture.moveAxisSnap = best;
    m_gesture.moveAxisSnapOrigin = start;
    // The given delta is dropped entirely: with axis 0 and bestT 250 the move becomes (250, 0, 0).
    return bestT * kAxes[best];
}

// Collects the edges that lie in the drawing plane, in plane coordinates. They belong to the plane
// and records as they stand now, so a change of either calls for a new build. On the ground plane
// the cache stays empty.
void Snap3DService::buildFacePlaneCache()
{
    m_facePlaneSegs.clear();
    const Scene2DRenderer *renderer = m_source.renderer();
    if (!renderer || m_plane.isGround)
        return;
    const DrawPlane3D &plane = m_plane;
    // Signed distance from the plane in document units, given a normal of unit length.
    const auto distance = [&plane](const glm::dvec3 &p) { return glm::dot(plane.normal, p - plane.origin); };
    const auto toPlane = [&plane](const glm::dvec3 &p) {
        return QPointF(glm::dot(plane.uAxis, p - plane.origin), glm::dot(plane.vAxis, p - plane.origin));
    };
    // All corners more than a unit to one side: nothing of it lies in the plane.
    const auto oneSide = [&](const QRectF &b, double z0, double z1) {
        bool above = true, below = true;
        for (const double z : {z0, z1})
            for (const QPointF &c : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()}) {
                const double d = distance({c.x(), c.y(), z});
                above = above && d > 1.0;
                below = below && d < -1.0;
            }
        return above || below;
    };
    // An upright plane's normal has no z part, so height does not affect the distance and one test
    // at z = 0 can drop a record before its frame is worked out.
    const bool vertical = std::abs(plane.normal.z) < 1e-9;
    for (auto it = renderer->records.cbegin(); it != renderer->records.cend(); ++it) {
        if (m_facePlaneSegs.size() > kMaxPlaneSegs)
            break;
        const Renderable2D &record = **it;
        if (!contributes(record))
            continue;
        const QRectF b = record.worldBounds;
        if (vertical && oneSide(b, 0.0, 0.0))
            continue;
        const v3d_detail::RecordFrame frame(recordObject(m_source.document(), it.key(), record));
        // The height may be negative: base 100 and height -40 span 60 to 100.
        double zmin = std::min(frame.base, frame.base + frame.h), zmax = std::max(frame.base, frame.base + frame.h);
        if (frame.tilted) {
            // A tilted record can reach beyond its base and height, so the span grows both ways:
            // with height 30 and a box of 60 by 80, by 30 + 50 = 80.
            const double widen = std::abs(frame.h) + 0.5 * std::hypot(b.width(), b.height());
            zmin -= widen;
            zmax += widen;
        }
        if (oneSide(b, zmin, zmax))
            continue;
        const auto add = [&](const glm::dvec3 &a, const glm::dvec3 &c) {
            // Both ends must be within a unit of the plane, so an edge that merely crosses it is
            // left out.
            if (std::abs(distance(a)) <= 1.0 && std::abs(distance(c)) <= 1.0)
                m_facePlaneSegs.push_back({toPlane(a), toPlane(c)});
        };
        // The same lower, upper and upright edges that collect makes, but no face centres.
        const double h = frame.h;
        for (const QPolygonF &poly : record.worldPath.toSubpathPolygons()) {
            const qsizetype n = poly.size();
            if (n < 2)
                continue;
            for (qsizetype i = 0; i + 1 < n; ++i) {
                add(frame.at(poly[i], 0.0), frame.at(poly[i + 1], 0.0));
                if (h != 0.0)
                    add(frame.at(poly[i], h), frame.at(poly[i + 1], h));
            }
            if (h != 0.0) {
                const qsizetype m = isClosed(poly) ? n - 1 : n;
                for (qsizetype k = 0; k < m; ++k)
                    add(frame.at(poly[k], 0.0), frame.at(poly[k], h));
            }
        }
    }
}

// Snaps `p`, in plane coordinates, to the cached segments and to guide lines through `anchor`.
// `scale` is pixels per plane unit. `axisKind` tells which guide was hit: 0 and 1 run along the
// plane's axes, 2 and 3 along its diagonals, and -1 is anything else.
QPointF Snap3DService::snapOnFacePlane(const QPointF &p, double scale, bool &snapped, int &axisKind, double *score,
                                       const QPointF *anchor) const
{
    snapped = false;
    axisKind = -1;
    if (score)
        *score = 0.0;
    const SnapEngine *engine = m_source.snapEngine();
    if (!m_source.renderer() || !engine || !engine->enabled)
        return p;
    // A scale near zero takes a fixed, very large tolerance in place of the division.
    const double tol = scale < 1e-12 ? 1.2e13 : kSnapPixels / scale;
    double best = 0.0;
    QPointF bestPoint = p;
    int bestKind = -1;
    const auto offer = [&](const QPointF &c, double weight, int kind) {
        const double d = std::hypot(c.x() - p.x(), c.y() - p.y());
        if (!(d <= tol))
            return;
        // The same scoring as Scorer::offer, with the distance measured in the plane.
        const double s = weight / std::max(0.75, d * scale);
        if (!(s > best))
            return;
        best = s;
        bestPoint = c;
        bestKind = kind;
    };
    // With an anchor the guides work even when the cache is empty.
    const bool axes = engine->axisExtensions && anchor;
    if (m_facePlaneSegs.empty() && !axes)
        return p;
    for (const PlaneSeg &s : m_facePlaneSegs) {
        // Drops a segment whose box, widened by the tolerance, misses the point, before the dearer
        // distances are taken.
        if (std::min(s.a.x(), s.b.x()) > p.x() + tol || std::max(s.a.x(), s.b.x()) < p.x() - tol
            || std::min(s.a.y(), s.b.y()) > p.y() + tol || std::max(s.a.y(), s.b.y()) < p.y() - tol)
            continue;
        if (engine->endpoints) {
            offer(s.a, engine->endpointStrength, -1);
            offer(s.b, engine->endpointStrength, -1);
        }
        if (engine->midpoints)
            offer((s.a + s.b) / 2.0, engine->midpointStrength, -1);
        if (engine->onLine) {
            const QPointF ab = s.b - s.a;
            const double len2 = QPointF::dotProduct(ab, ab);
            if (len2 > 1e-18) {
                // The foot of p on the segment, held between its ends: for (0, 0) to (10, 0) and p
                // = (3, 1), t is 0.3 and the point is (3, 0).
                const double t = std::clamp(QPointF::dotProduct(p - s.a, ab) / len2, 0.0, 1.0);
                offer(s.a + t * ab, engine->onLineStrength, -1);
            }
        }
    }
    if (axes) {
        const QPointF &a = *anchor;
        // A plane axis that runs along a document axis gets no guide here; query offers the
        // document's axes through its own anchor.
        const auto aligned = [](const glm::dvec3 &axis) {
            return std::abs(axis.x) > 0.999 || std::abs(axis.y) > 0.999 || std::abs(axis.z) > 0.999;
        };
        const double w = 2.0 * engine->onLineStrength;
        if (!aligned(m_plane.uAxis))
            offer(QPointF(p.x(), a.y()), w, 0);
        if (!aligned(m_plane.vAxis))
            offer(QPointF(a.x(), p.y()), w, 1);
        const double r = std::sqrt(0.5);
        // Projects p onto the two diagonals through the anchor: from (0, 0), p = (4, 2) lands on
        // (3, 3) for kind 2. The directions need unit length, hence the root of a half.
        for (const auto &[e, kind] : {std::pair{QPointF(r, r), 2}, std::pair{QPointF(r, -r), 3}})
            offer(a + QPointF::dotProduct(p - a, e) * e, w, kind);
        offer(a, engine->endpointStrength, -1);
    }
    // Nothing was in reach, so p goes back unchanged with the outputs as reset at the top.
    if (!(best > 0.0))
        return p;
    snapped = true;
    axisKind = bestKind;
    if (score)
        *score = best;
    return bestPoint;
}

} // namespace VRO
