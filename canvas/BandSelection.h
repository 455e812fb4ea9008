#pragma once

#include "scene/data/document/UniqueId.h"

#include <QPointF>
#include <QRectF>

namespace VRO {

struct CanvasCamera;
class DocumentObject;

// Locked by itself or by its design layer: a band never picks it, and a drag
// that starts over it draws a band.
bool lockedOnPlan(const DocumentObject *object);

// The rubber band of a drag over empty canvas: where it began and reached,
// and whether it replaces, adds to or takes from the selection. Drawn right
// to left on screen it picks what it crosses, else only what it holds.
class BandSelection
{
public:
    enum Mode { Replace, Add, Remove };

    // `under` is the locked object the press was on: a click that draws no
    // band selects it.
    void begin(const QPointF &world, Mode mode, const UniqueId &under = UniqueId::createNull());
    // False when no band runs.
    bool extendTo(const QPointF &world);
    // Ends the band; its corners stay readable, its mode is Replace again.
    void end();

    bool active() const { return running; }
    Mode mode() const { return how; }
    QPointF start() const { return from; }
    QPointF current() const { return to; }
    QRectF rect() const { return QRectF(from, to).normalized(); }
    const UniqueId &pressedOn() const { return lockedUnder; }
    // Under a few pixels on screen: a click rather than a band.
    bool isClick(const CanvasCamera &camera) const;
    bool crossing(const CanvasCamera &camera) const;

private:
    bool running = false;
    Mode how = Replace;
    QPointF from;
    QPointF to;
    UniqueId lockedUnder = UniqueId::createNull();
};

} // namespace VRO
