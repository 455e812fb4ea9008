#include "canvas/Canvas2DView.h"

#include "platform/rhi/Rhi.h"
#include "render2d/providers/PlanOwnership.h"

#include <QElapsedTimer>
#include <QWheelEvent>

#include <cmath>

namespace VRO {

namespace {

constexpr double kGridLineWidth = 1.25;
// Minor grid lines closer than this on screen are not drawn.
constexpr double kMinGridSpacingPx = 8.0;
// Guards against degenerate cameras asking for millions of lines.
constexpr int kMaxGridLinesPerAxis = 1000;

const QColor kMinorGridColor(128, 128, 128, 50);
const QColor kMajorGridColor(128, 128, 128, 110);
const QColor kXAxisColor(200, 70, 70, 170);
const QColor kYAxisColor(70, 170, 70, 170);
const QColor kRubberBandColor(0, 120, 215);

OverlayItem gridLine(QPointF a, QPointF b, const QColor &color)
{
    OverlayItem item;
    item.path.moveTo(a);
    item.path.lineTo(b);
    item.color = color;
    item.width = kGridLineWidth;
    item.fill = false;
    item.fillOpacity = 1.0;
    item.dash = 0;
    return item;
}

} // namespace

Canvas2DView::Canvas2DView(QWidget *parent)
    : QRhiWidget(parent)
{
    camera.viewportSize = size();
}

Canvas2DView::~Canvas2DView()
{
    renderer.releaseResources();
}

QTransform Canvas2DView::activePreviewTransform() const
{
    // No transform tool drags without tools.
    return QTransform();
}

void Canvas2DView::publishInputHints()
{
    // No tool publishes hints yet.
}

QList<DocumentObject *> Canvas2DView::selectedObjects() const
{
    // The view has no document attached yet.
    return {};
}

QList<OverlayItem> Canvas2DView::buildGridBatch()
{
    QList<OverlayItem> lines;
    if (!gridVisible || !(camera.zoom > 0.0) || !std::isfinite(camera.zoom))
        return lines;
    const QRectF visible = camera.visibleWorldRect().normalized();
    if (!(visible.width() > 0.0) || !(visible.height() > 0.0) || !std::isfinite(visible.width())
        || !std::isfinite(visible.height()))
        return lines;

    const double minor = std::pow(10.0, std::ceil(std::log10(kMinGridSpacingPx / camera.zoom)));
    const double major = minor * 10.0;
    if (!(minor > 0.0) || !std::isfinite(minor))
        return lines;
    auto addLines = [&](double step, const QColor &color, bool skipMajor) {
        const double x0 = std::ceil(visible.left() / step);
        const double x1 = std::floor(visible.right() / step);
        const double y0 = std::ceil(visible.top() / step);
        const double y1 = std::floor(visible.bottom() / step);
        if (x1 - x0 > kMaxGridLinesPerAxis || y1 - y0 > kMaxGridLinesPerAxis)
            return;
        for (double i = x0; i <= x1; ++i) {
            const double x = i * step;
            if (x == 0.0 || (skipMajor && std::fmod(i, 10.0) == 0.0))
                continue;
            lines.append(gridLine(QPointF(x, visible.top()), QPointF(x, visible.bottom()), color));
        }
        for (double i = y0; i <= y1; ++i) {
            const double y = i * step;
            if (y == 0.0 || (skipMajor && std::fmod(i, 10.0) == 0.0))
                continue;
            lines.append(gridLine(QPointF(visible.left(), y), QPointF(visible.right(), y), color));
        }
    };
    addLines(minor, kMinorGridColor, true);
    addLines(major, kMajorGridColor, false);
    if (visible.top() <= 0.0 && 0.0 <= visible.bottom())
        lines.append(gridLine(QPointF(visible.left(), 0.0), QPointF(visible.right(), 0.0), kXAxisColor));
    if (visible.left() <= 0.0 && 0.0 <= visible.right())
        lines.append(gridLine(QPointF(0.0, visible.top()), QPointF(0.0, visible.bottom()), kYAxisColor));
    return lines;
}

QList<OverlayItem> Canvas2DView::buildOverlay()
{
    QList<OverlayItem> items;
    const QRectF band = rubberBand.normalized();
    if (band.width() > 0.0 && band.height() > 0.0) {
        OverlayItem item;
        item.path.addRect(band);
        item.color = kRubberBandColor;
        item.width = 1.0;
        item.fill = true;
        item.fillOpacity = 0.15;
        item.dash = Renderable2D::Dashed;
        items.append(item);
    }
    return items;
}

bool Canvas2DView::dispatchToolWheel(QWheelEvent *)
{
    // Without an active tool nothing uses the wheel.
    return false;
}

void Canvas2DView::setTileDebugOverlay(bool on)
{
    if (on == tileDebugOverlay)
        return;
    tileDebugOverlay = on;
    if (on)
        renderer.tileDebugEnabled = true;
    update();
}

void Canvas2DView::initialize(QRhiCommandBuffer *)
{
    renderer.initialize(rhi(), renderTarget()->renderPassDescriptor(), sampleCount());
}

void Canvas2DView::render(QRhiCommandBuffer *cb)
{
    QElapsedTimer timer;
    timer.start();
    camera.viewportSize = size();
    const QList<OverlayItem> overlays = chromeVisible ? buildOverlay() : QList<OverlayItem>();
    const QList<OverlayItem> grid = chromeVisible ? buildGridBatch() : QList<OverlayItem>();
    renderer.render(cb, renderTarget(), camera, clearColor, renderTarget()->pixelSize(), devicePixelRatio(), overlays,
                    grid);
    Q_EMIT framePainted(timer.nsecsElapsed());
    if (renderer.moreFramesWanted || renderer.deferredTilesPending)
        update();
}

void Canvas2DView::releaseResources()
{
    renderer.releaseResources();
}

bool Canvas2DView::compositeOwns2DRep(const SceneObject *object)
{
    return VRO::compositeOwns2DRep(object);
}

} // namespace VRO
