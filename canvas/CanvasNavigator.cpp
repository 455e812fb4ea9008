/*
 * Changes the camera it was given by reference and keeps no state of its own, so that camera must
 * outlive it. Framing goes through frameExactly, which sets the viewport size before the camera
 * fits the rectangle to it.
 */
#include "canvas/CanvasNavigator.h"

#include "render2d/CanvasCamera.h"

#include <cmath>

namespace VRO {

namespace {

constexpr double kWheelZoomStep = 1.2;

} // namespace

void CanvasNavigator::syncViewportSize(QSizeF size)
{
    camera.viewportSize = size;
}

double CanvasNavigator::wheelFactor(double notches)
{
    // Exponential, so turns combine and undo each other: 2 notches give 1.44, and -1 gives 1/1.2.
    return std::pow(kWheelZoomStep, notches);
}

void CanvasNavigator::zoomAt(QPointF pixel, double factor)
{
    camera.zoomAt(pixel, factor);
}

void CanvasNavigator::panByPixels(QPoint delta)
{
    camera.panByPixels(QPointF(delta));
}

bool CanvasNavigator::frameContent(QSizeF size, const QRectF &content, double margin, double least)
{
    QRectF rect = content.normalized();
    // Checked before the camera is touched, so a refusal leaves it as it was.
    if (!std::isfinite(rect.left()) || !std::isfinite(rect.top()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()))
        return false;
    const QPointF middle = rect.center();
    if (rect.width() < least) {
        // setLeft keeps the right edge, so the width must be set after it: 30..70 with a least of
        // 100 becomes 0..100.
        rect.setLeft(middle.x() - least / 2.0);
        rect.setWidth(least);
    }
    if (rect.height() < least) {
        rect.setTop(middle.y() - least / 2.0);
        rect.setHeight(least);
    }
    frameExactly(size, rect, margin);
    return true;
}

void CanvasNavigator::frameExactly(QSizeF size, const QRectF &rect, double margin)
{
    camera.viewportSize = size;
    camera.frameWorldRect(rect, margin);
}

void CanvasNavigator::unturn(QSizeF size)
{
    camera.viewportSize = size;
    camera.rotation = 0.0;
}

void CanvasNavigator::applyViewState(QPointF centre, double zoom, double rotation)
{
    camera.clampCenter(centre);
    camera.setZoom(zoom);
    camera.rotation = rotation;
}

} // namespace VRO
