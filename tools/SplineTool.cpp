/*
 * Draws a spline click by click, with the object living in the document from the second click on.
 * The first click only records that a start exists, the second creates the spline, and later ones
 * extend it or close it on its first point. Between clicks the tool finds the object again by
 * liveSplineId, and the preview reads its fit points the same way. Enter, a double click, closing,
 * or removal of the object all lead through endSpline.
 */
#include "tools/DraftingTools.h"

#include "ops/OperationTransaction.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SplineObject.h"
#include "tools/DrawingPreviewPaths.h"
#include "tools/LiveObject.h"

#include <QKeyEvent>
#include <QLineF>

namespace VRO {

SplineTool::SplineTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Spline"));
    setIconPath(QStringLiteral(":/icons/tools/design/Spline.svg"));
    buildTooltip();
}

// Resets only the tool's own state; a spline already in the document stays there.
void SplineTool::onDrawingCancelled()
{
    liveSpline = nullptr;
    liveSplineId = UniqueId::createNull();
    hasStart = false;
}

void SplineTool::endSpline()
{
    // The state is cleared first, so the tool no longer refers to the spline when finishDrawing
    // runs.
    onDrawingCancelled();
    finishDrawing();
}

void SplineTool::onObjectRemoved(const UniqueId &id)
{
    if (!liveSplineId.isNull() && id == liveSplineId)
        endSpline();
}

void SplineTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!hasStart) {
        hasStart = true;
        return;
    }
    if (!doc)
        return;
    SplineObject *spline = liveObjectById<SplineObject>(doc, liveSplineId);
    // Reached on the second click, and also when the id no longer finds an object; a new spline
    // then starts from the anchor.
    if (!spline) {
        {
            Ops::OperationTransaction transaction(doc, QStringLiteral("Draw Spline"));
            spline = doc->addObject<SplineObject>();
            applyDefaults(spline, true);
            // The location is the middle of the first two points, and fit points are stored
            // relative to it. An anchor at (0,0) and a point at (4,2) give location (2,1) and fit
            // points (-2,-1) and (2,1).
            const QPointF mid = (anchor + point) / 2.0;
            const glm::dvec3 location(mid.x(), mid.y(), 0.0);
            spline->setLocation(location);
            spline->setFitPoints({relativePlanPoint(anchor, location), relativePlanPoint(point, location)});
        }
        // The inner scope has ended the transaction by now, so objectInserted is emitted outside
        // it.
        liveSpline = spline;
        liveSplineId = spline->id();
        emit objectInserted(spline);
        return;
    }
    liveSpline = spline;
    const glm::dvec3 location = spline->location();
    std::vector<glm::dvec3> fit = spline->fitPoints();
    if (fit.size() >= 2) {
        const QPointF first(fit.front().x + location.x, fit.front().y + location.y);
        // A click on the first point sets the closed flag and adds no fit point, which would only
        // duplicate the first.
        if (QLineF(point, first).length() < 1e-5) {
            {
                Ops::OperationTransaction transaction(doc, QStringLiteral("Close Spline"));
                spline->setClosed(true);
            }
            endSpline();
            return;
        }
    }
    Ops::OperationTransaction transaction(doc, QStringLiteral("Extend Spline"));
    fit.push_back(relativePlanPoint(point, location));
    spline->setFitPoints(fit);
}

bool SplineTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A held key does not count, and while a value is being typed Enter goes to the base class
    // instead.
    if (enter && !event->isAutoRepeat() && !typedEntryActive()) {
        endSpline();
        return true;
    }
    return DrawingTool::keyPressEvent(event, doc);
}

bool SplineTool::mouseDoubleClickEvent(QMouseEvent *, const QPointF &, Document *)
{
    endSpline();
    return true;
}

QLineF SplineTool::previewLine() const
{
    // Once the spline exists, previewPath shows the whole curve, so the straight rubber line is
    // dropped.
    if (!liveSplineId.isNull())
        return {};
    return DrawingTool::previewLine();
}

QPainterPath SplineTool::previewPath() const
{
    if (!hasStart)
        return {};
    QList<QPointF> points;
    bool closed = false;
    if (const SplineObject *spline = liveObjectById<SplineObject>(document, liveSplineId)) {
        const glm::dvec3 location = spline->location();
        for (const glm::dvec3 &p : spline->fitPoints())
            points.append(QPointF(p.x + location.x, p.y + location.y));
        closed = spline->isClosed();
    } else {
        points.append(anchor);
    }
    // Skips the cursor while it rests on the last point, which would otherwise add a span of no
    // length.
    if (points.isEmpty() || QLineF(points.last(), current).length() > 1e-5)
        points.append(current);
    if (points.size() < 2)
        return {};
    return fitSplinePath(points, closed);
}

} // namespace VRO
