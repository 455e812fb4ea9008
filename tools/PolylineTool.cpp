/*
 * Draws a polyline click by click, with straight or arc segments. The first click only marks the
 * start, the second creates the object, and later clicks extend it or, on the first point, close
 * it. Each of these changes to the document runs in its own transaction. Between clicks the live
 * object is tracked by id and looked up afresh, and every way of ending goes through
 * forgetPolyline(), which resets that state. In arc mode previewPath() replaces the straight
 * preview line.
 */
#include "tools/DraftingTools.h"

#include "ops/OperationTransaction.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/PolylineObject.h"
#include "tools/DrawingPreviewPaths.h"
#include "tools/LiveObject.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>

#include <cmath>
#include <numbers>

namespace VRO {

PolylineTool::PolylineTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Polyline"));
    setIconPath(QStringLiteral(":/icons/tools/design/Polyline.svg"));
    buildTooltip();
    connect(this, &Tool::insertionModeChanged, this, [this](int index) {
        const bool arc = index == 1;
        // Choosing the current mode again stops here, so listeners hear only of real changes.
        if (arc == arcMode)
            return;
        arcMode = arc;
        emit arcModeChanged(arcMode);
        emit previewChanged();
    });
}

QList<Tool::InsertionMode> PolylineTool::insertionModes() const
{
    return {
        {QStringLiteral("Line"), QStringLiteral(":/icons/tools/design/polyline_modes/PolylineLine.svg")},
        {QStringLiteral("Arc"), QStringLiteral(":/icons/tools/design/polyline_modes/PolylineArc.svg")},
    };
}

void PolylineTool::forgetPolyline()
{
    livePolyline = nullptr;
    livePolylineId = UniqueId::createNull();
    hasStart = false;
    bulges.clear();
}

void PolylineTool::endPolyline()
{
    forgetPolyline();
    finishDrawing();
}

void PolylineTool::onDrawingCancelled()
{
    forgetPolyline();
}

void PolylineTool::onObjectRemoved(const UniqueId &id)
{
    // The null test keeps a removal from ending anything while no polyline is live.
    if (!livePolylineId.isNull() && id == livePolylineId)
        endPolyline();
}

void PolylineTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (!hasStart) {
        hasStart = true;
        bulges.clear();
        return;
    }
    if (!doc)
        return;
    const double bulge = arcMode ? kArcBulge : 0.0;
    PolylineObject *polyline = liveObjectById<PolylineObject>(doc, livePolylineId);
    if (!polyline) {
        {
            // The inner block closes the transaction before objectInserted is emitted, so
            // listeners see the finished polyline.
            Ops::OperationTransaction transaction(doc, QStringLiteral("Draw Polyline"));
            polyline = doc->addObject<PolylineObject>();
            applyDefaults(polyline, true);
            // The object sits at the middle of its first segment and its points are relative to
            // that. With clicks at (0, 0) and (1000, 0) the location is (500, 0). Later points use
            // the same location, which does not move as the polyline grows.
            const QPointF mid = (anchor + point) / 2.0;
            const glm::dvec3 location(mid.x(), mid.y(), 0.0);
            polyline->setLocation(location);
            polyline->setPoints({relativePlanPoint(anchor, location), relativePlanPoint(point, location)});
            bulges = {bulge};
            polyline->setBulges(bulges);
        }
        livePolyline = polyline;
        livePolylineId = polyline->id();
        emit objectInserted(polyline);
        return;
    }
    livePolyline = polyline;
    const glm::dvec3 location = polyline->location();
    std::vector<glm::dvec3> points = polyline->points();
    if (points.size() >= 2) {
        const QPointF first(points.front().x + location.x, points.front().y + location.y);
        // The tolerance is tiny, so closing needs a click that lands practically on the first
        // point. The click itself is not stored; the closed flag joins the ends.
        if (QLineF(point, first).length() < 1e-5) {
            {
                Ops::OperationTransaction transaction(doc, QStringLiteral("Close Polyline"));
                polyline->setClosed(true);
            }
            endPolyline();
            return;
        }
    }
    Ops::OperationTransaction transaction(doc, QStringLiteral("Extend Polyline"));
    points.push_back(relativePlanPoint(point, location));
    std::vector<double> nextBulges = polyline->bulges();
    // Bulges go by segment, one fewer than the points of an open polyline: a third point brings
    // the second bulge.
    nextBulges.push_back(bulge);
    polyline->setPoints(points);
    polyline->setBulges(nextBulges);
    bulges = nextBulges;
}

