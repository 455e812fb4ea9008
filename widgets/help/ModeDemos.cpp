// The insertion modes of the arc, circle, freehand and polyline tools, each
// under its mode's icon path.
#include "widgets/help/ModeDemos.h"

#include "widgets/help/DemoPieces.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <QPainter>
#include <QTransform>

#include <array>
#include <cmath>
#include <numbers>

namespace VRO {

namespace demo {

// Solves for the circumcentre u, then walks the circle from a to c on the side that holds b. For
// a=(0,0), b=(1,1), c=(2,0): d=-4, u=(1,0), r=1; c lies a turn of π from a and b a turn of 3π/2,
// so the sweep becomes -π and the walk passes through (1,1).
QPainterPath arcThroughPoints(const QPointF &a, const QPointF &b, const QPointF &c)
{
    const double d = 2 * (a.x() * (b.y() - c.y()) + b.x() * (c.y() - a.y()) + c.x() * (a.y() - b.y()));
    // d is four times the signed area of the triangle, so it is about zero for points in a line or
    // for two equal points, and no circle can be derived. The negated test also sends NaN to the
    // straight path. The arc demo meets this case while its cursor still rests on the end point.
    if (!(std::abs(d) >= 1e-6)) {
        QPainterPath straight(a);
        straight.lineTo(c);
        return straight;
    }
    const double a2 = a.x() * a.x() + a.y() * a.y();
    const double b2 = b.x() * b.x() + b.y() * b.y();
    const double c2 = c.x() * c.x() + c.y() * c.y();
    const QPointF u((a2 * (b.y() - c.y()) + b2 * (c.y() - a.y()) + c2 * (a.y() - b.y())) / d,
                    (a2 * (c.x() - b.x()) + b2 * (a.x() - c.x()) + c2 * (b.x() - a.x())) / d);
    const double r = std::hypot(a.x() - u.x(), a.y() - u.y());
    const double alpha = std::atan2(a.y() - u.y(), a.x() - u.x());
    constexpr double whole = 2 * std::numbers::pi;
    // Both turns measured the same way round from a, in [0, 2π): when b comes
    // after c the arc that holds b runs the other way. Bringing them into
    // (−π, π] instead misses a b that lies beyond c in the same direction.
    auto turn = [&](const QPointF &p) {
        const double x = std::fmod(std::atan2(p.y() - u.y(), p.x() - u.x()) - alpha, whole);
        return x < 0 ? x + whole : x;
    };
    double sweep = turn(c);
    const double m = turn(b);
    // b is met later than c on the way round, so the arc runs backwards instead. With c at 90° and
    // b at 200° the sweep turns from 90° into -270°, which passes b at -160°.
    if (m > sweep)
        sweep -= whole;
    QPainterPath path(u + r * QPointF(std::cos(alpha), std::sin(alpha)));
    for (int i = 1; i <= 48; ++i) {
        const double angle = alpha + sweep * i / 48.0;
        path.lineTo(u + r * QPointF(std::cos(angle), std::sin(angle)));
    }
    return path;
}

// Each segment is a cubic whose controls sit at a fifth of the chord between a point's two
// neighbours. For (0,0), (10,10), (20,0) the controls are (2,2), (6,10) and (14,10), (18,2): the
// two beside (10,10) lie level with it, so the curve has no corner there.
QPainterPath smoothThrough(const std::vector<QPointF> &points, int count)
{
    QPainterPath path;
    // A count above the number of points is cut down to it; zero or a negative count gives an
    // empty path. With one point the path holds just its starting move.
    count = std::min(count, int(points.size()));
    if (count <= 0)
        return path;
    path.moveTo(points[0]);
    for (int i = 0; i + 1 < count; ++i) {
        const QPointF &p0 = points[size_t(i)];
        const QPointF &p1 = points[size_t(i + 1)];
        // At the first and last point the missing neighbour is replaced by the end point itself,
        // which aims the control along the segment. With two points the result is therefore a
        // straight line.
        const QPointF &prev = i == 0 ? p0 : points[size_t(i - 1)];
        const QPointF &next = i + 2 >= count ? p1 : points[size_t(i + 2)];
        path.cubicTo(p0 + 0.2 * (p1 - prev), p1 - 0.2 * (next - p0), p1);
    }
    return path;
}

} // namespace demo

namespace {

using namespace demo;

// Everything a mode painter draws with, faded by the envelope.
struct Kit
{
    Metrics m;
    double a;
    QColor accent;
    QColor text;
    // Held by reference, so a Kit must not outlive the paint call that made it. The const methods
    // still change this painter's pen and brush.
    QPainter &painter;

