// Text, data tags, title block and the leader with a note. Text is never
// drawn as characters: placeholder lines stand for it.
#include "widgets/help/DemoPieces.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

using namespace demo;

// Draws n lines one after another as progress goes from 0 to 1. With n = 2 and progress 0.75, the
// first line gets 1.5, clamped to a full stroke, and the second gets 0.5. A count of zero or less
// returns before the division by n.
void drawTextLines(QPainter &painter, const QRectF &rect, int n, double progress, double width, const QColor &colour)
{
    if (n <= 0)
        return;
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    const double h = rect.height() / n;
    for (int i = 0; i < n; ++i) {
        const double f = std::clamp(progress * n - i, 0.0, 1.0);
        // Lines fill in order, so the first one not yet begun ends the loop.
        if (!(f > 0.0))
            break;
        // The last line stops at 60 % of the width, like the end of a paragraph; with n = 1 that
        // is the only line.
        const double full = i == n - 1 ? 0.6 * rect.width() : rect.width();
        const double y = rect.y() + (i + 0.5) * h;
        painter.drawLine(QPointF(rect.x(), y), QPointF(rect.x() + f * full, y));
    }
}

void outline(QPainter &painter, const QRectF &rect, const QColor &colour, double width)
{
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
}

// The window in which a note's text is written. It opens while the boxes of both callers are still
// growing, as their growth runs until 0.74.
double writing(double t)
{
    return ramp(t, 0.62, 0.92);
}

