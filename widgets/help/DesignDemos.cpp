// The drawing tools' demonstrations and the Select tool's five gestures.
#include "widgets/help/DemoTimeline.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <numbers>

namespace VRO {

namespace {

using namespace demo;
using Painter = ToolDemoScene::Painter;

// Text ink is for finished geometry, accent for previews and the pointer; both already carry the
// loop's fade.
struct Ink
{
    QColor text;
    QColor accent;
    Metrics m;
};

// Multiplies the fade a into both colours once, so whatever a demo draws with them appears and
// vanishes together at the loop's ends.
Ink inkFor(const UiTheme::Palette &palette, const QRectF &frame, double a)
{
    return {withAlpha(palette.text, a), withAlpha(palette.highlight, a), metricsFor(frame)};
}

// The returned painter captures nothing and works out the whole picture from t. It has its own
// loop instead of drawAnchorMarks because a placed point also gets a plus in text ink beneath its
// dot.
ToolDemoScene::Painter makePointDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        static constexpr std::array<Anchor, 3> anchors = {
            {{{0.28, 0.62}, 0.16}, {{0.54, 0.34}, 0.42}, {{0.76, 0.66}, 0.68}}};
        const Ink ink = inkFor(palette, r, fade(t, 0.90));
        // Longer than the dot's radius, so the plus sticks out from under the dot by 0.6 of that
        // radius.
        const double arm = 1.6 * ink.m.dotRadius;
        for (const Anchor &a : anchors) {
            const QPointF p = at(r, a.at.x(), a.at.y());
            if (t >= a.click) {
                painter.setPen(QPen(ink.text, ink.m.stroke, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(p - QPointF(arm, 0), p + QPointF(arm, 0));
                painter.drawLine(p - QPointF(0, arm), p + QPointF(0, arm));
                drawDot(painter, p, ink.m.dotRadius, ink.accent);
            }
            drawClick(painter, p, (t - a.click) / 0.18, ink.m.clickRadius, ink.accent);
        }
        // The pointer leaves 0.06 after the last click at 0.68. The limit is written by hand, so
        // it has to move if that anchor's time does.
        if (t < 0.74)
            drawCrosshair(painter, cursorOnTimeline(r, {0.10, 0.40}, anchors, t), ink.m.cursorSize, ink.accent);
    };
}

// Centre click at 0.16, rim click at 0.66, with a preview between them whose radius follows the
// cursor. The two anchors repeat as literals further down, both times and positions, and have to
// be changed together.
ToolDemoScene::Painter makeCircleDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        static constexpr std::array<Anchor, 2> anchors = {{{{0.50, 0.52}, 0.16}, {{0.78, 0.30}, 0.66}}};
        const Ink ink = inkFor(palette, r, fade(t, 0.90));
        const QPointF c = at(r, 0.50, 0.52);
        // The drag starts 0.02 after the centre's click, as every glide does.
        const QPointF cursor = cursorOnTimeline(r, {0.12, 0.40}, anchors, t);
        painter.setBrush(Qt::NoBrush);
        if (t >= 0.16 && t < 0.66) {
            // From 0.16 to 0.18 the cursor still rests on the centre, so the radius starts at 0
            // and grows from there.
            const double radius = std::hypot(cursor.x() - c.x(), cursor.y() - c.y());
            painter.setPen(QPen(ink.accent, ink.m.thinStroke));
            painter.drawEllipse(c, radius, radius);
            painter.setPen(QPen(ink.accent, ink.m.thinStroke, Qt::DashLine));
            painter.drawLine(c, cursor);
        } else if (t >= 0.66) {
            // The cursor's glide ends on this same point at 0.66, so the circle changes ink
            // without changing size.
            const QPointF rim = at(r, 0.78, 0.30);
            const double radius = std::hypot(rim.x() - c.x(), rim.y() - c.y());
            painter.setPen(QPen(ink.text, ink.m.stroke));
            painter.drawEllipse(c, radius, radius);
        }
        drawAnchorMarks(painter, r, anchors, t, ink.accent, ink.m);
        if (t < 0.72)
            drawCrosshair(painter, cursor, ink.m.cursorSize, ink.accent);
    };
}