    QColor accentAt(double factor) const { return withAlpha(accent, factor); }

    void dashed(const QPointF &from, const QPointF &to, double factor, Qt::PenCapStyle cap = Qt::SquareCap) const
    {
        painter.setPen(QPen(accentAt(factor), m.thinStroke, Qt::DashLine, cap));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(from, to);
    }
    void shape(bool finished, Qt::PenCapStyle cap = Qt::SquareCap, Qt::PenJoinStyle join = Qt::BevelJoin) const
    {
        painter.setPen(QPen(finished ? text : accent, finished ? m.stroke : m.thinStroke, Qt::SolidLine, cap, join));
        painter.setBrush(Qt::NoBrush);
    }
    void dot(const QPointF &p) const { drawDot(painter, p, m.dotRadius, accent); }
    // Progress is the share of length that has passed since at: with at 0.14 and length 0.18, t =
    // 0.23 gives 0.5. It is negative before the click and above 1 afterwards; the scenes pass each
    // click in every frame and don't filter these values.
    void click(const QPointF &p, double t, double at, double length = 0.18) const
    {
        drawClick(painter, p, (t - at) / length, m.clickRadius, accent);
    }
    void cursor(const QPointF &p) const { drawCrosshair(painter, p, m.cursorSize, accent); }
};

Kit kitFor(QPainter &painter, double t, double fadeOut, const UiTheme::Palette &palette, const QRectF &r)
{
    const double a = fade(t, fadeOut);
    // Filled by position, so the order has to follow Kit's fields. accent and text are both
    // QColor; swapping them would still compile.
    return {metricsFor(r), a, withAlpha(palette.highlight, a), withAlpha(palette.text, a), painter};
}

// The travel after a click: rests 0.02, then eases on to the next point.
double afterClick(double t, double click, double next)
{
    return ramp(t, click + 0.02, next);
}

// Clicks at 0.14, 0.42 and 0.74 split t into phases: approach a, travel to b along a dashed chord,
// then bend the arc through the moving cursor. From 0.74 on the cursor stays at p and the arc
// takes the finished pen.
ToolDemoScene::Painter makeArcStartEndPointDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const Kit k = kitFor(painter, t, 0.94, palette, r);
        const QPointF a = at(r, 0.22, 0.40), b = at(r, 0.78, 0.40), p = at(r, 0.50, 0.74);
        QPointF cursor;
        // Written as a negated comparison so that a NaN t also takes this first branch, where
        // neither chord nor arc is drawn.
        if (!(t >= 0.14)) {
            cursor = lerp(at(r, 0.10, 0.28), a, ramp(t, 0.0, 0.14));
        } else if (t < 0.42) {
            cursor = lerp(a, b, afterClick(t, 0.14, 0.42));
            k.dashed(a, cursor, 0.5, Qt::RoundCap);
        } else {
            cursor = t < 0.74 ? lerp(b, p, afterClick(t, 0.42, 0.74)) : p;
            k.shape(t >= 0.74, Qt::RoundCap, Qt::RoundJoin);
            painter.drawPath(arcThroughPoints(a, cursor, b));
        }
        // The first element is spelled std::pair so that the list's type can be deduced; the bare
        // braces after it can't supply one. Dots and click marks have separate loops so that no
        // dot is painted over a mark.
        for (const auto &[point, click] : {std::pair{a, 0.14}, {b, 0.42}, {p, 0.74}})
            if (t >= click)
                k.dot(point);
        for (const auto &[point, click] : {std::pair{a, 0.14}, {b, 0.42}, {p, 0.74}})
            k.click(point, t, click);
        if (t < 0.80)
            k.cursor(cursor);
    };
}

// The arc about a centre from the start point's angle, as 48 chords.
QPainterPath arcFrom(const QPointF &centre, double radius, double from, double to)
{
    QPainterPath path(centre + radius * QPointF(std::cos(from), std::sin(from)));
    for (int i = 1; i <= 48; ++i) {
        // The angles are radians and need no wrapping. As y grows downwards in the painter, a
        // rising angle runs clockwise on screen. When from equals to, the chords collapse onto the
        // start point.
        const double angle = from + (to - from) * i / 48.0;
        path.lineTo(centre + radius * QPointF(std::cos(angle), std::sin(angle)));
    }
    return path;
}