ToolDemoScene::Painter makeTextDemo()
{
    // The closure captures nothing and works out the whole picture from t, so no state passes from
    // frame to frame. The stages are the move to the first corner, the dashed drag from 0.1, the
    // finished box from 0.34 and the typing from 0.4 to 0.88.
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const double a = fade(t, 0.94);
        const Metrics m = metricsFor(r);
        const QColor text = withAlpha(palette.text, a);
        const QColor accent = withAlpha(palette.highlight, a);
        const QPointF c1 = at(r, 0.2, 0.28), c2 = at(r, 0.84, 0.66);
        // The second ramp starts 0.02 after the first ends, which rests the cursor on the corner
        // where it clicks.
        const QPointF cursor = t < 0.1 ? lerp(at(r, 0.06, 0.12), c1, ramp(t, 0.0, 0.1)) : lerp(c1, c2, ramp(t, 0.12, 0.34));
        if (t >= 0.1 && t < 0.34) {
            painter.setPen(QPen(accent, m.thinStroke, Qt::DashLine));
            painter.setBrush(withAlpha(palette.highlight, 0.07 * a));
            painter.drawRect(QRectF(c1, cursor).normalized());
        }
        if (t >= 0.34) {
            const QRectF box = QRectF(c1, c2).normalized();
            outline(painter, box, text, m.stroke);
            const double p = 0.06 * box.width();
            const double usable = box.width() - 2 * p;
            const double pitch = (box.height() - 2 * p) / 3;
            const double typed = ramp(t, 0.4, 0.88);
            // Typing is counted in rows: at typed = 0.5, rows is 1.5, so row 0 is full, row 1 is
            // half written and row 2 has not begun.
            const double rows = 3 * typed;
            auto rowLength = [&](int i) { return i < 2 ? usable : 0.6 * usable; };
            auto rowY = [&](int i) { return box.top() + p + (i + 0.5) * pitch; };
            painter.setPen(QPen(text, m.stroke, Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 3 && rows - i > 0; ++i)
                painter.drawLine(QPointF(box.left() + p, rowY(i)),
                                 QPointF(box.left() + p + std::clamp(rows - i, 0.0, 1.0) * rowLength(i), rowY(i)));
            // These defaults hold the caret at the end of the last row once typing is complete,
            // when the floor of rows would be 3, one past the last index.
            int row = 2;
            double f = 1.0;
            if (typed < 1.0) {
                row = std::min(int(std::floor(rows)), 2);
                f = std::clamp(rows - row, 0.0, 1.0);
            }
            // The fractional part of 9t gives nine blinks per run, lit for the first 60 % of each:
            // t = 0.5 gives 0.5 and shows the caret, t = 0.52 gives 0.68 and hides it.
            const double blink = 9 * t - std::floor(9 * t);
            if (blink < 0.6) {
                const double x = box.left() + p + f * rowLength(row);
                const double y = rowY(row);
                const double half = 0.36 * pitch, serif = 0.126 * pitch;
                painter.setPen(QPen(accent, m.thinStroke, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(QPointF(x, y - half), QPointF(x, y + half));
                painter.drawLine(QPointF(x - serif, y - half), QPointF(x + serif, y - half));
                painter.drawLine(QPointF(x - serif, y + half), QPointF(x + serif, y + half));
            }
        }
        if (t >= 0.1)
            drawDot(painter, c1, m.dotRadius, accent);
        if (t >= 0.34)
            drawDot(painter, c2, m.dotRadius, accent);
        // The ratio is passed on unclamped: it is negative before the click, 0.5 at t = 0.19 and
        // above 1 from t = 0.28.
        drawClick(painter, c1, (t - 0.1) / 0.18, m.clickRadius, accent);
        drawClick(painter, c2, (t - 0.34) / 0.18, m.clickRadius, accent);
        if (t < 0.4)
            drawCrosshair(painter, cursor, m.cursorSize, accent);
    };
}

// A box that grows from a point to its final rectangle, fading in as it does.
QRectF grownFrom(const QPointF &from, const QRectF &final, double g)
{
    // Both corners leave the same point, so the size is g times the final one wherever that point
    // lies. From (10, 10) towards the corners (20, 0) and (40, 10), g = 0.5 gives (15, 5) and (25,
    // 10).
    return QRectF(lerp(from, final.topLeft(), g), lerp(from, final.bottomRight(), g)).normalized();
}

// Two clocks run here: g, the growth of the box, also sets the opacity, while t drives the
// writing. The inset is 12 % of the width on all four sides, so it grows with the box.
void drawNote(QPainter &painter, const QRectF &note, double t, double g, const QColor &textColour, double a,
              const Metrics &m)
{
    const QColor ink = withAlpha(textColour, g * a);
    outline(painter, note, ink, m.stroke);
    const double inset = 0.12 * note.width();
    drawTextLines(painter, note.adjusted(inset, inset, -inset, -inset), 2, writing(t), m.stroke, ink);
}

ToolDemoScene::Painter makeDataTagsDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const double a = fade(t, 0.94);
        const Metrics m = metricsFor(r);
        const QColor accent = withAlpha(palette.highlight, a);
        const QRectF object(at(r, 0.16, 0.46), at(r, 0.4, 0.74));
        const QPointF oc = object.center();
        const QPointF tag = at(r, 0.58, 0.44);
        // This point is both the leader's tip and the cursor's position after 0.16, so the
        // crosshair seems to pull the line to the tag.
        const QPointF end = lerp(oc, tag, ramp(t, 0.19, 0.52));
        const QPointF cursor = t < 0.16 ? lerp(at(r, 0.08, 0.26), oc, ramp(t, 0.0, 0.16)) : end;
        outline(painter, object, withAlpha(palette.text, a), m.stroke);
        if (t >= 0.16) {
            painter.setPen(QPen(accent, m.thinStroke, Qt::SolidLine, Qt::RoundCap));
            painter.drawLine(oc, end);
        }
        if (t > 0.54) {
            const double g = ramp(t, 0.54, 0.74);
            const QRectF final(at(r, 0.58, 0.18), at(r, 0.88, 0.44));
            // The tag point is the final rectangle's lower left corner. It stays fixed while the
            // box grows up and to the right, so the leader remains attached.
            const QRectF grown(QPointF(tag.x(), tag.y() + g * (final.top() - tag.y())),
                               QPointF(tag.x() + g * (final.right() - tag.x()), tag.y()));
            drawNote(painter, grown, t, g, palette.text, a, m);
        }
        drawDot(painter, oc, m.dotRadius, accent);
        if (t >= 0.52)
            drawDot(painter, tag, m.dotRadius, accent);
        // One ring at a time is enough: by 0.52 the first click's ratio has reached 2, far beyond
        // its end.
        if (t < 0.52)
            drawClick(painter, oc, (t - 0.16) / 0.18, m.clickRadius, accent);
        else
            drawClick(painter, tag, (t - 0.52) / 0.18, m.clickRadius, accent);
        if (t < 0.58)
            drawCrosshair(painter, cursor, m.cursorSize, accent);
    };
}

