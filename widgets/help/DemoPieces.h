#pragma once

#include <QColor>

class QPainter;
class QPointF;
class QRectF;

// What every help demonstration painter is built from: eased time, sizes
// from the frame, and the pointer, click and point marks.
namespace VRO::demo {

struct Metrics
{
    double stroke;
    double preview;
    double crosshairArm;
    double dotRadius;
    double clickRadius;
};

// Sizes follow the frame's smaller side, each with a floor.
Metrics metricsFor(const QRectF &frame);

// x² (3 - 2x), for x already in [0, 1].
double smoothstep(double x);
// 0 → 1 over the first 5 % of the loop, 1 → 0 from fadeOutStart to 1.
double fade(double t, double fadeOutStart);

QColor withAlpha(QColor colour, double factor);
// The point at fractions (a, b) of the frame.
QPointF at(const QRectF &frame, double a, double b);

void drawCrosshair(QPainter &painter, const QPointF &centre, double arm, const QColor &colour);
// A ring that spreads and fades over phase 0..1; nothing outside it.
void drawClick(QPainter &painter, const QPointF &centre, double phase, double radius, QColor colour);
void drawDot(QPainter &painter, const QPointF &centre, double radius, const QColor &colour);

} // namespace VRO::demo
