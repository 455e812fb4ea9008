#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace VRO {

// The view of one 2D canvas onto the world: a plain value, copied freely.
// World y and widget y grow the same way (down); only the view-projection
// matrix flips y for normalised device coordinates.
struct CanvasCamera
{
    QPointF center{0.0, 0.0};
    double zoom = 1.0;      // widget pixels per world unit
    double rotation = 0.0;  // radians
    QSizeF viewportSize{1.0, 1.0};

    void clampCenter(QPointF p);
    void setZoom(double z);
    QPointF rotateScreen(QPointF v, double angle) const;
    QPointF worldToScreen(QPointF w) const;
    QPointF screenToWorld(QPointF s) const;
    QRectF visibleWorldRect() const;
    QMatrix4x4 viewProjectionMatrix() const;
    void zoomAt(QPointF s, double factor);
    void panByPixels(QPointF d);
    void frameWorldRect(QRectF r, double margin);
};

} // namespace VRO
