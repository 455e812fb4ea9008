// Ray picking: the document object under a cursor ray, found by testing the
// ray in doubles against every drawn record lifted into its 3D shape, the
// pick boxes and meshes of 3D objects, and what Qt Quick 3D's own pick saw.
// Qt's pick alone sees only merged geometry and skips back faces.
#include "view3d/PickService.h"

#include "view3d/Viewport3DPick.h"
#include "view3d/TagElevation.h"

#include "render2d/PathTessellator.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "scene/data/rig/SphereObject.h"
#include "mesh/model/GlbMesh.h"
#include "view3d/Viewport3DInternal.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace VRO {

namespace v3d_detail {

namespace {

constexpr double kParallel = 1e-12;

// Narrows [t0, t1] by one slab; an axis the ray runs along needs the origin
// within the slab, edges included.
bool slab(double o, double d, double lo, double hi, double &t0, double &t1)
{
    if (std::abs(d) < kParallel)
        return o >= lo && o <= hi;
    double a = (lo - o) / d, b = (hi - o) / d;
    // A ray running towards smaller values meets the high side first. From 10 with direction -1
    // the slab 2 to 5 gives a = 8 and b = 5, swapped to the span 5 to 8.
    if (a > b)
        std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    // Equality passes, so a box without thickness on one axis can still be hit.
    return t0 <= t1;
}

double cross2(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

// Looks at the side of each edge the point lies on. Mixed signs mean outside; a zero is neither
// sign, so points on an edge count as inside, and either winding works. For (0,0), (4,0), (0,4)
// and the point (1,1) the values are 4, 8 and 4: inside.
bool triangleContains(double x, double y, double ax, double ay, double bx, double by, double cx, double cy)
{
    const double d1 = cross2(bx - ax, by - ay, x - ax, y - ay);
    const double d2 = cross2(cx - bx, cy - by, x - bx, y - by);
    const double d3 = cross2(ax - cx, ay - cy, x - cx, y - cy);
    const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
    const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
    return !(negative && positive);
}

} // namespace

// Gives the level a record starts at and the level its extrusion ends at, both 0 without an
// object. A negative extrusion puts zt below zb, so callers must not take the pair as sorted.
void recordHeights(const SceneObject *object, double &zb, double &zt)
{
    zb = zt = 0.0;
    if (!object)
        return;
    zb = zt = recordElevation(object);
    if (const auto *shape = qobject_cast<const SceneObject2D *>(object))
        zt = zb + shape->extrudeHeight();
}

// Prefers the object that bears the record's own id. Where that is no scene object, the record's
// hit owner stands in, and null is returned if there is none of that kind.
SceneObject *recordSceneObject(const Document &document, DocumentObject *underId, const Renderable2D &record)
{
    if (auto *object = qobject_cast<SceneObject *>(underId))
        return object;
    if (record.hitOwnerId.isNull())
        return nullptr;
    return qobject_cast<SceneObject *>(document.objectById(record.hitOwnerId));
}

// Clips the ray against the three axes in turn. The corners may come in either order. The span
// starts at 0, so a box behind the origin is a miss and an origin inside the box gives t = 0. On a
// miss t is left as it was.
bool rayHitBox(const glm::dvec3 &origin, const glm::dvec3 &dir, const glm::dvec3 &lo, const glm::dvec3 &hi, double &t)
{
    double t0 = 0.0, t1 = std::numeric_limits<double>::max();
    for (int a = 0; a < 3; ++a)
        if (!slab(origin[a], dir[a], std::min(lo[a], hi[a]), std::max(lo[a], hi[a]), t0, t1))
            return false;
    t = t0;
    return true;
}

bool rayHitDocBox(const glm::dvec3 &origin, const glm::dvec3 &dir, const QRectF &plan, double z0, double z1, double &t)
{
    const QRectF r = plan.normalized();
    return rayHitBox(origin, dir, {r.left(), r.top(), z0}, {r.right(), r.bottom(), z1}, t);
}

// Finds the point of the segment nearest to the ray's line, returns the gap and sets t to the
// distance along the ray. The direction must have unit length. A ray from zero along x and the
// segment (5,-1,2) to (5,3,2) give u = 0.25, the point (5,0,2), t = 5 and a gap of 2. A segment
// behind the origin yields a negative t, which callers have to reject.
double raySegDistance(const glm::dvec3 &origin, const glm::dvec3 &dir, const glm::dvec3 &a, const glm::dvec3 &b,
                      double &t)
{
    const glm::dvec3 s = b - a;
    const double m = glm::dot(dir, s);
    const double w = glm::dot(s, s) - m * m;
    const glm::dvec3 ao = a - origin;
    double u = 0.0;
    // A segment parallel to the ray, or one shrunk to a point, would divide by nearly zero. Its
    // start is used then, as the gap is the same all along it.
    if (w > 1e-12)
        u = std::clamp((glm::dot(ao, dir) * m - glm::dot(ao, s)) / w, 0.0, 1.0);
    const glm::dvec3 q = a + u * s;
    t = glm::dot(q - origin, dir);
    return glm::length(q - (origin + t * dir));
}

bool unitDirection(const glm::dvec3 &d, glm::dvec3 &out)
{
    const double length = glm::length(d);
    // The negated comparison also turns away NaN, and the second test an infinite length, so the
    // output is written only for a direction that can be normalised.
    if (!(length >= 1e-12) || !std::isfinite(length))
        return false;
    out = d / length;
    return true;
}

// Undoes the bake's layout: the scene's y is height and its z is document y. With a bake origin of
// (1000, 2000) the baked point (5, 300, 7) becomes (1005, 2007, 300). The direction swaps axes but
// is not shifted. The origin is written even when the direction is refused.
bool rayFromBaked(const QPointF &bakeOrigin, double ox, double oy, double oz, double dx, double dy, double dz,
                  glm::dvec3 &origin, glm::dvec3 &dir)
{
    origin = glm::dvec3(ox + bakeOrigin.x(), oz + bakeOrigin.y(), oy);
    return unitDirection(glm::dvec3(dx, dz, dy), dir);
}

// Vertices are a flat list of x, y pairs and each three indices form a triangle. A triangle with
// an index beyond the pairs is skipped rather than read.
bool meshContains2D(const SolidFillMesh &mesh, double x, double y)
{
    const auto &v = mesh.vertices;
    const auto &idx = mesh.indices;
    if (idx.size() < 3)
        return false;
    const qsizetype points = v.size() / 2;
    for (qsizetype i = 0; i + 2 < idx.size(); i += 3) {
        const quint32 a = idx[i], b = idx[i + 1], c = idx[i + 2];
        if (a >= quint32(points) || b >= quint32(points) || c >= quint32(points))
            continue;
        if (triangleContains(x, y, v[2 * a], v[2 * a + 1], v[2 * b], v[2 * b + 1], v[2 * c], v[2 * c + 1]))
            return true;
    }
    return false;
}

// Intersects the ray with each triangle of a soup, three vertices apiece, and returns the nearest
// positive distance or -1. Vertices are stored about the pivot, so it is taken off before the
// world matrix applies. The sign of det is not tested, so back faces count as well.
double rayHitMeshTriangles(const glm::dvec3 &origin, const glm::dvec3 &dir, const std::vector<glm::dvec3> &vertices,
                           const glm::dmat4 &world, const glm::dvec3 &pivot)
{
    double best = -1.0;
    const auto place = [&](const glm::dvec3 &p) { return glm::dvec3(world * glm::dvec4(p - pivot, 1.0)); };
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const glm::dvec3 A = place(vertices[i]), B = place(vertices[i + 1]), C = place(vertices[i + 2]);
        const glm::dvec3 e1 = B - A, e2 = C - A;
        const glm::dvec3 pv = glm::cross(dir, e2);
        const double det = glm::dot(e1, pv);
        if (std::abs(det) < kParallel)
            continue;
        // u and v are the hit's weights towards B and C. With A (0,0,0), B (4,0,0), C (0,4,0) and
        // a ray from (1,1,10) straight down, det is 16, u and v are 0.25 and t is 10.
        const glm::dvec3 s = origin - A;
        const double u = glm::dot(s, pv) / det;
        const glm::dvec3 q = glm::cross(s, e1);
        const double v = glm::dot(dir, q) / det;
        const double t = glm::dot(e2, q) / det;
        if (u >= 0.0 && v >= 0.0 && u + v <= 1.0 && t > 0.0 && (best < 0.0 || t < best))
            best = t;
    }
    return best;
}

// Returns the distance along the ray to the foremost edge within reach, not to the edge with the
// smallest gap, or -1. The reach is in document units, so callers scale their pixels first.
double rayNearMeshEdges(const glm::dvec3 &origin, const glm::dvec3 &dir, const std::vector<glm::dvec3> &vertices,
                        const glm::dmat4 &world, const glm::dvec3 &pivot, double reach)
{
    double best = -1.0;
    const auto place = [&](const glm::dvec3 &p) { return glm::dvec3(world * glm::dvec4(p - pivot, 1.0)); };
    for (size_t i = 0; i + 2 < vertices.size(); i += 3) {
        const glm::dvec3 corners[3] = {place(vertices[i]), place(vertices[i + 1]), place(vertices[i + 2])};
        for (int e = 0; e < 3; ++e) {
            double t = 0.0;
            if (raySegDistance(origin, dir, corners[e], corners[(e + 1) % 3], t) <= reach && t > 0.0
                && (best < 0.0 || t < best))
                best = t;
        }
    }
    return best;
}

} // namespace v3d_detail