void drawCentreMark(const Kit &k, const QPointF &centre)
{
    k.painter.setPen(QPen(k.accent, 0.7 * k.m.thinStroke));
    k.painter.setBrush(Qt::NoBrush);
    k.painter.drawEllipse(centre, 1.7 * k.m.dotRadius, 1.7 * k.m.dotRadius);
    drawCrosshair(k.painter, centre, 0.8 * k.m.cursorSize, k.accent);
}

// Scenes 2 and 3: the same arc, clicked start first or centre first.
void paintCentredArc(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r, bool centreFirst)
{
    const Kit k = kitFor(painter, t, 0.94, palette, r);
    const QPointF s = at(r, 0.28, 0.30), o = at(r, 0.50, 0.60);
    const double radius = std::hypot(s.x() - o.x(), s.y() - o.y());
    // The end point is derived, not placed: it lies 1.5 radians (about 86°) on from the start
    // angle at the same radius, so it stays on the circle whatever the aspect ratio of r.
    const double a0 = std::atan2(s.y() - o.y(), s.x() - o.x()), a1 = a0 + 1.5;
    const QPointF e = o + radius * QPointF(std::cos(a1), std::sin(a1));
    const QPointF first = centreFirst ? o : s, second = centreFirst ? s : o;
    QPointF cursor;
    // Centre first, the mark appears with the first click. Start first, the centre is set by the
    // second click, so the mark waits until 0.42.
    if (centreFirst && t >= 0.14)
        drawCentreMark(k, o);
    if (!(t >= 0.14)) {
        cursor = lerp(centreFirst ? at(r, 0.50, 0.88) : at(r, 0.12, 0.20), first, ramp(t, 0.0, 0.14));
    } else if (t < 0.42) {
        cursor = lerp(first, second, afterClick(t, 0.14, 0.42));
        k.dashed(first, cursor, 0.5);
    } else {
        const double theta = t < 0.74 ? a0 + 1.5 * ramp(t, 0.44, 0.74) : a1;
        cursor = o + radius * QPointF(std::cos(theta), std::sin(theta));
        if (!centreFirst)
            drawCentreMark(k, o);
        // Radius line, then shape(), then the arc: each of the first two replaces the pen, so this
        // order keeps the arc solid.
        k.dashed(o, s, 0.7);
        k.shape(t >= 0.74, Qt::RoundCap);
        painter.drawPath(arcFrom(o, radius, a0, theta));
    }
    for (const auto &[point, click] : {std::pair{first, 0.14}, {second, 0.42}, {e, 0.74}})
        if (t >= click)
            k.dot(point);
    for (const auto &[point, click] : {std::pair{first, 0.14}, {second, 0.42}, {e, 0.74}})
        k.click(point, t, click);
    if (t < 0.80)
        k.cursor(cursor);
}

ToolDemoScene::Painter makeArcStartCenterEndDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        paintCentredArc(painter, t, palette, r, false);
    };
}

ToolDemoScene::Painter makeArcCenterStartEndDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        paintCentredArc(painter, t, palette, r, true);
    };
}

ToolDemoScene::Painter makeArcStartEndTangentDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const Kit k = kitFor(painter, t, 0.94, palette, r);
        const QPointF s = at(r, 0.26, 0.62), e = at(r, 0.76, 0.40), tangent = at(r, 0.48, 0.26);
        const QPointF g = at(r, 0.34, 0.56);
        const double length = std::hypot(e.x() - s.x(), e.y() - s.y());
        // Puts the curve's control on the ray from s through p, at 0.55 of the distance from s to
        // e. With s=(0,0), e=(100,0) and p=(0,-50) it is (0,-55). A quadratic curve leaves its
        // start towards its control, so it is tangent to the dashed line; how far p is from s
        // makes no difference.
        auto control = [&](const QPointF &p) {
            const double n = std::hypot(p.x() - s.x(), p.y() - s.y());
            const QPointF v = n < 1e-6 ? QPointF(1, 0) : (p - s) / n;
            return s + 0.55 * length * v;
        };
        QPointF cursor;
        if (!(t >= 0.14)) {
            cursor = lerp(at(r, 0.12, 0.54), s, ramp(t, 0.0, 0.14));
        } else if (t < 0.42) {
            cursor = lerp(s, e, afterClick(t, 0.14, 0.42));
        } else {
            cursor = t < 0.74 ? lerp(g, tangent, ramp(t, 0.44, 0.74)) : tangent;
            k.dashed(s, cursor, 0.7, Qt::RoundCap);
            k.shape(t >= 0.74, Qt::RoundCap, Qt::RoundJoin);
            QPainterPath curve(s);
            curve.quadTo(control(cursor), e);
            painter.drawPath(curve);
        }
        for (const auto &[point, click] : {std::pair{s, 0.14}, {e, 0.42}, {tangent, 0.74}})
            if (t >= click)
                k.dot(point);
        for (const auto &[point, click] : {std::pair{s, 0.14}, {e, 0.42}, {tangent, 0.74}})
            k.click(point, t, click);
        if (t < 0.80)
            k.cursor(cursor);
    };
}

