/*
 * Turns clicks into offset and radius dimensions, or into a measurement that is only displayed.
 * Each click appends to two parallel lists, the points and the viewport attachments, which must
 * stay equal in length and order because they are read by the same index. The offset tool commits
 * on its third click and the radius tool on its second, then both clear the lists and finish the
 * drawing. The tape measure inserts no object and keeps its result until the next click. Between
 * clicks the preview path, label position and readout are computed afresh from the points and the
 * cursor.
 */
#include "tools/PaperworkTools.h"

#include "ops/DimensionOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "tools/DimensionDraw.h"

#include <QLineF>

#include <cmath>

namespace VRO {

namespace {

// A viewport about to go leaves the attachments that name it empty, so no
// dangling viewport reaches the dimension operations.
void forgetViewport(QList<PaperViewportAttachment> &attachments, const DocumentObject *object)
{
    // The entry is reset rather than removed, so the remaining attachments keep the index of their
    // point.
    for (PaperViewportAttachment &attachment : attachments) {
        if (object && static_cast<const DocumentObject *>(attachment.viewport) == object)
            attachment = PaperViewportAttachment();
    }
}

bool namesViewport(const QList<PaperViewportAttachment> &attachments, const DocumentObject *object)
{
    for (const PaperViewportAttachment &attachment : attachments) {
        // The test on object matters: without it a null object would equal the empty viewport of
        // an unattached point and count as a match.
        if (object && static_cast<const DocumentObject *>(attachment.viewport) == object)
            return true;
    }
    return false;
}

QString wholeMillimetres(double su)
{
    // Ten scene units make a millimetre, so 1234 su reads as 123.
    return QString::number(su * 0.1, 'f', 0);
}

} // namespace

// ---- two measured points and an offset ----

void TwoPointOffsetDimensionTool::onPointPlaced(const QPointF &point, Document *doc)
{
    points.append(point);
    // The attachment is captured with the click itself, since the cursor may be over another
    // viewport by the next one.
    attachments.append(capturePaperViewportAttachment(viewportUnderCursor.data(), point, doc));
    if (points.size() < 3)
        return;
    commitDimension(points.at(0), points.at(1), points.at(2), doc);
    points.clear();
    attachments.clear();
    finishDrawing();
}

void TwoPointOffsetDimensionTool::onDrawingCancelled()
{
    points.clear();
    attachments.clear();
}

void TwoPointOffsetDimensionTool::onObjectAboutToBeRemoved(DocumentObject *object)
{
    forgetViewport(attachments, object);
    DrawingTool::onObjectAboutToBeRemoved(object);
}

QPainterPath TwoPointOffsetDimensionTool::previewPath(double) const
{
    QPainterPath path;
    if (points.size() == 1) {
        path.moveTo(points.first());
        path.lineTo(current);
    } else if (points.size() == 2) {
        // The angle is worked out again from the cursor on each call, in the same way for path,
        // label and readout, so the three agree while the offset is being chosen.
        const double angle = measureAngle(points.at(0), points.at(1), current);
        path = DimensionDraw::linearDimension(points.at(0), points.at(1), current, angle,
                                              DimensionDraw::arrowSizeFor(document))
                   .path;
    }
    return path;
}

QPointF TwoPointOffsetDimensionTool::previewTextPos() const
{
    if (points.size() == 1)
        return (points.first() + current) / 2.0;
    if (points.size() == 2) {
        const double angle = measureAngle(points.at(0), points.at(1), current);
        return DimensionDraw::linearDimension(points.at(0), points.at(1), current, angle,
                                              DimensionDraw::arrowSizeFor(document))
            .textPos;
    }
    return {};
}

QString TwoPointOffsetDimensionTool::creationReadoutText() const
{
    if (points.size() == 1)
        return wholeMillimetres(QLineF(points.first(), current).length());
    if (points.size() == 2) {
        const double angle = measureAngle(points.at(0), points.at(1), current);
        const QPointF d = points.at(1) - points.at(0);
        // This is the length along the measuring direction, as in the value of linearDimension:
        // points 3000 su apart in x and 4000 in y read 300 at angle 0, not the 500 of the straight
        // distance.
        return wholeMillimetres(std::abs(d.x() * std::cos(angle) + d.y() * std::sin(angle)));
    }
    return {};
}

// ---- radius ----

RadiusDimensionTool::RadiusDimensionTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Radius Dimension"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/RadiusDimension.svg"));
    buildTooltip();
}