namespace {

using v3d_detail::TiltedXf;

constexpr double kFar = std::numeric_limits<double>::max();
constexpr double kParallel = 1e-12;
// How far beside a thin line, in pixels, a click still meets it.
constexpr double kLineReachPx = 4.0;
// How far beside a mesh's outline, in pixels, a click that meets nothing
// else still meets the mesh: its outline is drawn a pixel or two wide, half
// of it outside, and a thin chord or part is hardly more than its outline.
constexpr double kMeshEdgeReachPx = 2.0;

SceneGroup *parentGroupOf(const SceneObject *object)
{
    return object ? qobject_cast<SceneGroup *>(object->parentGroupLink().linkedObject()) : nullptr;
}

// Returns the nearest mesh hit among a group's members and their nested groups, or -1. The depth
// limit allows five levels and also ends the descent if groups link back to one another.
double rayHitGroupMeshParts(const SceneGroup *group, const glm::dvec3 &origin, const glm::dvec3 &dir, int depth)
{
    if (!group || depth > 4)
        return -1.0;
    double best = -1.0;
    for (DocumentObject *member : group->childrenLink().linkedObjects()) {
        double t = -1.0;
        if (auto *mesh = qobject_cast<SceneObject3D *>(member); mesh && !mesh->meshVertices().empty())
            t = v3d_detail::rayHitMeshTriangles(origin, dir, mesh->meshVertices(), mesh->worldMatrix(),
                                                mesh->pivotOffset());
        else if (auto *inner = qobject_cast<SceneGroup *>(member))
            t = rayHitGroupMeshParts(inner, origin, dir, depth + 1);
        if (t > 0.0 && (best < 0.0 || t < best))
            best = t;
    }
    return best;
}

// The nearest brace of a truss the ray passes within `reach` of, each a
// capsule round its axis; -1 on a miss or for anything but a truss. A brace
// is drawn a few pixels wide at most: the reach lets a click beside it count,
// as a click beside a stroke does.
double rayHitTrussBraces(const RigMemberObject *member, const glm::dvec3 &origin, const glm::dvec3 &dir,
                         double reach)
{
    double best = -1.0;
    if (!member || member->kind() != RigMemberObject::Truss)
        return best;
    // The distance kept is where the ray passes closest to the brace's axis, not where it enters
    // the capsule.
    for (const RigMesh::BraceInstance &brace : member->braceInstancesWorld()) {
        double t = 0.0;
        if (v3d_detail::raySegDistance(origin, dir, brace.from, brace.to, t) <= brace.radius + reach && t >= 0.0
            && (best < 0.0 || t < best))
            best = t;
    }
    return best;
}

// Distance to the plane through p with normal n; false when parallel or behind.
bool rayPlane(const glm::dvec3 &origin, const glm::dvec3 &dir, const glm::dvec3 &p, const glm::dvec3 &n, double &t)
{
    const double d = glm::dot(dir, n);
    if (std::abs(d) <= kParallel)
        return false;
    // From a height of 10, with a direction falling 0.5 per unit, the plane at height 0 is met at
    // t = -10 / -0.5 = 20. The ray may come from either side.
    t = glm::dot(p - origin, n) / d;
    return t >= 0.0;
}

// A turn about z keeps an object in its plan footprint, so only x and y count as tilt. An
// attachment or a group may bring in a placement that the object's own rotation does not show, so
// either one counts too.
bool hasTiltOrParent(const SceneObject *object)
{
    const glm::dvec3 &r = object->rotation();
    return r.x != 0.0 || r.y != 0.0 || object->attachParentLink().linkedObject()
        || object->parentGroupLink().linkedObject();
}

} // namespace

