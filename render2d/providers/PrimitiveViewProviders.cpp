/*
 * Turns each drawing primitive into its renderer record. The pattern is the same throughout: the
 * constructor runs a first update, the update casts m_object to its shape, maps the local outline
 * through the placement and sets it as the world path, and applyTheme then passes the object on
 * for stroke, fill or both. Since applyTheme builds no path here, a change of look needs no new
 * outline. Some shapes also store snap data: a centre for arcs, circles, ellipses, points and
 * construction lines, the two ends for polylines and splines.
 */
#include "render2d/providers/PrimitiveViewProviders.h"

#include "render2d/Renderable2D.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/drawing/ArcObject.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/ConstructionLineObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/HatchObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "scene/data/geometry/PlanFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VRO {

namespace {

// Half the side of the square that keeps an "infinite" line finite (±5 km).
constexpr double kConstructionExtent = 50000000.0;

QTransform planOf(const SceneObject *object)
{
    return planTransformOf(object->worldTransform());
}

// The point must already be in world coordinates; callers map it through the plan first.
void setCenter(Renderable2D *r, const QPointF &centre)
{
    r->hasCenterPoint = true;
    r->centerPoint = centre;
}

// Keeps only the first and last point as snaps. Points (0, 0), (100, 0), (100, 50) under a shift
// of (10, 0) give (10, 0) and (110, 50). With fewer than two points the old snaps are cleared and
// the flag goes off, so nothing stays behind from an earlier, longer shape.
void setEndpoints(Renderable2D *r, const QTransform &plan, const std::vector<QPointF> &points)
{
    r->snapVertices.clear();
    r->hasSnapVertices = points.size() >= 2;
    if (r->hasSnapVertices)
        r->snapVertices = {plan.map(points.front()), plan.map(points.back())};
}

// Order and count are kept, which setEndpoints relies on for the first and last point.
std::vector<QPointF> planPoints(const std::vector<glm::dvec3> &points)
{
    std::vector<QPointF> out;
    out.reserve(points.size());
    for (const glm::dvec3 &p : points)
        out.push_back(planPoint(p));
    return out;
}

// The infinite line (or ray from p) through p along d clipped to the square.
QPainterPath clippedConstructionLine(const QPointF &p, const QPointF &d, bool infinite)
{
    QPainterPath path;
    const double len = std::hypot(d.x(), d.y());
    // Written as a negated test so that a NaN length is turned down along with a zero one.
    if (!(len > 1e-9))
        return path;
    // With a unit direction the parameters below are plain distances from p, and the parallel test
    // does not depend on the length of d.
    const double u[2] = {d.x() / len, d.y() / len};
    const double origin[2] = {p.x(), p.y()};
    double lower = -std::numeric_limits<double>::infinity();
    double upper = std::numeric_limits<double>::infinity();
    // Each axis limits the line to the stretch between two opposite sides of the square, and the
    // stretches are intersected. With p = (10000000, 0) and d = (2, 0), x gives -60000000 to
    // 40000000 and y sets no limit, so the line runs from (-50000000, 0) to (50000000, 0); a ray
    // would start at p.
    for (int axis = 0; axis < 2; ++axis) {
        // A line parallel to these two sides either misses the square or is not limited by them.
        // Handling it apart also avoids a division by zero.
        if (std::fabs(u[axis]) < 1e-12) {
            if (origin[axis] < -kConstructionExtent || origin[axis] > kConstructionExtent)
                return path;
            continue;
        }
        const double s1 = (-kConstructionExtent - origin[axis]) / u[axis];
        const double s2 = (kConstructionExtent - origin[axis]) / u[axis];
        // A negative direction swaps s1 and s2, hence the min and max.
        lower = std::max(lower, std::min(s1, s2));
        upper = std::min(upper, std::max(s1, s2));
    }
    // An empty intersection means that the line passes the square by.
    if (!(lower <= upper))
        return path;
    // A ray has nothing behind p. If the square lies wholly behind it, upper is negative and the
    // next test returns an empty path.
    if (!infinite)
        lower = std::max(lower, 0.0);
    if (!(upper > lower))
        return path;
    const QPointF dir(u[0], u[1]);
    path.moveTo(p + lower * dir);
    path.lineTo(p + upper * dir);
    return path;
}

} // namespace

// --- line

LineViewProvider::LineViewProvider(LineObject *object, Scene2DRenderer *renderer, QObject *parent)
    : SceneObject2DViewProvider(object, renderer, parent)
{
    // Run from each provider's own constructor, since virtual calls made during the base
    // constructor would not reach the overrides of this class.
    update2DRepresentation();
}

