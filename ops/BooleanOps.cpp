/*
 * Merges the plan outlines of 2D shapes and replaces the shapes with closed polylines. Gathering
 * settles which shapes take part and in what order, folding combines their outlines from left to
 * right, and the result is then split into loops. The operand list, the outline for previews and
 * boolean2D itself share the gathering step, so they agree on the operands. boolean2D works out
 * its loops before it opens the transaction, so a refusal leaves the document untouched.
 */
#include "ops/BooleanOps.h"

#include "ops/OperationTransaction.h"
#include "ops/PlanOutline.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <memory>

namespace VRO::Ops {

namespace {

// One segment count for all outlines keeps a preview and the final result alike.
constexpr int kOutlineSegments = 64;

// Pairs a borrowed shape with its outline, so that the outline is worked out once and then travels
// with the shape through sorting and folding.
struct Operand
{
    SceneObject2D *shape;
    QPainterPath outline;
};

QPainterPath worldPathFor(const SceneObject2D *shape)
{
    return worldFootprintPath(shape, kOutlineSegments);
}

// Sort keys compare as plain UTF-16 strings; equal keys keep the list order.
std::vector<Operand> gatherOperands(const QList<SceneObject2D *> &shapes, const UniqueId &subjectId)
{
    std::vector<Operand> operands;
    for (SceneObject2D *shape : shapes) {
        if (!shape)
            continue;
        QPainterPath outline = worldPathFor(shape);
        if (!outline.isEmpty())
            operands.push_back({shape, std::move(outline)});
    }
    // The order matters because a difference cuts the later operands out of the first. Keys "b",
    // "a", "a" sort to the two "a" shapes in list order, then "b".
    std::stable_sort(operands.begin(), operands.end(), [](const Operand &a, const Operand &b) {
        return QString::compare(a.shape->sortKey(), b.shape->sortKey(), Qt::CaseSensitive) < 0;
    });
    if (!subjectId.isNull()) {
        const auto it = std::find_if(operands.begin(), operands.end(),
                                     [&](const Operand &o) { return o.shape->id() == subjectId; });
        // Only the part up to the subject is rotated, so the others keep their order: A B C D with
        // subject C becomes C A B D. An id that matches no operand leaves the sorted order as it
        // is.
        if (it != operands.end())
            std::rotate(operands.begin(), it, it + 1);
    }
    return operands;
}

QString labelFor(BooleanOp op)
{
    switch (op) {
    case Difference:
        return QStringLiteral("Boolean Difference");
    case Intersection:
        return QStringLiteral("Boolean Intersection");
    default:
        return QStringLiteral("Boolean Union");
    }
}

QPainterPath combine(const QPainterPath &a, const QPainterPath &b, BooleanOp op)
{
    switch (op) {
    case Difference:
        return a.subtracted(b);
    case Intersection:
        return a.intersected(b);
    default:
        return a.united(b);
    }
}

// The loops that become polylines: closing duplicate dropped, three points
// at least.
QList<QPolygonF> usableLoops(const QPainterPath &path)
{
    QList<QPolygonF> loops;
    for (QPolygonF loop : path.toSubpathPolygons()) {
        if (loop.size() < 2)
            continue;
        // setClosed(true) closes the polyline later, so the repeated end point must go. A triangle
        // arrives as four points and leaves as three, while A B A shrinks to two and is dropped
        // below.
        if (fuzzyPointEqual(loop.front(), loop.back()))
            loop.removeLast();
        if (loop.size() >= 3)
            loops.append(loop);
    }
    return loops;
}

QPainterPath foldOperands(const std::vector<Operand> &operands, BooleanOp op)
{
    // A lone operand gives an empty path, not its own outline, so a preview shows nothing where
    // boolean2D would refuse.
    if (operands.size() < 2)
        return QPainterPath();
    QPainterPath path = operands.front().outline;
    // For a difference of a, b and c this yields (a - b) - c.
    for (std::size_t i = 1; i < operands.size(); ++i)
        path = combine(path, operands[i].outline, op);
    return path.simplified();
}

} // namespace

QList<SceneObject2D *> boolean2DOperands(const QList<SceneObject2D *> &shapes, const UniqueId &subjectId)
{
    QList<SceneObject2D *> out;
    for (const Operand &operand : gatherOperands(shapes, subjectId))
        out.append(operand.shape);
    return out;
}

QPainterPath boolean2DOutline(const QList<SceneObject2D *> &shapes, BooleanOp op, const UniqueId &subjectId)
{
    return foldOperands(gatherOperands(shapes, subjectId), op);
}

QPainterPath boolean2DShapePath(const SceneObject2D *shape)
{
    return shape ? worldPathFor(shape) : QPainterPath();
}

PolylineObject *boolean2D(Document *document, const QList<SceneObject2D *> &shapes, BooleanOp op,
                          const UniqueId &subjectId)
{
    if (!document)
        return nullptr;
    const std::vector<Operand> operands = gatherOperands(shapes, subjectId);
    if (operands.size() < 2)
        return nullptr;
    // Decided before anything changes: a result without a usable loop is the
    // empty result, so the operands stay.
    const QList<QPolygonF> loops = usableLoops(foldOperands(operands, op));
    if (loops.isEmpty())
        return nullptr;

    // The first operand is the subject, and its look, layer and type go to every polyline made
    // below.
    const SceneObject2D *subject = operands.front().shape;
    const Appearance2D &look = subject->appearance();
    const int strokeColor = look.strokeColor.value(), strokeStyle = look.strokeStyle.value();
    const double strokeWidth = look.strokeWidth.value(), fillOpacity = look.fillOpacity.value();
    const int fillColor = look.fillColor.value(), fillType = look.fillType.value();
    const bool classStroke = look.useClassStrokeColor.value(), classFill = look.useClassFillColor.value();
    DocumentObject *layer = subject->designLayerLink().linkedObject();
    DocumentObject *type = subject->objectTypeLink().linkedObject();
    QList<UniqueId> ids;
    for (const Operand &operand : operands)
        ids.append(operand.shape->id());

    OperationTransaction transaction(document, labelFor(op));
    PolylineObject *first = nullptr;
    for (const QPolygonF &loop : loops) {
        const QRectF box = loop.boundingRect();
        // The box centre becomes the location and the points are stored relative to it. A loop
        // spanning (10, 10) to (30, 20) has its centre at (20, 15), and its corner (10, 10) is
        // stored as (-10, -5).
        const QPointF centre(box.x() + 0.5 * box.width(), box.y() + 0.5 * box.height());
        auto *polyline = document->addObject<PolylineObject>(layer, type);
        polyline->setLocation({centre.x(), centre.y(), 0.0});
        std::vector<glm::dvec3> points;
        points.reserve(std::size_t(loop.size()));
        for (const QPointF &p : loop)
            points.emplace_back(p.x() - centre.x(), p.y() - centre.y(), 0.0);
        polyline->setPoints(points);
        Appearance2D &out = polyline->appearance();
        out.strokeColor.setValue(strokeColor);
        out.strokeWidth.setValue(strokeWidth);
        out.strokeStyle.setValue(strokeStyle);
        out.fillColor.setValue(fillColor);
        out.fillOpacity.setValue(fillOpacity);
        out.fillType.setValue(fillType);
        out.useClassStrokeColor.setValue(classStroke);
        out.useClassFillColor.setValue(classFill);
        polyline->setClosed(true);
        if (!first)
            first = polyline;
    }
    // The shapes leave only once their replacements exist, and within the same transaction, so
    // undo treats both as one change.
    document->removeObjects(ids);
    return first;
}

} // namespace VRO::Ops
