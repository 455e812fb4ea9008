#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace VRO {

struct CanvasCamera;

// The one writer of a canvas's camera: the widget's size, the wheel's zoom,
// the middle-button pan, framing and a view restored from a file. The
// canvas says that the view moved; this only moves it.
class CanvasNavigator
{
public:
    explicit CanvasNavigator(CanvasCamera &camera) : camera(camera) {}

    // The centre and zoom stay; only the pixels around them change.
    void syncViewportSize(QSizeF size);
    // The zoom factor of a wheel turn of `notches` (a notch is 120 eighths
    // of a degree).
    static double wheelFactor(double notches);
    void zoomAt(QPointF pixel, double factor);
    void panByPixels(QPoint delta);
    // Content of any size, points included, grown to `least` on a side
    // first so that a frame never dives to the zoom limit; false, and the
    // view unmoved, for content that is not finite.
    bool frameContent(QSizeF size, const QRectF &content, double margin, double least = kMinFrameExtent);
    // `rect` exactly as it is, keeping the view's turn.
    void frameExactly(QSizeF size, const QRectF &rect, double margin);
    // North up again, as a render of a sheet viewport's source shows it.
    void unturn(QSizeF size);
    // The centre and zoom held within the camera's limits.
    void applyViewState(QPointF centre, double zoom, double rotation);

    // Content smaller than this on a side is framed as this much around
    // its middle (scene units: 10 mm).
    static constexpr double kMinFrameExtent = 100.0;
    // A lone thing a drawing shows (View All, an import: one fixture or
    // placeholder) is framed at least this much around its middle, so that
    // it is seen among its surroundings rather than filling the view (2 m).
    static constexpr double kLeastContentExtent = 20000.0;
    // The share of the view the canvas leaves around content it frames.
    static constexpr double kFrameMargin = 0.02;

private:
    CanvasCamera &camera;
};

} // namespace VRO
