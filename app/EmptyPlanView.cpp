/*
 * Centres the extent by starting at minus half of each side (75000 / 2 = 37500), and leaves a
 * missing or moved canvas alone.
 */
#include "app/EmptyPlanView.h"

#include "app/Canvas2DPanel.h"
#include "canvas/Canvas2DView.h"

namespace VRO {

QRectF emptyPlanExtent()
{
    return QRectF(-50000.0, -37500.0, 100000.0, 75000.0);
}

void showEmptyPlanIfUnmoved(Canvas2DPanel &panel, const QPointF &centre, double zoom)
{
    const Canvas2DView *view = panel.canvasView();
    if (!view || view->camera.center != centre || view->camera.zoom != zoom)
        return;
    panel.frameWorldRect(emptyPlanExtent(), 0.0);
}

} // namespace VRO