// The quadratic from a to b whose midpoint lies on x.
QPainterPath bulgeThrough(const QPointF &a, const QPointF &b, const QPointF &x)
{
    // A quadratic passes its halfway parameter at (a + 2c + b) / 4; setting that to x gives c = 2x
    // - mid. For a = (0, 0), b = (10, 0), x = (5, 4), the control point is (5, 8) and the curve
    // peaks at (5, 4).
    const QPointF mid = (a + b) / 2;
    QPainterPath path(a);
    path.quadTo(2 * x - mid, b);
    return path;
}

// Start and end clicks at 0.14 and 0.40, then the bulge is pulled until 0.74. The preview goes
// from a dashed chord to a thin curve, and the finished arc takes the text ink.
ToolDemoScene::Painter makeArcDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        // The third anchor serves only the dot and ripple, because the cursor leaves the timeline
        // at 0.40 and follows its own path to the same point.
        static constexpr std::array<Anchor, 3> anchors = {
            {{{0.24, 0.62}, 0.14}, {{0.76, 0.62}, 0.40}, {{0.50, 0.24}, 0.74}}};
        const Ink ink = inkFor(palette, r, fade(t, 0.94));
        const QPointF ps = at(r, 0.24, 0.62), pe = at(r, 0.76, 0.62), pb = at(r, 0.50, 0.24);
        const QPointF mid = (ps + pe) / 2;
        // The bulge is pulled from the chord's middle, not from the end point.
        const QPointF cursor = t >= 0.40 ? lerp(mid, pb, ramp(t, 0.42, 0.74))
                                         : cursorOnTimeline(r, {0.10, 0.50}, anchors, t);
        painter.setBrush(Qt::NoBrush);
        if (t >= 0.14 && t < 0.40) {
            painter.setPen(QPen(ink.accent, ink.m.thinStroke, Qt::DashLine));
            painter.drawLine(ps, cursor);
        } else if (t >= 0.40 && t < 0.74) {
            painter.setPen(QPen(ink.accent, ink.m.thinStroke, Qt::SolidLine, Qt::RoundCap));
            // While the cursor sits on the chord's middle the control point falls there too, so
            // the curve starts out as the straight chord and bends smoothly from it.
            painter.drawPath(bulgeThrough(ps, pe, cursor));
        } else if (t >= 0.74) {
            painter.setPen(QPen(ink.text, ink.m.stroke, Qt::SolidLine, Qt::RoundCap));
            painter.drawPath(bulgeThrough(ps, pe, pb));
        }
        drawAnchorMarks(painter, r, anchors, t, ink.accent, ink.m);
        if (t < 0.80)
            drawCrosshair(painter, cursor, ink.m.cursorSize, ink.accent);
    };
}

// The curve grows by one segment per click from the second on and is rebuilt from the clicked
// points in every frame. The last click, at 0.72, turns it from preview to text ink.
ToolDemoScene::Painter makeSplineDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        static constexpr std::array<Anchor, 4> anchors = {
            {{{0.18, 0.60}, 0.12}, {{0.40, 0.30}, 0.32}, {{0.62, 0.70}, 0.52}, {{0.84, 0.36}, 0.72}}};
        const Ink ink = inkFor(palette, r, fade(t, 0.94));
        const int k = clickedBy(anchors, t);
        // One point gives no segment, so the first click shows only its dot and ripple.
        if (k >= 2) {
            std::array<QPointF, 4> p;
            for (size_t i = 0; i < 4; ++i)
                p[i] = at(r, anchors[i].at.x(), anchors[i].at.y());
            QPainterPath path(p[0]);
            for (int i = 0; i + 1 < k; ++i) {
                // A segment's handles need the points on either side of it. At the open ends the
                // segment's own end point stands in: with k = 3, segment 0 uses p[0] for q, and
                // segment 1 uses p[2] for rr.
                const QPointF q = i == 0 ? p[size_t(i)] : p[size_t(i - 1)];
                const QPointF rr = i + 2 >= k ? p[size_t(i + 1)] : p[size_t(i + 2)];
                // Both handles at an inner point are 0.2 of the step between its neighbours, in
                // opposite directions, so the joints have no corner. As only clicked points count,
                // the last segment changes shape when the next point lands.
                path.cubicTo(p[size_t(i)] + 0.2 * (p[size_t(i + 1)] - q), p[size_t(i + 1)] - 0.2 * (rr - p[size_t(i)]),
                             p[size_t(i + 1)]);
            }
            const bool done = k == 4;
            painter.setPen(QPen(done ? ink.text : ink.accent, done ? ink.m.stroke : ink.m.thinStroke, Qt::SolidLine,
                                Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }
        // Interleaved here, so a later point's dot is drawn over an earlier point's ripple.
        drawAnchorMarks(painter, r, anchors, t, ink.accent, ink.m, true);
        if (t < 0.78)
            drawCrosshair(painter, cursorOnTimeline(r, {0.08, 0.46}, anchors, t), ink.m.cursorSize, ink.accent);
    };
}

