/*
 * Builds the outline, label position and value of a linear dimension from two points, an offset
 * point and a measuring angle. linearDimension projects both points onto the dimension line, draws
 * the extension lines towards it and finishes each end with addArrowhead. arrowSizeFor gives
 * callers the length that scales the arrows and gaps. Nothing is stored between calls.
 */
#include "tools/DimensionDraw.h"

#include "scene/data/document/Document.h"
#include "scene/data/paperwork/TextScale.h"

#include <cmath>

namespace VRO::DimensionDraw {

namespace {

QPointF unitOrZero(const QPointF &v)
{
    const double length = std::hypot(v.x(), v.y());
    return length < 1e-9 ? QPointF() : v / length;
}

double dot(const QPointF &a, const QPointF &b)
{
    return a.x() * b.x() + a.y() * b.y();
}

} // namespace

void addArrowhead(QPainterPath &path, const QPointF &tip, const QPointF &direction, double length)
{
    QPointF w = unitOrZero(direction);
    if (w.isNull())
        w = QPointF(1, 0);
    const QPointF normal(-w.y(), w.x());
    const QPointF base = tip - length * w;
    path.moveTo(tip);
    path.lineTo(base + 0.18 * length * normal);
    path.lineTo(base - 0.18 * length * normal);
    path.closeSubpath();
}

Shape linearDimension(const QPointF &a, const QPointF &b, const QPointF &o, double angle, double s)
{
    const QPointF u(std::cos(angle), std::sin(angle));
    const QPointF n(-std::sin(angle), std::cos(angle));
    // Moving each point only along the normal gives its foot on the line through o: with a (0,0),
    // b (100,50), o (30,80) and angle 0 the ends are (0,80) and (100,80), and the value is 100,
    // not the slant length.
    const QPointF d0 = a + n * dot(o - a, n);
    const QPointF d1 = b + n * dot(o - b, n);
    const QPointF t = unitOrZero(d0 - a);
    const QPointF v = unitOrZero(d1 - b);
    Shape shape;
    // For a point already on the dimension line t is zero, so its extension line shrinks to
    // nothing.
    shape.path.moveTo(a + 0.3 * s * t);
    shape.path.lineTo(d0 + 0.5 * s * t);
    shape.path.moveTo(b + 0.3 * s * v);
    shape.path.lineTo(d1 + 0.5 * s * v);
    shape.path.moveTo(d0);
    shape.path.lineTo(d1);
    // Both arrows point outwards, from the line's middle to its ends; a line
    // of no length takes the measuring direction instead of none.
    const bool noLength = unitOrZero(d1 - d0).isNull();
    const QPointF along = noLength ? u : d1 - d0;
    addArrowhead(shape.path, d0, -along, s);
    addArrowhead(shape.path, d1, along, s);
    shape.textPos = (d0 + d1) / 2.0;
    shape.textAngle = noLength ? angle : std::atan2(d1.y() - d0.y(), d1.x() - d0.x());
    shape.value = std::abs(dot(b - a, u));
    return shape;
}

double arrowSizeFor(const Document *document)
{
    const DocumentObject *container = document ? document->activeContainer() : nullptr;
    return TextScale::suPerPtForContainer(container) * 1500.0 / TextScale::kDesignSuPerPt;
}

} // namespace VRO::DimensionDraw
