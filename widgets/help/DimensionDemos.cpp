// The linear, aligned and radius dimensions and the tape measure.
#include "widgets/help/DemoPieces.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace VRO {

namespace {

using namespace demo;

// dir must have length 1, since it sets both the length and the width of the head. With tip (10,
// 0), dir (1, 0) and size 4 the back corners are (6, 1.8) and (6, -1.8).
void drawArrowhead(QPainter &painter, const QPointF &tip, const QPointF &dir, double size, const QColor &colour)
{
    const QPointF base = tip - size * dir;
    const QPointF p(-dir.y(), dir.x());
    QPainterPath head(tip);
    head.lineTo(base + 0.45 * size * p);
    head.lineTo(base - 0.45 * size * p);
    head.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(head);
}

// Sets only the size and keeps the rest of the painter's current font. The changed font stays on
// the painter afterwards.
void drawLabel(QPainter &painter, const QRectF &box, int align, const QString &text, const QColor &colour,
               const Metrics &m)
{
    QFont font = painter.font();
    font.setPointSizeF(0.9 * m.cursorSize);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, align, text);
}

// The box is centred on the point, so the text sits there only when drawn with Qt::AlignCenter.
QRectF boxAround(const QPointF &centre, const Metrics &m)
{
    return {centre.x() - 4 * m.cursorSize, centre.y() - 1.2 * m.cursorSize, 8 * m.cursorSize, 2.4 * m.cursorSize};
}

// The object being measured, at 0.28 and 0.06 of the loop's alpha so that the dimension on top of
// it stands out.
void drawMeasured(QPainter &painter, const QPolygonF &outline, const QColor &text, double a, const Metrics &m)
{
    QPen pen(withAlpha(text, 0.28 * a), 0.8 * m.stroke);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(withAlpha(text, 0.06 * a));
    painter.drawPolygon(outline);
}

// Preview while the offset is dragged, ink once it is set.
struct Style
{
    QColor colour;
    double width;
};

// Changes colour and width in one step at committedFrom, which must be the phase at which the
// caller's drag ends, or the ink would change while the line still moves.
Style styleAt(double t, double committedFrom, const UiTheme::Palette &palette, double a, const Metrics &m)
{
    if (t >= committedFrom)
        return {withAlpha(palette.text, a), m.stroke};
    return {withAlpha(palette.highlight, a), m.thinStroke};
}

// Both offset dimensions share the two-click timeline and its marks.
QPointF twoPointCursor(double t, const QPointF &s, const QPointF &p1, const QPointF &p2)
{
    // Covers the two picks only. After 0.38 it would stay on p2, so both callers replace its
    // result with their own offset drag, which starts from p2 and so causes no jump.
    if (t < 0.12)
        return lerp(s, p1, ramp(t, 0.0, 0.12));
    return lerp(p1, p2, ramp(t, 0.14, 0.38));
}

void drawTwoPointMarks(QPainter &painter, double t, const QPointF &p1, const QPointF &p2, const QPointF &cursor,
                       const QColor &accent, const Metrics &m)
{
    if (t >= 0.12)
        drawDot(painter, p1, m.dotRadius, accent);
    if (t >= 0.38)
        drawDot(painter, p2, m.dotRadius, accent);
    // One ripple at a time is enough: the first ends at 0.30, before the second click at 0.38.
    // Before 0.12 the phase is negative and drawClick draws nothing.
    if (t < 0.38)
        drawClick(painter, p1, (t - 0.12) / 0.18, m.clickRadius, accent);
    else
        drawClick(painter, p2, (t - 0.38) / 0.18, m.clickRadius, accent);
    if (t < 0.72)
        drawCrosshair(painter, cursor, m.cursorSize, accent);
}

