/*
 * Finds the point an orbit turns about by comparing distances along a ray, and keeps a given pivot
 * within reach of the content. underCursor() weighs the scene's hit against the pick service's and
 * turns to nearestBoxHit() when both come up empty; clampToNearestObject() works from distance
 * alone, without a ray. The baked functions wrap these three, converting into document space on
 * the way in and back on the way out. The class keeps only references to its source and pick
 * service, so both must outlive it.
 */
#include "view3d/OrbitPivot.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/SceneObject3D.h"
#include "view3d/PickService.h"
#include "view3d/Viewport3DPick.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// A pivot may lie at most this far from the nearest object (20 m).
constexpr double kPivotReach = 200000.0;
// The first square the clamp asks the spatial index about, and how often
// it doubles it before it gives up.
constexpr double kPivotSearchHalf = 200000.0;
// The last square tried has a half side of 200000 * 2^39, about 1.1e17, so the search ends even if
// the index never returns anything.
constexpr int kPivotSearchSteps = 40;

glm::dvec3 clampIntoBox(const glm::dvec3 &p, const glm::dvec3 &lo, const glm::dvec3 &hi)
{
    glm::dvec3 out;
    // The bounds are sorted on each axis because std::clamp is undefined when the low bound
    // exceeds the high one. A point already inside the box comes back unchanged.
    for (int a = 0; a < 3; ++a)
        out[a] = std::clamp(p[a], std::min(lo[a], hi[a]), std::max(lo[a], hi[a]));
    return out;
}

// The procedural mesh of a picked box, whose own triangles give the exact
// distance; null for anything drawn from a model file.
const SceneObject3D *ownMesh(DocumentObject *object)
{
    // The object may be the 3D object itself or a pair that holds one. A null object passes
    // through both casts and gives null.
    const auto *mesh = qobject_cast<const SceneObject3D *>(object);
    if (!mesh)
        if (const auto *pair = qobject_cast<const ComputedGeometryObject *>(object))
            mesh = pair->threeD();
    return mesh && mesh->meshAssetId().isEmpty() && !mesh->meshVertices().empty() ? mesh : nullptr;
}

} // namespace

OrbitPivot::OrbitPivot(const PickSource &source, const PickService &pick)
    : m_source(source)
    , m_pick(pick)
{
}

std::optional<glm::dvec3> OrbitPivot::nearestBoxHit(const glm::dvec3 &origin, const glm::dvec3 &rayDir) const
{
    const std::vector<MeshPickBox> &boxes = m_source.meshPickBoxes();
    Document *document = m_source.document();
    glm::dvec3 dir;
    if (boxes.empty() || !document || !v3d_detail::unitDirection(rayDir, dir))
        return std::nullopt;
    // A negative value means nothing has been met yet, since 0 is a valid distance.
    double best = -1.0;
    for (const MeshPickBox &box : boxes) {
        double t = 0.0;
        // The box test is the cheap filter; for a box with its own mesh, the distance it gives is
        // then replaced by that of the triangles.
        if (!v3d_detail::rayHitBox(origin, dir, box.min, box.max, t))
            continue;
        // A box is loose about a tilted mesh: its own triangles say where
        // the ray really meets it.
        if (const SceneObject3D *mesh = ownMesh(document->objectById(box.id))) {
            t = v3d_detail::rayHitMeshTriangles(origin, dir, mesh->meshVertices(), mesh->worldMatrix(),
                                                mesh->pivotOffset());
            // A ray that crosses the box but misses its triangles drops this candidate altogether,
            // so something behind it can still win. With triangles met at 140 inside a box entered
            // at 100, another box entered at 120 is the nearer one.
            if (!(t > 0.0))
                continue;
        }
        if (best < 0.0 || t < best)
            best = t;
    }
    if (best < 0.0)
        return std::nullopt;
    return origin + best * dir;
}

std::optional<glm::dvec3> OrbitPivot::underCursor(const std::optional<glm::dvec3> &sceneHit, const glm::dvec3 &origin,
                                                  const glm::dvec3 &rayDir, double wpp) const
{
    glm::dvec3 dir;
    if (!v3d_detail::unitDirection(rayDir, dir))
        return std::nullopt;
    double best = -1.0;
    // The hit is reduced to its distance along the ray, so that it compares with the other pick.
    // One behind the origin counts as 0, and the result lies on the ray even if the hit was
    // slightly off it.
    if (sceneHit)
        best = std::max(0.0, glm::dot(*sceneHit - origin, dir));
    // Only the distance written through the last argument matters here; the return value is
    // dropped. The initial -1 stands for no hit.
    double drawn = -1.0;
    m_pick.leaf(false, QVector3D(), origin, dir, wpp, {}, &drawn);
    if (drawn >= 0.0 && (best < 0.0 || drawn < best))
        best = drawn;
    if (best < 0.0)
        return nearestBoxHit(origin, dir);
    return origin + best * dir;
}

