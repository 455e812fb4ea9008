/*
 * Mirrors the targets across a line picked with two clicks and previews their reflected outlines
 * in between. pickState is 0 while the axis start is awaited and 1 while its end is. Moves store
 * the cursor, which previewPath joins to axisStart to form the provisional axis. The second click
 * turns that axis into a vertical plane, and performMirror hands plane and targets to Ops::mirror.
 */
#include "tools/MirrorTool.h"

#include "ops/TransformOps.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <QMouseEvent>
#include <QKeyEvent>

#include <cmath>

namespace VRO {

namespace {

// p reflected across the line through a with unit direction u.
QPointF reflectAcross(const QPointF &p, const QPointF &a, const QPointF &u)
{
    const QPointF r = p - a;
    // The distance along the axis to the foot of p, correct only while u has length 1. With a at
    // (0, 0), u as (1, 0) and p at (3, 4), t is 3, the foot (3, 0) and the result (3, -4).
    const double t = r.x() * u.x() + r.y() * u.y();
    return 2.0 * (a + u * t) - p;
}

// Treats p as lying at Z 0, which is why the third column is left out, and drops the resulting Z.
QPointF mapPlan(const glm::dmat4 &n, const QPointF &p)
{
    // Column-major: n[column][row].
    return {n[0][0] * p.x() + n[1][0] * p.y() + n[3][0], n[0][1] * p.x() + n[1][1] * p.y() + n[3][1]};
}

void addReflectedBounds(QPainterPath &path, const SceneObject *object, const QPointF &a, const QPointF &u)
{
    const QRectF r = object->worldBounds();
    // Skips bounds without any extent. One zero side is still drawn, as a level line has.
    if (r.width() == 0.0 && r.height() == 0.0)
        return;
    QPolygonF polygon;
    for (const QPointF &p : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()})
        polygon.append(reflectAcross(p, a, u));
    path.addPolygon(polygon);
}

} // namespace

MirrorTool::MirrorTool(QObject *parent)
    : TransformTool(parent)
{
    setText(QStringLiteral("Mirror"));
    setIconPath(QStringLiteral(":/icons/tools/drawing/Mirror.svg"));
    buildTooltip();
}

QList<Tool::BoolOption> MirrorTool::boolOptions() const
{
    return {{QStringLiteral("copy"), QStringLiteral("Keep Original"), true,
             QStringLiteral("On: keep the originals and add mirrored copies. Off: reflect the selection in place.")}};
}

void MirrorTool::deactivate()
{
    pickState = 0;
    hasCursor = false;
    emit previewChanged();
    Tool::deactivate();
}

bool MirrorTool::mouseMoveEvent(QMouseEvent *, const QPointF &world, Document *)
{
    // Stored even before the axis is started, so the preview has an end point right after the
    // first click.
    cursor = world;
    hasCursor = true;
    if (pickState != 1)
        return false;
    emit previewChanged();
    return true;
}

bool MirrorTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (!event)
        return false;
    if (event->button() == Qt::RightButton) {
        // With no axis started the right click is left for others to handle.
        if (pickState == 0)
            return false;
        pickState = 0;
        hasCursor = false;
        emit previewChanged();
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    if (pickState == 0) {
        axisStart = world;
        pickState = 1;
    } else {
        const QPointF d = world - axisStart;
        // A second click on the start gives no direction. It is consumed, and the pick stays open
        // for another try.
        if (std::hypot(d.x(), d.y()) <= 1e-9)
            return true;
        // The normal is the axis turned a quarter in plan; its zero Z makes the plane vertical. An
        // axis from (0, 0) to (10, 0) gives (0, 10, 0), not scaled to length 1.
        performMirror({axisStart.x(), axisStart.y(), 0.0}, {-d.y(), d.x(), 0.0}, doc);
        pickState = 0;
    }
    emit previewChanged();
    return true;
}

bool MirrorTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &, Document *)
{
    // Consumes the release that follows the first click. After the second, pickState is back at 0
    // and the release passes through.
    return event && event->button() == Qt::LeftButton && pickState != 0;
}

bool MirrorTool::keyPressEvent(QKeyEvent *event, Document *)
{
    if (!event || event->key() != Qt::Key_Escape || pickState == 0)
        return false;
    pickState = 0;
    hasCursor = false;
    emit previewChanged();
    return true;
}

glm::dmat4 MirrorTool::reflectionMatrix(const glm::dvec3 &point, const glm::dvec3 &normal)
{
    return Ops::reflectionMatrix(point, normal);
}

Transform3D MirrorTool::reflectedTransform(const SceneObject *object, const glm::dmat4 &reflection) const
{
    if (!object)
        return {};
    // The reflection stands on the left, so it acts after the object's own transform.
    return Transform3D::fromMatrix(reflection * object->localTransform().toMatrix());
}

void MirrorTool::performMirror(const glm::dvec3 &point, const glm::dvec3 &normal, Document *doc)
{
    QList<DocumentObject *> objects;
    for (SceneObject *target : std::as_const(targets)) {
        if (target)
            objects.append(target);
    }
    Ops::mirror(doc, objects, point, normal, boolOption(QStringLiteral("copy")));
}

QPainterPath MirrorTool::previewPath(double scale) const
{
    QPainterPath path;
    if (pickState != 1 || !hasCursor)
        return path;
    const QPointF d = cursor - axisStart;
    const double length = std::hypot(d.x(), d.y());
    if (length < 1e-9)
        return path;
    const QPointF u = d / length;
    path.moveTo(axisStart);
    path.lineTo(cursor);
    // Arms of the start cross, the same size on screen at any zoom: 70 units at a scale of 0.1.
    // Without a usable scale they are 7 units.
    const double c = scale > 0.0 ? 7.0 / scale : 7.0;
    path.moveTo(axisStart - QPointF(c, 0));
    path.lineTo(axisStart + QPointF(c, 0));
    path.moveTo(axisStart - QPointF(0, c));
    path.lineTo(axisStart + QPointF(0, c));

    const glm::dmat4 r = Ops::reflectionMatrix({axisStart.x(), axisStart.y(), 0.0}, {-u.y(), u.x(), 0.0});
    // 500 targets still get exact outlines; from 501 on each shows its bounds, which keeps mouse
    // moves cheap.
    const bool boundsOnly = targets.size() > kExactPreviewLimit;
    for (const SceneObject *target : targets) {
        if (!target)
            continue;
        const auto *shape = qobject_cast<const SceneObject2D *>(target);
        if (boundsOnly || !shape) {
            addReflectedBounds(path, target, axisStart, u);
            continue;
        }
        // Passing through Transform3D previews what an object's transform can hold, not the raw
        // matrix product.
        const glm::dmat4 n = reflectedTransform(shape, r).toMatrix();
        const QList<QPointF> footprint = shape->extrusionFootprintLocal(48);
        // Tried in order: a footprint of two or more points, closed by repeating the first, then
        // loose edges, then the bounds.
        if (footprint.size() > 1) {
            QPolygonF polygon;
            for (const QPointF &p : footprint)
                polygon.append(mapPlan(n, p));
            polygon.append(polygon.first());
            path.addPolygon(polygon);
            continue;
        }
        const QList<QLineF> edges = shape->editEdgesLocal();
        if (!edges.isEmpty()) {
            for (const QLineF &e : edges) {
                path.moveTo(mapPlan(n, e.p1()));
                path.lineTo(mapPlan(n, e.p2()));
            }
            continue;
        }
        addReflectedBounds(path, target, axisStart, u);
    }
    return path;
}

} // namespace VRO
