// The dock panels' help demonstrations, under "panel-help:" and each dock's
// object name. Text is drawn as placeholder bars except where a tab title
// or a key is the point of the scene.
#include "widgets/help/PanelDemoPieces.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/ThemedIcon.h"
#include "widgets/theme/UiTheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <cmath>
#include <numbers>

namespace VRO {

namespace demo {

// Below the alpha limit it returns before touching the painter, so pen and brush keep whatever
// they held. A caller that goes on drawing with the pen set here has to make the same alpha test,
// as the document controls scene does for its title block.
void strokeRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &colour, double width)
{
    if (colour.alphaF() <= 0.01)
        return;
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect, radius, radius);
}

void fillRounded(QPainter &painter, const QRectF &rect, double radius, const QColor &colour)
{
    if (colour.alphaF() <= 0.01)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, radius, radius);
}

// leftCentre is the middle of the left edge. At (10, 20) with length 50 and thickness 6 the pill
// covers x 10 to 60 and y 17 to 23, with a corner radius of 3. The negated length test also drops
// NaN.
void drawTextBar(QPainter &painter, const QPointF &leftCentre, double length, double thickness, const QColor &colour)
{
    if (colour.alphaF() <= 0.01 || !(length > 0.0))
        return;
    fillRounded(painter, QRectF(leftCentre.x(), leftCentre.y() - thickness / 2, length, thickness), thickness / 2,
                colour);
}

void drawCellGlyph(QPainter &painter, const QRectF &cell, int kind, const QColor &colour, double width)
{
    if (colour.alphaF() <= 0.01)
        return;
    const QRectF box = cell.adjusted(0.28 * cell.width(), 0.28 * cell.height(), -0.28 * cell.width(),
                                     -0.28 * cell.height());
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The mask folds larger kinds back into 0 to 3, so callers may pass an index plus an offset: 5
    // gives 1, the rectangle.
    switch (kind & 3) {
    case 0:
        painter.drawLine(box.bottomLeft(), box.topRight());
        break;
    case 1:
        painter.drawRect(box);
        break;
    case 2:
        painter.drawEllipse(box);
        break;
    default:
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // this starts at 30° and spans 200°.
        painter.drawArc(box, 480, 3200);
        break;
    }
}

// u points where the chevron points and n lies across it. With c at the origin, a = 10 and
// openness 0 the tip is (6.5, 0) and the arms end at (-3.5, -10) and (-3.5, 10). Openness 1 turns
// u to (0, 1), which is down because y grows downwards; values in between give the turn.
void drawChevron(QPainter &painter, const QPointF &c, double a, const QColor &colour, double openness, double width)
{
    if (colour.alphaF() <= 0.01)
        return;
    const double theta = openness * std::numbers::pi / 2;
    const QPointF u(std::cos(theta), std::sin(theta));
    const QPointF n(-u.y(), u.x());
    const QPointF tip = c + 0.65 * a * u;
    const QPointF back = c - 0.35 * a * u;
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // A polyline on the stack: the card repaints this on every tick.
    const QPointF strokes[3] = {back - a * n, tip, back + a * n};
    painter.drawPolyline(strokes, 3);
}