// The square on the drag from p1 to q, its side the larger extent.
QRectF squareOn(const QPointF &p1, const QPointF &q)
{
    // The shorter extent is stretched to the longer one, so the square can reach beyond the
    // cursor. From (10,10) to (40,-10) the extents are 30 and -20: side 30, corner (40,-20), and
    // after normalizing a 30 by 30 square with its top left at (10,-20).
    const QPointF d = q - p1;
    const double side = std::max(std::abs(d.x()), std::abs(d.y()));
    const QPointF corner(p1.x() + (d.x() < 0 ? -side : side), p1.y() + (d.y() < 0 ? -side : side));
    return QRectF(p1, corner).normalized();
}

void circleCornerImpl(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r, bool circle)
{
    const Kit k = kitFor(painter, t, 0.90, palette, r);
    const QPointF p1 = circle ? at(r, 0.18, 0.24) : at(r, 0.20, 0.30);
    const QPointF p2 = circle ? at(r, 0.86, 0.56) : at(r, 0.84, 0.72);
    const QPointF home = circle ? at(r, 0.08, 0.14) : at(r, 0.08, 0.18);
    QPointF cursor;
    if (!(t >= 0.16)) {
        cursor = lerp(home, p1, ramp(t, 0.0, 0.16));
    } else {
        const bool finished = t >= 0.62;
        cursor = finished ? p2 : lerp(p1, p2, ramp(t, 0.18, 0.62));
        const QRectF box = QRectF(p1, cursor).normalized();
        const QRectF square = squareOn(p1, cursor);
        if (!finished) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(k.accentAt(circle ? 0.35 : 0.6), k.m.thinStroke, Qt::DashLine));
            painter.drawRect(box);
            if (circle) {
                painter.setPen(QPen(k.accentAt(0.6), k.m.thinStroke, Qt::DashLine));
                painter.drawRect(square);
            }
        }
        // Has to follow the guides, as it replaces their dashed pen before the ellipse is drawn.
        k.shape(finished);
        painter.drawEllipse(circle ? square : box);
    }
    for (const auto &[point, click] : {std::pair{p1, 0.16}, {p2, 0.62}})
        if (t >= click)
            k.dot(point);
    for (const auto &[point, click] : {std::pair{p1, 0.16}, {p2, 0.62}})
        k.click(point, t, click);
    if (circle) {
        // The Shift badge fades in from 0.05 to 0.13, before the first click, stays through the
        // second click at 0.62 and is gone at 0.72. At exactly 0.13 and 0.62 the middle branch
        // applies.
        double visible = 0.0;
        if (t > 0.05 && t < 0.13)
            visible = ramp(t, 0.05, 0.13);
        else if (t >= 0.13 && t <= 0.62)
            visible = 1.0;
        else if (t > 0.62 && t < 0.72)
            visible = 1.0 - ramp(t, 0.62, 0.72);
        drawKeyBadge(painter, at(r, 0.66, 0.10), QStringLiteral("Shift"), k.a, visible, palette.highlight,
                     palette.text, k.m);
    }
    if (t < 0.68)
        k.cursor(cursor);
}

void circleCornerEllipse(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    circleCornerImpl(painter, t, palette, r, false);
}

void circleCornerCircle(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    circleCornerImpl(painter, t, palette, r, true);
}

