/*
 * Draws circles and ellipses from placed points: centre and rim, opposite corners, or the two ends
 * of an axis and then a height. circleStep is 0 before the first point, 1 once firstPoint is held,
 * and 2 in AxisEnds once the axis is fixed. onPointPlaced advances the step and creates the
 * object, while the preview, readout and typed fields read the same step, mode and shiftHeld to
 * show what the next point would make. typedEnd works backwards, from a typed size to the point
 * that yields it.
 */
#include "tools/DraftingTools.h"

#include "ops/DrawingOps.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/EllipseObject.h"
#include "tools/DrawingPreviewPaths.h"

#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VRO {

CircleTool::CircleTool(QObject *parent)
    : DrawingTool(parent)
{
    setText(QStringLiteral("Circle"));
    setIconPath(QStringLiteral(":/icons/tools/design/Circle.svg"));
    buildTooltip();
}

QList<Tool::InsertionMode> CircleTool::insertionModes() const
{
    return {
        {QStringLiteral("Centre"), QStringLiteral(":/icons/tools/design/Circle.svg")},
        {QStringLiteral("Corner"), QStringLiteral(":/icons/tools/design/circle_modes/CircleCorner.svg")},
        {QStringLiteral("Axis Ends"), QStringLiteral(":/icons/tools/design/circle_modes/CircleAxisEnds.svg")},
    };
}

bool CircleTool::mousePressEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    // Stored before the base handler runs, because onPointPlaced, previewPath and typedEnd read
    // shiftHeld and not the event.
    shiftHeld = event->modifiers().testFlag(Qt::ShiftModifier);
    return DrawingTool::mousePressEvent(event, world, doc);
}

bool CircleTool::mouseMoveEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    shiftHeld = event->modifiers().testFlag(Qt::ShiftModifier);
    return DrawingTool::mouseMoveEvent(event, world, doc);
}

bool CircleTool::mouseReleaseEvent(QMouseEvent *event, const QPointF &world, Document *doc)
{
    shiftHeld = event->modifiers().testFlag(Qt::ShiftModifier);
    return DrawingTool::mouseReleaseEvent(event, world, doc);
}

bool CircleTool::keyPressEvent(QKeyEvent *event, Document *doc)
{
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    // Shift swaps the Corner shape between ellipse and circle without any mouse movement, so a
    // change asks for a new preview at once.
    if (shift != shiftHeld) {
        shiftHeld = shift;
        if (circleStep > 0)
            emit previewChanged();
    }
    return DrawingTool::keyPressEvent(event, doc);
}

// Perpendicular distance from p to the line through axisCentre at axisAngle (radians), found as a
// cross product with the axis's unit direction. It serves as the ellipse's other half-axis: with a
// flat axis at y = 2, a point at y = 5 gives 3 whatever its x.
double CircleTool::axisDistance(const QPointF &p) const
{
    return std::abs((p.y() - axisCentre.y()) * std::cos(axisAngle) - (p.x() - axisCentre.x()) * std::sin(axisAngle));
}

// A point that gives no usable size returns with circleStep unchanged, so the step stays open for
// another point.
void CircleTool::onPointPlaced(const QPointF &point, Document *doc)
{
    if (circleStep == 0) {
        firstPoint = point;
        circleStep = 1;
        return;
    }
    const QPointF f = firstPoint;
    const double dx = point.x() - f.x();
    const double dy = point.y() - f.y();
    DocumentObject *created = nullptr;
    switch (insertionMode()) {
    case Corner:
        if (shiftHeld) {
            // The longer side sets the square, and signOf keeps it on the side the point was
            // placed. From (0, 0) to (10, -4), m is 10, the centre (5, -5) and the radius 5.
            const double m = std::max(std::abs(dx), std::abs(dy));
            if (m < 1e-6)
                return;
            created = Ops::drawCircle(doc, f + QPointF(signOf(dx) * m, signOf(dy) * m) / 2.0, m / 2.0);
        } else {
            const double a = std::abs(dx) / 2.0;
            const double b = std::abs(dy) / 2.0;
            if (a < 1e-6 || b < 1e-6)
                return;
            const QPointF centre = (f + point) / 2.0;
            // The larger half-axis goes first, so a tall box swaps the two and adds a quarter
            // turn. A box 4 wide and 10 high gives 5 and 2 at pi / 2.
            if (b > a)
                created = Ops::drawEllipse(doc, centre, b, a, std::numbers::pi / 2.0);
            else
                created = Ops::drawEllipse(doc, centre, a, b, 0.0);
        }
        break;
    case AxisEnds:
        if (circleStep == 1) {
            const double d = std::hypot(dx, dy);
            if (d < 1e-6)
                return;
            // The second point creates nothing: it fixes the axis that axisDistance, the preview
            // and typedEnd measure from in step 2.
            axisHalfLength = d / 2.0;
            axisCentre = (f + point) / 2.0;
            axisAngle = std::atan2(dy, dx);
            circleStep = 2;
            return;
        } else {
            const double h = axisDistance(point);
            if (h < 1e-6)
                return;
            created = Ops::drawEllipse(doc, axisCentre, axisHalfLength, h, axisAngle);
        }
        break;
    default: {
        const double r = std::hypot(dx, dy);
        if (r < 1e-6)
            return;
        created = Ops::drawCircle(doc, f, r);
        break;
    }
    }
    if (!created)
        return;
    emit objectInserted(created);
    circleStep = 0;
    finishDrawing();
}

QLineF CircleTool::previewLine() const
{
    // In this mode the two points are corners of a box, so a line between them would be its
    // diagonal, not a radius or an axis.
    if (insertionMode() == Corner && circleStep == 1)
        return {};
    return DrawingTool::previewLine();
}