bool PolylineTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    // Ignoring auto-repeat keeps a held key from flipping between line and arc.
    if (event->key() == Qt::Key_A && event->modifiers() == Qt::NoModifier && !event->isAutoRepeat()) {
        setInsertionMode(arcMode ? 0 : 1);
        return true;
    }
    if (event->key() == Qt::Key_Delete && doc) {
        PolylineObject *polyline = liveObjectById<PolylineObject>(doc, livePolylineId);
        if (polyline) {
            // The id is copied because endPolyline() clears the member. Ending first also means
            // onObjectRemoved() no longer matches when the object goes.
            const UniqueId id = livePolylineId;
            endPolyline();
            Ops::OperationTransaction transaction(doc, QStringLiteral("Cancel Polyline"));
            doc->removeObject(id);
            return true;
        }
    }
    return DrawingTool::keyPressEvent(event, doc);
}

bool PolylineTool::mouseDoubleClickEvent(QMouseEvent *, const QPointF &, Document *)
{
    endPolyline();
    return true;
}

bool PolylineTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    if (event->button() == Qt::RightButton) {
        // With nothing begun, the right click is left unhandled for others to use.
        if (!hasStart && livePolylineId.isNull())
            return false;
        endPolyline();
        return true;
    }
    return DrawingTool::mouseReleaseEvent(event, world, doc);
}

QLineF PolylineTool::previewLine() const
{
    if (arcMode && hasStart)
        return {};
    return DrawingTool::previewLine();
}

QPainterPath PolylineTool::previewPath() const
{
    if (!arcMode || !hasStart)
        return {};
    const QPointF d = current - anchor;
    const double c = std::hypot(d.x(), d.y());
    if (c < 1e-5)
        return {};
    // Bulge 0.5 bends the arc to the left of the chord on screen (toward −y
    // for a chord running along +x), as the polyline draws it.
    const double radius = 1.25 * c / 2.0;
    const QPointF n = QPointF(-d.y(), d.x()) / c;
    // The factors 1.25 and 0.75 follow from bulge 0.5 and must change with it. For a chord of 1000
    // the radius is 625 and the centre lies 375 from the chord, so the arc rises 250.
    const QPointF centre = (anchor + current) / 2.0 + (0.75 * c / 2.0) * n;
    const double s = screenAngle(centre, anchor);
    const double m = screenAngle(centre, current);
    double r = m - s;
    while (r < 0.0)
        r += 2.0 * std::numbers::pi;
    const double beta = 4.0 * std::atan(kArcBulge);
    // The arc spans beta, about 106.3 degrees, so r comes out near that or near 253.7. The first
    // case sweeps forward and the second backward, which gives the short arc either way.
    const double sweep = std::abs(r - beta) <= std::abs(r - (2.0 * std::numbers::pi - beta)) ? beta : -beta;
    return circularArcPath(centre, radius, s, s + sweep);
}

QString PolylineTool::creationReadoutText() const
{
    if (arcMode && hasStart && state == Placing) {
        // The readout gives the straight distance between the ends, not the length along the arc.
        const double c = QLineF(anchor, current).length();
        return c < 1e-9 ? QString() : formatLength(c);
    }
    return DrawingTool::creationReadoutText();
}

} // namespace VRO