namespace {

// Copies what the quick rejection needs, so that most of the walk can stay within the index. The
// heights are not set here: index() fills them in its own step.
void fillPickEntry(PickService::IndexEntry &e, Renderable2D *rec)
{
    const QRectF b = rec->worldBounds.normalized();
    e.x0 = b.left();
    e.y0 = b.top();
    e.x1 = b.right();
    e.y1 = b.bottom();
    e.strokeHalfPx = rec->hasStroke ? std::max(0.0, rec->strokeWidthPx / 2.0) : 0.0;
    e.quad = rec->hasTextureQuad;
    e.chrome = rec->isChrome || rec->pickExcluded;
    e.record = rec;
    e.id = rec->id;
}

// A new entry with a null id: a default-made one draws a fresh random id,
// a noticeable part of remaking the index, only for it to be overwritten.
PickService::IndexEntry &appendPickEntry(std::vector<PickService::IndexEntry> &index)
{
    static const PickService::IndexEntry blank = [] {
        PickService::IndexEntry e;
        e.id = UniqueId::createNull();
        return e;
    }();
    return index.emplace_back(blank);
}

} // namespace

PickService::PickService(const PickSource &source) : m_source(source)
{
}

PickService::~PickService() = default;

// Brings the index up to date and returns it. As long as renderer, document and generation are the
// same, only the logged ids are replayed; otherwise all entries are made anew. Heights are current
// only if asked for, or if an earlier call made them so and no rebuild followed.
const std::vector<PickService::IndexEntry> &PickService::index(bool heights) const
{
    const Scene2DRenderer *source = m_source.renderer();
    Document *document = m_source.document();
    if (!source) {
        // Forgetting the renderer makes the next call that has one rebuild everything.
        m_index.clear();
        m_slots.clear();
        m_indexRenderer = nullptr;
        return m_index;
    }
    const Scene2DRenderer &renderer = *source;
    // The pick and the box do not depend on the index's order (ties go by
    // draw order), so every record the renderer logged since the last pick
    // is refreshed, appended or dropped in place: the first pick after an
    // edit, an added or a removed record costs what changed, not the plan.
    const auto apply = [&](const UniqueId &id) {
        Renderable2D *rec = renderer.records.value(id, nullptr);
        const auto slot = m_slots.constFind(id);
        if (!rec) {
            // A record added and removed between two picks is in neither the table nor the index.
            if (slot == m_slots.cend())
                return;
            // Removal moves the last entry into the gap. Dropping B from A, B, C, D puts D in slot
            // 1, and D's slot number must follow it. The position is copied out first because
            // erasing invalidates the iterator.
            const size_t at = size_t(*slot);
            m_slots.erase(slot);
            if (at + 1 != m_index.size()) {
                m_index[at] = std::move(m_index.back());
                m_slots[m_index[at].id] = int(at);
            }
            m_index.pop_back();
            return;
        }
        IndexEntry *e = nullptr;
        if (slot != m_slots.cend()) {
            e = &m_index[size_t(*slot)];
        } else {
            // The slot number is the size before the entry is appended, so these two steps must
            // keep their order.
            m_slots.insert(id, int(m_index.size()));
            e = &appendPickEntry(m_index);
        }
        fillPickEntry(*e, rec);
        // While the heights are due for a full pass anyway, working them out for one entry would
        // be wasted.
        if (!m_heightsDirty)
            v3d_detail::recordHeights(
                document ? v3d_detail::recordSceneObject(*document, document->objectById(e->id), *rec) : nullptr,
                e->zb, e->zt);
    };
    // A log shorter than the part already replayed has been started afresh, so the position in it
    // means nothing any more.
    if (m_indexRenderer != &renderer || m_indexDocument != document || m_generation != renderer.pick3dGeneration
        || m_changedSeen > renderer.pick3dChanged.size())
        m_indexDirty = true;
    if (!m_indexDirty) {
        // Replaying an id twice does no harm, as each turn reads the record's present state from
        // the table.
        std::for_each(renderer.pick3dChanged.cbegin() + qsizetype(m_changedSeen), renderer.pick3dChanged.cend(),
                      apply);
        // A log that missed a record would leave the index short or long.
        m_indexDirty = m_index.size() != size_t(renderer.records.size());
    }
    m_indexRenderer = &renderer;
    m_indexDocument = document;
    m_generation = renderer.pick3dGeneration;
    m_changedSeen = renderer.pick3dChanged.size();
    // A rebuild covers whatever the log holds, which is why the log's position could be noted
    // before it. Heights are marked stale because the new entries have none.
    if (m_indexDirty) {
        m_index.clear();
        m_index.reserve(size_t(renderer.records.size()));
        m_slots.clear();
        m_slots.reserve(renderer.records.size());
        renderer.forEachRecord([](const Renderable2D *next) { Scene2DRenderer::prefetchRecord(next); },
                               [&](Renderable2D *rec) {
                                   m_slots.insert(rec->id, int(m_index.size()));
                                   fillPickEntry(appendPickEntry(m_index), rec);
                               });
        m_indexDirty = false;
        m_heightsDirty = true;
    }
    if (heights && m_heightsDirty) {
        // The objects lie scattered in memory. All are found first, the
        // lookups independent of each other, and each is fetched some
        // entries before its kind and placement are read.
        constexpr size_t kAhead = 8;
        const size_t count = m_index.size();
        std::vector<DocumentObject *> found(count, nullptr);
        if (document)
            for (size_t i = 0; i < count; ++i)
                found[i] = document->objectById(m_index[i].id);
        for (size_t i = 0; i < count; ++i) {
            if (i + kAhead < count)
                __builtin_prefetch(found[i + kAhead]);
            IndexEntry &e = m_index[i];
            v3d_detail::recordHeights(
                document ? v3d_detail::recordSceneObject(*document, found[i], *e.record) : nullptr, e.zb, e.zt);
        }
        m_heightsDirty = false;
    }
    return m_index;
}

