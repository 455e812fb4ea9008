/*
 * Turns a left-button drag into a polyline or a fitted spline. The press seeds the point lists,
 * each move far enough from the last sample extends them, and the release adds the end point,
 * creates the object and clears the lists. In Fit to Curve mode the samples also pass through a
 * running simplification that keeps only the points needed to follow the stroke within a
 * tolerance. The preview is built from the same lists, so it follows the stroke while it grows.
 */
#include "tools/DraftingTools.h"

#include "ops/OperationTransaction.h"
#include "ops/defaults/ToolDefaults.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/SplineObject.h"
#include "tools/DrawingPreviewPaths.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Left squared to spare a root; thresholds compared with it must be squared as well.
double squaredDistance(const QPointF &a, const QPointF &b)
{
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

// Expresses the points relative to the origin, because the created object carries that origin as
// its location.
std::vector<glm::dvec3> relativeTo(const QList<QPointF> &points, const QPointF &origin)
{
    std::vector<glm::dvec3> out;
    out.reserve(size_t(points.size()));
    for (const QPointF &p : points)
        out.emplace_back(p.x() - origin.x(), p.y() - origin.y(), 0.0);
    return out;
}

} // namespace

FreehandTool::FreehandTool(QObject *parent)
    : Tool(parent)
{
    setText(QStringLiteral("Freehand"));
    setIconPath(QStringLiteral(":/icons/tools/design/Freehand.svg"));
    buildTooltip();
}

QList<Tool::InsertionMode> FreehandTool::insertionModes() const
{
    return {
        {QStringLiteral("Points"), QStringLiteral(":/icons/tools/design/freehand_modes/FreehandPoints.svg")},
        {QStringLiteral("Fit to Curve"), QStringLiteral(":/icons/tools/design/freehand_modes/FreehandFitCurve.svg")},
    };
}

// Drops the stroke without creating anything, so it has to run after createStroke, which still
// reads these lists.
void FreehandTool::reset()
{
    strokePoints.clear();
    fitPoints.clear();
    segmentPoints.clear();
    drawing = false;
}

void FreehandTool::deactivate()
{
    reset();
    Tool::deactivate();
}

bool FreehandTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *document)
{
    // A right click cancels a running stroke and is consumed; with no stroke it is left to other
    // handlers.
    if (event->button() == Qt::RightButton) {
        if (!drawing)
            return false;
        reset();
        emit previewChanged();
        return true;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    // A refused press is still consumed, but drawing stays false, so the moves and the release
    // that follow are ignored.
    reset();
    if (refusesNewObjects(document))
        return true;
    strokePoints = {world};
    if (insertionMode() == FitToCurve) {
        fitPoints = {world};
        segmentPoints = {world};
    }
    drawing = true;
    emit previewChanged();
    return true;
}

bool FreehandTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *)
{
    if (!drawing || !event->buttons().testFlag(Qt::LeftButton))
        return false;
    // Moves too close to the last kept sample are consumed without adding a point, which keeps
    // slow drags from piling up samples.
    if (!strokePoints.isEmpty()
        && squaredDistance(world, strokePoints.last()) < kMinSampleSpacing * kMinSampleSpacing)
        return true;
    strokePoints.append(world);
    if (insertionMode() == FitToCurve)
        extendSplineStream(world);
    emit previewChanged();
    return true;
}

// Simplifies the stroke as it arrives. segmentPoints holds the samples since the last fixed fit
// point; while they all lie near the straight line from the first of them to the new point, the
// segment just grows. Once one strays too far, the last sample becomes a fit point and starts the
// next segment.
void FreehandTool::extendSplineStream(const QPointF &point)
{
    if (segmentPoints.isEmpty()) {
        segmentPoints.append(point);
        return;
    }
    // Dividing by the scale keeps the tolerance constant on screen: 2 px at scale 4 would be 0.5
    // world units.
    const double tolerance = viewScale > 0.0 ? kFitTolerancePx / viewScale : kFitTolerancePx;
    if (segmentPoints.size() >= 2) {
        const QPointF s0 = segmentPoints.first();
        const QPointF v = point - s0;
        const double g = v.x() * v.x() + v.y() * v.y();
        const double length = std::sqrt(g);
        double deviation = 0.0;
        for (qsizetype i = 1; i < segmentPoints.size(); ++i) {
            const QPointF si = segmentPoints.at(i);
            // Distance from the line is the cross product over the chord length: with s0 (0,0),
            // point (10,0) and si (5,3) it is 30 / 10 = 3. A chord of almost no length would
            // divide by nearly zero, so the distance to s0 is used instead.
            const double d = g < 1e-18 ? std::sqrt(squaredDistance(si, s0))
                                       : std::abs((s0.y() - si.y()) * v.x() - (s0.x() - si.x()) * v.y()) / length;
            deviation = std::max(deviation, d);
        }
        if (deviation > tolerance) {
            const QPointF fit = segmentPoints.last();
            fitPoints.append(fit);
            segmentPoints = {fit, point};
            return;
        }
    }
    segmentPoints.append(point);
}