void LineViewProvider::doUpdate2DRepresentation()
{
    const auto *o = qobject_cast<LineObject *>(m_object.data());
    if (!o)
        return;
    if (m_primaryRecord)
        m_primaryRecord->setWorldPath(planOf(o).map(OutlinePaths::line(*o)));
    applyTheme();
}

void LineViewProvider::applyTheme()
{
    applyStroke(qobject_cast<LineObject *>(m_object.data()));
}

// --- polyline

PolylineViewProvider::PolylineViewProvider(PolylineObject *object, Scene2DRenderer *renderer, QObject *parent)
    : SceneObject2DViewProvider(object, renderer, parent)
{
    update2DRepresentation();
}

void PolylineViewProvider::doUpdate2DRepresentation()
{
    const auto *o = qobject_cast<PolylineObject *>(m_object.data());
    if (!o)
        return;
    const QTransform plan = planOf(o);
    if (m_primaryRecord)
        m_primaryRecord->setWorldPath(plan.map(OutlinePaths::polyline(*o)));
    applyTheme();
    // The ends go through the same plan as the path, so both follow the object's placement
    // together.
    if (m_primaryRecord)
        setEndpoints(m_primaryRecord, plan, planPoints(o->points()));
}

void PolylineViewProvider::applyTheme()
{
    const auto *o = qobject_cast<PolylineObject *>(m_object.data());
    applyStroke(o);
    applyFill(o);
}

// --- spline

SplineViewProvider::SplineViewProvider(SplineObject *object, Scene2DRenderer *renderer, QObject *parent)
    : SceneObject2DViewProvider(object, renderer, parent)
{
    update2DRepresentation();
}

void SplineViewProvider::doUpdate2DRepresentation()
{
    const auto *o = qobject_cast<SplineObject *>(m_object.data());
    if (!o)
        return;
    const QTransform plan = planOf(o);
    if (m_primaryRecord)
        m_primaryRecord->setWorldPath(plan.map(OutlinePaths::spline(*o)));
    applyTheme();
    // The raw fit points, not the cleaned ones, give the end snaps.
    if (m_primaryRecord)
        setEndpoints(m_primaryRecord, plan, planPoints(o->fitPoints()));
}

void SplineViewProvider::applyTheme()
{
    const auto *o = qobject_cast<SplineObject *>(m_object.data());
    applyStroke(o);
    applyFill(o);
}

// --- arc

ArcViewProvider::ArcViewProvider(ArcObject *object, Scene2DRenderer *renderer, QObject *parent)
    : SceneObject2DViewProvider(object, renderer, parent)
{
    update2DRepresentation();
}

void ArcViewProvider::doUpdate2DRepresentation()
{
    const auto *o = qobject_cast<ArcObject *>(m_object.data());
    if (!o)
        return;
    if (Renderable2D *r = m_primaryRecord) {
        const QTransform plan = planOf(o);
        r->setWorldPath(plan.map(OutlinePaths::arc(*o)));
        if (o->radius() > 0.0) {
            const QPointF centre = plan.map(QPointF(0.0, 0.0));
            // A closed arc with fill mode 0 is filled through its centre. In other cases the point
            // is cleared, since the record outlives the update and may still hold one from an
            // earlier state.
            if (o->appearance().isClosed.value() && o->fillMode() == 0)
                r->setFillClosePoint(centre); // a pie slice
            else
                r->clearFillClosePoint();
            setCenter(r, centre);
        } else {
            // Without a radius, the close point and centre of an earlier valid arc are taken back.
            r->clearFillClosePoint();
            r->hasCenterPoint = false;
        }
    }
    applyTheme();
}

void ArcViewProvider::applyTheme()
{
    const auto *o = qobject_cast<ArcObject *>(m_object.data());
    applyStroke(o);
    applyFill(o);
}

// --- circle and sphere

CircleViewProvider::CircleViewProvider(CircleObject *object, Scene2DRenderer *renderer, QObject *parent)
    : SceneObject2DViewProvider(object, renderer, parent)
{
    update2DRepresentation();
}

void CircleViewProvider::doUpdate2DRepresentation()
{
    const auto *o = qobject_cast<CircleObject *>(m_object.data());
    if (!o)
        return;
    if (Renderable2D *r = m_primaryRecord) {
        const QTransform plan = planOf(o);
        r->setWorldPath(plan.map(OutlinePaths::circle(o->radius())));
        // The local origin is the circle's centre, so mapping (0, 0) gives its place in the world.
        setCenter(r, plan.map(QPointF(0.0, 0.0)));
    }
    applyTheme();
}

void CircleViewProvider::applyTheme()
{
    const auto *o = qobject_cast<CircleObject *>(m_object.data());
    applyStroke(o);
    applyFill(o);
}

// --- ellipse

