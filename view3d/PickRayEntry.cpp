// Where a press's ray enters the surface the user sees. Qt's pick meets
// converted models and text quads only; the baked plan records are found by
// the view's own ray pick, and the point is then taken on what is drawn: a
// 2D shape's prism as the bake lays it out (a circle is no box, a turned
// rectangle no larger one), and the record's box for what has no outline.
#include "view3d/PickService.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "view3d/Viewport3DInternal.h"
#include "view3d/Viewport3DPick.h"

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kParallel = 1e-12;

SceneObject2D *shapeOf(DocumentObject *leaf)
{
    auto *shape = qobject_cast<SceneObject2D *>(leaf);
    if (!shape)
        if (auto *computed = qobject_cast<ComputedGeometryObject *>(leaf))
            shape = computed->twoD();
    return shape;
}

// The nearest positive distance at which the ray enters the prism of the
// shape, with the face's normal; false on a miss. A flat shape is met on
// its plane: the pick found the ray on it, a stroke within its reach too.
bool enterPrism(const SceneObject2D &shape, const Renderable2D *record, const glm::dvec3 &origin,
                const glm::dvec3 &dir, double &best, glm::dvec3 &bestNormal)
{
    const v3d_detail::TiltedXf xf = v3d_detail::TiltedXf::from(&shape);
    if (!xf.valid)
        return false;
    // The prism's own frame: plan axes of the object, heights along its up
    // axis in scene units, as the bake lays it out.
    const glm::dmat3 frame(glm::dvec3(xf.M[0]), glm::dvec3(xf.M[1]), xf.n);
    if (!(std::abs(glm::determinant(frame)) >= 1e-300))
        return false;
    const glm::dmat3 toLocal = glm::inverse(frame);
    const glm::dvec3 o = toLocal * (origin - glm::dvec3(xf.M[3])), d = toLocal * dir;
    QList<QPolygonF> outlines;
    if (const QList<QPointF> footprint = shape.extrusionFootprintLocal(48); footprint.size() >= 3) {
        QPolygonF ring(footprint);
        ring << footprint.first();
        outlines << ring;
    } else if (record) {
        for (const QPolygonF &polygon : record->worldPath.toSubpathPolygons())
            outlines << xf.planInverse.map(polygon);
    }
    const double h = shape.extrudeHeight();
    const double lo = std::min(0.0, h), hi = std::max(0.0, h);
    best = -1.0;
    const auto offer = [&](double t, const glm::dvec3 &n) {
        if (t >= 0.0 && (best < 0.0 || t < best)) {
            best = t;
            bestNormal = n;
        }
    };
    if (std::abs(d.z) > kParallel)
        for (const double z : {0.0, h}) {
            const double t = (z - o.z) / d.z;
            const QPointF at(o.x + t * d.x, o.y + t * d.y);
            if (h == 0.0) {
                offer(t, xf.n);
                break;
            }
            for (const QPolygonF &ring : std::as_const(outlines))
                if (ring.containsPoint(at, Qt::OddEvenFill))
                    offer(t, xf.n);
        }
    if (h != 0.0)
        for (const QPolygonF &ring : std::as_const(outlines))
            for (qsizetype i = 0; i + 1 < ring.size(); ++i) {
                const QPointF a = ring[i], e = ring[i + 1] - ring[i];
                const double c = d.x * e.y() - d.y * e.x();
                if (std::abs(c) < kParallel)
                    continue;
                const double wx = a.x() - o.x, wy = a.y() - o.y;
                const double t = (wx * e.y() - wy * e.x()) / c, s = (wx * d.y - wy * d.x) / c;
                const double z = o.z + t * d.z;
                if (s < 0.0 || s > 1.0 || z < lo || z > hi)
                    continue;
                const glm::dvec3 wall = glm::cross(frame * glm::dvec3(e.x(), e.y(), 0.0), xf.n);
                if (glm::length(wall) > kParallel)
                    offer(t, glm::normalize(wall));
            }
    if (best < 0.0)
        return false;
    if (glm::dot(bestNormal, dir) > 0.0)
        bestNormal = -bestNormal;
    return true;
}

