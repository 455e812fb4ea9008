#include "canvas/BandSelection.h"

#include "render2d/CanvasCamera.h"

namespace VRO {

void BandSelection::begin(const QPointF &world, Mode mode)
{
    running = true;
    how = mode;
    from = to = world;
}

bool BandSelection::extendTo(const QPointF &world)
{
    if (!running)
        return false;
    to = world;
    return true;
}

void BandSelection::end()
{
    running = false;
    how = Replace;
}

bool BandSelection::crossing(const CanvasCamera &camera) const
{
    return camera.worldToScreen(to).x() < camera.worldToScreen(from).x();
}

} // namespace VRO