// Picks p1 and p2, then lifts the dimension line from their level until 0.66. The line takes its
// height from the cursor, so pointer and line can't drift apart.
ToolDemoScene::Painter makeLinearDimensionDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const double a = fade(t, 0.94);
        const Metrics m = metricsFor(r);
        const QColor accent = withAlpha(palette.highlight, a);
        const QPointF p1 = at(r, 0.22, 0.72), p2 = at(r, 0.78, 0.72);
        const QPointF top = at(r, 0.78, 0.34);
        QPointF cursor = twoPointCursor(t, at(r, 0.08, 0.55), p1, p2);
        if (t >= 0.38)
            cursor = lerp(p2, top, ramp(t, 0.38, 0.66));
        // The rectangle's top edge runs from p1 to p2, so the picks fall on its corners.
        drawMeasured(painter, QPolygonF(QRectF(p1, at(r, 0.78, 0.92))), palette.text, a, m);
        if (t >= 0.38) {
            const double yd = cursor.y();
            const Style style = styleAt(t, 0.66, palette, a, m);
            painter.setPen(QPen(style.colour, 0.6 * m.stroke));
            // The extension lines begin one dot radius above the point and run past the dimension
            // line by a tenth of the offset. With the point at y = 72 and the line at 34, they end
            // at 30.2.
            for (const QPointF &p : {p1, p2})
                painter.drawLine(QPointF(p.x(), p.y() - m.dotRadius), QPointF(p.x(), yd - 0.1 * (p.y() - yd)));
            painter.setPen(QPen(style.colour, style.width, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(QPointF(p1.x(), yd), QPointF(p2.x(), yd));
            // Both heads point outwards, with their tips on the extension lines.
            drawArrowhead(painter, QPointF(p1.x(), yd), QPointF(-1, 0), 0.9 * m.cursorSize, style.colour);
            drawArrowhead(painter, QPointF(p2.x(), yd), QPointF(1, 0), 0.9 * m.cursorSize, style.colour);
            const double mid = (p1.x() + p2.x()) / 2;
            // The box ends one cursor size above the line and moves with it. The text is fixed
            // because dragging the offset doesn't change the distance between the points.
            drawLabel(painter,
                      QRectF(mid - 4 * m.cursorSize, yd - 3.4 * m.cursorSize, 8 * m.cursorSize, 2.4 * m.cursorSize),
                      Qt::AlignCenter, QStringLiteral("1200"), withAlpha(palette.text, a), m);
        }
        drawTwoPointMarks(painter, t, p1, p2, cursor, accent, m);
    };
}

// The same timeline as the linear demo, but the offset runs along the normal of p1 to p2, so the
// dimension line stays parallel to the slanted edge.
ToolDemoScene::Painter makeAlignedDimensionDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const double a = fade(t, 0.94);
        const Metrics m = metricsFor(r);
        const QColor accent = withAlpha(palette.highlight, a);
        const QPointF p1 = at(r, 0.2, 0.74), p2 = at(r, 0.74, 0.38);
        const QPointF along = p2 - p1;
        const double length = std::hypot(along.x(), along.y());
        QPointF u(1, 0), n(0, -1);
        if (length > 1e-6) {
            u = along / length;
            // Of the two normals, takes the one that points up the screen. In a 200 by 100 frame u
            // is about (0.95, -0.32), which gives n about (-0.32, -0.95).
            n = u.x() > 0 ? QPointF(u.y(), -u.x()) : QPointF(-u.y(), u.x());
        }
        const double diagonal = std::hypot(r.width(), r.height());
        // Zero until 0.38 and at most 0.16 of the diagonal, about 35.8 in a 200 by 100 frame. The
        // cursor, the line and the extension lines all share this one value.
        const double o = 0.16 * diagonal * ramp(t, 0.38, 0.66);
        QPointF cursor = twoPointCursor(t, at(r, 0.06, 0.55), p1, p2);
        if (t >= 0.38)
            cursor = p2 + o * n;
        // Subtracted from the edge, so the measured body lies on the side away from the dimension.
        const QPointF band = 0.11 * diagonal * n;
        drawMeasured(painter, QPolygonF({p1, p2, p2 - band, p1 - band}), palette.text, a, m);
        if (t >= 0.38) {
            const Style style = styleAt(t, 0.66, palette, a, m);
            const QPointF d1 = p1 + o * n, d2 = p2 + o * n;
            painter.setPen(QPen(style.colour, 0.6 * m.stroke));
            // Leaves a dot radius free at the measured point and runs 0.8 of one past the
            // dimension line.
            painter.drawLine(p1 + m.dotRadius * n, d1 + 0.8 * m.dotRadius * n);
            painter.drawLine(p2 + m.dotRadius * n, d2 + 0.8 * m.dotRadius * n);
            painter.setPen(QPen(style.colour, style.width, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(d1, d2);
            drawArrowhead(painter, d1, -u, 0.9 * m.cursorSize, style.colour);
            drawArrowhead(painter, d2, u, 0.9 * m.cursorSize, style.colour);
            drawLabel(painter, boxAround((d1 + d2) / 2 + 1.6 * m.cursorSize * n, m), Qt::AlignCenter,
                      QStringLiteral("1500"), withAlpha(palette.text, a), m);
        }
        drawTwoPointMarks(painter, t, p1, p2, cursor, accent, m);
    };
}