// Mixes channel by channel and drops the fraction: 150 to 221 at 0.5 gives 185. The alpha of both
// inputs is ignored, so a scene has to fade the result when it draws with it.
QColor mixCol(const QColor &a, const QColor &b, double k)
{
    k = std::clamp(k, 0.0, 1.0);
    auto mix = [k](int x, int y) { return int(x + (y - x) * k); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// Measures with a copy of the font, so family and weight count while the caller's font stays
// unchanged. A text that first fits at 7 pixels, asked for at 9, is measured at 9, 8 and 7. A
// pixelSize of 6 or less, or NaN, returns 6 without measuring.
int fittedPixelSize(const QFont &font, const QString &text, double width, double pixelSize)
{
    if (!(pixelSize > 6.0))
        return 6;
    QFont probe = font;
    double size = pixelSize;
    probe.setPixelSize(int(size));
    while (QFontMetricsF(probe).horizontalAdvance(text) > width && size > 6.0) {
        size -= 1.0;
        probe.setPixelSize(std::max(int(size), 1));
    }
    return std::max(int(size), 1);
}

// Starts from the painter's current font, so a caller sets the weight first; the fitted font stays
// on the painter afterwards. Boxes one pixel wide or less are skipped.
void drawFittedText(QPainter &painter, const QRectF &box, const QString &text, const QColor &colour, double pixelSize)
{
    if (colour.alphaF() <= 0.01 || !(box.width() > 1.0))
        return;
    QFont font = painter.font();
    font.setPixelSize(fittedPixelSize(font, text, box.width(), pixelSize));
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace demo

namespace {

using demo::drawCellGlyph;
using demo::drawChevron;
using demo::drawClick;
using demo::drawCrosshair;
using demo::drawDot;
using demo::drawFittedText;
using demo::drawHeldCursor;
using demo::drawTextBar;
using demo::fillRounded;
using demo::lerp;
using demo::Metrics;
using demo::mixCol;
using demo::ramp;
using demo::smoothstep;
using demo::strokeRounded;
using demo::withAlpha;

// The frame, its metrics and the three colours a panel scene reads, each
// already faded by the scene's envelope.
struct Stage
{
    QRectF r;
    Metrics m;
    double e;
    QColor t; // text
    QColor s; // textSecondary
    QColor a; // highlight

    QPointF at(double fx, double fy) const { return demo::at(r, fx, fy); }
    // Position and size are both fractions of the frame: with r 200 by 100 at the origin, box(0.5,
    // 0.1, 0.2, 0.3) is a 40 by 30 rectangle at (100, 10).
    QRectF box(double fx, double fy, double fw, double fh) const
    {
        return {r.x() + fx * r.width(), r.y() + fy * r.height(), fw * r.width(), fh * r.height()};
    }
    // The stored colours already carry the envelope, so scenes pass plain opacities here and don't
    // multiply by e again.
    QColor text(double k) const { return withAlpha(t, k); }
    QColor secondary(double k) const { return withAlpha(s, k); }
    QColor accent(double k = 1.0) const { return withAlpha(a, k); }
    void crosshair(QPainter &p, const QPointF &c) const { drawCrosshair(p, c, m.cursorSize, a); }
    void held(QPainter &p, const QPointF &c) const { drawHeldCursor(p, c, m.cursorSize, 0.9 * m.dotRadius, a); }
    void dot(QPainter &p, const QPointF &c) const { drawDot(p, c, m.dotRadius, a); }
    void click(QPainter &p, const QPointF &c, double progress) const
    {
        drawClick(p, c, progress, m.clickRadius, a);
    }
    // The pointer glides to a target, clicks it at `press` and leaves its
    // dot there; the crosshair goes at `hide`.
    void pressOnce(QPainter &p, double t, const QPointF &from, const QPointF &target, double press,
                   double hide) const
    {
        // The early return keeps dot and click mark away until press. From then on the mark's
        // progress runs from 0 to 1 over 0.18, and hide has to lie after press for the crosshair
        // to be seen resting on the target.
        if (t < press) {
            crosshair(p, lerp(from, target, ramp(t, 0.0, press)));
            return;
        }
        dot(p, target);
        click(p, target, (t - press) / 0.18);
        if (t < hide)
            crosshair(p, target);
    }
};

Stage stageFor(double t, const UiTheme::Palette &palette, const QRectF &r, double outStart = 0.9)
{
    const double e = demo::envelope(t, 0.05, outStart);
    // Filled by position, so the order follows Stage's fields. Three of them are QColor; a swapped
    // pair would compile and paint in the wrong colours.
    return {r, demo::metricsFor(r), e, withAlpha(palette.text, e), withAlpha(palette.textSecondary, e),
            withAlpha(palette.highlight, e)};
}

// A point at fractions of a rectangle.
QPointF in(const QRectF &rect, double fx, double fy)
{
    return {rect.x() + fx * rect.width(), rect.y() + fy * rect.height()};
}

// The fractions come off each side, so the loss is double: 0.15 keeps 70 % of the width or height.
// A fraction of 0.5 or more leaves nothing.
QRectF inset(const QRectF &rect, double fx, double fy)
{
    return rect.adjusted(fx * rect.width(), fy * rect.height(), -fx * rect.width(), -fy * rect.height());
}

// Sets pen and brush and draws nothing itself. Clearing the brush matters: fillRounded() leaves a
// coloured one behind, and the next drawRect() would be filled with it. Unlike the drawing helpers
// it makes no alpha test.
void outlineShape(QPainter &painter, const QColor &colour, double width, Qt::PenJoinStyle join = Qt::MiterJoin)
{
    QPen pen(colour, width);
    pen.setJoinStyle(join);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
}

// An icon of the theme in the given colour, its alpha carried by the
// painter's opacity; nothing for an invisible colour or a missing icon.
void drawThemedIcon(QPainter &painter, const QString &path, const QRectF &target, const QColor &colour)
{
    if (colour.alphaF() <= 0.01)
        return;
    // Asks for device pixels so that the icon stays sharp on a scaled display: a 20 by 20 target
    // at ratio 1.5 needs 30. The lower bound of 8 keeps a tiny target from asking for an empty
    // pixmap.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int px = std::max(8, int(ratio * std::min(target.width(), target.height())));
    QColor opaque = colour;
    opaque.setAlpha(255);
    const QPixmap pixmap = themedIcon(path, opaque, px).pixmap(px, px, QIcon::Normal, QIcon::Off);
    if (pixmap.isNull())
        return;
    // The opacity is multiplied with what the painter had and put back afterwards, because it
    // would otherwise dim whatever is drawn next. The source is the whole pixmap, so it fills the
    // target even when the icon came back smaller than asked.
    const double before = painter.opacity();
    painter.setOpacity(before * colour.alphaF());
    painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    painter.setOpacity(before);
}

// Turns a visibility value into an icon path: 1.0 gives EyeOpen, 0.45 EyeHalf and 0.0 VisOff. The
// strings are static, so the returned reference stays valid.
const QString &eyeStateIcon(double state)
{
    static const std::array<QString, 3> icons = {QStringLiteral(":/icons/ui/EyeOpen.svg"),
                                                 QStringLiteral(":/icons/ui/EyeHalf.svg"),
                                                 QStringLiteral(":/icons/ui/VisOff.svg")};
    return state > 0.75 ? icons[0] : state > 0.25 ? icons[1] : icons[2];
}

// size is a scale, not the width: the icon fills a square with a side of 2.3 * size around centre,
// 23 for a size of 10.
void drawEyeSvg(QPainter &painter, const QPointF &centre, double size, const QColor &colour, double state)
{
    const double side = 2.3 * size;
    drawThemedIcon(painter, eyeStateIcon(state), QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side),
                   colour);
}

// --- Project objects and snapping ------------------------------------------

void objectRow(QPainter &p, const Stage &st, const QRectF &row, int index, double k, const QColor &icon,
               const QColor &background)
{
    // k fades just the row's contents; the background colour arrives with its own strength mixed
    // in. The first bar's length cycles with index % 3 through 0.28, 0.32 and 0.36 of the row, so
    // neighbouring rows look like different names.
    fillRounded(p, row, 0.012 * st.r.width(), background);
    const double side = 0.6 * row.height();
    const QRectF cell(row.x() + 0.02 * row.width(), row.center().y() - side / 2, side, side);
    strokeRounded(p, cell, 0.25 * side, withAlpha(icon, k), 1.0);
    drawTextBar(p, in(row, 0.12, 0.5), (0.28 + 0.04 * (index % 3)) * row.width(), 0.26 * row.height(),
                st.text(0.8 * k));
    drawTextBar(p, in(row, 0.70, 0.5), 0.22 * row.width(), 0.22 * row.height(), st.secondary(0.55 * k));
}

// Row 2 of six arrives at 0.42, rising the last 2 % of the height into place. Its highlight starts
// at full strength and settles at 40 % of it between 0.57 and 0.87.
void sceneObjectsLive(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r);
    const double appear = ramp(t, 0.42, 0.54);
    const bool shown = appear > 0.001;
    const double h = t < 0.57 ? 1.0 : 1.0 - 0.6 * ramp(t, 0.57, 0.87);
    for (int index = 0; index < 6; ++index) {
        if (index == 2 && !shown)
            continue;
        // Before the arrival, rows 3 to 5 sit one slot higher, so the list shows no gap: index 3
        // has slot 2, then slot 3. The move down happens in one step as soon as appear passes
        // 0.001.
        const int slot = shown || index < 2 ? index : index - 1;
        double top = (0.08 + 0.155 * slot) * r.height();
        if (index == 2)
            top += (1 - appear) * 0.02 * r.height();
        const QRectF row(r.x() + 0.04 * r.width(), r.y() + top, 0.92 * r.width(), 0.125 * r.height());
        if (index == 2)
            objectRow(p, st, row, index, appear, st.a, st.accent(0.18 * appear * h));
        else
            objectRow(p, st, row, index, 1.0, st.secondary(0.8), st.secondary(0.08));
    }
    // The mark sits in the middle of the new row: 0.08 + 2 * 0.155 + half of 0.125 is 0.4525. A
    // change to the row layout has to move it too.
    st.click(p, st.at(0.5, 0.45), (t - 0.42) / 0.2);
}

// top is a running offset from r.y(), not a fixed grid, so that the opened middle row pushes the
// last one down. That row starts at 0.39 of the height when closed and at 0.735 when open, 3 *
// 0.115 further.
void sceneObjectsExpand(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r);
    const double e = t < 0.3 ? 0.0 : ramp(t, 0.3, 0.44);
    QPointF chevron;
    double top = 0.08 * r.height();
    for (int index = 0; index < 3; ++index) {
        const QRectF row(r.x() + 0.04 * r.width(), r.y() + top, 0.92 * r.width(), 0.135 * r.height());
        fillRounded(p, row, 0.012 * r.width(), index == 1 && t >= 0.3 ? st.accent(0.14) : st.secondary(0.08));
        const QPointF c = in(row, 0.045, 0.5);
        drawChevron(p, c, 0.28 * row.height(), st.secondary(0.9), index == 1 ? e : 0.0, 0.8 * st.m.thinStroke);
        drawTextBar(p, in(row, 0.12, 0.5), (0.30 + 0.05 * index) * row.width(), 0.26 * row.height(), st.text(0.8));
        if (index == 1) {
            chevron = c;
            const double start = top + 0.155 * r.height();
            for (int j = 0; j < 3; ++j) {
                // The three detail lines follow each other by 0.07: 0.40 to 0.48, 0.47 to 0.55,
                // 0.54 to 0.62. Multiplying by e ties them to the opening as well; e also scales
                // their distances, so they spread out with the row.
                const double v = e * ramp(t, 0.40 + 0.07 * j, 0.48 + 0.07 * j);
                if (v <= 0.001)
                    continue;
                const double y = r.y() + start + j * 0.115 * e * r.height() + 0.05 * r.height();
                drawTextBar(p, QPointF(r.x() + 0.14 * r.width(), y), 0.24 * 0.82 * r.width(), 0.032 * r.height(),
                            st.secondary(0.7 * v));
                const double lengths[] = {0.30, 0.25, 0.20};
                drawTextBar(p, QPointF(r.x() + (0.14 + 0.34 * 0.82) * r.width(), y), lengths[j] * 0.82 * r.width(),
                            0.028 * r.height(), st.text(0.75 * v));
            }
            top += 3 * 0.115 * e * r.height();
        }
        top += 0.155 * r.height();
    }
    st.pressOnce(p, t, st.at(0.08, 0.95), chevron, 0.3, 0.6);
}

// Four check boxes in two columns. Box 0 is ticked throughout, box 2 (second row, left) after the
// click at 0.36, and boxes 1 and 3 stay empty. The side b is 0.55 of the 0.26 row height.
void snappingToggle(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r);
    const double b = 0.55 * 0.26 * r.height();
    const double c = t < 0.36 ? 0.0 : ramp(t, 0.36, 0.5);
    QPointF target;
    for (int i = 0; i < 4; ++i) {
        const int row = i / 2, column = i % 2;
        const double centreY = r.y() + (0.16 + 0.34 * row + 0.13) * r.height();
        const QRectF box(r.x() + (0.08 + 0.46 * column) * r.width(), centreY - b / 2, b, b);
        strokeRounded(p, box, 0.2 * b, st.secondary(0.8), std::max(1.0, 0.12 * b));
        drawTextBar(p, QPointF(box.right() + 0.042 * r.width(), centreY), (0.48 - 0.06 * column) * 0.42 * r.width(),
                    0.22 * 0.26 * r.height(), st.text(0.75));
        const double tick = i == 0 ? 1.0 : i == 2 ? c : 0.0;
        if (i == 2)
            target = box.center();
        // The tick grows like a pen stroke in two legs, the first while tick runs to 0.5, the
        // second after that. At 0.75 the first leg is complete and the second is half way from a1
        // to a2.
        if (tick > 0.001) {
            p.setPen(QPen(st.accent(), std::max(1.2, 0.16 * b), Qt::SolidLine, Qt::RoundCap));
            const QPointF a0 = in(box, 0.24, 0.55), a1 = in(box, 0.44, 0.74), a2 = in(box, 0.78, 0.28);
            p.drawLine(a0, lerp(a0, a1, std::min(1.0, 2 * tick)));
            if (tick > 0.5)
                p.drawLine(a1, lerp(a1, a2, 2 * (tick - 0.5)));
        }
    }
    st.pressOnce(p, t, st.at(0.8, 0.92), target, 0.36, 0.66);
}

// The pointer first stops short of the line's end, 6 % and 7 % of the frame away, and covers the
// rest in the short span 0.48 to 0.54, which reads as a jump. Marker and click mark start at the
// same 0.48, so these times have to be changed together.
void snappingInAction(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r);
    const QPointF snap = st.at(0.62, 0.30);
    p.setPen(QPen(st.text(0.8), std::max(0.8 * st.m.stroke, 1.6), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(st.at(0.16, 0.72), snap);
    const QPointF near = snap + QPointF(0.06 * r.width(), 0.07 * r.height());
    QPointF cursor = t < 0.48 ? lerp(st.at(0.85, 0.85), near, ramp(t, 0.0, 0.48))
                              : lerp(near, snap, ramp(t, 0.48, 0.54));
    if (t >= 0.48) {
        // The half side swings by 25 % around 1.9 dot radii. The phase counts from 0.48, so the
        // marker starts at its plain size and makes about one and a half swings until t = 1.
        const double half = 1.9 * st.m.dotRadius * (1 + 0.25 * std::sin(18 * (t - 0.48)));
        outlineShape(p, st.accent(), 0.9 * st.m.thinStroke);
        p.drawRect(QRectF(snap.x() - half, snap.y() - half, 2 * half, 2 * half));
    }
    st.click(p, snap, (t - 0.48) / 0.2);
    st.crosshair(p, cursor);
}

// --- Library and object attributes -----------------------------------------

void drawHatch(QPainter &p, const QRectF &h, const QColor &colour, double width)
{
    if (colour.alphaF() <= 0.01)
        return;
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i <= 4; ++i) {
        const double f = i / 5.0;
        p.drawLine(QPointF(h.x() + f * h.width(), h.bottom()), QPointF(h.x(), h.bottom() - f * h.height()));
        p.drawLine(QPointF(h.right(), h.y() + (1 - f) * h.height()), QPointF(h.x() + f * h.width(), h.bottom()));
    }
}

