#include "widgets/help/DemoPieces.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace VRO::demo {

Metrics metricsFor(const QRectF &frame)
{
    const double s = std::min(frame.width(), frame.height());
    return {std::max(0.02 * s, 2.0), std::max(0.016 * s, 1.5), std::max(0.095 * s, 8.0), std::max(0.024 * s, 2.4),
            std::max(0.13 * s, 10.0)};
}

double smoothstep(double x)
{
    return x * x * (3.0 - 2.0 * x);
}

double fade(double t, double fadeOutStart)
{
    if (t <= 0.0 || t >= 1.0)
        return 0.0;
    if (t < 0.05)
        return smoothstep(t / 0.05);
    if (t <= fadeOutStart)
        return 1.0;
    return 1.0 - smoothstep((t - fadeOutStart) / (1.0 - fadeOutStart));
}

QColor withAlpha(QColor colour, double factor)
{
    colour.setAlphaF(float(std::clamp(colour.alphaF() * factor, 0.0, 1.0)));
    return colour;
}

QPointF at(const QRectF &frame, double a, double b)
{
    return {frame.x() + a * frame.width(), frame.y() + b * frame.height()};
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
    if (phase < 0.0 || phase > 1.0)
        return;
    painter.setPen(QPen(withAlpha(colour, 1.0 - phase), 1.6));
    painter.setBrush(Qt::NoBrush);
    const double r = smoothstep(phase) * radius;
    painter.drawEllipse(centre, r, r);
}

void drawDot(QPainter &painter, const QPointF &centre, double radius, const QColor &colour)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace VRO::demo
