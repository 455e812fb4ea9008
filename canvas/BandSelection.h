#pragma once

#include <QPointF>
#include <QRectF>

namespace VRO {

struct CanvasCamera;

// The rubber band of a drag over empty canvas: where it began and reached,
// and whether it replaces, adds to or takes from the selection. Drawn right
// to left on screen it picks what it crosses, else only what it holds.
class BandSelection
{
public:
    enum Mode { Replace, Add, Remove };

    void begin(const QPointF &world, Mode mode);
    // False when no band runs.
    bool extendTo(const QPointF &world);
    // Ends the band; its corners stay readable, its mode is Replace again.
    void end();

    bool active() const { return running; }
    Mode mode() const { return how; }
    QPointF start() const { return from; }
    QPointF current() const { return to; }
    QRectF rect() const { return QRectF(from, to).normalized(); }
    bool crossing(const CanvasCamera &camera) const;

private:
    bool running = false;
    Mode how = Replace;
    QPointF from;
    QPointF to;
};

} // namespace VRO