void libraryBrowse(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r);
    // One cross-fade drives everything that changes: the folder highlights, the old glyphs and the
    // new ones. It starts at 0.36, slightly after the click at 0.32.
    const double s = t < 0.36 ? 0.0 : ramp(t, 0.36, 0.56);
    QPointF folder1;
    for (int i = 0; i < 3; ++i) {
        const QRectF row = st.box(0.03, 0.1 + 0.22 * i, 0.3, 0.16);
        const double highlight = i == 0 ? 1 - s : i == 1 ? s : 0.0;
        fillRounded(p, row, 0.015 * r.width(), st.accent(0.16 * highlight));
        const double w = 0.75 * row.height(), h = 0.56 * row.height();
        const QPointF o = in(row, 0.06, 0.22);
        QPainterPath symbol(o + QPointF(0, 0.28 * h));
        for (const QPointF &q : {QPointF(0, 0), QPointF(0.42 * w, 0), QPointF(0.55 * w, 0.28 * h),
                                 QPointF(w, 0.28 * h), QPointF(w, h), QPointF(0, h)})
            symbol.lineTo(o + q);
        symbol.closeSubpath();
        QPen pen(i == 1 && t >= 0.32 ? st.accent(0.9) : st.secondary(0.9), std::max(1.0, 0.7 * st.m.thinStroke));
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(symbol);
        drawTextBar(p, in(row, 0.34, 0.5), (0.45 - 0.06 * i) * row.width(), 0.28 * row.height(), st.secondary(0.85));
        if (i == 1)
            folder1 = row.center();
    }
    const double glyphPen = std::max(1.2, 0.9 * st.m.thinStroke);
    for (int i = 0; i < 4; ++i) {
        const QRectF cell = st.box(0.4 + 0.3 * (i % 2), 0.1 + 0.44 * (i / 2), 0.26, 0.38);
        strokeRounded(p, cell, 0.02 * r.width(), st.secondary(0.45), 1.0);
        // Each cell holds two glyphs during the change. The new one is kind i + 2, which differs
        // from kind i in each cell (4 and 5 wrap to 0 and 1), and it rises from 8 % of the cell
        // height below. At s = 0 or 1 one of the two is invisible and is skipped.
        drawCellGlyph(p, cell, i, st.text(0.75 * (1 - s)), glyphPen);
        drawCellGlyph(p, cell.translated(0, 0.08 * (1 - s) * cell.height()), i + 2, st.text(0.85 * s), glyphPen);
    }
    st.pressOnce(p, t, st.at(0.1, 0.95), folder1, 0.32, 0.62);
}

// The two click marks start at 0.30 and 0.38 and last 0.14 each, so they overlap and read as a
// double click. The symbol follows at 0.52 without a drag, while the pointer stays on the cell
// until 0.58.
void libraryDoubleClickPlace(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r);
    QPointF cell0;
    for (int i = 0; i < 4; ++i) {
        const QRectF cell = st.box(0.03 + 0.22 * (i % 2), 0.12 + 0.44 * (i / 2), 0.18, 0.36);
        strokeRounded(p, cell, 0.02 * r.width(), st.secondary(0.45), 1.0);
        drawCellGlyph(p, cell, i + 1, st.text(0.75), 0.9 * st.m.thinStroke);
        if (i == 0)
            cell0 = cell.center();
    }
    strokeRounded(p, st.box(0.5, 0.08, 0.47, 0.84), 0.02 * r.width(), st.secondary(0.35), 1.0);
    if (t < 0.3) {
        st.crosshair(p, lerp(st.at(0.3, 0.96), cell0, ramp(t, 0.0, 0.3)));
    } else {
        st.dot(p, cell0);
        st.click(p, cell0, (t - 0.3) / 0.14);
        st.click(p, cell0, (t - 0.38) / 0.14);
        if (t < 0.58)
            st.crosshair(p, cell0);
    }
    if (t >= 0.52) {
        const QPointF d = st.at(0.74, 0.5);
        const double rr = 0.055 * r.width();
        const double strength = ramp(t, 0.52, 0.64);
        // The symbol fades in using the accent colour and switches to the text colour in one step,
        // about half way between 0.72 and 0.87.
        const QColor ink = ramp(t, 0.72, 0.87) > 0.5 ? st.text(strength) : st.accent(strength);
        p.setPen(QPen(ink, 0.9 * st.m.stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(d, rr, rr);
        const QPointF foot(d.x(), d.y() + 0.6 * rr);
        p.drawLine(QPointF(d.x() - 0.6 * rr, d.y() + 1.5 * rr), foot);
        p.drawLine(QPointF(d.x() + 0.6 * rr, d.y() + 1.5 * rr), foot);
        st.click(p, d, (t - 0.52) / 0.18);
    }
}

// One value, d, carries the drag from 0.24 to 0.62: pointer and ghost follow it, and the target
// lights up once it passes 0.7. The drop at 0.62 ends the highlight and starts the hatch, which
// fades in until 0.76.
void libraryTextureFill(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r, 0.94);
    const double hatchPen = std::max(1.0, 0.7 * st.m.thinStroke);
    QRectF swatch0;
    for (int i = 0; i < 2; ++i) {
        const QRectF swatch = st.box(0.03, 0.12 + 0.44 * i, 0.18, 0.36);
        strokeRounded(p, swatch, 0.02 * r.width(), st.secondary(0.45), 1.0);
        drawHatch(p, inset(swatch, 0.15, 0.15), st.text(i == 0 ? 0.75 : 0.45), hatchPen);
        if (i == 0)
            swatch0 = swatch;
    }
    strokeRounded(p, st.box(0.3, 0.08, 0.67, 0.84), 0.02 * r.width(), st.secondary(0.35), 1.0);
    const QRectF shape = st.box(0.52, 0.3, 0.32, 0.4);
    const double d = ramp(t, 0.24, 0.62);
    const bool over = d > 0.7 && t < 0.62;
    outlineShape(p, over ? st.accent() : st.text(0.8), over ? st.m.thinStroke : 0.8 * st.m.stroke);
    p.drawRect(shape);
    QPointF cursor = t < 0.22 ? lerp(st.at(0.14, 0.96), swatch0.center(), ramp(t, 0.0, 0.22))
                              : lerp(swatch0.center(), shape.center(), d);
    if (t >= 0.62) {
        drawHatch(p, inset(shape, 0.06, 0.06), st.text(0.75 * ramp(t, 0.62, 0.76)), hatchPen);
        st.dot(p, shape.center());
    }
    st.click(p, swatch0.center(), (t - 0.22) / 0.18);
    st.click(p, shape.center(), (t - 0.62) / 0.18);
    // The ghost is 70 % of the swatch and centred on the pointer. This block comes last so that
    // both pass over the target's outline.
    if (t >= 0.22 && t < 0.62) {
        const QSizeF size = 0.7 * swatch0.size();
        const QRectF ghost(cursor - QPointF(size.width() / 2, size.height() / 2), size);
        const double width = 0.8 * st.m.thinStroke;
        strokeRounded(p, ghost, 0.015 * r.width(), st.accent(0.9), width > 1.0 ? width : 1.0);
        drawHatch(p, inset(ghost, 0.15, 0.15), st.accent(0.8), std::max(1.0, 0.6 * st.m.thinStroke));
        st.held(p, cursor);
    } else if (t < 0.7) {
        st.crosshair(p, cursor);
    }
}

struct FieldRow
{
    QRectF row;
    QRectF field;
};

// Shared by both attribute scenes, so their rows line up from one chapter to the next. The field
// takes the row's width from 0.44 to 0.94 and its height from 0.18 to 0.82. left is a parameter so
// that a row can slide in sideways.
FieldRow attributeRow(const QRectF &r, int i, double left)
{
    const QRectF row(r.x() + left * r.width(), r.y() + (0.16 + 0.2 * i) * r.height(), 0.44 * r.width(),
                     0.14 * r.height());
    return {row, QRectF(in(row, 0.44, 0.18), QSizeF(0.5 * row.width(), 0.64 * row.height()))};
}

void attributeCanvas(QPainter &p, const Stage &st)
{
    strokeRounded(p, st.box(0.02, 0.06, 0.44, 0.88), 0.02 * st.r.width(), st.secondary(0.35), 1.0);
}

void objectAttributesSelect(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r);
    attributeCanvas(p, st);
    const QRectF object = st.box(0.1, 0.24, 0.26, 0.28);
    outlineShape(p, st.text(0.8), 0.8 * st.m.stroke);
    const double radius = 0.075 * r.width();
    p.drawEllipse(st.at(0.24, 0.74), radius, radius);
    // From the click on, the rectangle gets a selection pen and a light fill. The circle has to be
    // drawn before this switch, or it would look selected too.
    if (t >= 0.3) {
        QPen pen(st.accent(), st.m.thinStroke);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(st.accent(0.12));
    }
    p.drawRect(object);
    if (t >= 0.3)
        st.dot(p, object.center());
    st.click(p, object.center(), (t - 0.3) / 0.18);
    if (t < 0.4)
        st.crosshair(p, lerp(st.at(0.05, 0.92), object.center(), ramp(t, 0.0, 0.3)));
    for (int i = 0; i < 4; ++i) {
        // The rows come in 0.07 apart, the first from 0.40 to 0.48 and the last from 0.61 to 0.69,
        // each sliding left from 0.55 to 0.52 as it fades in.
        const double a = ramp(t, 0.40 + 0.07 * i, 0.48 + 0.07 * i);
        if (a <= 0.001)
            continue;
        const FieldRow f = attributeRow(r, i, 0.52 + 0.03 * (1 - a));
        fillRounded(p, f.row, 0.015 * r.width(), st.secondary(0.1 * a));
        drawTextBar(p, in(f.row, 0.06, 0.5), 0.3 * f.row.width(), 0.3 * f.row.height(), st.secondary(0.85 * a));
        strokeRounded(p, f.field, 0.16 * f.row.height(), st.secondary(0.55 * a), 1.0);
        drawTextBar(p, in(f.field, 0.1, 0.5), 0.45 * f.field.width(), 0.26 * f.row.height(), st.text(0.8 * a));
    }
}