// The axis runs from a1 to a2, and the third click sets the half width across it. For a1=(0,0),
// a2=(100,0): mid=(50,0), n=(0,1), rx=50, ry=26, so the last click w falls at (50,26).
ToolDemoScene::Painter makeAxisEndsDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const Kit k = kitFor(painter, t, 0.94, palette, r);
        const QPointF a1 = at(r, 0.16, 0.62), a2 = at(r, 0.84, 0.40);
        const QPointF mid = (a1 + a2) / 2, d = a2 - a1;
        const double length = std::hypot(d.x(), d.y());
        const QPointF u = length < 1e-6 ? QPointF(1, 0) : d / length;
        const QPointF n(-u.y(), u.x());
        const double rx = length / 2, ry = 0.52 * rx;
        const QPointF w = mid + ry * n;
        QPointF cursor;
        if (!(t >= 0.14)) {
            cursor = lerp(at(r, 0.10, 0.34), a1, ramp(t, 0.0, 0.14));
        } else if (t < 0.46) {
            cursor = a1 + d * ramp(t, 0.16, 0.46);
            k.dashed(a1, cursor, 0.85, Qt::RoundCap);
        } else {
            k.dashed(a1, a2, 0.85, Qt::RoundCap);
            drawCrosshair(painter, mid, 0.8 * k.m.cursorSize, k.accent);
            const bool finished = t >= 0.76;
            double q = finished ? ry : ry * ramp(t, 0.48, 0.76);
            cursor = mid + q * n;
            k.dashed(mid, cursor, 0.7);
            // Skips the ellipse while it is practically flat. The lower bound inside keeps its
            // height above zero when the finished case comes with a tiny ry.
            if (finished || q > 0.001) {
                q = std::max(q, 0.001);
                QTransform place;
                // QTransform applies the later call first: the ellipse, built around the origin,
                // is rotated and then moved to mid. With the two lines swapped it would swing
                // around the origin of the coordinates instead. The path is mapped rather than the
                // painter, whose own transform stays as it was.
                place.translate(mid.x(), mid.y());
                place.rotateRadians(std::atan2(u.y(), u.x()));
                QPainterPath ellipse;
                ellipse.addEllipse(QRectF(-rx, -q, 2 * rx, 2 * q));
                k.shape(finished);
                painter.drawPath(place.map(ellipse));
            }
        }
        for (const auto &[point, click] : {std::pair{a1, 0.14}, {a2, 0.46}, {w, 0.76}})
            if (t >= click)
                k.dot(point);
        for (const auto &[point, click] : {std::pair{a1, 0.14}, {a2, 0.46}, {w, 0.76}})
            k.click(point, t, click);
        if (t < 0.82)
            k.cursor(cursor);
    };
}

// --- Freehand and polyline ----------------------------------------------------

QPointF strokeAt(const QRectF &r, double s)
{
    // A repeatable hand-drawn wave for s from 0 to 1: x runs from 0.14 to 0.86 of the frame, and y
    // adds a slow wave of 1.3 cycles to two small ripples of 6.5 and 12 cycles. Nothing is random,
    // so each frame redraws the same stroke.
    constexpr double tau = 2 * std::numbers::pi;
    return at(r, 0.14 + 0.72 * s,
              0.52 - 0.22 * std::sin(tau * 1.3 * s) + 0.06 * std::sin(tau * 6.5 * s) + 0.035 * std::sin(tau * 12 * s));
}

// The stroke drawn so far: samples up to p, the last one exactly on f(p).
QPainterPath trailTo(const QRectF &r, double p, int samples)
{
    QPainterPath path(strokeAt(r, 0.0));
    // Rounding up adds a last, shorter piece. With 60 samples and p = 0.51, n is 31: sample 30
    // lies at 0.5, while sample 31 would lie at 0.517 and is pulled back to p.
    const int n = int(std::ceil(samples * p));
    for (int i = 1; i <= n; ++i) {
        const double s = double(i) / samples;
        path.lineTo(strokeAt(r, s < p ? s : p));
    }
    return path;
}

