// Move, rotate, scale (each also with Alt held to duplicate), vertex edit and
// the local against world transform space.
#include "widgets/help/DemoPieces.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <array>
#include <cmath>

namespace VRO {

namespace {

using namespace demo;

// The brush is cleared because the painter keeps its state between calls; a brush left by an
// earlier step would fill the shape.
void strokeSubject(QPainter &painter, const QPainterPath &path, const QColor &colour, double width)
{
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void drawDupPlus(QPainter &painter, const QPointF &cursor, double opacity, double visibility, const QColor &colour,
                 const Metrics &m)
{
    // The negated comparison also returns for a NaN, which no ordering test accepts.
    if (!(visibility > 0.001))
        return;
    const double k = opacity * visibility;
    const double r = 0.66 * m.cursorSize;
    // Screen y grows downwards, so subtracting from it puts the disc above and to the right of the
    // cursor, where it moves along with it.
    const QPointF c(cursor.x() + 1.35 * m.cursorSize, cursor.y() - 1.35 * m.cursorSize);
    drawDot(painter, c, r, withAlpha(colour, k));
    // The floor of 1.0 keeps the plus from thinning away when the frame's stroke metric is small.
    painter.setPen(QPen(withAlpha(Qt::white, k), std::max(0.9 * m.thinStroke, 1.0), Qt::SolidLine, Qt::RoundCap));
    // Each arm reaches 0.55 of the radius, so the plus stays inside its disc.
    const double h = 0.55 * r;
    painter.drawLine(c - QPointF(h, 0), c + QPointF(h, 0));
    painter.drawLine(c - QPointF(0, h), c + QPointF(0, h));
}

// The Alt badge: in before the press, out over 0.10 after the gesture.
double altVisibility(double t, double end)
{
    if (!(t > 0.05))
        return 0.0;
    if (t < 0.13)
        return ramp(t, 0.05, 0.13);
    // The value is exactly 1 from 0.13 until end, so the badge is already full when the callers'
    // press comes at 0.16.
    if (t <= end)
        return 1.0;
    return 1.0 - ramp(t, end, end + 0.10);
}

// The accent is expected unfaded, with the fade passed separately as a, because the plus combines
// that fade with its own visibility. The plus starts to appear at 0.16, the moment of the press.
void drawCursorMarks(QPainter &painter, const QPointF &cursor, double t, double hideAt, bool duplicate, double a,
                     const QColor &accent, const Metrics &m)
{
    // Callers pass a hideAt 0.06 after their drag ends, so the cursor rests on the result for a
    // moment before it goes.
    if (!(t < hideAt))
        return;
    drawCrosshair(painter, cursor, m.cursorSize, withAlpha(accent, a));
    if (duplicate)
        drawDupPlus(painter, cursor, a, ramp(t, 0.16, 0.24), accent, m);
}

// Takes half extents, so the box stays centred on the given point whatever its size.
QPainterPath roundedBox(const QPointF &centre, double hw, double hh, double radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(centre.x() - hw, centre.y() - hh, 2 * hw, 2 * hh), radius, radius);
    return path;
}

// Plays one drag on a fixed timetable: the cursor approaches until 0.16, presses there, and drags
// the box from pa to pb between 0.18 and 0.60. The duplicate flag changes what stays behind at pa
// and adds the Alt badge and the plus, but leaves the timing alone, so both variants show the same
// gesture.
void moveImpl(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r, bool duplicate)
{
    const double a = fade(t, 0.90);
    const Metrics m = metricsFor(r);
    const QColor text = withAlpha(palette.text, a);
    const QColor accent = withAlpha(palette.highlight, a);
    const QPointF pa = at(r, 0.30, 0.62), pb = at(r, 0.70, 0.38);
    // These are half extents: a 200 by 100 frame gives hw 17 and hh 7.5, a box of 34 by 15 with
    // corners of radius 6.
    const double hw = 0.085 * r.width(), hh = 0.075 * r.height(), radius = 0.03 * r.width();
    const QPointF centre = lerp(pa, pb, ramp(t, 0.18, 0.60));
    // The approach ends at pa just before the drag starts there, and from then on the cursor takes
    // the box's centre, so the two cannot drift apart.
    const QPointF cursor = t < 0.16 ? lerp(at(r, 0.12, 0.78), pa, ramp(t, 0.0, 0.16)) : centre;

    if (t >= 0.16) {
        if (duplicate) {
            strokeSubject(painter, roundedBox(pa, hw, hh, radius), text, m.stroke);
        } else {
            // A plain move leaves only a faint dashed trace of the starting place, whereas a
            // duplicate leaves a solid box that reads as a real object.
            painter.setPen(QPen(withAlpha(palette.text, 0.35 * a), m.stroke, Qt::DashLine, Qt::SquareCap,
                                Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(roundedBox(pa, hw, hh, radius));
        }
        // This guide line goes in before the moving box, so the box's outline and centre dot are
        // painted over it.
        painter.setPen(QPen(withAlpha(palette.highlight, 0.55 * a), 0.6 * m.thinStroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(pa, centre);
    }
    strokeSubject(painter, roundedBox(centre, hw, hh, radius), text, m.stroke);
    if (t >= 0.16)
        drawDot(painter, centre, m.dotRadius, accent);
    // Click progress is 0 at the press and 1 at 0.34; t = 0.25 gives 0.5. It is passed on
    // unclamped, so it is negative before the press and above 1 later. The mark stays at pa, where
    // the press happened, while the box moves on.
    drawClick(painter, pa, (t - 0.16) / 0.18, m.clickRadius, accent);
    if (duplicate)
        drawKeyBadge(painter, QPointF(pa.x() - 2.4 * m.cursorSize, pa.y() + 2.2 * m.cursorSize),
                     QStringLiteral("Alt"), a, altVisibility(t, 0.60), palette.highlight, palette.text, m);
    drawCursorMarks(painter, cursor, t, 0.66, duplicate, a, palette.highlight, m);
}

// Fixing the flag here gives the function the Painter signature, so a chapter can hold it
// directly.
void moveNormal(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    moveImpl(p, t, palette, r, false);
}

void moveDuplicate(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    moveImpl(p, t, palette, r, true);
}

// Turned by degrees about the pivot, clockwise on screen.
QTransform turnAbout(const QPointF &pivot, double degrees)
{
    // QTransform applies the last call first: a point is shifted so the pivot is the origin,
    // turned, then shifted back. With pivot (50, 50) and 90 degrees, (50, 24) becomes (0, -26),
    // then (26, 0), then (76, 50). Reversing the two translations would turn about another point.
    QTransform turn;
    turn.translate(pivot.x(), pivot.y());
    turn.rotate(degrees);
    turn.translate(-pivot.x(), -pivot.y());
    return turn;
}

// The handle, the cursor and the turned body all follow one angle, which grows to 70 degrees
// between 0.18 and 0.66, so they stay aligned in every frame.
void rotateImpl(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r, bool duplicate)
{
    const double a = fade(t, 0.94);
    const Metrics m = metricsFor(r);
    const QColor text = withAlpha(palette.text, a);
    const QColor accent = withAlpha(palette.highlight, a);
    const QPointF pivot = at(r, 0.50, 0.52);
    // The handle starts straight above the pivot, which is why the angle arc further down begins
    // at the top.
    const QPointF h0(pivot.x(), pivot.y() - 0.26 * r.height());
    const double theta = 70.0 * ramp(t, 0.18, 0.66);
    const QTransform turn = turnAbout(pivot, theta);
    const QPointF handle = turn.map(h0);
    const QPointF cursor = t < 0.16 ? lerp(at(r, 0.16, 0.12), h0, ramp(t, 0.0, 0.16)) : handle;
    const QPainterPath body = roundedBox(pivot, 0.13 * r.width(), 0.075 * r.height(), 0.03 * r.width());

    // The body path itself is never turned; mapping it yields a new path, so the same body can be
    // drawn unturned here as the original that stays behind.
    if (duplicate && t >= 0.16)
        strokeSubject(painter, body, text, m.stroke);
    strokeSubject(painter, turn.map(body), text, m.stroke);
    painter.setPen(QPen(accent, 0.7 * m.thinStroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(pivot, handle);
    // No arc is drawn until the turn passes half a degree, as there is nothing yet to measure.
    if (theta > 0.5) {
        // The 0.26 repeats the handle's distance from the pivot, so the arc crosses the arm at 62
        // percent of its length. Change both together.
        const double radius = 0.62 * 0.26 * r.height();
        painter.setPen(
            QPen(withAlpha(palette.highlight, 0.7 * a), 0.6 * m.thinStroke, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, from three o'clock and anticlockwise.
        // The start of 1440 is therefore the top, and the negative span runs clockwise with the
        // body: 70 degrees gives -1120.
        painter.drawArc(QRectF(pivot.x() - radius, pivot.y() - radius, 2 * radius, 2 * radius), 90 * 16,
                        int(-theta * 16));
    }
    drawDot(painter, pivot, 0.8 * m.dotRadius, text);
    if (t >= 0.16)
        drawDot(painter, handle, m.dotRadius, accent);
    drawClick(painter, h0, (t - 0.16) / 0.18, m.clickRadius, accent);
    if (duplicate)
        drawKeyBadge(painter, QPointF(pivot.x() - 3.0 * m.cursorSize, pivot.y() + 2.6 * m.cursorSize),
                     QStringLiteral("Alt"), a, altVisibility(t, 0.66), palette.highlight, palette.text, m);
    drawCursorMarks(painter, cursor, t, 0.72, duplicate, a, palette.highlight, m);
}

void rotateNormal(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    rotateImpl(p, t, palette, r, false);
}

void rotateDuplicate(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    rotateImpl(p, t, palette, r, true);
}

void scaleImpl(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r, bool duplicate)
{
    const double a = fade(t, 0.90);
    const Metrics m = metricsFor(r);
    const QColor text = withAlpha(palette.text, a);
    const QColor accent = withAlpha(palette.highlight, a);
    const QPointF o = at(r, 0.50, 0.50);
    const double hw = 0.12 * r.width(), hh = 0.13 * r.height();
    // The factor grows from 1 to 1.7 and multiplies both half extents, so the proportions and the
    // centre o stay fixed. In a 200 by 100 frame the box goes from 48 by 26 to 81.6 by 44.2.
    const double k = 1.0 + 0.7 * ramp(t, 0.18, 0.62);
    const QRectF source(o.x() - hw, o.y() - hh, 2 * hw, 2 * hh);
    const QRectF scaled(o.x() - k * hw, o.y() - k * hh, 2 * k * hw, 2 * k * hh);
    // QRectF returns the true corner here, without the one-pixel offset that the integer QRect
    // has.
    const QPointF grab = scaled.bottomRight();
    const QPointF cursor = t < 0.16 ? lerp(at(r, 0.12, 0.14), source.bottomRight(), ramp(t, 0.0, 0.16)) : grab;

    QPainterPath box;
    if (duplicate && t >= 0.16) {
        box.addRect(source);
        strokeSubject(painter, box, withAlpha(palette.text, 0.7 * a), m.stroke);
    }
    // Starts an empty path again; otherwise the source rectangle would still be in it and be
    // stroked a second time at full strength.
    box = QPainterPath();
    box.addRect(scaled);
    strokeSubject(painter, box, text, m.stroke);
    const double side = 1.6 * m.dotRadius;
    painter.setPen(Qt::NoPen);
    for (const QPointF &corner : {scaled.topLeft(), scaled.topRight(), scaled.bottomRight(), scaled.bottomLeft()}) {
        // The held corner is found by its distance from the grab point, so the order of the corner
        // list does not matter. Before the press no handle is highlighted.
        const bool held = t >= 0.16 && std::hypot(corner.x() - grab.x(), corner.y() - grab.y()) < m.dotRadius;
        painter.setBrush(held ? accent : text);
        painter.drawRect(QRectF(corner.x() - side / 2, corner.y() - side / 2, side, side));
    }
    const double arm = 0.9 * m.cursorSize;
    painter.setPen(QPen(accent, 0.9 * m.thinStroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(o - QPointF(arm, 0), o + QPointF(arm, 0));
    painter.drawLine(o - QPointF(0, arm), o + QPointF(0, arm));
    drawDot(painter, o, 0.7 * m.dotRadius, accent);
    if (t >= 0.16)
        drawDot(painter, grab, m.dotRadius, accent);
    drawClick(painter, grab, (t - 0.16) / 0.18, m.clickRadius, accent);
    // The offset uses the unscaled hh, so the badge stays put while the box grows.
    if (duplicate)
        drawKeyBadge(painter, QPointF(o.x(), o.y() + hh + 2.4 * m.cursorSize), QStringLiteral("Alt"), a,
                     altVisibility(t, 0.62), palette.highlight, palette.text, m);
    drawCursorMarks(painter, cursor, t, 0.68, duplicate, a, palette.highlight, m);
}

void scaleNormal(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    scaleImpl(p, t, palette, r, false);
}

void scaleDuplicate(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    scaleImpl(p, t, palette, r, true);
}

// The lambda captures nothing and works out each frame from its arguments, so copies of the
// painter share no state.
ToolDemoScene::Painter makeVertexEditDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const double a = fade(t, 0.94);
        const Metrics m = metricsFor(r);
        const QColor text = withAlpha(palette.text, a);
        const QColor accent = withAlpha(palette.highlight, a);
        const QPointF v0 = at(r, 0.58, 0.62);
        const QPointF v = lerp(v0, at(r, 0.62, 0.24), ramp(t, 0.18, 0.64));
        const QPointF cursor = t < 0.16 ? lerp(at(r, 0.06, 0.18), v0, ramp(t, 0.0, 0.16)) : v;
        // Only the third point moves. Its neighbours stay fixed, so the two segments that meet at
        // it stretch and swing while the first keeps its shape.
        const std::array<QPointF, 4> points = {at(r, 0.22, 0.64), at(r, 0.40, 0.36), v, at(r, 0.78, 0.40)};
        // The path already starts at the first point, hence the loop from 1.
        QPainterPath line(points[0]);
        for (size_t i = 1; i < points.size(); ++i)
            line.lineTo(points[i]);
        strokeSubject(painter, line, text, m.stroke);
        for (size_t i = 0; i < points.size(); ++i) {
            // Index 2 is where v sits in the array; reordering the points means changing it too.
            const bool edited = i == 2 && t >= 0.16;
            drawDot(painter, points[i], edited ? m.dotRadius : 0.8 * m.dotRadius, edited ? accent : text);
        }
        drawClick(painter, v0, (t - 0.16) / 0.18, m.clickRadius, accent);
        if (t < 0.70)
            drawCrosshair(painter, cursor, m.cursorSize, accent);
    };
}

// Turns three boxes by the same angle, up to 42 degrees, and varies only the point they turn
// about. There is no cursor or click here, as the subject is the result and not a gesture.
void spaceImpl(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r, bool world)
{
    const double a = fade(t, 0.94);
    const Metrics m = metricsFor(r);
    const QColor text = withAlpha(palette.text, a);
    const QColor accent = withAlpha(palette.highlight, a);
    const double theta = 42.0 * ramp(t, 0.12, 0.60);
    const QPointF pivot = at(r, 0.50, 0.52);
    const double hw = 0.075 * r.width(), hh = 0.11 * r.height();
    for (double fx : {0.28, 0.50, 0.72}) {
        const QPointF centre = at(r, fx, 0.52);
        QPainterPath box;
        box.addRect(QRectF(centre.x() - hw, centre.y() - hh, 2 * hw, 2 * hh));
        // The middle box is centred on the pivot, so it moves alike in both modes. The outer two
        // show the difference: they spin in place in local mode and swing around the pivot in
        // world mode.
        strokeSubject(painter, turnAbout(world ? pivot : centre, theta).map(box), text, m.stroke);
        if (!world)
            drawDot(painter, centre, 0.7 * m.dotRadius, accent);
    }
    // Drawn after the loop so that the shared pivot's cross lies on top of the boxes.
    if (world) {
        const double arm = 1.1 * m.cursorSize;
        painter.setPen(QPen(accent, 0.9 * m.thinStroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(pivot - QPointF(arm, 0), pivot + QPointF(arm, 0));
        painter.drawLine(pivot - QPointF(0, arm), pivot + QPointF(0, arm));
        drawDot(painter, pivot, 0.7 * m.dotRadius, accent);
    }
}

void spaceLocal(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    spaceImpl(p, t, palette, r, false);
}

void spaceWorld(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    spaceImpl(p, t, palette, r, true);
}

} // namespace

// Each painter receives progress within its own chapter, so a duration changes only the speed and
// not the timetable: the press at 0.16 comes 480 ms into the 3000 ms move and 512 ms into the 3200
// ms duplicate.
void registerTransformDemos(ToolDemoRegistry &registry)
{
    registry.registerScene(QStringLiteral(":/icons/tools/drawing/MoveNudge.svg"),
                           chapteredDemoScene({
                               {moveNormal, 3000, QStringLiteral("Drag to move")},
                               {moveDuplicate, 3200, QStringLiteral("Hold Alt while dragging to duplicate")},
                           }));
    registry.registerScene(QStringLiteral(":/icons/tools/drawing/Rotate.svg"),
                           chapteredDemoScene({
                               {rotateNormal, 3200, QStringLiteral("Drag to rotate")},
                               {rotateDuplicate, 3400, QStringLiteral("Hold Alt while rotating to duplicate")},
                           }));
    registry.registerScene(QStringLiteral(":/icons/tools/drawing/Scale.svg"),
                           chapteredDemoScene({
                               {scaleNormal, 3200, QStringLiteral("Drag a handle to scale about the centre")},
                               {scaleDuplicate, 3400, QStringLiteral("Hold Alt while scaling to duplicate")},
                           }));
    // Without chapters the duration is the whole loop, and the painter gets the loop position
    // directly.
    registry.registerScene(QStringLiteral(":/icons/tools/drawing/VertexEdit.svg"),
                           plainDemoScene(makeVertexEditDemo(), 3400, QStringLiteral("Drag a vertex to reshape")));
    // Equal durations make the switch from local to world fall exactly halfway through the 6400 ms
    // loop.
    registry.registerScene(
        QStringLiteral("help:transform-space"),
        chapteredDemoScene({
            {spaceLocal, 3200, QStringLiteral("Local: each object turns about its own origin")},
            {spaceWorld, 3200, QStringLiteral("World: the selection turns as one group about a shared pivot")},
        }));
}

} // namespace VRO
