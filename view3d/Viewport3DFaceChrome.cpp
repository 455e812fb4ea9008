// Face picking for the face tools and their hover chrome: the cap or side
// of an extruded 2D object under the cursor, tinted and outlined in the
// accent colour, and the mirror tool's reflected selection. The chrome is
// baked only when the hovered face changes, so a move across one face costs
// a pick and a resolve alone.
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "tools/MirrorTool.h"
#include "tools/PushPullTool.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DInternal.h"
#include "view3d/Viewport3DPick.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <cmath>

namespace VRO {

namespace {

using v3d_detail::Accum;
using v3d_detail::TiltedXf;

constexpr float kAccent[3] = {0.0f, 174.0f / 255.0f, 1.0f};
constexpr float kTintAlpha = 0.28f;
constexpr float kOutlineAlpha = 0.95f;
constexpr float kMirrorAlpha = 0.9f;

// Builds the 2D map from the object's local coordinates to plan coordinates from its z rotation
// (radians), x/y scale and location. Any tilt about x or y is left out; TiltedXf has to supply
// that afterwards. QTransform multiplies row vectors, so the sine terms sit transposed against a
// column matrix. With a quarter turn, scale (2, 1) and location (10, 0), local (1, 0) lands on
// (10, 2).
QTransform planTransformOf(const SceneObject *object)
{
    const Transform3D t = object->worldTransform();
    const double c = std::cos(t.rotation.z), s = std::sin(t.rotation.z);
    return QTransform(c * t.scale.x, s * t.scale.x, -s * t.scale.y, c * t.scale.y, t.location.x, t.location.y);
}

// The third column of the world matrix is where the local z axis ends up, so this follows every
// tilt of the object. A z scale that collapses the axis leaves no direction to normalise, and
// plain up is returned instead of a division by zero.
glm::dvec3 capNormalOf(const SceneObject *object)
{
    const glm::dvec3 up(glm::dmat4(object->worldTransform().toMatrix())[2]);
    const double length = glm::length(up);
    return length < 1e-12 ? glm::dvec3(0.0, 0.0, 1.0) : up / length;
}

// Adds one accent-coloured vertex and returns its index. Nothing is drawn until the caller puts
// that index into acc.idx.
uint32_t vertex(Accum &acc, const glm::dvec3 &p, const QPointF &origin, const glm::dvec3 &n, float alpha)
{
    return v3d_detail::addDocV(acc, p, origin, n, kAccent[0], kAccent[1], kAccent[2], alpha);
}

} // namespace

// How far the chrome floats off its face, so that the two do not share a plane and flicker. It
// grows with distance() to stay effective from afar: 10000 gives 8 units, and below 2500 the floor
// of 2 applies.
double Viewport3D::faceChromeLift() const
{
    return std::max(0.0008 * distance(), 2.0);
}

// Fills out as a cap first and then tries to refine it to a side. Each later check that fails
// returns true with the cap result intact, so edgeIndex is -1 for a cap and a valid edge index for
// a side. The run, edge and localStep fields are written for a side only. False means that no 2D
// shape was resolved at all.
bool Viewport3D::resolveFaceHit(const QVector3D &scenePos, const QVector3D &sceneNormal, const glm::dvec3 &rayOrigin,
                                const glm::dvec3 &rayDir, bool hit, double wpp, FaceHit &out) const
{
    if (!m_document || !m_sourceObject || !m_sourceRenderer)
        return false;
    const glm::dvec3 P = docFromBakedPoint(scenePos);
    DocumentObject *leaf = resolvePickedLeaf(hit, scenePos, rayOrigin, rayDir, wpp);
    auto *shape = qobject_cast<SceneObject2D *>(leaf);
    // A computed object has no faces of its own here; its 2D shape stands in for it.
    if (!shape)
        if (auto *computed = qobject_cast<ComputedGeometryObject *>(leaf))
            shape = computed->twoD();
    if (!shape)
        return false;
    const glm::dvec3 n = capNormalOf(shape);
    const double h = shape->extrudeHeight();
    const glm::dvec3 position = shape->worldTransform().location;
    out.object = shape;
    out.point = P;
    out.normal = n;
    out.edgeIndex = -1;
    // The picked point's height along the normal decides the cap: 1 is the top, 2 the base. With a
    // height of 300, a point 200 up gives 1 and a point 100 up gives 2. A flat shape gives 1
    // everywhere.
    out.kind = h == 0.0 || glm::dot(P - position, n) >= h / 2.0 ? 1 : 2;

    glm::dvec3 m = docFromBakedDir(sceneNormal);
    // Without a usable surface normal, or without a height, there is no side to find. The negated
    // comparison also sends a NaN length this way.
    if (!(glm::length(m) > 0.5) || h == 0.0)
        return true;
    m = glm::normalize(m);
    // A side needs a surface normal more than 60 degrees away from the cap axis, in either
    // direction. A dot product of 0.7, about 45 degrees, stays a cap.
    if (!(std::abs(glm::dot(m, n)) < 0.5))
        return true;
    const TiltedXf xf = TiltedXf::from(shape);
    // The matrix is inverted below to bring the pick into local space, so one that has collapsed
    // stops here.
    if (!xf.valid || std::abs(glm::determinant(xf.M)) < 1e-300)
        return true;
    const QList<QLineF> edges = shape->editEdgesLocal();
    if (edges.isEmpty())
        return true;
    // The edges are stored in local coordinates, so the point is compared there; only its x and y
    // count.
    const glm::dvec4 local = glm::inverse(xf.M) * glm::dvec4(P, 1.0);
    int chosen = -1;
    double nearest = 0.0;
    for (qsizetype i = 0; i < edges.size(); ++i) {
        const QPointF a = edges[i].p1(), b = edges[i].p2();
        const double ex = b.x() - a.x(), ey = b.y() - a.y();
        const double len2 = ex * ex + ey * ey;
        // An edge without length would divide by zero in the projection below.
        if (len2 < 1e-18)
            continue;
        // The clamp measures to the segment and not to its endless line. For an edge from (0, 0)
        // to (10, 0) and a point at (12, 3), u falls from 1.2 to 1 and the squared distance is 13.
        const double u = std::clamp(((local.x - a.x()) * ex + (local.y - a.y()) * ey) / len2, 0.0, 1.0);
        const double dx = a.x() + u * ex - local.x, dy = a.y() + u * ey - local.y;
        const double d2 = dx * dx + dy * dy;
        // The strict comparison lets the lower index win when two edges are equally near, as at a
        // shared corner.
        if (chosen < 0 || d2 < nearest) {
            chosen = int(i);
            nearest = d2;
        }
    }
    if (chosen < 0)
        return true;
    const QPointF A = edges[chosen].p1(), B = edges[chosen].p2();
    // The edge direction is taken between transformed end points, so rotation, tilt and uneven
    // scale are all in it.
    glm::dvec3 D = glm::dvec3(xf.M * glm::dvec4(B.x(), B.y(), 0.0, 1.0)) - glm::dvec3(xf.M * glm::dvec4(A.x(), A.y(), 0.0, 1.0));
    if (!(glm::length(D) > 1e-12))
        return true;
    D = glm::normalize(D);
    const QPointF d = B - A;
    const double dl = std::hypot(d.x(), d.y());
    if (!(dl > 1e-12))
        return true;
    const QPointF a(d.y() / dl, -d.x() / dl);
    // With w = 0 the translation drops out. The length of this vector tells how many document
    // units one local unit across the edge covers.
    const glm::dvec3 w(xf.M * glm::dvec4(a.x(), a.y(), 0.0, 0.0));
    glm::dvec3 s = glm::cross(D, n);
    if (!(glm::length(s) > 1e-12) || !(glm::length(w) > 1e-12))
        return true;
    s = glm::normalize(s);
    // The cross product may point to either side depending on the edge's direction; the picked
    // surface normal settles which one is meant.
    if (glm::dot(s, m) < 0.0)
        s = -s;
    const QTransform plan = planTransformOf(shape);
    const double sign = glm::dot(glm::normalize(w), s) >= 0.0 ? 1.0 : -1.0;
    out.edgeIndex = chosen;
    out.edgeLocalA = A;
    out.edgeLocalB = B;
    out.normal = s;
    // The local move whose image is one document unit long, towards the side of the resolved
    // normal. If a local unit covers two document units, the step is 0.5 long.
    out.localStep = a * (sign / glm::length(w));
    out.edgePlanA = plan.map(A);
    out.edgePlanB = plan.map(B);
    out.run = PushPullTool::sideFaceRun(shape, chosen);
    // The lowest index names the whole run, so edges that share a run share a hover key: {5, 3, 4}
    // gives 3. An empty run is named by the chosen edge.
    out.runFirst = out.run.isEmpty() ? chosen : *std::min_element(out.run.cbegin(), out.run.cend());
    return true;
}

// Does nothing during a gesture, because the outline geometry then holds the drag ghost. The
// mirror tool and push/pull each keep a key of what they last baked and return early when it still
// matches.
void Viewport3D::faceHover(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal,
                           const QVector3D &rayOrigin, const QVector3D &rayDir, double wpp)
{
    if (faceGestureActive || !m_activeTool)
        return;
    if (qobject_cast<MirrorTool *>(m_activeTool)) {
        if (!hit || !m_sourceObject || !m_sourceRenderer || !faceOutline) {
            clearFaceChrome();
            return;
        }
        glm::dvec3 m = docFromBakedDir(sceneNormal);
        if (glm::length(m) < 1e-6) {
            clearFaceChrome();
            return;
        }
        m = glm::normalize(m);
        const glm::dvec3 P = docFromBakedPoint(scenePos);
        // Normal and offset together define the mirror plane, wherever on it the cursor is. For
        // normal (1, 0, 0), the points (500, 0, 0) and (500, 80, 20) both give 500.
        const double c = glm::dot(m, P);
        const QSet<UniqueId> &highlighted = m_sourceRenderer->highlightIds;
        const QList<DocumentObject *> selected =
            m_sourceEdit.selectedObjects ? m_sourceEdit.selectedObjects() : QList<DocumentObject *>();
        // Highlighted ids take precedence over the selection, here and in the drawing below.
        const int k = highlighted.isEmpty() ? int(selected.size()) : int(highlighted.size());
        if (mirrorKeyValid && k == mirrorKeyCount && glm::length(m - mirrorKeyNormal) < 1e-6
            && std::abs(c - mirrorKeyOffset) < 1.0)
            return;
        const glm::dmat4 R = MirrorTool::reflectionMatrix(P, m);
        Accum lines;
        const QPointF origin = bakeOrigin;
        // Reflects both ends itself, so callers pass the unreflected coordinates. It adds one
        // index pair per segment.
        const auto seg = [&](const glm::dvec3 &a, const glm::dvec3 &b) {
            const glm::dvec3 up(0.0, 0.0, 1.0);
            lines.idx.push_back(vertex(lines, glm::dvec3(R * glm::dvec4(a, 1.0)), origin, up, kMirrorAlpha));
            lines.idx.push_back(vertex(lines, glm::dvec3(R * glm::dvec4(b, 1.0)), origin, up, kMirrorAlpha));
        };
        const auto box = [&](const SceneObject *object) {
            const QRectF b = object->worldBounds();
            if (b.width() == 0.0 && b.height() == 0.0)
                return;
            const double z0 = object->worldTransform().location.z;
            const auto *shape = qobject_cast<const SceneObject2D *>(object);
            const double e = shape ? shape->extrudeHeight() : 0.0;
            const QPointF q[4] = {b.topLeft(), b.topRight(), b.bottomRight(), b.bottomLeft()};
            for (int i = 0; i < 4; ++i) {
                const QPointF p0 = q[i], p1 = q[(i + 1) % 4];
                seg({p0.x(), p0.y(), z0}, {p1.x(), p1.y(), z0});
                if (e != 0.0) {
                    seg({p0.x(), p0.y(), z0 + e}, {p1.x(), p1.y(), z0 + e});
                    seg({p0.x(), p0.y(), z0}, {p0.x(), p0.y(), z0 + e});
                }
            }
        };
        if (!highlighted.isEmpty()) {
            for (const UniqueId &id : highlighted) {
                auto *shape = qobject_cast<SceneObject2D *>(m_document ? m_document->objectById(id) : nullptr);
                if (!shape)
                    continue;
                const Renderable2D *rec = m_sourceRenderer->records.value(id, nullptr);
                const double z0 = shape->worldTransform().location.z, z1 = z0 + shape->extrudeHeight();
                // Stays false without a record or when its path has no subpath of two points or
                // more; the bounds box is then drawn instead.
                bool drawn = false;
                if (rec) {
                    for (const QPolygonF &poly : rec->worldPath.toSubpathPolygons()) {
                        if (poly.size() < 2)
                            continue;
                        drawn = true;
                        for (qsizetype i = 0; i < poly.size(); ++i) {
                            const glm::dvec3 p0(poly[i].x(), poly[i].y(), z0);
                            // The last point is not joined back to the first, so an open subpath
                            // stays open. The check sits inside the loop because the last point
                            // still needs its vertical.
                            if (i + 1 < poly.size()) {
                                const glm::dvec3 p1(poly[i + 1].x(), poly[i + 1].y(), z0);
                                seg(p0, p1);
                                if (z1 != z0)
                                    seg(p0 + glm::dvec3(0, 0, z1 - z0), p1 + glm::dvec3(0, 0, z1 - z0));
                            }
                            if (z1 != z0)
                                seg(p0, {p0.x, p0.y, z1});
                        }
                    }
                }
                if (!drawn)
                    box(shape);
            }
        } else {
            for (DocumentObject *object : selected)
                if (auto *scene = qobject_cast<SceneObject *>(object))
                    box(scene);
        }
        // The outline now holds the mirror preview, so the push/pull key is dropped; otherwise
        // returning to the same face would count as unchanged.
        faceHoverId = UniqueId::createNull();
        faceHighlight ? faceHighlight->clearMeshData() : void();
        v3d_detail::loadAccum(faceOutline, lines, true);
        mirrorKeyValid = true;
        mirrorKeyNormal = m;
        mirrorKeyOffset = c;
        mirrorKeyCount = k;
        return;
    }
    if (!qobject_cast<PushPullTool *>(m_activeTool))
        return;
    glm::dvec3 origin = docFromBakedPoint(rayOrigin);
    glm::dvec3 dir = docFromBakedDir(rayDir);
    const double length = glm::length(dir);
    FaceHit face;
    if (hit && length > 1e-12) {
        dir /= length;
        if (resolveFaceHit(scenePos, sceneNormal, origin, dir, true, wpp, face)) {
            // Caps share the run key -1, which no edge index can equal.
            const int runKey = face.edgeIndex < 0 ? -1 : face.runFirst;
            if (face.object->id() == faceHoverId && face.kind == faceHoverKind && runKey == faceHoverRunKey)
                return;
            updateFaceHover(&face);
            return;
        }
    }
    // Moves over empty space clear the chrome only while a face is still remembered.
    if (!faceHoverId.isNull())
        clearFaceChrome();
}

// Records the key that faceHover compares against, then bakes the tint and outline for that face.
// A null hit, or one without an object, clears the chrome.
void Viewport3D::updateFaceHover(const FaceHit *f)
{
    if (!f || !f->object) {
        clearFaceChrome();
        return;
    }
    faceHoverId = f->object->id();
    faceHoverKind = f->kind;
    faceHoverRunKey = f->edgeIndex < 0 ? -1 : f->runFirst;
    if (!faceHighlight || !faceOutline || !m_sourceObject || !m_sourceRenderer)
        return;
    const TiltedXf xf = TiltedXf::from(f->object);
    if (!xf.valid) {
        clearFaceChrome();
        return;
    }
    // Counted after the early returns, so only real bakes add to it.
    ++m_faceChromeBakes;
    const QPointF origin = bakeOrigin;
    const glm::dvec3 U = xf.n;
    const double h = f->object->extrudeHeight();
    const double L = faceChromeLift();
    const QTransform plan = planTransformOf(f->object);
    Accum tint, lines;
    if (f->edgeIndex < 0) {
        // Both caps are lifted outwards from the body: with a height of 300 and a lift of 8, the
        // top lies at 308 and the base at -8.
        const double z = f->kind == 1 ? h + L : -L;
        const QList<QPointF> footprint = f->object->extrusionFootprintLocal(48);
        // Fewer than three points enclose no area, so the record's path is outlined and nothing is
        // tinted.
        if (footprint.size() < 3) {
            if (const Renderable2D *rec = m_sourceRenderer->records.value(f->object->id(), nullptr))
                for (const QPolygonF &poly : rec->worldPath.toSubpathPolygons())
                    v3d_detail::addRingTilted(lines, poly, origin, xf, z, kAccent[0], kAccent[1], kAccent[2],
                                              kOutlineAlpha);
        } else {
            QPolygonF ring;
            for (const QPointF &p : footprint)
                ring << plan.map(p);
            // The first point is repeated to close the ring. The fan below therefore ends in a
            // triangle of zero area: a square has five ring points and gives three triangles, two
            // of them visible.
            ring << ring.first();
            v3d_detail::addRingTilted(lines, ring, origin, xf, z, kAccent[0], kAccent[1], kAccent[2], kOutlineAlpha);
            const glm::dvec3 normal = f->kind == 1 ? U : -U;
            const uint32_t first = vertex(tint, xf.docPoint(ring[0], z), origin, normal, kTintAlpha);
            for (qsizetype i = 0; i + 2 < ring.size(); ++i) {
                const uint32_t b = vertex(tint, xf.docPoint(ring[i + 1], z), origin, normal, kTintAlpha);
                const uint32_t c = vertex(tint, xf.docPoint(ring[i + 2], z), origin, normal, kTintAlpha);
                tint.idx.insert(tint.idx.end(), {first, b, c});
            }
        }
    } else {
        const QList<QLineF> edges = f->object->editEdgesLocal();
        const QList<int> run = f->run.isEmpty() ? QList<int>{f->edgeIndex} : f->run;
        const auto base = [&](const QPointF &p) { return xf.docPoint(plan.map(p), 0.0); };
        // The edge list is fetched anew here, so indices carried by the hit are checked before
        // use.
        const auto valid = [&](int i) { return i >= 0 && i < int(edges.size()); };
        // One sign, taken from the picked edge, serves the whole run, so that every quad is lifted
        // to the same side. If the edge's cross product is (0, -1, 0) and the picked normal is (0,
        // 1, 0), it becomes -1.
        double sigma = 1.0;
        if (valid(f->edgeIndex)) {
            const glm::dvec3 D = base(edges[f->edgeIndex].p2()) - base(edges[f->edgeIndex].p1());
            if (glm::dot(glm::cross(D, U), f->normal) < 0.0)
                sigma = -1.0;
        }
        bool emitted = false;
        glm::dvec3 start(0.0), end(0.0);
        for (int i : run) {
            if (!valid(i))
                continue;
            const glm::dvec3 a = base(edges[i].p1()), b = base(edges[i].p2());
            glm::dvec3 N = sigma * glm::cross(b - a, U);
            // An edge too short to give a direction borrows the picked face's normal.
            N = glm::length(N) > 1e-12 ? glm::normalize(N) : f->normal;
            const glm::dvec3 o = N * L;
            const glm::dvec3 b0 = a + o, b1 = b + o, t1 = b1 + h * U, t0 = b0 + h * U;
            const uint32_t q0 = vertex(tint, b0, origin, N, kTintAlpha), q1 = vertex(tint, b1, origin, N, kTintAlpha),
                           q2 = vertex(tint, t1, origin, N, kTintAlpha), q3 = vertex(tint, t0, origin, N, kTintAlpha);
            tint.idx.insert(tint.idx.end(), {q0, q1, q2, q0, q2, q3});
            const uint32_t l0 = vertex(lines, b0, origin, N, kOutlineAlpha), l1 = vertex(lines, b1, origin, N, kOutlineAlpha),
                           l2 = vertex(lines, t1, origin, N, kOutlineAlpha), l3 = vertex(lines, t0, origin, N, kOutlineAlpha);
            // Only the bottom and top edges are outlined, as two index pairs. Verticals between
            // neighbouring quads are left out, so a run reads as one face.
            lines.idx.insert(lines.idx.end(), {l0, l1, l3, l2});
            if (!emitted)
                start = b0;
            end = b1;
            emitted = true;
        }
        // A run whose last edge ends where its first begins goes all the way round and has no ends
        // to mark. A single edge never counts as closed.
        const bool closedBand = run.size() > 1 && valid(run.first()) && valid(run.last())
            && QLineF(edges[run.first()].p1(), edges[run.last()].p2()).length() <= 1e-6;
        if (emitted && !closedBand) {
            for (const glm::dvec3 &p : {start, end}) {
                lines.idx.push_back(vertex(lines, p, origin, f->normal, kOutlineAlpha));
                lines.idx.push_back(vertex(lines, p + h * U, origin, f->normal, kOutlineAlpha));
            }
        }
    }
    // The last argument follows the index layout: triangles for the tint, pairs for the lines.
    v3d_detail::loadAccum(faceHighlight, tint, false);
    v3d_detail::loadAccum(faceOutline, lines, true);
}

} // namespace VRO