// The record's box between its object's heights, and the box face the ray
// came in through, facing out of the box.
bool enterBox(const Renderable2D &record, const SceneObject *object, const glm::dvec3 &origin, const glm::dvec3 &dir,
              PickService::RayEntry &out)
{
    double zb = 0.0, zt = 0.0, t = 0.0;
    v3d_detail::recordHeights(object, zb, zt);
    if (!v3d_detail::rayHitDocBox(origin, dir, record.worldBounds, zb, zt, t) || !(t > 0.0))
        return false;
    out.entered = true;
    out.point = origin + t * dir;
    out.flat = zb == zt;
    const glm::dvec3 r = object ? object->worldTransform().rotation : glm::dvec3(0.0);
    // A box of an object turned out of the plan stands in no face of it.
    if (std::abs(r.x) >= 1e-12 || std::abs(r.y) >= 1e-12)
        return true;
    const QRectF b = record.worldBounds.normalized();
    const double scale = std::max({1.0, b.width(), b.height(), std::abs(zt - zb)}) * 1e-9;
    const glm::dvec3 &p = out.point;
    if (std::abs(p.z - std::max(zb, zt)) <= scale) {
        out.normal = {0, 0, 1};
        return true;
    }
    if (std::abs(p.z - std::min(zb, zt)) <= scale) {
        out.normal = {0, 0, -1};
        return true;
    }
    const double gaps[4] = {std::abs(p.x - b.left()), std::abs(p.x - b.right()), std::abs(p.y - b.top()),
                            std::abs(p.y - b.bottom())};
    const glm::dvec3 outs[4] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    int side = 0;
    for (int k = 1; k < 4; ++k)
        if (gaps[k] < gaps[side])
            side = k;
    out.normal = outs[side];
    return true;
}

} // namespace

PickService::RayEntry PickService::rayEntry(const glm::dvec3 &origin, const glm::dvec3 &dir, double wpp,
                                            const SceneHit &sceneHit) const
{
    RayEntry out;
    if (!(glm::length(dir) > kParallel))
        return out;
    // The plan's own pick first: one that weighs the scene's hit may name
    // the shape under the scene's point in plan, which the ray never meets.
    out.leaf = leaf(false, QVector3D(), origin, dir, wpp);
    const Scene2DRenderer *renderer = m_source.renderer();
    const auto recordOf = [renderer](const DocumentObject *object) -> const Renderable2D * {
        return object && renderer ? renderer->records.value(object->id(), nullptr) : nullptr;
    };
    if (SceneObject2D *shape = shapeOf(out.leaf)) {
        double t = -1.0;
        glm::dvec3 normal(0.0);
        // An extruded shape the pick met beside its faces (a stroke within
        // its reach) is not entered.
        if (enterPrism(*shape, recordOf(shape), origin, dir, t, normal)) {
            out.entered = true;
            out.prism = true;
            out.point = origin + t * dir;
            out.normal = normal;
            out.flat = shape->extrudeHeight() == 0.0;
        }
    } else if (const Renderable2D *record = recordOf(out.leaf); record && !sceneHit.hit) {
        // A box stands in only where the scene saw nothing: over a model
        // the scene's own hit is its surface.
        const Document *document = m_source.document();
        enterBox(*record,
                 document ? v3d_detail::recordSceneObject(*document, document->objectById(record->id), *record)
                          : nullptr,
                 origin, dir, out);
    }
    if (sceneHit.hit) {
        const glm::dvec3 P = m_source.docFromBaked(sceneHit.pos);
        if (!out.entered || glm::dot(P - origin, dir) <= glm::dot(out.point - origin, dir)) {
            out = RayEntry();
            out.leaf = leaf(true, sceneHit.pos, origin, dir, wpp, sceneHit.meshObjectId);
            out.entered = true;
            out.scene = true;
            out.point = P;
            out.normal = {sceneHit.normal.x(), sceneHit.normal.z(), sceneHit.normal.y()};
        }
    }
    return out;
}

} // namespace VRO