// Two edits in a row: typing in field 0 from 0.14, then a choice from the list of field 3 from
// 0.58. g is the effect of the typing; it widens the object and lengthens the text in field 0
// together, so the object is seen to follow the value.
void objectAttributesEdit(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r, 0.94);
    attributeCanvas(p, st);
    const double g = t < 0.18 ? 0.0 : ramp(t, 0.18, 0.42);
    // The width grows from 0.22 to 0.33 of the frame around a fixed middle at 0.23. At its widest
    // the object spans 0.065 to 0.395 and stays within the canvas, which ends at 0.46.
    const double width = 0.22 * r.width() * (1 + 0.5 * g);
    const QRectF object(r.x() + 0.23 * r.width() - width / 2, r.y() + 0.34 * r.height(), width, 0.28 * r.height());
    const bool selected = t >= 0.14 && t < 0.84;
    QPen pen(selected ? st.accent() : st.text(1.0), selected ? st.m.thinStroke : 0.9 * st.m.stroke);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(selected ? QBrush(st.accent(0.1)) : QBrush(Qt::NoBrush));
    p.drawRect(object);

    const double focusPen = std::max(1.2, st.m.thinStroke);
    std::array<FieldRow, 4> rows;
    for (int i = 0; i < 4; ++i) {
        const FieldRow f = attributeRow(r, i, 0.52);
        rows[size_t(i)] = f;
        fillRounded(p, f.row, 0.015 * r.width(), st.secondary(0.1));
        drawTextBar(p, in(f.row, 0.06, 0.5), (0.24 + 0.03 * (i % 3)) * f.row.width(), 0.3 * f.row.height(),
                    st.secondary(0.85));
        // Focus passes from field 0 to field 3 at 0.58 without overlap, since the first range
        // excludes that moment and the second includes it.
        const bool focused = (i == 0 && t >= 0.14 && t < 0.58) || (i == 3 && t >= 0.58 && t < 0.84);
        strokeRounded(p, f.field, 0.16 * f.row.height(), focused ? st.accent() : st.secondary(0.55),
                      focused ? focusPen : 1.0);
        const double length = i == 0 ? 0.28 + 0.42 * g : 0.44 - 0.05 * i;
        drawTextBar(p, in(f.field, 0.1, 0.5), length * f.field.width(), 0.26 * f.row.height(),
                    i == 0 && t >= 0.14 ? st.accent(0.85) : st.text(0.85));
        if (i == 3)
            drawChevron(p, QPointF(f.field.right() - 0.09 * f.field.width(), f.field.center().y()),
                        0.26 * f.field.height(), st.secondary(0.9), 1.0, std::max(1.0, 0.7 * st.m.thinStroke));
    }
    const QRectF field0 = rows[0].field, field3 = rows[3].field;
    // The caret blinks with the sign of the sine; at 42 radians per unit of t a full blink takes
    // about 0.15.
    if (t >= 0.14 && t < 0.58 && std::sin(42 * t) > 0) {
        const double x = field0.x() + (0.12 + 0.44 * g) * field0.width();
        p.setPen(QPen(st.accent(), std::max(1.0, 0.8 * st.m.thinStroke)));
        p.drawLine(QPointF(x, in(field0, 0, 0.2).y()), QPointF(x, in(field0, 0, 0.8).y()));
    }
    const QRectF list(field3.x(), field3.bottom() + 0.2 * field3.height(), field3.width(), 2.6 * field3.height());
    if (t >= 0.58 && t < 0.9) {
        // The list opens from 0.58 to 0.64, holds until 0.84 and closes by 0.90. o scales each
        // colour in it, so background, frame and items fade as one.
        const double o = t < 0.64 ? ramp(t, 0.58, 0.64) : t < 0.84 ? 1.0 : 1.0 - ramp(t, 0.84, 0.9);
        fillRounded(p, list, 0.012 * r.width(), st.text(0.07 * o));
        strokeRounded(p, list, 0.012 * r.width(), st.secondary(0.6 * o), 1.0);
        const double third = list.height() / 3;
        for (int j = 0; j < 3; ++j) {
            const QRectF item(list.x(), list.y() + j * third, list.width(), third);
            // The chosen item is the middle one of three, whose centre is also the centre of the
            // list; that is where the pointer arrives at 0.76.
            const bool chosen = j == 1 && t >= 0.76;
            if (chosen)
                fillRounded(p, item.adjusted(1, 1, -1, -1), 0.01 * r.width(), st.accent(0.18 * o));
            drawTextBar(p, in(item, 0.1, 0.5), (0.5 - 0.06 * j) * list.width(), 0.24 * third,
                        chosen ? st.accent(0.8 * o) : st.text(0.8 * o));
        }
    }
    QPointF cursor;
    // In the second phase the ramp starts at 0.42, not at 0.14, so the pointer waits on field 0
    // until the typing has finished and then leaves for field 3.
    if (t < 0.14)
        cursor = lerp(st.at(0.55, 0.95), field0.center(), ramp(t, 0.0, 0.14));
    else if (t < 0.58)
        cursor = lerp(field0.center(), field3.center(), ramp(t, 0.42, 0.58));
    else
        cursor = lerp(field3.center(), list.center(), ramp(t, 0.58, 0.76));
    for (const auto &[point, click] : {std::pair{field0.center(), 0.14}, {field3.center(), 0.58}, {list.center(), 0.76}}) {
        if (t >= click)
            st.dot(p, point);
        st.click(p, point, (t - click) / 0.18);
    }
    st.crosshair(p, cursor);
}

// --- Toolbox and basic tools ------------------------------------------------

void drawDrawingToolGlyph(QPainter &p, const QRectF &cell, int index, const QColor &colour, double width)
{
    // Reorders the glyph kinds to line, ellipse, rectangle. Tool 1 is therefore the ellipse, which
    // fits the circle drawn in toolboxActivateTool(). The clamp keeps an index outside 0 to 2 from
    // reading past the table.
    static constexpr std::array<int, 3> map = {0, 2, 1};
    drawCellGlyph(p, cell, map[size_t(std::clamp(index, 0, 2))], colour, width);
}

// Index 0 is a circle with eight rays, 45° apart, that run from 1.5 to 2.3 circle radii. Index 1
// is a shape that widens downwards under a short bar. Every other index gives a circle over three
// shrinking lines.
void drawLightingGlyph(QPainter &p, const QRectF &cell, int index, const QColor &colour, double width)
{
    if (colour.alphaF() <= 0.01)
        return;
    const QRectF b = inset(cell, 0.3, 0.3);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double small = std::min(b.width(), b.height());
    if (index == 0) {
        const double q = 0.26 * small;
        p.drawEllipse(b.center(), q, q);
        for (int k = 0; k < 8; ++k) {
            const double angle = k * std::numbers::pi / 4;
            const QPointF u(std::cos(angle), std::sin(angle));
            p.drawLine(b.center() + 1.5 * q * u, b.center() + 2.3 * q * u);
        }
    } else if (index == 1) {
        p.drawLine(in(b, 0.28, 0.12), in(b, 0.72, 0.12));
        p.drawPolygon(QPolygonF({in(b, 0.36, 0.18), in(b, 0.64, 0.18), in(b, 0.92, 0.96), in(b, 0.08, 0.96)}));
    } else {
        const double q = 0.3 * small;
        p.drawEllipse(QPointF(b.x() + 0.5 * b.width(), b.y() + 1.2 * q), q, q);
        p.drawLine(in(b, 0.36, 0.74), in(b, 0.64, 0.74));
        p.drawLine(in(b, 0.40, 0.87), in(b, 0.60, 0.87));
        p.drawLine(in(b, 0.44, 1.0), in(b, 0.56, 1.0));
    }
}

// A toolset tab or workbench tab: a pill that takes the emphasis by weight.
void emphasisTab(QPainter &p, const Stage &st, const QRectF &tab, double w)
{
    // w runs from 0 to 1. The outline's factor is 0.4 at w = 0, 0.65 at 0.5 and 0.9 at 1, with the
    // same formula for both colours, so the change of colour at the middle brings no jump in
    // strength.
    const double radius = tab.height() / 2;
    fillRounded(p, tab, radius, st.accent(0.2 * w));
    strokeRounded(p, tab, radius, w > 0.5 ? st.accent(0.5 * w + 0.4) : st.secondary(0.5 * w + 0.4), 1.0);
}