// One click on the rim at 0.18, then the label is dragged outwards along the same ray until 0.6.
ToolDemoScene::Painter makeRadiusDimensionDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const double a = fade(t, 0.94);
        const Metrics m = metricsFor(r);
        const QColor accent = withAlpha(palette.highlight, a);
        const QPointF centre = at(r, 0.4, 0.54);
        const double radius = 0.16 * r.width();
        // A unit vector, pointing up and to the right; the sine is negated because y grows
        // downwards.
        const QPointF d(std::cos(0.62), -std::sin(0.62));
        const QPointF e = centre + radius * d;
        // Stays on the rim until 0.2, which gives the short rest after the click, then moves out
        // to 1.95 radii from the centre.
        const QPointF label = lerp(e, centre + 1.95 * radius * d, ramp(t, 0.2, 0.6));
        const QPointF cursor = t < 0.18 ? lerp(at(r, 0.1, 0.28), e, ramp(t, 0.0, 0.18)) : label;
        painter.setPen(QPen(withAlpha(palette.text, 0.55 * a), 0.7 * m.stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, radius, radius);
        if (t >= 0.18) {
            const Style style = styleAt(t, 0.6, palette, a, m);
            painter.setPen(QPen(style.colour, style.width, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(centre, label);
            // Pointing along -d puts the tip on the rim and the head's body outside the circle, on
            // the leader.
            drawArrowhead(painter, e, -d, 0.9 * m.cursorSize, style.colour);
            drawLabel(painter,
                      QRectF(label.x() + 0.6 * m.cursorSize, label.y() - 1.2 * m.cursorSize, 6 * m.cursorSize,
                             2.4 * m.cursorSize),
                      Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("R250"), withAlpha(palette.text, a), m);
            drawDot(painter, e, m.dotRadius, accent);
        }
        drawClick(painter, e, (t - 0.18) / 0.18, m.clickRadius, accent);
        if (t < 0.66)
            drawCrosshair(painter, cursor, m.cursorSize, accent);
    };
}

// Click at 0.16, then the tape's end runs to pb by 0.62 with a live reading. It keeps the accent
// colour to the end instead of turning to text ink as the dimensions do.
ToolDemoScene::Painter makeTapeMeasureDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const double a = fade(t, 0.90);
        const Metrics m = metricsFor(r);
        const QColor accent = withAlpha(palette.highlight, a);
        const QPointF pa = at(r, 0.2, 0.66), pb = at(r, 0.78, 0.4);
        const QPointF end = lerp(pa, pb, ramp(t, 0.18, 0.62));
        // Before the click there is no tape, so only the approaching pointer is drawn; a NaN phase
        // ends here too.
        if (!(t >= 0.16)) {
            drawCrosshair(painter, lerp(at(r, 0.08, 0.5), pa, ramp(t, 0.0, 0.16)), m.cursorSize, accent);
            return;
        }
        const QPointF along = end - pa;
        const double length = std::hypot(along.x(), along.y());
        // From 0.16 to 0.18 the end still lies on pa and the length is 0, so the arrowheads need a
        // substitute direction.
        const QPointF dir = length > 1e-6 ? along / length : QPointF(1, 0);
        painter.setPen(QPen(accent, m.thinStroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(pa, end);
        drawArrowhead(painter, pa, -dir, 0.8 * m.cursorSize, accent);
        drawArrowhead(painter, end, dir, 0.8 * m.cursorSize, accent);
        const double whole = std::hypot(pb.x() - pa.x(), pb.y() - pa.y());
        // Scaled so that the full span reads 3.40 in any frame size; halfway along it shows 1.70
        // m.
        const double reading = whole > 1e-6 ? length * 3.4 / whole : 0.0;
        // For a tape running to the right this normal points up, so the reading floats above the
        // middle of the tape and travels with it.
        drawLabel(painter, boxAround((pa + end) / 2 + 1.6 * m.cursorSize * QPointF(dir.y(), -dir.x()), m),
                  Qt::AlignCenter, QString::asprintf("%.2f m", reading), accent, m);
        drawDot(painter, pa, m.dotRadius, accent);
        drawDot(painter, end, m.dotRadius, accent);
        drawClick(painter, pa, (t - 0.16) / 0.18, m.clickRadius, accent);
        if (t < 0.68)
            drawCrosshair(painter, end, m.cursorSize, accent);
    };
}

} // namespace

void registerDimensionDemos(ToolDemoRegistry &registry)
{
    registry.registerScene(
        QStringLiteral(":/icons/tools/paperwork/LinearDimension.svg"),
        plainDemoScene(makeLinearDimensionDemo(), 4000, QStringLiteral("Pick two points, set the offset")));
    registry.registerScene(
        QStringLiteral(":/icons/tools/paperwork/AlignedDimension.svg"),
        plainDemoScene(makeAlignedDimensionDemo(), 4000, QStringLiteral("Pick two points, set the offset")));
    registry.registerScene(
        QStringLiteral(":/icons/tools/paperwork/RadiusDimension.svg"),
        plainDemoScene(makeRadiusDimensionDemo(), 3600, QStringLiteral("Click a circle, drag the label")));
    registry.registerScene(QStringLiteral(":/icons/tools/paperwork/TapeMeasure.svg"),
                           plainDemoScene(makeTapeMeasureDemo(), 3200, QStringLiteral("Click two points to measure")));
}

} // namespace VRO