void RadiusDimensionTool::onPointPlaced(const QPointF &point, Document *doc)
{
    points.append(point);
    attachments.append(capturePaperViewportAttachment(viewportUnderCursor.data(), point, doc));
    if (points.size() < 2)
        return;
    const PaperViewportAttachment first = attachments.value(0);
    const PaperViewportAttachment second = attachments.value(1);
    // A null result emits no signal, but the picks are dropped and the drawing finishes all the
    // same, so the next click starts with a new centre.
    if (DocumentObject *dimension = Ops::placeRadiusDimension(doc, points.at(0), points.at(1), first, second))
        emit objectInserted(dimension);
    points.clear();
    attachments.clear();
    finishDrawing();
}

void RadiusDimensionTool::onDrawingCancelled()
{
    points.clear();
    attachments.clear();
}

void RadiusDimensionTool::onObjectAboutToBeRemoved(DocumentObject *object)
{
    forgetViewport(attachments, object);
    DrawingTool::onObjectAboutToBeRemoved(object);
}

QPainterPath RadiusDimensionTool::previewPath(double) const
{
    QPainterPath path;
    // The second click clears the list before it returns, so one point is the only state with
    // something to preview.
    if (points.size() != 1)
        return path;
    const QPointF centre = points.first();
    path.moveTo(centre);
    path.lineTo(current);
    // The tip sits at the cursor and points away from the centre; with the cursor on the centre
    // the direction is zero and addArrowhead falls back to +X.
    DimensionDraw::addArrowhead(path, current, current - centre, DimensionDraw::arrowSizeFor(document));
    return path;
}

QPointF RadiusDimensionTool::previewTextPos() const
{
    return points.size() == 1 ? current : QPointF();
}

QString RadiusDimensionTool::creationReadoutText() const
{
    if (points.size() != 1)
        return {};
    return QStringLiteral("R") + wholeMillimetres(QLineF(points.first(), current).length());
}

// ---- tape measure ----

TapeMeasureTool::TapeMeasureTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Tape Measure"));
    setIconPath(QStringLiteral(":/icons/tools/paperwork/TapeMeasure.svg"));
    buildTooltip();
}

QPointF TapeMeasureTool::measurementEnd() const
{
    // The end follows the cursor until the second click fixes it. Path, label and readout all take
    // it from here, so they freeze together.
    return points.size() >= 2 ? points.at(1) : current;
}

void TapeMeasureTool::onPointPlaced(const QPointF &point, Document *doc)
{
    // A finished measurement stays on display until this click replaces it: after clicks A, B and
    // C the lists hold C alone, as the start of the next one.
    if (points.size() >= 2) {
        points.clear();
        attachments.clear();
    }
    points.append(point);
    attachments.append(capturePaperViewportAttachment(viewportUnderCursor.data(), point, doc));
}

void TapeMeasureTool::onDrawingCancelled()
{
    points.clear();
    attachments.clear();
}

void TapeMeasureTool::onObjectAboutToBeRemoved(DocumentObject *object)
{
    // Resetting just the attachment, as the dimension tools do, would leave the same points on
    // display with a length no longer converted through the viewport, so the whole measurement
    // goes.
    if (namesViewport(attachments, object)) {
        points.clear();
        attachments.clear();
        emit previewChanged();
    }
    DrawingTool::onObjectAboutToBeRemoved(object);
}

QPainterPath TapeMeasureTool::previewPath(double) const
{
    QPainterPath path;
    if (points.isEmpty())
        return path;
    path.moveTo(points.first());
    path.lineTo(measurementEnd());
    return path;
}

QPointF TapeMeasureTool::previewTextPos() const
{
    return points.isEmpty() ? QPointF() : measurementEnd();
}

QString TapeMeasureTool::creationReadoutText() const
{
    return points.isEmpty() ? QString() : readout(points.first(), measurementEnd());
}

QString TapeMeasureTool::readout(const QPointF &start, const QPointF &end) const
{
    QPointF s = start;
    QPointF e = end;
    // value() yields a default attachment when the list is empty. Without a viewport at the start,
    // both ends are used as given, even if the second click has a viewport.
    const PaperViewportAttachment first = attachments.value(0);
    if (first.viewport) {
        // Measured in the model the viewport shows. An end on an object
        // another viewport shows is taken as that viewport mapped it.
        s = first.viewport->paperToSourceWorld(start);
        const PaperViewportAttachment second = attachments.value(1);
        // Until the second click there is one attachment, so the moving end is mapped through the
        // first viewport. The same happens when the second click has no viewport or no valid
        // source coordinate.
        if (attachments.size() >= 2 && second.viewport && second.valid)
            e = second.sourceCoordinate;
        else
            e = first.viewport->paperToSourceWorld(end);
    }
    const QPointF d = e - s;
    const double distance = std::hypot(d.x(), d.y());
    // Length and bearing come from the same mapped vector, so both describe the model whenever the
    // start has a viewport.
    return formatLength(distance) + QStringLiteral("   ") + formatBearing(bearingDegFromVector(d.x(), d.y()));
}

} // namespace VRO