ToolDemoScene::Painter makeTitleBlockDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const double a = fade(t, 0.90);
        const Metrics m = metricsFor(r);
        const QColor text = withAlpha(palette.text, a);
        const QColor accent = withAlpha(palette.highlight, a);
        // The block sits inside the sheet's lower right corner, 0.04 of the area from the sheet's
        // right and bottom edges.
        const QRectF final(at(r, 0.54, 0.72), at(r, 0.9, 0.88));
        const QPointF cc = final.center();
        const QPointF cursor = lerp(at(r, 0.3, 0.4), cc, ramp(t, 0.0, 0.16));
        outline(painter, QRectF(at(r, 0.06, 0.08), at(r, 0.94, 0.92)), withAlpha(palette.text, 0.35 * a), m.stroke);
        // While being placed, the block is a thin accent outline spreading from its centre, the
        // clicked point. At 0.56 it changes to the text colour and gains its compartments in one
        // step.
        if (t >= 0.16 && t < 0.56) {
            outline(painter, grownFrom(cc, final, ramp(t, 0.16, 0.56)), accent, m.thinStroke);
        } else if (t >= 0.56) {
            outline(painter, final, text, m.stroke);
            const double divider = final.x() + 0.62 * final.width();
            const double middle = final.y() + 0.5 * final.height();
            painter.setPen(QPen(text, m.stroke));
            painter.drawLine(QPointF(divider, final.top()), QPointF(divider, final.bottom()));
            painter.drawLine(QPointF(divider, middle), QPointF(final.right(), middle));
            // Padding follows the block's height: at 50, d is 9, so the upper right cell keeps 4.5
            // from the top edge and 3.6 from the middle line.
            const double d = 0.18 * final.height();
            drawTextLines(painter, QRectF(QPointF(final.x() + d, final.y() + d), QPointF(divider - d, final.bottom() - d)),
                          2, 1.0, m.stroke, text);
            drawTextLines(painter,
                          QRectF(QPointF(divider + d / 2, final.y() + d / 2),
                                 QPointF(final.right() - d / 2, middle - 0.4 * d)),
                          1, 1.0, m.stroke, text);
            drawTextLines(painter,
                          QRectF(QPointF(divider + d / 2, middle + 0.4 * d),
                                 QPointF(final.right() - d / 2, final.bottom() - d / 2)),
                          1, 1.0, m.stroke, text);
        }
        drawDot(painter, cc, m.dotRadius, accent);
        drawClick(painter, cc, (t - 0.16) / 0.18, m.clickRadius, accent);
        if (t < 0.22)
            drawCrosshair(painter, cursor, m.cursorSize, accent);
    };
}

ToolDemoScene::Painter makeAnnotationDemo()
{
    return [](QPainter &painter, double t, const UiTheme::Palette &palette, const QRectF &r) {
        const double a = fade(t, 0.94);
        const Metrics m = metricsFor(r);
        const QColor accent = withAlpha(palette.highlight, a);
        const QPointF anchor = at(r, 0.26, 0.68), b = at(r, 0.64, 0.36);
        const QPointF end = lerp(anchor, b, ramp(t, 0.18, 0.5));
        const QPointF cursor = t < 0.14 ? lerp(at(r, 0.12, 0.52), anchor, ramp(t, 0.0, 0.14)) : end;
        if (t >= 0.14) {
            painter.setPen(QPen(accent, m.thinStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // Without a brush the arrowhead stays an open V instead of a filled triangle.
            painter.setBrush(Qt::NoBrush);
            painter.drawLine(anchor, end);
            const QPointF back = anchor - end;
            const double length = std::hypot(back.x(), back.y());
            // Until the leader leaves the anchor its length is 0 and it has no direction; skipping
            // the head avoids dividing by zero.
            if (length >= 1e-6) {
                const QPointF dir = back / length;
                // The head points at the anchor, its wings trailing along the leader. With the
                // anchor at (0, 0), end at (30, 40) and cursorSize 10, dir is (-0.6, -0.8), base
                // is (6, 8) and the wings end at (10.4, 4.7) and (1.6, 11.3).
                const QPointF base = anchor - m.cursorSize * dir;
                const QPointF wing = 0.55 * m.cursorSize * QPointF(-dir.y(), dir.x());
                QPainterPath head(base + wing);
                head.lineTo(anchor);
                head.lineTo(base - wing);
                painter.drawPath(head);
            }
        }
        if (t > 0.5) {
            const double g = ramp(t, 0.5, 0.74);
            // The leader's end lies just inside the final rectangle, near its lower left corner,
            // so the note opens around it.
            drawNote(painter, grownFrom(b, QRectF(at(r, 0.62, 0.16), at(r, 0.9, 0.4)), g), t, g, palette.text, a, m);
        }
        drawDot(painter, anchor, m.dotRadius, accent);
        drawClick(painter, anchor, (t - 0.14) / 0.18, m.clickRadius, accent);
        if (t < 0.2)
            drawCrosshair(painter, cursor, m.cursorSize, accent);
    };
}

} // namespace

void registerAnnotationDemos(ToolDemoRegistry &registry)
{
    // Each scene is registered under the resource path of an icon, so these strings are keys and
    // have to follow an icon that is moved or renamed.
    registry.registerScene(QStringLiteral(":/icons/tools/drawing/Text.svg"),
                           plainDemoScene(makeTextDemo(), 4000, QStringLiteral("Drag a text box, then type")));
    registry.registerScene(
        QStringLiteral(":/icons/tools/drawing/DataTags.svg"),
        plainDemoScene(makeDataTagsDemo(), 3600, QStringLiteral("Click an object, then place the tag")));
    registry.registerScene(QStringLiteral(":/icons/tools/paperwork/TitleBlock.svg"),
                           plainDemoScene(makeTitleBlockDemo(), 3200, QStringLiteral("Place a title block")));
    registry.registerScene(QStringLiteral(":/icons/tools/paperwork/Annotation.svg"),
                           plainDemoScene(makeAnnotationDemo(), 3800, QStringLiteral("Draw a leader, add a note")));
}

} // namespace VRO