// Maps progress w in [0, 1] to a wave of one and a half periods. It starts at (0.16, 0.5) and ends
// at (0.84, 0.5); the minus sign makes it rise first, as y grows downwards, to 0.28 at w = 1/6.
QPointF freehandTrace(const QRectF &r, double w)
{
    return at(r, 0.16 + 0.68 * w, 0.5 - 0.22 * std::sin(2 * std::numbers::pi * 1.5 * w));
}

// Three phases: approach until 0.18, a held drag until 0.85, then the finished stroke. There are
// no anchors, because one press and one release make the whole gesture, so the cursor is worked
// out in each branch.
ToolDemoScene::Painter makeFreehandDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const Ink ink = inkFor(palette, r, fade(t, 0.90));
        const QPointF start = freehandTrace(r, 0.0);
        QPointF cursor;
        bool held = false;
        // Written as a negation so that a NaN phase also lands in the approach, where ramp gives
        // 0.
        if (!(t >= 0.18)) {
            cursor = lerp(at(r, 0.05, 0.30), start, ramp(t, 0.0, 0.18));
        } else if (t < 0.85) {
            held = true;
            const double w = ramp(t, 0.18, 0.85);
            cursor = freehandTrace(r, w);
            QPolygonF line{start};
            // Samples sit on a fixed grid of 1/48, so the part already drawn doesn't shift between
            // frames, and the last one is replaced by the cursor so the line ends under the
            // pointer. At w = 0.51 the loop runs to 25, and since 25/48 is past w that point
            // becomes the cursor.
            for (int i = 1; i <= int(std::ceil(48 * w)); ++i)
                line << (i / 48.0 >= w ? cursor : freehandTrace(r, i / 48.0));
            painter.setPen(QPen(ink.accent, ink.m.thinStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(line);
        } else {
            cursor = freehandTrace(r, 1.0);
            QPolygonF line;
            // The same grid as in the drag, so the finished stroke lies exactly on the preview.
            for (int i = 0; i <= 48; ++i)
                line << freehandTrace(r, i / 48.0);
            painter.setPen(QPen(ink.text, ink.m.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(line);
        }
        if (t >= 0.18)
            drawDot(painter, start, ink.m.dotRadius, ink.accent);
        drawClick(painter, start, (t - 0.18) / 0.18, ink.m.clickRadius, ink.accent);
        // The ring and dot show only while the button is down; the plain crosshair is back for the
        // release and goes at 0.91.
        if (held)
            drawHeldCursor(painter, cursor, ink.m.cursorSize, 0.9 * ink.m.dotRadius, ink.accent);
        else if (t < 0.91)
            drawCrosshair(painter, cursor, ink.m.cursorSize, ink.accent);
    };
}

// --- Select -----------------------------------------------------------------

const QColor kWindowBlue(70, 130, 255);
// Fixed colours, not taken from the palette, since the colour itself tells a crossing drag from a
// window drag.
const QColor kCrossGreen(70, 200, 90);

// The two objects that the Select chapters act on, in frame coordinates.
struct SelShapes
{
    QRectF rect;
    QPointF circleCentre;
    double circleRadius;
};

// The radius follows the width alone, so the circle stays round in any frame. In a 200 by 100
// frame the rectangle runs from (36, 30) to (80, 54) and the circle has centre (136, 56) and
// radius 24.
SelShapes selShapes(const QRectF &r)
{
    return {QRectF(at(r, 0.18, 0.30), at(r, 0.40, 0.54)), at(r, 0.68, 0.56), 0.12 * r.width()};
}

void drawSelSubjects(QPainter &painter, const SelShapes &s, double alpha, const QColor &colour, const Metrics &m)
{
    QPen pen(withAlpha(colour, alpha), m.stroke);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(s.rect);
    painter.drawEllipse(s.circleCentre, s.circleRadius, s.circleRadius);
}

// Draws an outline around the chosen shapes, a pad outside them so the objects' own lines stay
// visible. The loop's alpha and the highlight's visibility are separate factors, which lets a
// highlight come or go while the scene stays at full strength.
void drawSelHighlight(QPainter &painter, const SelShapes &s, bool rectOn, bool circleOn, double alpha,
                      double visibility, const QColor &colour, const Metrics &m)
{
    if (!(visibility > 0.001))
        return;
    QPen pen(withAlpha(colour, alpha * visibility), 1.3 * m.thinStroke);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Both shapes use a pad taken from the rectangle's width, so the gaps match: 4.4 in a 200 wide
    // frame.
    const double pad = 0.1 * s.rect.width();
    if (rectOn)
        painter.drawRect(s.rect.adjusted(-pad, -pad, pad, pad));
    if (circleOn)
        painter.drawEllipse(s.circleCentre, s.circleRadius + pad, s.circleRadius + pad);
}

// Plays both box drags; crossing swaps the colour, the line style and the path. Nothing tests
// which shapes the box meets: both light up at 0.72 whatever its size. The corner points must
// therefore be kept in step with selShapes, so that the window box surrounds the objects and the
// crossing box cuts the rectangle.
void selDrag(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r, bool crossing)
{
    const double a = fade(t, 0.90);
    const Metrics m = metricsFor(r);
    const SelShapes s = selShapes(r);
    const QColor gesture = crossing ? kCrossGreen : kWindowBlue;
    const QPointF start = crossing ? at(r, 0.97, 0.84) : at(r, 0.03, 0.06);
    const QPointF anchor = crossing ? at(r, 0.90, 0.66) : at(r, 0.08, 0.16);
    const QPointF far = crossing ? at(r, 0.30, 0.40) : at(r, 0.86, 0.78);
    // The cursor reaches the anchor at 0.16, rests until 0.18 and then drags, reaching the far
    // corner just as the box gives way to the highlight at 0.72.
    const QPointF cursor = t < 0.16 ? lerp(start, anchor, ramp(t, 0.0, 0.16)) : lerp(anchor, far, ramp(t, 0.18, 0.72));

    drawSelSubjects(painter, s, a, palette.text, m);
    if (t >= 0.16 && t < 0.72) {
        painter.setPen(QPen(withAlpha(gesture, a), m.thinStroke, crossing ? Qt::DashLine : Qt::SolidLine));
        painter.setBrush(withAlpha(gesture, 0.1 * a));
        // The crossing drag runs up and to the left, giving a rectangle of negative width and
        // height; normalized() turns it round.
        painter.drawRect(QRectF(anchor, cursor).normalized());
    }
    if (t >= 0.72)
        drawSelHighlight(painter, s, true, true, a, ramp(t, 0.72, 0.82), palette.highlight, m);
    if (t >= 0.16)
        drawDot(painter, anchor, m.dotRadius, withAlpha(gesture, a));
    drawClick(painter, anchor, (t - 0.16) / 0.18, m.clickRadius, withAlpha(gesture, a));
    if (t < 0.78)
        drawCrosshair(painter, cursor, m.cursorSize, withAlpha(palette.highlight, a));
}

// The chapter list takes functions without a crossing flag, so this wrapper and the next one fix
// it.
void selChapterWindow(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    selDrag(painter, t, palette, r, false);
}

void selChapterCrossing(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    selDrag(painter, t, palette, r, true);
}

void selChapterClick(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const double a = fade(t, 0.90);
    const Metrics m = metricsFor(r);
    const SelShapes s = selShapes(r);
    const QColor accent = withAlpha(palette.highlight, a);
    const QPointF cursor = lerp(at(r, 0.04, 0.12), s.rect.center(), ramp(t, 0.0, 0.34));
    drawSelSubjects(painter, s, a, palette.text, m);
    // Needs no time check: until 0.34 the ramp is 0, and drawSelHighlight draws nothing at that
    // visibility.
    drawSelHighlight(painter, s, true, false, a, ramp(t, 0.34, 0.44), palette.highlight, m);
    drawClick(painter, s.rect.center(), (t - 0.34) / 0.18, m.clickRadius, accent);
    if (t < 0.44)
        drawCrosshair(painter, cursor, m.cursorSize, accent);
}

void selModifierClick(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r, bool subtract)
{
    const double a = fade(t, 0.90);
    const Metrics m = metricsFor(r);
    const SelShapes s = selShapes(r);
    const QColor accent = withAlpha(palette.highlight, a);
    const QPointF cursor = lerp(at(r, 0.10, 0.12), s.circleCentre, ramp(t, 0.0, 0.40));
    drawSelSubjects(painter, s, a, palette.text, m);
    drawSelHighlight(painter, s, true, false, a, 1.0, palette.highlight, m);
    const double circle = ramp(t, 0.40, 0.50);
    // Drawn apart from the rectangle because its visibility changes. Subtracting runs the ramp
    // backwards: the circle is fully lit until 0.40, half lit at 0.45 and gone at 0.50.
    drawSelHighlight(painter, s, false, true, a, subtract ? 1.0 - circle : circle, palette.highlight, m);
    drawClick(painter, s.circleCentre, (t - 0.40) / 0.18, m.clickRadius, accent);
    if (t < 0.50)
        drawCrosshair(painter, cursor, m.cursorSize, accent);
    // The product of a rising and a falling ramp: 0 up to 0.10, full from 0.20 to 0.52, gone at
    // 0.64. The key thus shows before the click and is released after it.
    const double v = ramp(t, 0.10, 0.20) * (1.0 - ramp(t, 0.52, 0.64));
    // Up and to the right of the pointer, so the cap doesn't cover the crosshair. It moves with
    // the cursor and stays beside the circle after the crosshair has gone at 0.50.
    drawKeyBadge(painter, cursor + QPointF(2 * m.cursorSize, -2 * m.cursorSize),
                 subtract ? QStringLiteral("Ctrl") : QStringLiteral("Shift"), a, v, palette.highlight, palette.text,
                 m);
}

void selChapterShiftAdd(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    selModifierClick(painter, t, palette, r, false);
}

void selChapterCtrlSubtract(QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    selModifierClick(painter, t, palette, r, true);
}

} // namespace

// Files the scenes under their tools' icon paths. The captions describe what the painters draw, so
// a change to a gesture, such as the direction of a drag, needs its caption changed as well.
void registerDesignDemos(ToolDemoRegistry &registry)
{
    registry.registerScene(
        QStringLiteral(":/icons/tools/design/Select.svg"),
        chapteredDemoScene({
            {selChapterWindow, 2800, QStringLiteral("Drag left → right: window encloses to select")},
            {selChapterCrossing, 2800, QStringLiteral("Drag right → left: crossing touches to select")},
            {selChapterClick, 2400, QStringLiteral("Click an object to select it")},
            {selChapterShiftAdd, 2800, QStringLiteral("Shift-click to add to the selection")},
            {selChapterCtrlSubtract, 2800, QStringLiteral("Ctrl-click to remove from the selection")},
        }));
    registry.registerScene(QStringLiteral(":/icons/tools/design/Point.svg"),
                           plainDemoScene(makePointDemo(), 3000, QStringLiteral("Click to place points")));
    registry.registerScene(QStringLiteral(":/icons/tools/design/Circle.svg"),
                           plainDemoScene(makeCircleDemo(), 3000, QStringLiteral("Click centre, drag the radius")));
    // No Ellipse tool in the catalogue (the Circle tool's corner mode draws
    // ellipses and has a scene of its own), so no scene under its icon.
    registry.registerScene(QStringLiteral(":/icons/tools/design/Arc.svg"),
                           plainDemoScene(makeArcDemo(), 3800, QStringLiteral("Click start, end, then bulge")));
    registry.registerScene(QStringLiteral(":/icons/tools/design/Spline.svg"),
                           plainDemoScene(makeSplineDemo(), 4000, QStringLiteral("Click points for a smooth curve")));
    registry.registerScene(
        QStringLiteral(":/icons/tools/design/Freehand.svg"),
        plainDemoScene(makeFreehandDemo(), 3600, QStringLiteral("Press and hold, then drag to draw")));
}

} // namespace VRO