// s moves the emphasis from the first tab to the second between 0.46 and 0.66, with the two
// weights adding up to 1. The same s swaps the two glyph sets drawn into the cells below, so tabs
// and tools change together.
void toolboxPickToolset(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r, 0.94);
    const double s = ramp(t, 0.46, 0.66);
    for (int i = 0; i < 2; ++i) {
        const QRectF tab = st.box(0.06 + 0.46 * i, 0.07, 0.4, 0.15);
        const double w = i == 0 ? 1 - s : s;
        // Halfway through the switch neither tab is the chosen one; the ease
        // lands a hair above 0.5 there, which must not tip it.
        const bool chosen = w > 0.5 + 1e-9;
        fillRounded(p, tab, tab.height() / 2, st.accent(w * 0.22));
        strokeRounded(p, tab, tab.height() / 2, chosen ? st.accent(0.5 * w + 0.4) : st.secondary(0.5 * w + 0.4), 1.0);
        drawTextBar(p, in(tab, 0.16, 0.5), (i == 0 ? 0.62 : 0.68) * tab.width(), 0.3 * tab.height(),
                    chosen ? st.accent(0.8) : st.text(0.8));
    }
    for (int i = 0; i < 3; ++i) {
        const QRectF cell = st.box(0.07 + 0.3 * i, 0.34, 0.26, 0.46);
        strokeRounded(p, cell, 0.02 * r.width(), st.secondary(0.4), 1.0);
        drawDrawingToolGlyph(p, cell, i, st.text((1 - s) * 0.8), 0.9 * st.m.thinStroke);
        drawLightingGlyph(p, cell, i, st.text(s * 0.8), 0.9 * st.m.thinStroke);
    }
    // Repeats the second tab's rectangle from the loop (0.06 + 0.46 = 0.52); if the tabs move,
    // this has to move with them.
    const QPointF target = st.box(0.52, 0.07, 0.4, 0.15).center();
    const QPointF cursor = lerp(st.at(0.2, 0.92), target, ramp(t, 0.0, 0.42));
    if (t >= 0.42)
        st.dot(p, target);
    st.click(p, target, (t - 0.42) / 0.18);
    if (t < 0.72)
        st.crosshair(p, cursor);
}

// Places the rows of both the toolbox and the basic tools scene. The pointer targets are taken
// from here as well, so moving a row moves its click. The last row ends at 0.88 of the height,
// level with the view outline.
QRectF toolRow(const Stage &st, int i)
{
    return st.box(0.05, 0.14 + 0.27 * i, 0.26, 0.2);
}

void viewOutline(QPainter &p, const Stage &st, double k)
{
    strokeRounded(p, st.box(0.4, 0.12, 0.56, 0.76), 0.02 * st.r.width(), st.secondary(k), 1.0);
}

void toolRowFrame(QPainter &p, const Stage &st, const QRectF &row, bool active)
{
    const double radius = 0.015 * st.r.width();
    if (active) {
        fillRounded(p, row, radius, st.accent(0.16));
        strokeRounded(p, row, radius, st.accent(), std::max(st.m.thinStroke, 1.2));
    } else {
        strokeRounded(p, row, radius, st.secondary(0.4), 1.0);
    }
}

// Clicks fall at 0.2 on the tool, at 0.4 on the circle's centre p0 and at 0.74 on its edge p1.
// Between the last two the button is held and the pointer drags. The tool row stays lit to the
// end, since active has no upper limit.
void toolboxActivateTool(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r, 0.94);
    const bool active = t >= 0.2;
    for (int i = 0; i < 3; ++i) {
        const QRectF row = toolRow(st, i);
        const bool lit = active && i == 1;
        toolRowFrame(p, st, row, lit);
        drawDrawingToolGlyph(p, row, i, lit ? st.accent(0.85) : st.text(0.85), std::max(0.8 * st.m.thinStroke, 1.1));
    }
    viewOutline(p, st, 0.35);
    const QPointF p0 = st.at(0.67, 0.52), p1 = st.at(0.8, 0.44);
    const QPointF tool = toolRow(st, 1).center();
    const bool dragging = t >= 0.4 && t < 0.74;
    QPointF cursor;
    if (t < 0.2)
        cursor = lerp(st.at(0.12, 0.95), tool, ramp(t, 0.0, 0.2));
    else if (t < 0.4)
        cursor = lerp(tool, p0, ramp(t, 0.2, 0.4));
    else if (dragging)
        cursor = lerp(p0, p1, ramp(t, 0.4, 0.74));
    else
        cursor = p1;
    if (t >= 0.4) {
        if (dragging) {
            // The radius is the distance from p0 to the pointer, so the outline passes through the
            // pointer. The finished circle measures to p1, where the drag ends, and joins on
            // without a jump.
            const double radius = std::hypot(cursor.x() - p0.x(), cursor.y() - p0.y());
            p.setPen(QPen(st.accent(), st.m.thinStroke));
            p.setBrush(st.accent(0.1));
            p.drawEllipse(p0, radius, radius);
            p.setPen(QPen(st.accent(0.7), std::max(0.7 * st.m.thinStroke, 1.0), Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawLine(p0, cursor);
        } else {
            const double radius = std::hypot(p1.x() - p0.x(), p1.y() - p0.y());
            p.setPen(QPen(st.text(1.0), 0.9 * st.m.stroke));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(p0, radius, radius);
        }
        st.dot(p, p0);
    }
    if (active)
        st.dot(p, tool);
    st.click(p, tool, (t - 0.2) / 0.18);
    st.click(p, p0, (t - 0.4) / 0.18);
    st.click(p, p1, (t - 0.74) / 0.18);
    if (dragging)
        st.held(p, cursor);
    else if (t < 0.84)
        st.crosshair(p, cursor);
}

const QString &basicToolIcon(int index)
{
    static const std::array<QString, 3> icons = {QStringLiteral(":/icons/tools/design/Select.svg"),
                                                 QStringLiteral(":/icons/tools/drawing/MoveNudge.svg"),
                                                 QStringLiteral(":/icons/tools/drawing/Rotate.svg")};
    return icons[size_t(std::clamp(index, 0, 2))];
}

ToolDemoScene::Painter makeBasicToolsPanelDemo()
{
    return [](QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const Stage st = stageFor(t, palette, r, 0.94);
        for (int i = 0; i < 3; ++i) {
            const QRectF row = toolRow(st, i);
            const bool lit = i == 0 && t >= 0.24;
            toolRowFrame(p, st, row, lit);
            drawThemedIcon(p, basicToolIcon(i), inset(row, 0.24, 0.24), lit ? st.accent(0.9) : st.text(0.9));
        }
        viewOutline(p, st, 0.35);
        // This pen serves the circle and, until it is selected, the rectangle. Selection swaps pen
        // and brush after the circle is drawn, so the circle stays plain.
        outlineShape(p, st.text(0.8), 0.8 * st.m.stroke);
        const double radius = 0.075 * r.width();
        p.drawEllipse(st.at(0.82, 0.66), radius, radius);
        const QRectF object = st.box(0.5, 0.26, 0.24, 0.26);
        const bool selected = t >= 0.62;
        if (selected) {
            QPen pen(st.accent(), st.m.thinStroke);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(st.accent(0.12));
        }
        p.drawRect(object);
        if (selected) {
            const double side = 2.2 * st.m.dotRadius;
            // The handles are squares of 2.2 dot radii centred on the corners. They have to come
            // after drawRect(), because fillRounded() switches the pen off.
            for (const QPointF &c : {object.topLeft(), object.topRight(), object.bottomRight(), object.bottomLeft()})
                fillRounded(p, QRectF(c.x() - side / 2, c.y() - side / 2, side, side), 0.33 * st.m.dotRadius,
                            st.accent());
        }
        const QPointF tool = toolRow(st, 0).center();
        if (t >= 0.24)
            st.dot(p, tool);
        if (selected)
            st.dot(p, object.center());
        st.click(p, tool, (t - 0.24) / 0.18);
        st.click(p, object.center(), (t - 0.62) / 0.18);
        const QPointF cursor = t < 0.24 ? lerp(st.at(0.12, 0.95), tool, ramp(t, 0.0, 0.24))
                                        : lerp(tool, object.center(), ramp(t, 0.24, 0.62));
        st.crosshair(p, cursor);
    };
}

// --- Object stack -------------------------------------------------------------

void stackRow(QPainter &p, const Stage &st, const QRectF &row, int glyph, bool held)
{
    fillRounded(p, row, 0.012 * st.r.width(), held ? st.accent(0.16 * 0.9) : st.secondary(0.08));
    const double side = 0.64 * row.height();
    const QRectF icon(in(row, 0.04, 0.18), QSizeF(side, side));
    strokeRounded(p, icon, 0.2 * side, st.secondary(0.7), 1.0);
    drawCellGlyph(p, icon, glyph, st.text(0.8), std::max(0.7 * st.m.thinStroke, 1.0));
    drawTextBar(p, in(row, 0.34, 0.5), 0.42 * row.width(), 0.22 * row.height(), st.text(0.75));
}

// Two rows change places: the held one rides the drag, the other makes room
// between two points of the drag's progress.
struct Restack
{
    // o is the eased drag progress from 0 to 1. Both tops are fractions of the frame's height,
    // ready for Stage::box().
    double o;
    bool held;
    double heldTop;
    double otherTop;
};

Restack restackAt(double t, double press, double start, double end, double from, double to, double roomFrom,
                  double roomTo)
{
    // The other row moves between the two given tops in the forward direction, the held one in
    // reverse. With from 0.14 and to 0.40 the held row starts at 0.40 and is at 0.27 when o is
    // 0.5. The other row waits until o passes roomFrom and has arrived at roomTo, so it steps
    // aside while the held row crosses it.
    const double o = t <= start ? 0.0 : t >= end ? 1.0 : smoothstep((t - start) / (end - start));
    double other = from;
    if (o >= roomTo)
        other = to;
    else if (o > roomFrom)
        other = from + (to - from) * smoothstep((o - roomFrom) / (roomTo - roomFrom));
    // held begins at press but o begins at start, so the row is lifted for a moment before it
    // moves. It is released at end, exactly when o reaches 1.
    return {o, t >= press && t < end, to - (to - from) * o, other};
}

// The lower row is dragged to the top from 0.24 to 0.6. Row B is painted first so that the held
// row passes in front of it; while lifted, the held row is also shifted 0.02 to the right.
void stackReorder(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r, 0.94);
    const Restack k = restackAt(t, 0.22, 0.24, 0.6, 0.14, 0.4, 0.35, 0.8);
    const QRectF rowB = st.box(0.04, k.otherTop, 0.5, 0.2);
    const QRectF rowA = st.box(k.held ? 0.06 : 0.04, k.heldTop, 0.5, 0.2);
    stackRow(p, st, rowB, 1, false);
    stackRow(p, st, rowA, 2, k.held);
    // The strengths of rectangle and circle swap as o rises, from 0.9 and 0.35 to 0.35 and 0.9.
    // The ranges meet without a jump, because o is 0 at t = 0.22 and 1 at 0.6.
    const double rectU = t < 0.22 ? 0.9 : t < 0.6 ? 0.35 + 0.55 * (1 - k.o) : 0.35;
    const double circleK = t < 0.22 ? 0.0 : t < 0.6 ? k.o : 1.0;
    outlineShape(p, st.text(rectU), 0.8 * st.m.stroke);
    p.drawRect(st.box(0.62, 0.3, 0.22, 0.26));
    outlineShape(p, st.text(0.35 + 0.55 * circleK), 0.8 * st.m.stroke);
    p.drawEllipse(st.at(0.82, 0.56), 0.1 * r.width(), 0.1 * r.width());
    // The middle of row A before it is lifted: 0.04 + half of 0.5, and 0.4 + half of 0.2. The
    // pointer later follows rowA itself, while the dot stays where the row was grabbed.
    const QPointF grab = st.at(0.29, 0.5);
    const QPointF cursor = t < 0.22 ? lerp(st.at(0.2, 0.9), grab, ramp(t, 0.0, 0.22))
                                    : rowA.center();
    if (t >= 0.22)
        st.dot(p, grab);
    st.click(p, grab, (t - 0.22) / 0.18);
    if (k.held)
        st.held(p, cursor);
    else if (t < 0.68)
        st.crosshair(p, cursor);
}