Renderable2D *PickService::indexRecord(const IndexEntry &entry) const
{
    // Records removed since the index was made are gone from the table.
    const Scene2DRenderer *renderer = m_source.renderer();
    // The pointers are compared before the entry's record is read, so an entry whose record has
    // left the table yields null without following the old pointer.
    return renderer && renderer->records.value(entry.id, nullptr) == entry.record ? entry.record : nullptr;
}

// Tells whether a group holds, at some level, a member with mesh vertices or one shown as a model
// row. The descent stops below depth 16, which also ends a loop of groups.
bool PickService::groupOwnsRenderable3D(const SceneGroup *group, int depth) const
{
    if (!group || depth > 16)
        return false;
    for (DocumentObject *member : group->childrenLink().linkedObjects()) {
        if (auto *mesh = qobject_cast<SceneObject3D *>(member))
            if (!mesh->meshVertices().empty() || m_source.isModelRow(mesh->id()))
                return true;
        if (member && m_source.isModelRow(member->id()))
            return true;
        if (auto *inner = qobject_cast<SceneGroup *>(member); inner && groupOwnsRenderable3D(inner, depth + 1))
            return true;
    }
    return false;
}

// Gathers candidates in passes that share one nearest hit: the plan records, the pick boxes and
// meshes, then the scene's own hit with the plan hit beneath it, and last a mesh the ray only
// passed beside. The winner is resolved to a document object and may still be refused by the edit
// scope or the band. The direction must have unit length, as distances are compared across passes.
DocumentObject *PickService::leaf(bool hit, const QVector3D &scenePos, const glm::dvec3 &origin,
                                  const glm::dvec3 &dir, double wpp, const QString &meshObjectId,
                                  double *distance) const
{
    // Cleared at the start so that it speaks of this pick alone, even when the call returns early.
    m_blockedId = UniqueId::createNull();
    Document *document = m_source.document();
    Scene2DRenderer *source = m_source.renderer();
    if (!document || !source)
        return nullptr;
    Scene2DRenderer &renderer = *source;
    const auto sceneObjectForRecord = [document](const UniqueId &id, const Renderable2D &record) -> SceneObject * {
        return v3d_detail::recordSceneObject(*document, document->objectById(id), record);
    };
    // The document size of a pixel is kept finite and above zero, since it scales the tolerances
    // and is a divisor in the stroke test.
    const double p = wpp < 1e-9 || !std::isfinite(wpp) ? 1e-9 : wpp;
    // Strokes are offered two pixels nearer than they are, so an outline wins over a fill in the
    // same plane. At 5 units per pixel a stroke at 1000 is offered as 990.
    const double slack = 2.0 * p;

    UniqueId bestId = UniqueId::createNull();
    const Renderable2D *bestRecord = nullptr;
    double best = kFar;
    // Records are visited in table order, which is fast to walk; among equal
    // distances the one drawn first wins, as if they were walked in draw
    // order. Later passes replace only on a strictly nearer hit.
    const Renderable2DRankLess drawnBefore;
    // A tie is settled by draw order only if both hits have records; otherwise the earlier offer
    // stays.
    const auto offer = [&](const UniqueId &id, const Renderable2D *record, double t) {
        if (t < best || (t == best && record && bestRecord && drawnBefore(record, bestRecord))) {
            best = t;
            bestId = id;
            bestRecord = record;
        }
    };

    // Tests one record, cheap checks first. Only the plan footprint is compared here, without
    // heights, and its margin grows with the stroke: half a width of 3 pixels at 5 units per pixel
    // gives (4 + 3) * 5 = 35 units. A footprint that begins beyond the best hit is dropped, with
    // the slack allowed for because strokes are offered nearer.
    const auto testRecord = [&](const IndexEntry &entry) {
        const double tol = (4.0 + entry.strokeHalfPx) * p;
        double f0 = 0.0, f1 = kFar;
        const bool inFoot = v3d_detail::slab(origin.x, dir.x, entry.x0 - tol, entry.x1 + tol, f0, f1)
            && v3d_detail::slab(origin.y, dir.y, entry.y0 - tol, entry.y1 + tol, f0, f1) && f1 >= 0.0
            && f0 <= best + slack;
        // A quad on a tilted or attached object may stand outside its plan box, so missing the
        // footprint does not settle it yet.
        if (!inFoot && !entry.quad)
            return;
        Renderable2D *live = indexRecord(entry);
        if (!live)
            return;
        Renderable2D &rec = *live;
        if (!rec.isShown() || rec.snapExcluded || rec.projected)
            return;
        const SceneObject *object = nullptr;
        if (inFoot) {
            object = sceneObjectForRecord(rec.id, rec);
        } else {
            if (!rec.hasTextureQuad)
                return;
            object = sceneObjectForRecord(rec.id, rec);
            if (!object || !hasTiltOrParent(object))
                return;
        }
        // An invertible frame lets hits be mapped back into the plan and tested on the object's
        // own plane. Without one the tests below work on level planes at the base and top heights.
        const v3d_detail::RecordFrame frame(object);
        if (!inFoot && !frame.invertible)
            return;
        // The fill is tessellated when the plan is drawn; a plan never shown
        // has none yet.
        if (rec.geometryDirty && rec.fillKind == Renderable2D::FillSolid)
            renderer.ensureMesh(rec);
        const double zt = frame.base + frame.h;
        const auto text = qobject_cast<const TextObject *>(object);
        // A quad or text counts only where the source's plan hit names this very record or its
        // owner. Meeting the plane is not enough, as another record may be what the plan hit finds
        // there.
        const auto sameRecordAt = [&](const QPointF &plan) {
            UniqueId there = UniqueId::createNull();
            if (!m_source.planHit(plan, there))
                return false;
            return !there.isNull() && (there == rec.id || there == rec.hitOwnerId);
        };
        double t = 0.0;

        if (frame.invertible && (rec.hasTextureQuad || text)) {
            if (rayPlane(origin, dir, frame.xf.docPoint(frame.plan.map(QPointF(0, 0)), 0.0), frame.xf.n, t)
                && sameRecordAt(frame.planOf(origin + t * dir, 0.0)))
                offer(rec.id, &rec, t);
        } else if (!frame.invertible && text && std::abs(dir.z) >= kParallel) {
            // The ray is brought down to the text's level: from a height of 5000 falling 0.5 per
            // unit, a base of 1000 is met at t = 8000. The parallel test above keeps the divisor
            // away from zero.
            t = (frame.base - origin.z) / dir.z;
            if (t >= 0.0) {
                const glm::dvec3 h = origin + t * dir;
                if (sameRecordAt(QPointF(h.x, h.y)))
                    offer(rec.id, &rec, t);
            }
        }

        // A sphere rests on its base, so its centre lies one radius higher, the radius being half
        // the larger plan side. With r = 500 on base 0, a ray straight down from 10000 has tca =
        // 9500 and enters at 9000. An origin inside gives 0. The return keeps the flat outline
        // from being offered as well.
        if (qobject_cast<const SphereObject *>(object)) {
            const QRectF b = rec.worldBounds.normalized();
            const double r = std::max(b.width(), b.height()) / 2.0;
            if (r > 1e-9) {
                const glm::dvec3 c(b.center().x(), b.center().y(), frame.base + r);
                const glm::dvec3 L = c - origin;
                const double tca = glm::dot(L, dir);
                const double d2 = glm::dot(L, L) - tca * tca;
                if (d2 <= r * r && tca >= 0.0)
                    offer(rec.id, &rec, std::max(0.0, tca - std::sqrt(r * r - d2)));
            }
            return;
        }

        // The box takes its plan extent from the record and its heights from the model, whose y
        // axis points up. Equipment with no loaded model is left to the fill and stroke tests,
        // which also follow for the others.
        if (const auto *equipment = qobject_cast<const EquipmentObject *>(object)) {
            const GlbMeshData *model = m_source.loadedModel(equipment->model3DAssetId());
            if (model && model->ok) {
                const double sz = object->worldTransform().scale.z * 10000.0;
                if (v3d_detail::rayHitDocBox(origin, dir, rec.worldBounds, frame.base + model->boundsMin.y() * sz,
                                             frame.base + model->boundsMax.y() * sz, t))
                    offer(rec.id, &rec, t);
            }
        }

        // A hit on mesh parts of the parent group is offered under this record's id, so a grouped
        // record can be picked through the group's mesh.
        if (const SceneGroup *group = parentGroupOf(object)) {
            t = rayHitGroupMeshParts(group, origin, dir, 0);
            if (t > 0.0)
                offer(rec.id, &rec, t);
        }
        // The record may belong to the rig member itself or to an object grouped under it; both
        // lead to the same braces.
        const auto *member = qobject_cast<const RigMemberObject *>(object);
        if (!member && object)
            member = qobject_cast<const RigMemberObject *>(object->parentGroupLink().linkedObject());
        if (const double braceT = rayHitTrussBraces(member, origin, dir, kLineReachPx * p); braceT >= 0.0)
            offer(rec.id, &rec, braceT);

        // A fill that is transparent or has no triangles cannot be clicked on, though the record's
        // outline still can.
        const bool fillable = rec.fillKind == Renderable2D::FillSolid && !rec.fineFill().indices.isEmpty()
            && rec.fillColor.alpha() > 0 && rec.fillOpacity > 0.0;
        const bool stroked = rec.hasStroke && rec.strokeColor.alpha() >= 1;
        // The path is split only when needed: for the stroke, or for the walls of an extrusion,
        // which follow the outline even without a stroke.
        QList<QPolygonF> outlines;
        if (stroked || frame.h != 0.0)
            outlines = rec.worldPath.toSubpathPolygons();

        if (!frame.invertible) {
            if (fillable && std::abs(dir.z) >= kParallel) {
                // Top and base are both offered and the nearer wins, so the order does not matter.
                // A flat record has them at one height and stops after the first.
                for (const double z : {zt, frame.base}) {
                    t = (z - origin.z) / dir.z;
                    const glm::dvec3 h = origin + t * dir;
                    if (t >= 0.0 && v3d_detail::meshContains2D(rec.fineFill(), h.x, h.y))
                        offer(rec.id, &rec, t);
                    if (frame.h == 0.0)
                        break;
                }
            }
            // Each outline edge is a vertical wall. The crossing is solved in the plan, and the
            // height reached there must lie between base and top. A ray from (0,0) along x and an
            // edge from (10,-5) to (10,5) give c = 10, tw = 10 and s = 0.5, halfway along the
            // edge.
            if (frame.h != 0.0) {
                const double lo = std::min(frame.base, zt) - 1e-7, hi = std::max(frame.base, zt) + 1e-7;
                for (const QPolygonF &poly : std::as_const(outlines))
                    for (qsizetype i = 0; i + 1 < poly.size(); ++i) {
                        const double sx = poly[i + 1].x() - poly[i].x(), sy = poly[i + 1].y() - poly[i].y();
                        if (sx * sx + sy * sy < 1e-18)
                            continue;
                        const double c = v3d_detail::cross2(dir.x, dir.y, sx, sy);
                        if (std::abs(c) < kParallel)
                            continue;
                        const double wx = poly[i].x() - origin.x, wy = poly[i].y() - origin.y;
                        const double tw = v3d_detail::cross2(wx, wy, sx, sy) / c;
                        const double s = v3d_detail::cross2(wx, wy, dir.x, dir.y) / c;
                        const double z = origin.z + tw * dir.z;
                        // The small margins on s and z keep a ray from slipping through where two
                        // walls, or a wall and a cap, meet.
                        if (tw >= 0.0 && s >= -1e-9 && s <= 1.000000001 && z >= lo && z <= hi)
                            offer(rec.id, &rec, tw);
                    }
            }
        } else if (fillable && rec.fineFill().vertices.size() >= 2) {
            // One vertex of the fill is enough to place the face's plane. The point met is then
            // taken back to the plan at the same height and tested against the flat triangles.
            const QPointF first(rec.fineFill().vertices[0], rec.fineFill().vertices[1]);
            for (const double h : {frame.h, 0.0}) {
                if (rayPlane(origin, dir, frame.xf.docPoint(first, h), frame.xf.n, t)) {
                    const QPointF at = frame.planOf(origin + t * dir, h);
                    if (v3d_detail::meshContains2D(rec.fineFill(), at.x(), at.y()))
                        offer(rec.id, &rec, t);
                }
                if (frame.h == 0.0)
                    break;
            }
        }

        if (stroked) {
            // The reach is in pixels, so the gap is divided by the pixel size. At 5 units per
            // pixel a stroke 2 pixels wide has a reach of 5 pixels, and a ray passing 20 units
            // away, or 4 pixels, still meets it.
            const double reach = rec.strokeWidthPx / 2.0 + kLineReachPx;
            // An extruded shape can be clicked on its outline at the foot and at the top; a flat
            // one has just the first.
            for (const double h : {0.0, frame.h}) {
                for (const QPolygonF &poly : std::as_const(outlines))
                    for (qsizetype i = 0; i + 1 < poly.size(); ++i) {
                        const glm::dvec3 a = frame.at(poly[i], h), b = frame.at(poly[i + 1], h);
                        if (v3d_detail::raySegDistance(origin, dir, a, b, t) / p <= reach && t >= 0.0)
                            offer(rec.id, &rec, t - slack);
                    }
                if (frame.h == 0.0)
                    break;
            }
        }
    };

    // Cached heights are not asked for, as each record that gets past the footprint test builds
    // its own frame.
    for (const IndexEntry &entry : index(false))
        testRecord(entry);

    const double edgeReach = kMeshEdgeReachPx * p;
    const glm::dvec3 edgePad(edgeReach);
    // Beside a mesh counts only where the ray meets nothing itself: a part
    // drawn there, even behind, is what the click is on.
    UniqueId besideId = UniqueId::createNull();
    double beside = kFar;
    const auto offerBeside = [&](const UniqueId &id, double t) {
        if (t < beside) {
            beside = t;
            besideId = id;
        }
    };
    for (const MeshPickBox &box : m_source.meshPickBoxes()) {
        double t = 0.0;
        // The padded box is a cheap way out before the triangles are walked. It has to be as wide
        // as the edge reach, or a click just outside the mesh would be lost here.
        if (!v3d_detail::rayHitBox(origin, dir, box.min - edgePad, box.max + edgePad, t))
            continue;
        double onBox = 0.0;
        const bool entered = v3d_detail::rayHitBox(origin, dir, box.min, box.max, onBox);
        DocumentObject *object = document->objectById(box.id);
        const SceneObject3D *mesh = qobject_cast<SceneObject3D *>(object);
        if (!mesh)
            if (auto *computed = qobject_cast<ComputedGeometryObject *>(object))
                mesh = computed->threeD();
        // Objects with vertices of their own and no mesh asset are tested on their triangles; the
        // rest have just their box.
        if (mesh && mesh->meshAssetId().isEmpty() && !mesh->meshVertices().empty()) {
            const std::vector<glm::dvec3> &soup = mesh->meshVertices();
            // A true hit competes at once. A near miss is only set aside, to be used if nothing
            // else is met.
            const double exact =
                v3d_detail::rayHitMeshTriangles(origin, dir, soup, mesh->worldMatrix(), mesh->pivotOffset());
            if (exact > 0.0)
                offer(box.id, nullptr, exact);
            else if (const double near = v3d_detail::rayNearMeshEdges(origin, dir, soup, mesh->worldMatrix(),
                                                                      mesh->pivotOffset(), edgeReach);
                     near > 0.0)
                offerBeside(box.id, near);
            // A truss's braces are drawn apart from its mesh, and its plan
            // record is a projection the record pass passes over.
            if (const double braceT =
                    entered ? rayHitTrussBraces(qobject_cast<RigMemberObject *>(object), origin, dir, kLineReachPx * p)
                            : -1.0;
                braceT >= 0.0)
                offer(box.id, nullptr, braceT);
            // The box is not offered for such a mesh, so a ray through an empty corner of it does
            // not pick the object.
            continue;
        }
        // A converted model meets the ray on its box, or passes beside it.
        if (entered)
            offer(box.id, nullptr, onBox);
        else
            offerBeside(box.id, t);
    }
    // Qt's own hit of a converted model counts as meeting it.
    const auto takeBeside = [&] {
        if (bestId.isNull() && !besideId.isNull())
            offer(besideId, nullptr, beside);
    };

    if (hit) {
        const glm::dvec3 P = m_source.docFromBaked(scenePos);
        // The scene's point is projected onto the ray to give a distance comparable with the other
        // passes, and a point behind the origin counts as 0.
        const double t = std::max(0.0, glm::dot(P - origin, dir));
        // The scene's mesh id is used only if it parses and the document still has that object.
        if (!meshObjectId.isEmpty()) {
            const UniqueId id = UniqueId::fromString(meshObjectId);
            if (!id.isNull() && document->objectById(id))
                offer(id, nullptr, t);
        }
        // This has to come before the plan hit, whose last condition asks whether anything has
        // been found: a mesh passed closely then counts as found.
        takeBeside();
        if (UniqueId there = UniqueId::createNull(); m_source.planHit(QPointF(P.x, P.y), there)) {
            const Renderable2D *rec = there.isNull() ? nullptr : renderer.records.value(there, nullptr);
            if (rec) {
                const SceneObject *object = sceneObjectForRecord(there, *rec);
                const bool rotatedOut = object && v3d_detail::RecordFrame(object).rotatedOut;
                // The plan hit looks straight down and may name something the ray does not touch.
                // It is therefore offered only for these fills and for objects rotated out of the
                // plan, or when nothing else was met.
                if (!rec->textureImage.isNull() || rec->fillKind == Renderable2D::FillTexture || rec->fillKind == 2
                    || rotatedOut || bestId.isNull())
                    offer(there, rec, t);
            }
        }
    }

    // Serves picks without a scene hit. After one it changes nothing, as the earlier call has
    // already used what was set aside.
    takeBeside();
    if (bestId.isNull())
        return nullptr;
    // Written before the checks below, so a caller can receive a distance along with a null
    // result. For a stroke it includes the two pixels of slack.
    if (distance)
        *distance = best;
    // A record can be drawn under an id the document does not know; its hit owner is then the
    // object picked.
    DocumentObject *object = document->objectById(bestId);
    if (!object && bestRecord && !bestRecord->hitOwnerId.isNull())
        object = document->objectById(bestRecord->hitOwnerId);
    if (!object)
        return nullptr;
    // While an edit context is open only objects in its scope can be picked, and without a scope
    // none can. The pick does not go on to whatever lies behind.
    if (m_source.editContextOpen()) {
        const QSet<UniqueId> *scope = m_source.editScope();
        if (!scope || !scope->contains(object->id()))
            return nullptr;
    }
    // The refused object's id is kept, so a click on it can be told from a click on empty space
    // although both return null.
    if (m_source.bandUnselectable(object->id())) {
        m_blockedId = object->id();
        return nullptr;
    }
    return object;
}

// Runs the same pick and raises the leaf to what a click should select, as the source decides. The
// blocked id is left as the inner call set it.
DocumentObject *PickService::object(bool hit, const QVector3D &scenePos, const glm::dvec3 &origin,
                                    const glm::dvec3 &dir, double wpp, const QString &meshObjectId) const
{
    DocumentObject *found = leaf(hit, scenePos, origin, dir, wpp, meshObjectId);
    return found ? m_source.selectionTarget(found) : found;
}

} // namespace VRO