QPainterPath CircleTool::previewPath() const
{
    QPainterPath path;
    const QPointF f = firstPoint;
    const QPointF q = current;
    const int mode = insertionMode();
    if (mode == Centre && circleStep == 1) {
        const double r = QLineF(f, q).length();
        if (r >= 1e-6)
            path.addEllipse(f, r, r);
    } else if (mode == Corner && circleStep == 1) {
        const double dx = q.x() - f.x(), dy = q.y() - f.y();
        if (shiftHeld) {
            const double m = std::max(std::abs(dx), std::abs(dy));
            if (m >= 1e-6) {
                const QPointF centre = f + QPointF(signOf(dx) * m, signOf(dy) * m) / 2.0;
                path.addEllipse(centre, m / 2.0, m / 2.0);
            }
        } else if (std::abs(dx) / 2.0 >= 1e-6 && std::abs(dy) / 2.0 >= 1e-6) {
            path.addEllipse(spannedRect(f, q));
        }
    } else if (mode == AxisEnds && circleStep == 2) {
        const double h = axisDistance(q);
        if (h >= 1e-6 && axisHalfLength >= 1e-6) {
            QPainterPath local;
            local.addEllipse(QPointF(0, 0), axisHalfLength, h);
            // QTransform applies the last call first: points turn about the origin, then move to
            // axisCentre. With the calls swapped, the centre itself would swing round the origin.
            QTransform placement;
            placement.translate(axisCentre.x(), axisCentre.y());
            placement.rotateRadians(axisAngle);
            path = placement.map(local);
        }
    }
    return path;
}

QPointF CircleTool::previewTextPos() const
{
    return readoutPos(current);
}

QString CircleTool::creationReadoutText() const
{
    const QPointF f = firstPoint;
    const QPointF q = current;
    const QString times = QStringLiteral(" \u00d7 ");
    switch (insertionMode()) {
    case Centre:
        if (circleStep == 1) {
            const double r = QLineF(f, q).length();
            return r < 1e-6 ? QString() : QStringLiteral("R ") + formatLength(r);
        }
        break;
    case Corner:
        if (circleStep == 1) {
            const double w = std::abs(q.x() - f.x()), h = std::abs(q.y() - f.y());
            if (shiftHeld) {
                const double m = std::max(w, h);
                return m < 1e-6 ? QString() : QStringLiteral("R ") + formatLength(m / 2.0);
            }
            return w < 1e-6 || h < 1e-6 ? QString() : formatLength(w) + times + formatLength(h);
        }
        break;
    case AxisEnds:
        if (circleStep == 1) {
            const double d = QLineF(f, q).length();
            return d < 1e-6 ? QString() : formatLength(d);
        }
        if (circleStep == 2) {
            const double h = axisDistance(q);
            if (h < 1e-6 || axisHalfLength < 1e-6)
                return {};
            return formatLength(2.0 * axisHalfLength) + times + formatLength(2.0 * h);
        }
        break;
    default: break;
    }
    return {};
}

// A field's place in the list is the index typedEnd gives to typedFieldValue, so both must branch
// alike on mode, step and Shift.
QList<DrawingTool::TypedField> CircleTool::typedFields() const
{
    const int mode = insertionMode();
    const TypedField r{QStringLiteral("R"), true, QString()};
    if (mode == Centre && circleStep == 1)
        return {r};
    if (mode == Corner && circleStep == 1) {
        if (shiftHeld)
            return {r};
        return boxTypedFields();
    }
    if (mode == AxisEnds && circleStep == 2)
        return {TypedField{QStringLiteral("H"), true, QString()}};
    return DrawingTool::typedFields();
}

QPointF CircleTool::typedEnd(const QPointF &reference) const
{
    const QPointF f = firstPoint;
    const double dx = reference.x() - f.x();
    const double dy = reference.y() - f.y();
    const int mode = insertionMode();
    if (mode == Centre && circleStep == 1) {
        const double d = std::hypot(dx, dy);
        double r = d;
        typedFieldValue(0, r, true);
        r = std::abs(r);
        if (r < 1e-6)
            return reference;
        // With the cursor on the centre there is no direction to keep, so the rim point goes along
        // +x and the division by zero is avoided.
        const QPointF u = d < 1e-6 ? QPointF(1, 0) : QPointF(dx, dy) / d;
        return f + r * u;
    }
    if (mode == Corner && circleStep == 1) {
        if (shiftHeld) {
            const double m = std::max(std::abs(dx), std::abs(dy));
            double r = m < 1e-6 ? 0.0 : m / 2.0;
            typedFieldValue(0, r, true);
            // onPointPlaced halves the longer side, so the corner lies two radii away on both
            // axes: R 3 spans a 6 by 6 box.
            return f + QPointF(2.0 * std::abs(r) * signOf(dx), 2.0 * std::abs(r) * signOf(dy));
        }
        return typedBoxEnd(f, reference);
    }
    if (mode == AxisEnds && circleStep == 2) {
        // H is the full height, but axisDistance measures half of it. H 6 puts the point 3 from
        // the axis, on the cursor's side, and onPointPlaced reads that back as a half-axis of 3.
        double full = 2.0 * axisDistance(reference);
        typedFieldValue(0, full, true);
        const double c = std::cos(axisAngle), s = std::sin(axisAngle);
        const double side = (reference.y() - axisCentre.y()) * c - (reference.x() - axisCentre.x()) * s;
        const QPointF normal = side >= 0.0 ? QPointF(-s, c) : QPointF(s, -c);
        return axisCentre + (full / 2.0) * normal;
    }
    return DrawingTool::typedEnd(reference);
}

} // namespace VRO