ToolDemoScene::Painter makeFreehandPointsDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const Kit k = kitFor(painter, t, 0.90, palette, r);
        if (!(t >= 0.18)) {
            k.cursor(lerp(at(r, 0.04, 0.34), strokeAt(r, 0.0), ramp(t, 0.0, 0.18)));
            return;
        }
        const double p = t < 0.84 ? ramp(t, 0.18, 0.84) : 1.0;
        if (p > 0) {
            k.shape(t >= 0.84, Qt::RoundCap, Qt::RoundJoin);
            painter.drawPath(trailTo(r, p, 60));
            // 35 dots spread evenly over s, each shown once the drag has reached it; at p = 0.5
            // that is i = 0 to 17. The 0.001 keeps rounding from holding back a dot that is just
            // due.
            for (int i = 0; i <= 34 && i / 34.0 <= p + 0.001; ++i)
                drawDot(painter, strokeAt(r, i / 34.0), 0.62 * k.m.dotRadius, k.accent);
        }
        if (t < 0.88)
            drawHeldCursor(painter, strokeAt(r, p), k.m.cursorSize, 0.9 * k.m.dotRadius, k.accent);
    };
}

// Positions along the stroke where the fitted curve keeps a point. They must ascend, because the
// demo counts the knots reached and then takes that many from the front.
constexpr std::array<double, 6> k_fitKnots = {0.0, 0.2, 0.42, 0.64, 0.84, 1.0};

ToolDemoScene::Painter makeFreehandFitCurveDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const Kit k = kitFor(painter, t, 0.94, palette, r);
        if (!(t >= 0.16)) {
            k.cursor(lerp(at(r, 0.04, 0.34), strokeAt(r, 0.0), ramp(t, 0.0, 0.16)));
            return;
        }
        const bool finished = t >= 0.86;
        const double p = finished ? 1.0 : ramp(t, 0.16, 0.86);
        int n = 0;
        for (double knot : k_fitKnots)
            if (knot - 0.001 <= p)
                ++n;
        n = std::max(n, 1);
        if (!finished && p > 0) {
            painter.setPen(QPen(k.accentAt(0.3), k.m.thinStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(trailTo(r, p, 64));
        }
        std::vector<QPointF> points;
        for (int i = 0; i < n; ++i)
            points.push_back(strokeAt(r, k_fitKnots[size_t(i)]));
        // The live end of the drag joins as a temporary last point: at p = 0.5 it follows the
        // three knots 0, 0.2 and 0.42. Near the end the knot at 1.0 already stands for it. As
        // smoothThrough() looks one neighbour ahead, the piece before the newest knot still shifts
        // while the drag goes on.
        if (!finished && p < 0.999)
            points.push_back(strokeAt(r, p));
        if (points.size() >= 2) {
            k.shape(finished, Qt::RoundCap, Qt::RoundJoin);
            painter.drawPath(smoothThrough(points, int(points.size())));
        }
        for (int i = 0; i < n; ++i)
            k.dot(strokeAt(r, k_fitKnots[size_t(i)]));
        if (!finished)
            drawHeldCursor(painter, strokeAt(r, p), k.m.cursorSize, 0.9 * k.m.dotRadius, k.accent);
    };
}

constexpr std::array<double, 4> k_vertexClicks = {0.12, 0.34, 0.54, 0.74};

// placed is both the number of vertices clicked so far and, while below 4, the index of the vertex
// the cursor is heading for.
struct PolylineMoment
{
    int placed;
    QPointF cursor;
};

// Example: at t = 0.45 the clicks at 0.12 and 0.34 are past, so k stops at 2 and the cursor is on
// its way from v[1] to v[2].
PolylineMoment polylineAt(double t, const std::array<QPointF, 4> &v, const QPointF &home)
{
    if (!(t >= k_vertexClicks[0]))
        return {0, lerp(home, v[0], ramp(t, 0.0, k_vertexClicks[0]))};
    // This exit also bounds the loop below: t is now under the last click time, so k stops at 3 at
    // the latest and the array isn't read past its end. A NaN t has left through the first test.
    if (t >= k_vertexClicks[3])
        return {4, v[3]};
    int k = 1;
    while (t >= k_vertexClicks[size_t(k)])
        ++k;
    return {k, lerp(v[size_t(k - 1)], v[size_t(k)], afterClick(t, k_vertexClicks[size_t(k - 1)], k_vertexClicks[size_t(k)]))};
}