glm::dvec3 OrbitPivot::clampToNearestObject(const glm::dvec3 &pivot) const
{
    const Scene2DRenderer *renderer = m_source.renderer();
    const Document *document = m_source.document();
    // Without a canvas the pivot stays where it is.
    if (!renderer || !document)
        return pivot;
    const std::vector<MeshPickBox> &boxes = m_source.meshPickBoxes();
    const bool haveRecords = !renderer->records.isEmpty();
    if (!haveRecords && boxes.empty())
        return pivot;
    bool found = false;
    double bestSquared = 0.0;
    glm::dvec3 nearest(0.0);
    // Keeps the closest point over all boxes offered, in squared distances to spare a root per
    // box. The separate flag is needed because a pivot inside a box gives a valid distance of 0.
    const auto offer = [&](const glm::dvec3 &lo, const glm::dvec3 &hi) {
        const glm::dvec3 p = clampIntoBox(pivot, lo, hi);
        const glm::dvec3 d = p - pivot;
        const double squared = glm::dot(d, d);
        if (!found || squared < bestSquared) {
            found = true;
            bestSquared = squared;
            nearest = p;
        }
    };
    if (haveRecords) {
        const auto square = [&pivot](double half) {
            return QRectF(pivot.x - half, pivot.y - half, 2.0 * half, 2.0 * half);
        };
        QList<UniqueId> candidates;
        double half = kPivotSearchHalf;
        for (int step = 0; step < kPivotSearchSteps; ++step, half *= 2.0) {
            // A box touching the corner of the square can be 1.41 times the half side away, while
            // one straight along an axis at 1.1 times is outside it. Doubling the square covers
            // both.
            if (!renderer->spatialIndex.query(square(half)).isEmpty()) {
                // Something in the square; the nearest box may still lie
                // just outside it, so ask once more with twice the reach.
                candidates = renderer->spatialIndex.query(square(2.0 * half));
                break;
            }
        }
        for (const UniqueId &id : std::as_const(candidates)) {
            const Renderable2D *record = renderer->records.value(id);
            if (!record || !record->visible || !(record->opacityScale * record->opacity > 0.0))
                continue;
            // The plan distance alone bounds the 3D one: a box no nearer in
            // plan needs no look-up of its heights.
            const QRectF &plan = record->worldBounds;
            // Zero while the pivot lies within the plan extent on that axis; at x = 50 beside a
            // box from 100 to 300 it is -50. Only the square is used, so the sign is irrelevant.
            const double dx = pivot.x - std::clamp(pivot.x, plan.left(), plan.right());
            const double dy = pivot.y - std::clamp(pivot.y, plan.top(), plan.bottom());
            if (found && dx * dx + dy * dy >= bestSquared)
                continue;
            double zb = 0.0, zt = 0.0;
            v3d_detail::recordHeights(
                v3d_detail::recordSceneObject(*document, document->objectById(id), *record), zb, zt);
            offer({plan.left(), plan.top(), zb}, {plan.right(), plan.bottom(), zt});
        }
    }
    for (const MeshPickBox &box : boxes)
        offer(box.min, box.max);
    if (!found)
        return pivot;
    // Returning early within reach also keeps a distance of 0 out of the division below.
    const double d = std::sqrt(bestSquared);
    if (d <= kPivotReach)
        return pivot;
    // Moves the pivot along the line to the nearest point until it is exactly at the reach: 500000
    // away scales by 0.4 and ends 200000 away, in the same direction.
    return nearest + (pivot - nearest) * (kPivotReach / d);
}

namespace {

// A direction takes the axis swap alone, with baked y as document z, and keeps its length;
// positions go through docFromBaked() instead.
glm::dvec3 docFromBakedDir(const QVector3D &d)
{
    return {d.x(), d.z(), d.y()};
}

} // namespace

QVariant OrbitPivot::bakedUnderCursor(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                      const QVector3D &rayDir, double wpp) const
{
    // scenePos is read only when hit is set, so a caller without a hit may pass any position.
    const std::optional<glm::dvec3> pivot =
        underCursor(hit ? std::optional(m_source.docFromBaked(scenePos)) : std::nullopt,
                    m_source.docFromBaked(rayOrigin), docFromBakedDir(rayDir), wpp);
    return pivot ? QVariant::fromValue(m_source.bakedFromDoc(*pivot)) : QVariant();
}

QVariant OrbitPivot::bakedBoxHit(const QVector3D &rayOrigin, const QVector3D &rayDir) const
{
    const std::optional<glm::dvec3> pivot = nearestBoxHit(m_source.docFromBaked(rayOrigin), docFromBakedDir(rayDir));
    return pivot ? QVariant::fromValue(m_source.bakedFromDoc(*pivot)) : QVariant();
}

QVector3D OrbitPivot::bakedClamp(const QVector3D &pivot) const
{
    return m_source.bakedFromDoc(clampToNearestObject(m_source.docFromBaked(pivot)));
}

} // namespace VRO
