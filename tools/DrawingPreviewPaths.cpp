/*
 * Stateless geometry helpers that turn points, radii and angles into painter paths, rectangles and
 * angles for drawing previews.
 */
#include "tools/DrawingPreviewPaths.h"

#include "scene/data/geometry/SplineFit.h"

#include <QRectF>

#include <cmath>
#include <numbers>

namespace VRO {

QPainterPath fitSplinePath(const QList<QPointF> &points, bool closed)
{
    const std::vector<QPointF> raw(points.cbegin(), points.cend());
    const std::vector<SplineSpan> spans = buildFitSplineBeziers(raw, closed, QPointF(), QPointF());
    QPainterPath path;
    if (spans.empty())
        return path;
    // Only the first span's start is used; each later curve begins where the one before ended.
    path.moveTo(spans.front().p0);
    for (const SplineSpan &span : spans)
        path.cubicTo(span.c1, span.c2, span.p1);
    return path;
}

QPainterPath circularArcPath(const QPointF &centre, double radius, double s, double e)
{
    const QRectF square(centre.x() - radius, centre.y() - radius, 2.0 * radius, 2.0 * radius);
    const double startDeg = s * 180.0 / std::numbers::pi;
    QPainterPath path;
    path.arcMoveTo(square, startDeg);
    // Qt takes degrees and a sweep, not an end angle: s = 0 and e = π/2 give a sweep of 90, and e
    // below s runs clockwise.
    path.arcTo(square, startDeg, (e - s) * 180.0 / std::numbers::pi);
    return path;
}

QRectF spannedRect(const QPointF &a, const QPointF &b)
{
    return QRectF(a, b).normalized();
}

double screenAngle(const QPointF &o, const QPointF &q)
{
    // Screen y grows downwards, hence the negation: a point straight above o gives π/2, one
    // straight below gives -π/2, which becomes 3π/2.
    double t = std::atan2(-(q.y() - o.y()), q.x() - o.x());
    if (t < 0.0)
        t += 2.0 * std::numbers::pi;
    return t;
}

} // namespace VRO
