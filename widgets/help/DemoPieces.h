#pragma once

#include <QColor>

class QPainter;
class QPointF;
class QRectF;
class QString;

// What every help demonstration painter is built from: eased time, sizes
// from the frame, and the pointer, click and point marks.
namespace VRO::demo {

struct Metrics
{
    double stroke;
    double thinStroke;
    double cursorSize;
    double dotRadius;
    double clickRadius;
};

// Sizes follow the frame's smaller side, each with a floor.
Metrics metricsFor(const QRectF &frame);

// x² (3 - 2x), for x already in [0, 1].
double smoothstep(double x);
// 0 up to a, 1 from b, eased between.
double ramp(double t, double a, double b);
// 0 → 1 over the first 5 % of the loop, 1 → 0 from fadeOutStart to 1.
double fade(double t, double fadeOutStart);
// The same envelope with its own fade-in end.
double envelope(double t, double inEnd, double outStart);

QColor withAlpha(QColor colour, double factor);
// The point at fractions (a, b) of the frame.
QPointF at(const QRectF &frame, double a, double b);
QPointF lerp(const QPointF &a, const QPointF &b, double k);

void drawCrosshair(QPainter &painter, const QPointF &centre, double arm, const QColor &colour);
// A ring that spreads and fades over phase 0..1; nothing outside it.
void drawClick(QPainter &painter, const QPointF &centre, double phase, double radius, QColor colour);
// The pointer with its button held: ring and dot, then the crosshair.
void drawHeldCursor(QPainter &painter, const QPointF &centre, double arm, double r, const QColor &colour);
void drawDot(QPainter &painter, const QPointF &centre, double radius, const QColor &colour);
// A key cap with its name, for a key held during a gesture; nothing at a
// visibility of 0.001 or less.
void drawKeyBadge(QPainter &painter, const QPointF &centre, const QString &label, double opacity,
                  double visibility, const QColor &frameColour, const QColor &textColour, const Metrics &m);

} // namespace VRO::demo