EllipseViewProvider::EllipseViewProvider(EllipseObject *object, Scene2DRenderer *renderer, QObject *parent)
    : SceneObject2DViewProvider(object, renderer, parent)
{
    update2DRepresentation();
}

void EllipseViewProvider::doUpdate2DRepresentation()
{
    const auto *o = qobject_cast<EllipseObject *>(m_object.data());
    if (!o)
        return;
    if (Renderable2D *r = m_primaryRecord) {
        const QTransform plan = planOf(o);
        r->setWorldPath(plan.map(OutlinePaths::ellipse(*o)));
        setCenter(r, plan.map(QPointF(0.0, 0.0)));
    }
    applyTheme();
}

void EllipseViewProvider::applyTheme()
{
    const auto *o = qobject_cast<EllipseObject *>(m_object.data());
    applyStroke(o);
    applyFill(o);
}

// --- rectangle

RectangleViewProvider::RectangleViewProvider(RectangleObject *object, Scene2DRenderer *renderer, QObject *parent)
    : SceneObject2DViewProvider(object, renderer, parent)
{
    update2DRepresentation();
}

void RectangleViewProvider::doUpdate2DRepresentation()
{
    const auto *o = qobject_cast<RectangleObject *>(m_object.data());
    if (!o)
        return;
    if (m_primaryRecord)
        m_primaryRecord->setWorldPath(planOf(o).map(OutlinePaths::rectangle(*o)));
    applyTheme();
}

void RectangleViewProvider::applyTheme()
{
    const auto *o = qobject_cast<RectangleObject *>(m_object.data());
    applyStroke(o);
    applyFill(o);
}

// --- point marker

PointViewProvider::PointViewProvider(PointObject *object, Scene2DRenderer *renderer, QObject *parent)
    : SceneObject2DViewProvider(object, renderer, parent)
{
    update2DRepresentation();
}

void PointViewProvider::doUpdate2DRepresentation()
{
    const auto *o = qobject_cast<PointObject *>(m_object.data());
    if (!o)
        return;
    if (Renderable2D *r = m_primaryRecord) {
        const QTransform plan = planOf(o);
        r->setWorldPath(plan.map(OutlinePaths::point(*o)));
        setCenter(r, plan.map(QPointF(0.0, 0.0)));
    }
    applyTheme();
}

void PointViewProvider::applyTheme()
{
    // Stroke only, as for lines; no fill is applied to a marker.
    applyStroke(qobject_cast<PointObject *>(m_object.data()));
}

// --- construction line

ConstructionLineViewProvider::ConstructionLineViewProvider(ConstructionLineObject *object, Scene2DRenderer *renderer,
                                                           QObject *parent)
    : SceneObject2DViewProvider(object, renderer, parent)
{
    update2DRepresentation();
}

void ConstructionLineViewProvider::doUpdate2DRepresentation()
{
    const auto *o = qobject_cast<ConstructionLineObject *>(m_object.data());
    if (!o)
        return;
    if (Renderable2D *r = m_primaryRecord) {
        // Computed in world coordinates: the clip square is a world square.
        const QTransform plan = planOf(o);
        const QPointF origin = plan.map(QPointF(0.0, 0.0));
        // Subtracting the mapped origin removes the translation and leaves rotation and scale.
        // With a shift of (100, 50) and a turn of 90 degrees, direction (1, 0) maps to (100, 51),
        // and taking off (100, 50) leaves (0, 1). Its length does not matter, as the clipping
        // normalises it.
        const QPointF direction = plan.map(planPoint(o->direction())) - origin;
        r->setWorldPath(clippedConstructionLine(origin, direction, o->isInfinite()));
        r->unbounded = true;
        setCenter(r, origin);
    }
    applyTheme();
}

void ConstructionLineViewProvider::applyTheme()
{
    applyStroke(qobject_cast<ConstructionLineObject *>(m_object.data()));
}

// --- hatch

HatchViewProvider::HatchViewProvider(HatchObject *object, Scene2DRenderer *renderer, QObject *parent)
    : SceneObject2DViewProvider(object, renderer, parent)
{
    update2DRepresentation();
}

void HatchViewProvider::doUpdate2DRepresentation()
{
    const auto *o = qobject_cast<HatchObject *>(m_object.data());
    if (!o)
        return;
    // This path only bounds the fill; applyTheme gives it no stroke.
    if (m_primaryRecord)
        m_primaryRecord->setWorldPath(planOf(o).map(OutlinePaths::hatch(*o)));
    applyTheme();
}

void HatchViewProvider::applyTheme()
{
    // A hatch has no outline of its own.
    applyFill(qobject_cast<HatchObject *>(m_object.data()));
}

} // namespace VRO
