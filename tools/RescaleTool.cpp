/*
 * Measures a reference distance with two clicks and scales a document or a selection by a given
 * factor. Mouse input takes pickState from 0 through 1 to 2; the second point sends the distance
 * out in a queued signal, and the preview functions draw from the same stored points. applyRescale
 * is a separate entry that needs no pick: it sorts the objects by the treatment they need and
 * changes them between openTransaction and commitTransaction. Whether it applies or declines the
 * factor, it ends in resetPick, so the tool is idle afterwards.
 */
#include "tools/RescaleTool.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/drawing/TextObject.h"

#include <QKeyEvent>
#include <QSet>
#include <QLineF>
#include <QMouseEvent>
#include <QPainterPath>

#include <cmath>

namespace VRO {

namespace {

// Scales in plan only and keeps z, so heights survive a rescale. With cx = 10 and factor 2, x = 15
// becomes 10 + 2 * 5 = 20.
glm::dvec3 aboutCentre(const glm::dvec3 &location, double factor, double cx, double cy)
{
    return {cx + factor * (location.x - cx), cy + factor * (location.y - cy), location.z};
}

// The same without a centre, for values measured from something that is itself moved: x = 5 with
// factor 2 becomes 10 wherever the centre lies.
glm::dvec3 planScaled(const glm::dvec3 &point, double factor)
{
    return {point.x * factor, point.y * factor, point.z};
}

// The design space's scene objects that are in no group, in "Objects" order.
QList<SceneObject *> designTopLevel(Document *document)
{
    QList<SceneObject *> result;
    for (const auto &owned : document->objects()) {
        auto *space = dynamic_cast<GeneralSceneDescription *>(owned.get());
        // A space with a linked paper setup is passed over; the first one without is taken as the
        // design space.
        if (!space || !space->paperSetupLink().linkedId().isNull())
            continue;
        for (DocumentObject *member : space->objectsLink().linkedObjects()) {
            // A member of a group is left out here because its group is in the list and carries
            // it.
            auto *object = dynamic_cast<SceneObject *>(member);
            if (object && object->parentGroupLink().linkedId().isNull())
                result << object;
        }
        // Later spaces are not looked at, even when this one gave no objects.
        break;
    }
    return result;
}

} // namespace

double RescaleTool::referenceDistance() const
{
    return pickState == 2 ? QLineF(firstPoint, secondPoint).length() : 0.0;
}

void RescaleTool::resetPick()
{
    // The picked points keep their old values, so pickState has to be checked before they are
    // read.
    pickState = 0;
    hasHover = false;
    emit previewChanged();
}

void RescaleTool::deactivate()
{
    resetPick();
    TransformTool::deactivate();
}

bool RescaleTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *)
{
    if (event->button() == Qt::RightButton) {
        // With no pick running the right click is not claimed; otherwise it drops the pick and is
        // used up.
        if (pickState == 0)
            return false;
        resetPick();
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    if (pickState == 0) {
        firstPoint = world;
        pickState = 1;
        emit previewChanged();
    } else if (pickState == 1 && QLineF(firstPoint, world).length() > 1e-9) {
        secondPoint = world;
        pickState = 2;
        emit previewChanged();
        // The lambda holds the distance by value, so a resetPick before the event loop runs it
        // does not turn the reported length into 0. With `this` as context, Qt drops the call if
        // the tool is destroyed first.
        const double distance = QLineF(firstPoint, secondPoint).length();
        // Delivered from the event loop, never from inside the press.
        QMetaObject::invokeMethod(
            this, [this, distance] { emit referenceDistancePicked(distance); }, Qt::QueuedConnection);
    }
    // Also reached when the second click falls within 1e-9 of the first, which leaves the tool
    // waiting for a better point, and when both points are already placed.
    return true;
}

bool RescaleTool::mouseMoveEvent(QMouseEvent *, const QPointF &world, Document *)
{
    // Recorded in each state, but only state 1 has a line that follows the pointer, so only then
    // is the move claimed.
    hoverPoint = world;
    hasHover = true;
    if (pickState != 1)
        return false;
    emit previewChanged();
    return true;
}

bool RescaleTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &, Document *)
{
    return event->button() == Qt::LeftButton && pickState != 0;
}

bool RescaleTool::keyPressEvent(QKeyEvent *event, Document *)
{
    if (event->key() != Qt::Key_Escape || pickState == 0)
        return false;
    resetPick();
    return true;
}

QPointF RescaleTool::pickEnd() const
{
    // The fixed second point wins over the pointer; before any move the first point stands in,
    // which gives a line of no length.
    if (pickState == 2)
        return secondPoint;
    return hasHover ? hoverPoint : firstPoint;
}

QPainterPath RescaleTool::previewPath(double viewScale) const
{
    QPainterPath path;
    if (pickState == 0)
        return path;
    const double s = viewScale > 0.0 ? viewScale : 1.0;
    // Dividing by the view scale keeps the cross the same size on screen: at scale 2 the arm is 4
    // scene units, still 8 pixels.
    const double arm = 8.0 / s;
    const QPointF a = firstPoint;
    path.moveTo(a.x() - arm, a.y());
    path.lineTo(a.x() + arm, a.y());
    path.moveTo(a.x(), a.y() - arm);
    path.lineTo(a.x(), a.y() + arm);
    const QPointF b = pickEnd();
    if (a == b) // QPointF compares fuzzily
        return path;
    path.moveTo(a);
    path.lineTo(b);
    const double length = QLineF(a, b).length();
    if (length > 1e-12) {
        // The edge direction turned by 90 degrees, 6 pixels long, gives the end ticks. For a = (0,
        // 0), b = (3, 4) and s = 1 it is (-4.8, 3.6).
        const QPointF m(-(b.y() - a.y()) / length * 6.0 / s, (b.x() - a.x()) / length * 6.0 / s);
        path.moveTo(a + m);
        path.lineTo(a - m);
        path.moveTo(b + m);
        path.lineTo(b - m);
    }
    return path;
}

