/*
 * Turns plan coordinates into new line, circle, rectangle, polyline, ellipse and text objects in a
 * document. The functions share one order: refuse bad input, open a transaction, create the
 * object, then set its placement and geometry. Checking first means a refused call leaves no empty
 * undo step, and creating inside the transaction lets one undo remove the object together with its
 * settings. Shapes are stored around their own centre, while texts are placed by a corner of their
 * box.
 */
#include "ops/DrawingOps.h"

#include "ops/OperationTransaction.h"
#include "ops/PlanOutline.h"
#include "ops/defaults/ToolDefaults.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"

#include <algorithm>
#include <cmath>

namespace VRO::Ops {

namespace {

bool finitePoint(const QPointF &p)
{
    return allFinite({p.x(), p.y()});
}

// A new 2D object in the active container and organisation, with the tool
// defaults (closed flag excepted).
template <typename T>
T *createShape(Document *document)
{
    // Needs the transaction to be open already, so that the creation and the defaults land in the
    // same undo step.
    T *object = document->addObject<T>();
    applyToolDefaults(object, false);
    return object;
}

} // namespace

LineObject *drawLine(Document *document, const QPointF &start, const QPointF &end)
{
    if (!document || !finitePoint(start) || !finitePoint(end) || fuzzyPointEqual(start, end))
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Draw Line"));
    auto *line = createShape<LineObject>(document);
    // The midpoint becomes the location and the ends are stored as offsets from it: (0, 0) to
    // (100, 40) gives location (50, 20) with ends (-50, -20) and (50, 20).
    const double mx = (start.x() + end.x()) / 2.0, my = (start.y() + end.y()) / 2.0;
    line->setLocation({mx, my, 0.0});
    line->setStartPoint({start.x() - mx, start.y() - my, 0.0});
    line->setEndPoint({end.x() - mx, end.y() - my, 0.0});
    return line;
}

CircleObject *drawCircle(Document *document, const QPointF &centre, double radius)
{
    // Comparisons with NaN are false, so the test for zero or less would let NaN through without
    // the separate finiteness test.
    if (!document || !finitePoint(centre) || !std::isfinite(radius) || radius <= 0.0)
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Draw Circle"));
    auto *circle = createShape<CircleObject>(document);
    circle->setLocation({centre.x(), centre.y(), 0.0});
    circle->setRadius(radius);
    return circle;
}

RectangleObject *drawRectangle(Document *document, const QPointF &corner1, const QPointF &corner2)
{
    if (!document || !finitePoint(corner1) || !finitePoint(corner2) || corner1.y() == corner2.y()
        || corner1.x() == corner2.x())
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Draw Rectangle"));
    auto *rectangle = createShape<RectangleObject>(document);
    // Absolute halves make the order of the corners irrelevant: (300, 100) and (100, 200) give
    // location (200, 150) with corners (-100, -50) and (100, 50).
    const double hw = std::abs(corner2.x() - corner1.x()) / 2.0;
    const double hh = std::abs(corner2.y() - corner1.y()) / 2.0;
    rectangle->setLocation({(corner1.x() + corner2.x()) / 2.0, (corner1.y() + corner2.y()) / 2.0, 0.0});
    rectangle->setCorner1({-hw, -hh, 0.0});
    rectangle->setCorner2({hw, hh, 0.0});
    return rectangle;
}

PolylineObject *drawPolyline(Document *document, const QList<QPointF> &points, bool closed)
{
    if (!document || points.size() < (closed ? 3 : 2))
        return nullptr;
    if (!std::all_of(points.cbegin(), points.cend(), finitePoint))
        return nullptr;
    double minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Refused only when all points coincide; a straight horizontal or vertical run has one zero
    // extent and is kept.
    if (minX == maxX && minY == maxY)
        return nullptr;

    OperationTransaction transaction(document, QStringLiteral("Draw Polyline"));
    auto *polyline = createShape<PolylineObject>(document);
    // The location is the middle of the bounding box, not the mean of the points: (0, 0), (10, 0),
    // (10, 40) gives (5, 20), and the first point is stored as (-5, -20).
    const double cx = (minX + maxX) / 2.0, cy = (minY + maxY) / 2.0;
    polyline->setClosed(closed);
    polyline->setLocation({cx, cy, 0.0});
    std::vector<glm::dvec3> local;
    local.reserve(std::size_t(points.size()));
    for (const QPointF &p : points)
        local.emplace_back(p.x() - cx, p.y() - cy, 0.0);
    polyline->setPoints(local);
    return polyline;
}

EllipseObject *drawEllipse(Document *document, const QPointF &centre, double semiMajor, double semiMinor,
                           double rotation)
{
    if (!document || !finitePoint(centre) || !allFinite({semiMajor, semiMinor, rotation}) || semiMajor <= 0.0
        || semiMinor <= 0.0)
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Draw Ellipse"));
    auto *ellipse = createShape<EllipseObject>(document);
    ellipse->setLocation({centre.x(), centre.y(), 0.0});
    ellipse->setRotation({0.0, 0.0, rotation});
    ellipse->setSemiMajor(semiMajor);
    ellipse->setSemiMinor(semiMinor);
    return ellipse;
}

TextObject *drawText(Document *document, const QRectF &rect, const QString &text)
{
    // A rectangle dragged backwards has negative sizes; normalising puts the location at its
    // smallest x and y.
    const QRectF r = rect.normalized();
    if (!document || !allFinite({r.x(), r.y(), r.width(), r.height()}) || (r.width() == 0.0 && r.height() == 0.0))
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Draw Text"));
    // Created without createShape, so the stroke colour is the only tool default applied to a text
    // here.
    auto *object = document->addObject<TextObject>();
    object->setLocation({r.x(), r.y(), 0.0});
    object->setWidth(r.width());
    object->setHeight(r.height());
    object->setRichText(text);
    object->setTextColor(ToolDefaults::instance()->strokeColor());
    return object;
}

TextObject *drawTextAt(Document *document, const QPointF &at, const QString &text)
{
    if (!document || !allFinite({at.x(), at.y()}))
        return nullptr;
    OperationTransaction transaction(document, QStringLiteral("Draw Text"));
    auto *object = document->addObject<TextObject>();
    object->setLocation({at.x(), at.y(), 0.0});
    // Zero sizes mark a box that follows its text; drawText refuses a rectangle with both sizes
    // zero.
    object->setWidth(0.0);
    object->setHeight(0.0);
    object->setRichText(text);
    object->setTextColor(ToolDefaults::instance()->strokeColor());
    return object;
}

} // namespace VRO::Ops