void drawLock(QPainter &p, const QPointF &l, double u, bool closed, const QColor &colour)
{
    if (colour.alphaF() <= 0.01)
        return;
    p.setPen(QPen(colour, std::max(0.24 * u, 1.1), Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(l.x() - 0.75 * u, l.y() - 0.05 * u, 1.5 * u, 1.05 * u), 0.2 * u, 0.2 * u);
    // Closed, the shackle is the upper half of an ellipse. Open, the same ellipse moves 0.3 u to
    // the right and 0.3 u up, and the arc starts at 20° and spans 150°. The factor 16 converts
    // degrees to Qt's units.
    if (closed)
        p.drawArc(QRectF(l.x() - 0.48 * u, l.y() - 0.95 * u, 0.96 * u, 1.2 * u), 0, 180 * 16);
    else
        p.drawArc(QRectF(l.x() - 0.18 * u, l.y() - 1.25 * u, 0.96 * u, 1.2 * u), 20 * 16, 150 * 16);
}

// Row 1 is hidden by the click at 0.3 and row 2 locked by the one at 0.62; both switch in one
// step. The name of the hidden row drops to 0.225, three tenths of its usual 0.75.
void stackEyeLock(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const Stage st = stageFor(t, palette, r, 0.9);
    QPointF eye1, lock2;
    for (int i = 0; i < 3; ++i) {
        const QRectF row = st.box(0.04, 0.12 + 0.24 * i, 0.92, 0.19);
        const bool hidden = i == 1 && t >= 0.3;
        const bool locked = i == 2 && t >= 0.62;
        fillRounded(p, row, 0.012 * r.width(), st.secondary(0.08));
        const double thick = 0.24 * row.height();
        drawTextBar(p, in(row, 0.05, 0.5), (0.38 - 0.04 * i) * row.width(), thick,
                    hidden ? st.text(0.225) : st.text(0.75));
        const QPointF eye = in(row, 0.84, 0.5);
        drawEyeSvg(p, eye, 0.26 * row.height(), hidden ? st.accent(0.9) : st.secondary(0.9), hidden ? 0.0 : 1.0);
        const QPointF lock = in(row, 0.94, 0.5);
        drawLock(p, lock, 0.22 * row.height(), locked, locked ? st.accent(0.95) : st.secondary(0.55));
        if (i == 1)
            eye1 = eye;
        if (i == 2)
            lock2 = lock;
    }
    // The targets were recorded while the rows were drawn, so the pointer follows a change of
    // layout. It rests on the eye until 0.36 before it moves on to the lock.
    QPointF cursor = t < 0.3 ? lerp(st.at(0.3, 0.92), eye1, ramp(t, 0.0, 0.3))
                             : lerp(eye1, lock2, ramp(t, 0.36, 0.62));
    if (t >= 0.3)
        st.dot(p, eye1);
    if (t >= 0.62)
        st.dot(p, lock2);
    st.click(p, eye1, (t - 0.3) / 0.18);
    st.click(p, lock2, (t - 0.62) / 0.18);
    st.crosshair(p, cursor);
}

// --- Organisation -----------------------------------------------------------

void drawOrgTabs(QPainter &p, const QRectF &r, int active, const QColor &accent, const QColor &text,
                 const QColor &other, double alpha)
{
    static const std::array<QString, 3> names = {QStringLiteral("Design Layers"), QStringLiteral("Object Types"),
                                                 QStringLiteral("Departments")};
    // The tabs are placed by a running x, since the active one is 0.46 wide and the others 0.22.
    // With two gaps of 0.02 they span 0.03 to 0.97 whichever is active; for tab 0 they start at
    // 0.03, 0.51 and 0.75.
    double x = r.x() + 0.03 * r.width();
    for (int i = 0; i < 3; ++i) {
        const bool on = i == active;
        const QRectF tab(x, r.y() + 0.03 * r.height(), (on ? 0.46 : 0.22) * r.width(),
                         (on ? 0.16 : 0.115) * r.height());
        const double radius = 0.35 * tab.height();
        // The weight has to be on the painter before drawFittedText(), which measures with the
        // painter's font. It is set anew for each tab, so the bold of the active one doesn't carry
        // over to the next.
        QFont font = p.font();
        font.setWeight(on ? QFont::Bold : QFont::Normal);
        p.setFont(font);
        if (on) {
            fillRounded(p, tab, radius, withAlpha(accent, 0.2 * alpha));
            strokeRounded(p, tab, radius, withAlpha(accent, 0.9 * alpha), 1.0);
        } else {
            strokeRounded(p, tab, radius, withAlpha(other, 0.4 * alpha), 1.0);
        }
        drawFittedText(p, inset(tab, 0.05, 0.0), names[size_t(i)],
                       on ? withAlpha(accent, alpha) : withAlpha(text, 0.75 * alpha),
                       (on ? 0.055 : 0.032) * r.height());
        x = tab.right() + 0.02 * r.width();
    }
}

struct OrgStage : Stage
{
    // A reference, so an OrgStage must not outlive the palette given to the scene. The tabs take
    // the unfaded palette colours together with e, because drawOrgTabs() applies the fade itself.
    const UiTheme::Palette &palette;

    void tabs(QPainter &p, int active) const
    {
        drawOrgTabs(p, r, active, palette.highlight, palette.text, palette.textSecondary, e);
    }
};

OrgStage orgStageFor(double t, const UiTheme::Palette &palette, const QRectF &r)
{
    return {stageFor(t, palette, r, 0.94), palette};
}

QRectF orgRow(const Stage &st, double x, double y)
{
    return st.box(x, y, 0.44, 0.18);
}

// Dragging a layer up the list brings its shape to the front. Row A starts at 0.5 and trades
// places with row B at 0.26, while in the view beside it the strengths change gradually and the
// stacking order in one step.
void orgDesignLayers(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const OrgStage st = orgStageFor(t, palette, r);
    st.tabs(p, 0);
    const Restack k = restackAt(t, 0.26, 0.28, 0.64, 0.26, 0.5, 0.3, 0.85);
    const QRectF rowB = orgRow(st, 0.03, k.otherTop);
    const QRectF rowA = orgRow(st, k.held ? 0.05 : 0.03, k.heldTop);
    for (const auto &[row, isA] : {std::pair{rowB, false}, {rowA, true}}) {
        fillRounded(p, row, 0.22 * row.height(), isA && k.held ? st.accent(0.16 * 0.9) : st.secondary(0.08));
        drawEyeSvg(p, in(row, 0.12, 0.5), 0.28 * row.height(), st.secondary(0.9), 1.0);
        drawTextBar(p, in(row, 0.26, 0.5), (isA ? 0.4 : 0.46) * row.width(), 0.26 * row.height(), st.text(0.8));
    }
    strokeRounded(p, st.box(0.52, 0.22, 0.45, 0.68), 0.02 * r.width(), st.secondary(0.35), 1.0);
    // ar belongs to the rectangle, ac to the circle. They start at 0.9 and 0.35, meet at 0.625
    // when o is 0.5, and are swapped from 0.64 on.
    double ar = 0.9, ac = 0.35;
    if (t >= 0.64) {
        ar = 0.35;
        ac = 0.9;
    } else if (k.held) {
        ar = 0.35 + 0.55 * (1 - k.o);
        ac = 0.35 + 0.55 * k.o;
    }
    auto rect = [&] {
        outlineShape(p, st.text(ar), 0.8 * st.m.stroke);
        p.drawRect(st.box(0.6, 0.36, 0.2, 0.24));
    };
    auto circle = [&] {
        outlineShape(p, st.text(ac), 0.8 * st.m.stroke);
        p.drawEllipse(st.at(0.8, 0.62), 0.1 * r.width(), 0.1 * r.width());
    };
    // What is drawn second lies in front: the rectangle during the first half of the drag, the
    // circle from o = 0.5 on, where both strengths are equal. Each lambda sets its own pen, so the
    // order can change freely.
    if (t >= 0.64 || (k.held && k.o >= 0.5)) {
        rect();
        circle();
    } else {
        circle();
        rect();
    }
    const QPointF grab = st.at(0.24, 0.59);
    const QPointF cursor = t < 0.26 ? lerp(st.at(0.16, 0.92), grab, ramp(t, 0.0, 0.26))
                                    : rowA.center();
    if (t >= 0.26)
        st.dot(p, grab);
    st.click(p, grab, (t - 0.26) / 0.18);
    if (k.held)
        st.held(p, cursor);
    else if (t < 0.72)
        st.crosshair(p, cursor);
}

// The first click changes the fill from 0.24 to 0.36, the second the outline from 0.6 to 0.72. The
// same two mixed colours go to the swatches of row 0 and to the shapes, so list and view change
// together.
void orgObjectTypes(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const OrgStage st = orgStageFor(t, palette, r);
    st.tabs(p, 1);
    const double kf = ramp(t, 0.24, 0.36), ks = ramp(t, 0.6, 0.72);
    const QColor fill = mixCol(QColor(0x96, 0x7b, 0xbf), QColor(0xdd, 0x7a, 0x5f), kf);
    const QColor stroke = mixCol(QColor(0x60, 0x50, 0x7c), QColor(0x96, 0x4a, 0x34), ks);
    const std::array<QColor, 2> otherFill = {QColor(0x5a, 0xa8, 0x9c), QColor(0x78, 0x96, 0xcd)};
    const std::array<QColor, 2> otherStroke = {QColor(0x3a, 0x76, 0x6e), QColor(0x46, 0x60, 0x96)};
    QPointF fillSwatch, strokeSwatch;
    for (int i = 0; i < 3; ++i) {
        const QRectF row = orgRow(st, 0.03, 0.24 + 0.22 * i);
        fillRounded(p, row, 0.22 * row.height(), i == 0 ? st.accent(0.14) : st.secondary(0.08));
        drawEyeSvg(p, in(row, 0.11, 0.5), 0.26 * row.height(), st.secondary(0.9), 1.0);
        drawTextBar(p, in(row, 0.22, 0.5), (0.28 - 0.03 * i) * row.width(), 0.24 * row.height(), st.text(0.8));
        const double u = 0.36 * row.height();
        // Row 0 shows the changing pair; rows 1 and 2 read fixed colours at i - 1, so each table
        // needs one entry fewer than there are rows.
        const QColor rowStroke = i == 0 ? stroke : otherStroke[size_t(i - 1)];
        const QColor rowFill = i == 0 ? fill : otherFill[size_t(i - 1)];
        const QRectF strokeBox(row.x() + 0.7 * row.width(), row.center().y() - u / 2, u, u);
        const QRectF fillBox(row.x() + 0.85 * row.width(), row.center().y() - u / 2, u, u);
        // These colours don't come from Stage and carry no envelope, so e is multiplied in by
        // hand, here and for the shapes below. Without it they would stay while the rest fades.
        strokeRounded(p, strokeBox, 0.28 * u, withAlpha(rowStroke, 0.95 * st.e), std::max(0.24 * u, 1.4));
        fillRounded(p, fillBox, 0.28 * u, withAlpha(rowFill, 0.92 * st.e));
        if (i == 0) {
            fillSwatch = fillBox.center();
            strokeSwatch = strokeBox.center();
        }
    }
    strokeRounded(p, st.box(0.52, 0.2, 0.45, 0.72), 0.02 * r.width(), st.secondary(0.35), 1.0);
    QPen pen(withAlpha(stroke, 0.95 * st.e), st.m.stroke);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(withAlpha(fill, 0.55 * st.e));
    p.drawRect(st.box(0.57, 0.28, 0.16, 0.17));
    p.drawEllipse(st.box(0.79, 0.3, 0.14, 0.15));
    p.drawPolygon(QPolygonF({st.at(0.75, 0.58), st.at(0.84, 0.78), st.at(0.66, 0.78)}));
    const QPointF cursor = t < 0.24 ? lerp(st.at(0.18, 0.92), fillSwatch, ramp(t, 0.0, 0.24))
                                    : lerp(fillSwatch, strokeSwatch, ramp(t, 0.24, 0.6));
    if (t >= 0.24)
        st.dot(p, fillSwatch);
    if (t >= 0.6)
        st.dot(p, strokeSwatch);
    st.click(p, fillSwatch, (t - 0.24) / 0.18);
    st.click(p, strokeSwatch, (t - 0.6) / 0.18);
    st.crosshair(p, cursor);
}

void orgDepartments(QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r)
{
    const OrgStage st = orgStageFor(t, palette, r);
    st.tabs(p, 2);
    static constexpr std::array<double, 3> clicks = {0.28, 0.5, 0.72};
    struct State
    {
        const char *name;
        double opacity;
        double eye;
    };
    static constexpr std::array<State, 3> states = {
        {{"Visible", 1.0, 1.0}, {"Transparent", 0.4, 0.45}, {"Hidden", 0.0, 0.0}}};
    // Three clicks on the same eye step through the states: Transparent from 0.28, Hidden from
    // 0.5, and Visible again from 0.72. Before the first click it is Visible as well. The
    // reference points into a static table.
    const State &state = t >= clicks[0] && t < clicks[1] ? states[1] : t >= clicks[1] && t < clicks[2] ? states[2]
                                                                                                        : states[0];
    QPointF eye1;
    for (int i = 0; i < 3; ++i) {
        const QRectF row = orgRow(st, 0.03, 0.24 + 0.22 * i);
        fillRounded(p, row, 0.22 * row.height(), i == 0 ? st.accent(0.16) : st.secondary(0.08));
        const QPointF eye = in(row, 0.11, 0.5);
        // Stays true after the first click, so the eye keeps the accent colour even when the state
        // is back to Visible.
        const bool changed = i == 1 && t >= clicks[0];
        drawEyeSvg(p, eye, 0.28 * row.height(), changed ? st.accent(0.9) : st.secondary(0.9),
                   changed ? state.eye : 1.0);
        // Row 1's name gets the factor 0.9, 0.54 or 0.3 for the three states, and the shapes below
        // get 0.9, 0.48 or 0.2, so a hidden object stays faintly in view.
        drawTextBar(p, in(row, 0.24, 0.5), (0.4 - 0.04 * i) * row.width(), 0.26 * row.height(),
                    st.text(i == 1 ? 0.3 + 0.6 * state.opacity : 0.8));
        if (i == 1)
            eye1 = eye;
    }
    strokeRounded(p, st.box(0.52, 0.2, 0.45, 0.72), 0.02 * r.width(), st.secondary(0.35), 1.0);
    QFont font = p.font();
    font.setWeight(QFont::Bold);
    p.setFont(font);
    drawFittedText(p, st.box(0.54, 0.22, 0.41, 0.1), QString::fromLatin1(state.name),
                   t >= clicks[0] && t < clicks[2] ? st.accent(0.95) : st.text(0.95), 0.05 * r.height());
    outlineShape(p, st.text(0.2 + 0.7 * state.opacity), 0.8 * st.m.stroke);
    p.drawRect(st.box(0.58, 0.4, 0.15, 0.15));
    p.drawEllipse(st.at(0.82, 0.5), 0.05 * r.width(), 0.05 * r.width());
    p.drawLine(st.at(0.6, 0.78), st.at(0.86, 0.66));
    for (double c : clicks) {
        if (t >= c)
            st.dot(p, eye1);
        // Marks last 0.16, less than the 0.22 between two clicks on this spot, so they don't
        // overlap.
        st.click(p, eye1, (t - c) / 0.16);
    }
    st.crosshair(p, lerp(st.at(0.22, 0.92), eye1, ramp(t, 0.0, 0.28)));
}

// --- Document controls and undo/redo ----------------------------------------

// The panels' key cap: one width for every key, wide enough for "Ctrl+Z".
// Called as (drawKeyBadge)(...): the shared badge of the same signature in
// VRO::demo would otherwise be found through Metrics and make it ambiguous.
void drawKeyBadge(QPainter &p, const QPointF &centre, const QString &text, double fade, double shown,
                const QColor &frameColour, const QColor &textColour, const Metrics &m)
{
    // For a hidden key it returns before touching the painter's pen and font, so the scene can
    // call it for both keys in every frame.
    if (!(shown > 0.001))
        return;
    const double h = m.cursorSize;
    const double hw = std::max(2.9 * h, h);
    // hw and h are half sizes around the centre: with h = 10 the cap is 58 wide and 20 high.
    const QRectF cap(centre.x() - hw, centre.y() - h, 2 * hw, 2 * h);
    p.setPen(QPen(withAlpha(frameColour, shown * fade), std::max(0.8 * m.thinStroke, 1.0)));
    p.setBrush(withAlpha(frameColour, 0.12 * fade * shown));
    p.drawRoundedRect(cap, 0.4 * h, 0.4 * h);
    QFont font = p.font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(std::max(0.8 * h, 6.0));
    p.setFont(font);
    p.setPen(withAlpha(textColour, shown * fade));
    p.drawText(cap, Qt::AlignCenter, text);
}

ToolDemoScene::Painter makeDocumentControlsPanelDemo()
{
    return [](QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const Stage st = stageFor(t, palette, r, 0.94);
        // pp is the weight of the paperwork side and dd the rest to 1. Tabs and page contents read
        // the same pair, so they change in step from 0.44 to 0.66, just after the click at 0.42.
        const double pp = ramp(t, 0.44, 0.66), dd = 1 - pp;
        const QRectF design = st.box(0.04, 0.07, 0.38, 0.14), paper = st.box(0.53, 0.07, 0.43, 0.14);
        for (const auto &[tab, w, title] :
             {std::tuple{design, dd, QStringLiteral("Design")}, {paper, pp, QStringLiteral("Paperwork")}}) {
            emphasisTab(p, st, tab, w);
            QFont font = p.font();
            font.setWeight(w > 0.5 ? QFont::Bold : QFont::Normal);
            p.setFont(font);
            drawFittedText(p, inset(tab, 0.08, 0.0), title, w > 0.5 ? st.accent() : st.text(0.8), 0.42 * tab.height());
        }
        const double y = design.center().y();
        const QPointF head(paper.left() - 0.008 * r.width(), y);
        p.setPen(QPen(st.secondary(0.7), std::max(0.7 * st.m.thinStroke, 1.0), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(design.right() + 0.008 * r.width(), y), head);
        p.drawLine(head, head + QPointF(-0.022 * r.width(), -0.016 * r.height()));
        p.drawLine(head, head + QPointF(-0.022 * r.width(), 0.016 * r.height()));
        const QRectF view = st.box(0.07, 0.3, 0.86, 0.62);
        strokeRounded(p, view, 0.02 * r.width(), st.secondary(0.4), 1.0);
        // Each page is left out once it has faded away, so at either end just one is drawn; during
        // the change both overlap in the same view.
        if (pp < 0.999) {
            outlineShape(p, st.text(0.85 * dd), 0.85 * st.m.stroke);
            p.drawRect(st.box(0.17, 0.42, 0.24, 0.24));
            p.drawEllipse(st.at(0.66, 0.62), 0.1 * r.width(), 0.1 * r.width());
        }
        if (pp > 0.001) {
            const QRectF sheet = inset(view, 0.11, 0.09);
            fillRounded(p, sheet, 0.006 * r.width(), st.text(0.05 * pp));
            strokeRounded(p, sheet, 0.006 * r.width(), st.text(0.7 * pp), 1.0);
            const double k = 0.7 * pp;
            outlineShape(p, st.text(k), 0.7 * st.m.stroke);
            p.drawRect(QRectF(in(sheet, 0.12, 0.16), QSizeF(0.4 * sheet.width(), 0.4 * sheet.height())));
            const QRectF block(in(sheet, 0.58, 0.74), QSizeF(0.38 * sheet.width(), 0.2 * sheet.height()));
            strokeRounded(p, block, 0.004 * r.width(), st.text(k), 1.0);
            // The lines reuse the pen strokeRounded() has just set. At or below this alpha that
            // call returns early and leaves the previous pen, so the two limits have to match.
            if (st.text(k).alphaF() > 0.01) {
                p.drawLine(in(block, 0, 1.0 / 3), in(block, 1, 1.0 / 3));
                p.drawLine(in(block, 0, 2.0 / 3), in(block, 1, 2.0 / 3));
            }
            drawTextBar(p, in(block, 0.1, 1.0 / 6), 0.55 * block.width(), 0.13 * block.height(), st.secondary(k));
        }
        const QPointF target = paper.center();
        if (t >= 0.42)
            st.dot(p, target);
        st.click(p, target, (t - 0.42) / 0.18);
        if (t < 0.72)
            st.crosshair(p, lerp(st.at(0.3, 0.95), target, ramp(t, 0.0, 0.42)));
    };
}

ToolDemoScene::Painter makeUndoRedoPanelDemo()
{
    return [](QPainter &p, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const Stage st = stageFor(t, palette, r, 0.94);
        strokeRounded(p, st.box(0.42, 0.1, 0.54, 0.82), 0.02 * r.width(), st.secondary(0.35), 1.0);
        // Undo takes away the triangle at 0.18 and then the circle at 0.38. Redo brings them back
        // in the opposite order, the circle at 0.6 and the triangle at 0.8. The rectangle stays
        // throughout.
        const bool triangle = t < 0.18 || t >= 0.8;
        const bool circle = t < 0.38 || t >= 0.6;
        // Counts 0, 1, 2, 1, 0 over the same four times as the flags above; these three lines have
        // to be changed together.
        const int undone = t < 0.18 ? 0 : t < 0.38 ? 1 : t < 0.6 ? 2 : t < 0.8 ? 1 : 0;
        QPen pen(st.text(0.85), 0.85 * st.m.stroke, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (st.e > 0.02) {
            p.drawRect(st.box(0.5, 0.2, 0.17, 0.18));
            if (circle)
                p.drawEllipse(st.at(0.82, 0.36), 0.065 * r.width(), 0.065 * r.width());
            if (triangle)
                p.drawPolygon(QPolygonF({st.at(0.62, 0.58), st.at(0.78, 0.8), st.at(0.52, 0.8)}));
        }
        for (int j = 0; j < 3; ++j) {
            const QRectF row = st.box(0.05, 0.12 + 0.19 * j, 0.31, 0.15);
            // The list has the newest step on top, so the first rows are the ones taken back, and
            // they are drawn dimmer. The chevron stands at the first row still in effect: with
            // undone = 2 that is row 2.
            const bool done = j >= undone;
            fillRounded(p, row, 0.012 * r.width(), st.secondary(done ? 0.1 : 0.06));
            drawTextBar(p, in(row, 0.1, 0.5), 0.74 * row.width(), 0.24 * row.height(),
                        done ? st.text(0.8) : st.secondary(0.4));
            if (j == undone)
                drawChevron(p, QPointF(row.left() - 0.14 * row.width(), row.center().y()), 0.3 * row.height(),
                            st.accent(), 0.0, std::max(st.m.thinStroke, 1.2));
        }
        // Both keys share one place. Their ranges meet at 0.6 without overlapping, so one is shown
        // at a time: Ctrl+Z over both undo steps, Ctrl+Y over both redo steps.
        const QPointF centre = st.at(0.69, 0.95);
        (drawKeyBadge)(p, centre, QStringLiteral("Ctrl+Z"), st.e, t >= 0.18 && t < 0.6 ? 1.0 : 0.0, palette.highlight,
                   palette.text, st.m);
        (drawKeyBadge)(p, centre, QStringLiteral("Ctrl+Y"), st.e, t >= 0.6 && t < 0.97 ? 1.0 : 0.0, palette.highlight,
                   palette.text, st.m);
    };
}

} // namespace

// The dock names are written out as literals, so renaming a dock means changing its key here as
// well. Chapters name their painter functions directly, while the single scenes come from make
// functions that return a painter.
void registerPanelDemos(ToolDemoRegistry &registry)
{
    const QString prefix = QStringLiteral("panel-help:");
    registry.registerScene(
        prefix + QStringLiteral("dock-object-attributes"),
        chapteredDemoScene({
            {objectAttributesSelect, 3000, QStringLiteral("Select an object — its attributes appear here")},
            {objectAttributesEdit, 4200,
             QStringLiteral("Type into a field or pick from a dropdown — the object updates")},
        }));
    registry.registerScene(prefix + QStringLiteral("dock-library"),
                           chapteredDemoScene({
                               {libraryBrowse, 3000, QStringLiteral("Pick a folder — the grid shows its assets")},
                               {libraryDoubleClickPlace, 3000,
                                QStringLiteral("Double-click a symbol to place it on the canvas")},
                               {libraryTextureFill, 3400, QStringLiteral("Drag a texture onto a shape to fill it")},
                           }));
    registry.registerScene(
        prefix + QStringLiteral("dock-project-objects"),
        chapteredDemoScene({
            {sceneObjectsLive, 3000, QStringLiteral("Every object in the document, listed live")},
            {sceneObjectsExpand, 3200, QStringLiteral("Expand an object to inspect its attributes")},
        }));
    // These chapters pass empty captions; the scenes draw the title of the active tab themselves.
    registry.registerScene(prefix + QStringLiteral("dock-object-organization"),
                           chapteredDemoScene({
                               {orgDesignLayers, 5760, {}},
                               {orgObjectTypes, 6080, {}},
                               {orgDepartments, 5760, {}},
                           }));
    registry.registerScene(
        prefix + QStringLiteral("dock-toolbox"),
        chapteredDemoScene({
            {toolboxPickToolset, 4000, QStringLiteral("Switch toolsets — Drawing, Lighting… — and the tools change")},
            {toolboxActivateTool, 4600,
             QStringLiteral("Activate a tool, then draw it in the view — here, a circle")},
        }));
    registry.registerScene(prefix + QStringLiteral("dock-basic-tools"),
                           plainDemoScene(makeBasicToolsPanelDemo(), 3600,
                                          QStringLiteral("Pick Select, then click an object in the view to select it")));
    registry.registerScene(prefix + QStringLiteral("dock-snapping"),
                           chapteredDemoScene({
                               {snappingToggle, 2800, QStringLiteral("Tick the snap types you want active")},
                               {snappingInAction, 3200,
                                QStringLiteral("The cursor locks onto snap points while you draw")},
                           }));
    registry.registerScene(prefix + QStringLiteral("dock-object-stack"),
                           chapteredDemoScene({
                               {stackReorder, 3400, QStringLiteral("Drag rows to restack — the top row is in front")},
                               {stackEyeLock, 3000, QStringLiteral("The eye hides an object, the lock protects it")},
                           }));
    registry.registerScene(prefix + QStringLiteral("dock-undo-redo"),
                           plainDemoScene(makeUndoRedoPanelDemo(), 5200,
                                          QStringLiteral("Ctrl+Z removes objects from the view — Ctrl+Y adds them back")));
    registry.registerScene(prefix + QStringLiteral("dock-document-controls"),
                           plainDemoScene(makeDocumentControlsPanelDemo(), 4200,
                                          QStringLiteral("Switch between design & paperwork modes")));
}

} // namespace VRO
