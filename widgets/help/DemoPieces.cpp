/*
 * Turns a loop phase and a frame rectangle into eased values, painter positions and pointer marks.
 * A demonstration takes its sizes from metricsFor, places things with at and lerp, and times them
 * with ramp and fade, which both ease through smoothstep. The drawing helpers keep no state, but
 * they change the pen and brush of the painter they are given, so a caller has to set its own
 * again afterwards.
 */
#include "widgets/help/DemoPieces.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace VRO::demo {

Metrics metricsFor(const QRectF &frame)
{
    // In a 200 by 120 frame s is 120, so stroke is 2.4 and cursorSize 11.4; at s = 50 the floors
    // 2.0 and 8.0 take over.
    const double s = std::min(frame.width(), frame.height());
    return {std::max(0.02 * s, 2.0), std::max(0.016 * s, 1.5), std::max(0.095 * s, 8.0), std::max(0.024 * s, 2.4),
            std::max(0.13 * s, 10.0)};
}

double smoothstep(double x)
{
    return x * x * (3.0 - 2.0 * x);
}

double ramp(double t, double a, double b)
{
    // Also answers NaN with 0, so a broken clock draws the start of a phase.
    if (!(t > a))
        return 0.0;
    // With b at or below a, this test catches whatever passed the first, so the ramp becomes a
    // step and the division below never sees a zero or negative span.
    if (t >= b)
        return 1.0;
    return smoothstep((t - a) / (b - a));
}

double envelope(double t, double inEnd, double outStart)
{
    if (!(t > 0.0) || t >= 1.0)
        return 0.0;
    if (t < inEnd)
        return smoothstep(t / inEnd);
    if (t <= outStart)
        return 1.0;
    // Reached only when outStart < t < 1, so the divisor is positive.
    return 1.0 - smoothstep((t - outStart) / (1.0 - outStart));
}

double fade(double t, double fadeOutStart)
{
    return envelope(t, 0.05, fadeOutStart);
}

QColor withAlpha(QColor colour, double factor)
{
    // Scales the alpha the colour already has, so factors multiply: 0.5 faded by 0.5 gives 0.25. A
    // NaN product ends as 0.
    const double a = colour.alphaF() * factor;
    colour.setAlphaF(float(a > 0.0 ? std::min(a, 1.0) : 0.0));
    return colour;
}

QPointF at(const QRectF &frame, double a, double b)
{
    return {frame.x() + a * frame.width(), frame.y() + b * frame.height()};
}

QPointF lerp(const QPointF &a, const QPointF &b, double k)
{
    return a + k * (b - a);
}

void drawCrosshair(QPainter &painter, const QPointF &p, double arm, const QColor &colour)
{
    if (colour.alphaF() <= 0.01)
        return;
    QPen pen(colour, 1.4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const double inner = 0.35 * arm;
    painter.drawLine(QPointF(p.x() - arm, p.y()), QPointF(p.x() - inner, p.y()));
    painter.drawLine(QPointF(p.x() + inner, p.y()), QPointF(p.x() + arm, p.y()));
    painter.drawLine(QPointF(p.x(), p.y() - arm), QPointF(p.x(), p.y() - inner));
    painter.drawLine(QPointF(p.x(), p.y() + inner), QPointF(p.x(), p.y() + arm));
}

void drawClick(QPainter &painter, const QPointF &centre, double phase, double radius, QColor colour)
{
    // Callers pass (t - click) / 0.18 unchecked, so this test hides the ring before the click and
    // after its time; NaN fails it too.
    if (!(phase >= 0.0 && phase <= 1.0))
        return;
    painter.setPen(QPen(withAlpha(colour, 1.0 - phase), 1.6));
    painter.setBrush(Qt::NoBrush);
    const double r = smoothstep(phase) * radius;
    painter.drawEllipse(centre, r, r);
}

void drawHeldCursor(QPainter &painter, const QPointF &centre, double arm, double r, const QColor &colour)
{
    painter.setPen(QPen(colour, 1.3, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 1.9 * r, 1.9 * r);
    drawDot(painter, centre, r, colour);
    drawCrosshair(painter, centre, arm, colour);
}

void drawDot(QPainter &painter, const QPointF &centre, double radius, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
}

void drawKeyBadge(QPainter &painter, const QPointF &centre, const QString &label, double opacity,
                  double visibility, const QColor &frameColour, const QColor &textColour, const Metrics &m)
{
    if (!(visibility > 0.001))
        return;
    const double k = opacity * visibility;
    const double hh = 1.05 * m.cursorSize;
    // "Ctrl" gives 2.18 cursor sizes of half width; a single letter gives 0.92, so hh wins and the
    // cap stays square.
    const double hw = std::max((0.42 * double(label.size()) + 0.5) * m.cursorSize, hh);
    const QRectF cap(centre.x() - hw, centre.y() - hh, 2 * hw, 2 * hh);
    painter.setPen(QPen(withAlpha(frameColour, k), std::max(0.8 * m.thinStroke, 1.0)));
    painter.setBrush(withAlpha(frameColour, 0.12 * k));
    painter.drawRoundedRect(cap, 0.4 * hh, 0.4 * hh);
    QFont font = painter.font();
    font.setWeight(QFont::Bold);
    font.setPointSizeF(std::max(0.85 * hh, 6.0));
    painter.setFont(font);
    painter.setPen(withAlpha(textColour, k));
    painter.drawText(cap, Qt::AlignCenter, label);
}

} // namespace VRO::demo