void paintPolylineMode(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r, bool arc)
{
    const Kit k = kitFor(painter, t, 0.94, palette, r);
    const std::array<QPointF, 4> v = {at(r, 0.16, 0.62), at(r, 0.40, 0.34), at(r, 0.62, arc ? 0.66 : 0.64),
                                      at(r, 0.86, 0.36)};
    const PolylineMoment now = polylineAt(t, v, at(r, 0.06, arc ? 0.44 : 0.42));
    const bool finished = t >= 0.79;
    k.shape(finished, Qt::RoundCap, Qt::RoundJoin);
    if (arc) {
        std::vector<QPointF> points(v.begin(), v.begin() + now.placed);
        // Between the first and the last click the moving cursor is a provisional last point. With
        // four placed it equals v[3] and would repeat that point; with none there is nothing to
        // connect.
        if (now.placed < 4 && now.placed > 0)
            points.push_back(now.cursor);
        if (points.size() >= 2)
            painter.drawPath(smoothThrough(points, int(points.size())));
    } else {
        for (int i = 0; i + 1 < now.placed; ++i)
            painter.drawLine(v[size_t(i)], v[size_t(i + 1)]);
        if (!finished && now.placed > 0)
            painter.drawLine(v[size_t(now.placed - 1)], now.cursor);
    }
    for (int i = 0; i < now.placed; ++i)
        k.dot(v[size_t(i)]);
    // Marks last 0.16 here, less than the 0.20 between the closest clicks, so one has run out when
    // the next begins.
    for (size_t i = 0; i < v.size(); ++i)
        k.click(v[i], t, k_vertexClicks[i], 0.16);
    if (t < 0.85)
        k.cursor(now.cursor);
}

ToolDemoScene::Painter makePolylineLineModeDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        paintPolylineMode(painter, t, palette, r, false);
    };
}

ToolDemoScene::Painter makePolylineArcModeDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        paintPolylineMode(painter, t, palette, r, true);
    };
}

} // namespace

// The paths are plain literals, so a renamed or moved icon needs the same change here. The
// captions name the clicks in the order the scenes perform them; a new click order in a scene
// belongs in its caption as well.
void registerModeDemos(ToolDemoRegistry &registry)
{
    const QString arcs = QStringLiteral(":/icons/tools/design/arc_modes/");
    registry.registerScene(arcs + QStringLiteral("ArcThreePoint.svg"),
                           plainDemoScene(makeArcStartEndPointDemo(), 4000,
                                          QStringLiteral("Start, end, then a point on the arc")));
    registry.registerScene(arcs + QStringLiteral("ArcStartCenterEnd.svg"),
                           plainDemoScene(makeArcStartCenterEndDemo(), 4000, QStringLiteral("Start, centre, then end")));
    registry.registerScene(arcs + QStringLiteral("ArcCenterStartEnd.svg"),
                           plainDemoScene(makeArcCenterStartEndDemo(), 4000, QStringLiteral("Centre, start, then end")));
    registry.registerScene(arcs + QStringLiteral("ArcStartEndTangent.svg"),
                           plainDemoScene(makeArcStartEndTangentDemo(), 4000, QStringLiteral("Start, end, then tangent")));
    registry.registerScene(
        QStringLiteral(":/icons/tools/design/circle_modes/CircleCorner.svg"),
        chapteredDemoScene({
            {circleCornerEllipse, 3000, QStringLiteral("Click two corners; an ellipse fills the box")},
            {circleCornerCircle, 3200, QStringLiteral("Hold Shift for a perfect circle")},
        }));
    registry.registerScene(QStringLiteral(":/icons/tools/design/circle_modes/CircleAxisEnds.svg"),
                           plainDemoScene(makeAxisEndsDemo(), 4000, QStringLiteral("Axis end, other end, then width")));
    registry.registerScene(QStringLiteral(":/icons/tools/design/freehand_modes/FreehandPoints.svg"),
                           plainDemoScene(makeFreehandPointsDemo(), 3800,
                                          QStringLiteral("Drag (button held); keeps every point")));
    registry.registerScene(QStringLiteral(":/icons/tools/design/freehand_modes/FreehandFitCurve.svg"),
                           plainDemoScene(makeFreehandFitCurveDemo(), 4200,
                                          QStringLiteral("Drag; jitter is reduced to a few points live")));
    registry.registerScene(QStringLiteral(":/icons/tools/design/polyline_modes/PolylineLine.svg"),
                           plainDemoScene(makePolylineLineModeDemo(), 4000,
                                          QStringLiteral("Each click adds a straight segment")));
    registry.registerScene(QStringLiteral(":/icons/tools/design/polyline_modes/PolylineArc.svg"),
                           plainDemoScene(makePolylineArcModeDemo(), 4000,
                                          QStringLiteral("Each point curves via its neighbours")));
}

} // namespace VRO
