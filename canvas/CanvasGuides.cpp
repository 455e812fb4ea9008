#include "canvas/CanvasGuides.h"

#include <cmath>

namespace VRO {

void CanvasGuides::beginCreate(Qt::Orientation orientation)
{
    pulling = true;
    pullOrientation = orientation;
}

bool CanvasGuides::moveCreate(const QPointF &world)
{
    if (!pulling)
        return false;
    pullPosition = along(pullOrientation, world);
    return true;
}

bool CanvasGuides::finishCreate(const QPointF &world, bool keep)
{
    if (!pulling)
        return false;
    pulling = false;
    if (keep)
        lines.append({pullOrientation, along(pullOrientation, world)});
    return true;
}

int CanvasGuides::at(const QPointF &world, double reach) const
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Guide &g = lines[i];
        if (std::abs(along(g.orientation, world) - g.position) <= reach)
            return int(i);
    }
    return -1;
}

bool CanvasGuides::grab(const QPointF &world, double reach)
{
    draggedIndex = at(world, reach);
    return draggedIndex >= 0;
}

bool CanvasGuides::dragTo(const QPointF &world)
{
    if (draggedIndex < 0 || draggedIndex >= lines.size())
        return false;
    Guide &g = lines[draggedIndex];
    g.position = along(g.orientation, world);
    return true;
}

bool CanvasGuides::release(bool keep)
{
    if (draggedIndex < 0)
        return false;
    if (!keep && draggedIndex < lines.size())
        lines.removeAt(draggedIndex);
    draggedIndex = -1;
    return true;
}

void CanvasGuides::clear()
{
    lines.clear();
    pulling = false;
    draggedIndex = -1;
}

bool CanvasGuides::setVisible(bool visible)
{
    if (shown == visible)
        return false;
    shown = visible;
    return true;
}

} // namespace VRO