// Adds the newest pending sample so the curve reaches the cursor. Right after the press both lists
// hold the same point, and the comparison keeps it from appearing twice.
QList<QPointF> FreehandTool::splineFitPoints() const
{
    QList<QPointF> out = fitPoints;
    if (!segmentPoints.isEmpty() && (fitPoints.isEmpty() || segmentPoints.last() != fitPoints.last()))
        out.append(segmentPoints.last());
    return out;
}

bool FreehandTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (event->button() != Qt::LeftButton || !drawing)
        return false;
    if (strokePoints.isEmpty()
        || squaredDistance(world, strokePoints.last()) >= kMinSampleSpacing * kMinSampleSpacing)
        strokePoints.append(world);
    // The stream gets the release point even when it is too close to count as a sample, so the
    // spline ends where the button was let go.
    if (insertionMode() == FitToCurve)
        extendSplineStream(world);
    // A click without movement leaves one sample and creates nothing.
    if (strokePoints.size() >= 2)
        createStroke(doc);
    reset();
    emit previewChanged();
    return true;
}

void FreehandTool::createStroke(Document *doc)
{
    const bool fit = insertionMode() == FitToCurve;
    const QList<QPointF> shape = fit ? splineFitPoints() : strokePoints;
    // A fit can shrink to one point although the stroke has more samples, when a tiny stroke
    // returns to its start within the tolerance.
    if (shape.size() < 2 || !doc)
        return;
    double minX = shape.first().x(), maxX = minX, minY = shape.first().y(), maxY = minY;
    for (const QPointF &p : shape) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Centre of the bounding box: x from 2 to 10 and y from 4 to 8 give (6, 6), and the point (2,
    // 4) is stored as (-4, -2).
    const QPointF mid((minX + maxX) / 2.0, (minY + maxY) / 2.0);
    const bool closed =
        shape.size() >= 3 && std::sqrt(squaredDistance(strokePoints.first(), strokePoints.last())) < 1e-5;
    SceneObject2D *created = nullptr;
    {
        // The enclosing block ends the transaction's lifetime before objectInserted is emitted.
        Ops::OperationTransaction transaction(doc, fit ? QStringLiteral("Draw Freehand Spline")
                                                       : QStringLiteral("Draw Freehand"));
        if (fit) {
            auto *spline = doc->addObject<SplineObject>();
            spline->setFitPoints(relativeTo(shape, mid));
            if (closed)
                spline->setClosed(true);
            created = spline;
        } else {
            auto *polyline = doc->addObject<PolylineObject>();
            polyline->setPoints(relativeTo(shape, mid));
            if (closed)
                polyline->setClosed(true);
            created = polyline;
        }
        // Stroke and fill of the tool defaults; the stroke decides closing.
        applyToolDefaults(created, false);
        // Puts back the centre subtracted from the points; without it the shape would sit around
        // the origin.
        created->setLocation({mid.x(), mid.y(), 0.0});
    }
    emit objectInserted(created);
}

bool FreehandTool::keyPressEvent(QKeyEvent *event, Document *)
{
    if (event->key() != Qt::Key_Escape || !drawing)
        return false;
    reset();
    emit previewChanged();
    return true;
}

QPainterPath FreehandTool::previewPath() const
{
    if (strokePoints.size() < 2)
        return {};
    if (insertionMode() == FitToCurve) {
        const QList<QPointF> fit = splineFitPoints();
        if (fit.isEmpty())
            return {};
        return fitSplinePath(fit, false);
    }
    QPainterPath path(strokePoints.first());
    for (qsizetype i = 1; i < strokePoints.size(); ++i)
        path.lineTo(strokePoints.at(i));
    return path;
}

} // namespace VRO