QString RescaleTool::previewText() const
{
    if (pickState == 1 && hasHover)
        return SceneUnits::instance()->format(QLineF(firstPoint, hoverPoint).length());
    if (pickState == 2)
        return SceneUnits::instance()->format(referenceDistance());
    return QString();
}

QPointF RescaleTool::previewTextPos() const
{
    return readoutPos(pickEnd());
}

void RescaleTool::applyRescale(double factor, Scope scope, bool scaleTextSizes, Document *document,
                               const QPointF &centre)
{
    // Tested before the transaction opens, so a factor without effect leaves no undo step. The
    // finite test also stops NaN, which would pass the comparison with 0.
    if (!document || !std::isfinite(factor) || factor <= 0.0 || qFuzzyCompare(factor, 1.0)) {
        resetPick();
        return;
    }
    const QList<SceneObject *> objects = scope == Scope::WholeDocument ? designTopLevel(document) : targets;
    if (objects.isEmpty()) {
        resetPick();
        return;
    }

    QList<DimensionObject *> dimensions;
    QList<SceneObject *> movedTexts;
    QList<SceneObject *> planObjects;
    QList<UniqueId> planIds;
    QList<SceneObject *> others;
    // An object placed in the frame of another one in the set (a hung
    // fixture and its truss, a member and its group) moves with that one;
    // scaling it as well would move it twice.
    const QSet<const SceneObject *> inSet(objects.cbegin(), objects.cend());
    for (SceneObject *object : objects) {
        if (!object || inSet.contains(object->placementParent()))
            continue;
        // The order of the tests matters: dimensions and texts are picked out first, so that one
        // which is also a SceneObject2D does not land in the general group. With scaleTextSizes
        // on, texts are not picked out and scale like other objects.
        if (auto *dimension = dynamic_cast<DimensionObject *>(object))
            dimensions << dimension;
        else if (!scaleTextSizes && dynamic_cast<TextObject *>(object))
            movedTexts << object;
        else if (dynamic_cast<SceneObject2D *>(object)) {
            // Both lists are filled together, so the ids name exactly the objects that the bulk
            // transform below stands for.
            planObjects << object;
            planIds << object->id();
        } else
            others << object;
    }

    const double cx = centre.x();
    const double cy = centre.y();
    document->openTransaction(scope == Scope::WholeDocument ? tr("Rescale Document") : tr("Rescale Selection"));
    if (!planObjects.isEmpty()) {
        // The loop is bracketed by the suppress signal, and one transform for all ids follows, in
        // place of a render update per object. The transform must describe the same change as
        // applyScaleAround.
        emit bulkRenderSuppress(true);
        for (SceneObject *object : planObjects)
            object->applyScaleAround(object->captureTransformState(), factor, cx, cy);
        emit bulkRenderSuppress(false);
        QTransform transform;
        // QTransform applies the last call first: a point is moved by minus the centre, scaled,
        // then moved back. With cx = 10 and factor 2, x = 15 goes to 5, 10 and 20, the same as
        // aboutCentre.
        transform.translate(cx, cy);
        transform.scale(factor, factor);
        transform.translate(-cx, -cy);
        emit bulkRenderTransform(transform, planIds);
    }
    for (SceneObject *object : others)
        object->applyScaleAround(object->captureTransformState(), factor, cx, cy);
    // These texts only change place, so the gaps between them grow or shrink with the drawing
    // while the letters stay as they are.
    for (SceneObject *text : movedTexts)
        text->setLocation(aboutCentre(text->location(), factor, cx, cy));
    for (DimensionObject *dimension : dimensions)
        rescaleDimension(dimension, factor, cx, cy, scaleTextSizes);
    document->commitTransaction();
    resetPick();
}

void RescaleTool::rescaleDimension(DimensionObject *dimension, double factor, double centreX, double centreY,
                                   bool scaleTextSizes)
{
    if (!dimension)
        return;
    // Only the location is scaled about the centre. The points, the leader length and the text
    // offset below are multiplied without it, as lengths measured from the dimension.
    dimension->setLocation(aboutCentre(dimension->location(), factor, centreX, centreY));
    if (auto *linear = dynamic_cast<DimensionLinearObject *>(dimension)) {
        linear->setPoint1(planScaled(linear->point1(), factor));
        linear->setPoint2(planScaled(linear->point2(), factor));
        linear->setLinePoint(planScaled(linear->linePoint(), factor));
    } else if (auto *radius = dynamic_cast<DimensionRadiusObject *>(dimension)) {
        radius->setArcPoint(planScaled(radius->arcPoint(), factor));
        radius->setLeaderLength(radius->leaderLength() * factor);
    }
    dimension->setTextOffset(planScaled(dimension->textOffset(), factor));
    if (scaleTextSizes) {
        // A font size of 0 or less is kept as it is; the arrow size is multiplied without such a
        // test.
        if (dimension->fontSize() > 0.0)
            dimension->setFontSize(dimension->fontSize() * factor);
        dimension->setArrowSize(dimension->arrowSize() * factor);
    }
}

} // namespace VRO
