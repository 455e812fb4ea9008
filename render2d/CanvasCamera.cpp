/*
 * Maps between world coordinates and widget pixels for a view held as centre, zoom, rotation and
 * viewport size, and moves that view. A world point has the centre subtracted, is rotated,
 * multiplied by the zoom and shifted to the middle of the viewport; the inverse undoes these steps
 * in reverse order. The editing methods clamp what they store, which keeps zero and negative zooms
 * out of the divisions made later.
 */
#include "render2d/CanvasCamera.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kCenterLimit = 1e8;
constexpr double kZoomMin = 1e-6;
constexpr double kZoomMax = 1e9;

double clampCoord(double v)
{
    return std::clamp(v, -kCenterLimit, kCenterLimit);
}

double clampZoom(double z)
{
    if (z < kZoomMin)
        return kZoomMin;
    if (z > kZoomMax)
        return kZoomMax;
    return z;
}

} // namespace

void CanvasCamera::clampCenter(QPointF p)
{
    center = QPointF(clampCoord(p.x()), clampCoord(p.y()));
}

void CanvasCamera::setZoom(double z)
{
    zoom = clampZoom(z);
}

QPointF CanvasCamera::rotateScreen(QPointF v, double angle) const
{
    if (angle == 0.0)
        return v;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return QPointF(v.x() * c - v.y() * s, v.x() * s + v.y() * c);
}

QPointF CanvasCamera::worldToScreen(QPointF w) const
{
    const QPointF d = rotateScreen(w - center, rotation) * zoom;
    return d + QPointF(viewportSize.width() / 2.0, viewportSize.height() / 2.0);
}

QPointF CanvasCamera::screenToWorld(QPointF s) const
{
    const QPointF d = (s - QPointF(viewportSize.width() / 2.0, viewportSize.height() / 2.0)) / zoom;
    return center + rotateScreen(d, -rotation);
}

QRectF CanvasCamera::visibleWorldRect() const
{
    const double w = viewportSize.width();
    const double h = viewportSize.height();
    // Under rotation two opposite corners no longer bound the view, so the box is taken over all
    // four. A 100 by 100 viewport at zoom 1, turned 45 degrees, gives a box about 141 wide.
    const QPointF corners[4] = {screenToWorld({0, 0}), screenToWorld({w, 0}),
                                screenToWorld({0, h}), screenToWorld({w, h})};
    double x0 = corners[0].x(), x1 = x0, y0 = corners[0].y(), y1 = y0;
    for (const QPointF &p : corners) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

QMatrix4x4 CanvasCamera::viewProjectionMatrix() const
{
    const float w = float(viewportSize.width() > 1.0 ? viewportSize.width() : 1.0);
    const float h = float(viewportSize.height() > 1.0 ? viewportSize.height() : 1.0);
    // Each call multiplies on the right, so a vertex meets them from last to first: minus the
    // centre, rotate, zoom, shift to the middle, then pixels to device coordinates.
    QMatrix4x4 m;
    m.translate(-1.0f, 1.0f, 0.0f);
    m.scale(2.0f / w, -2.0f / h, 1.0f);
    m.translate(w / 2.0f, h / 2.0f, 0.0f);
    m.scale(float(zoom), float(zoom), 1.0f);
    if (rotation != 0.0)
        m.rotate(float(rotation * 57.29577951308232), 0.0f, 0.0f, 1.0f);
    m.translate(float(-center.x()), float(-center.y()), 0.0f);
    return m;
}

void CanvasCamera::zoomAt(QPointF s, double factor)
{
    if (!(factor > 0.0))
        return;
    const QPointF d = s - QPointF(viewportSize.width() / 2.0, viewportSize.height() / 2.0);
    // p is the world point under s, and the new centre puts it back there using the zoom after
    // clamping. In a 200 wide viewport with centre 0 and zoom 1, s.x = 150 gives d = 50 and p =
    // 50; factor 2 moves the centre to 25, and (50 - 25) * 2 + 100 is 150 again.
    const QPointF p = center + rotateScreen(d / zoom, -rotation);
    zoom = clampZoom(factor * zoom);
    clampCenter(p - rotateScreen(d / zoom, -rotation));
}

void CanvasCamera::panByPixels(QPointF d)
{
    clampCenter(center - rotateScreen(d / zoom, -rotation));
}

void CanvasCamera::frameWorldRect(QRectF r, double margin)
{
    const double w = viewportSize.width();
    const double h = viewportSize.height();
    if (w <= 0.0 || h <= 0.0)
        return;
    const QRectF n = r.normalized();
    const bool widthOk = n.width() > 0.0 && std::isfinite(n.width());
    const bool heightOk = n.height() > 0.0 && std::isfinite(n.height());
    if (!widthOk && !heightOk)
        return;
    clampCenter(n.center());
    // The margin is a share of the viewport on each side: 0.1 leaves f = 0.8. The cap at 0.45
    // keeps a tenth of the viewport for the content, so f stays above zero.
    double f;
    if (margin < 0.0)
        f = 1.0;
    else if (margin <= 0.45)
        f = 1.0 - 2.0 * margin;
    else
        f = 1.0 - 2.0 * 0.45;
    double z = 0.0;
    bool have = false;
    if (widthOk) {
        z = w * f / n.width();
        have = true;
    }
    if (heightOk) {
        const double zh = h * f / n.height();
        z = have ? std::min(z, zh) : zh;
    }
    zoom = clampZoom(z);
}

} // namespace VRO
