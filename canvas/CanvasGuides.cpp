/*
 * Keeps two gestures over one list of guides. A pull holds its orientation and position outside
 * the list until finishCreate appends it, while a drag edits a listed guide through its index. The
 * steps return whether there was anything to act on, and the ruler functions call guidesChanged
 * only on true.
 */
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
    // List order decides, not distance: with horizontal guides at 10 and 12 and a reach of 3, a
    // point at y = 12 takes the one at 10.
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

void CanvasGuides::beginRulerPull(Surface &surface, Qt::Orientation orientation)
{
    // Paperwork is checked here alone; without a started pull, the later move and end find nothing
    // to do and return false.
    if (!surface.paperwork())
        return;
    beginCreate(orientation);
    surface.guidesChanged(false);
}

void CanvasGuides::rulerPullTo(Surface &surface, const QPoint &globalPos)
{
    if (moveCreate(surface.worldAt(globalPos, nullptr)))
        surface.guidesChanged(true);
}

void CanvasGuides::endRulerPull(Surface &surface, const QPoint &globalPos)
{
    bool inside = false;
    const QPointF world = surface.worldAt(globalPos, &inside);
    // True even when the guide is let go outside and not kept, so the canvas also repaints to
    // remove the pulled line.
    if (finishCreate(world, inside))
        surface.guidesChanged(true);
}

void CanvasGuides::show(Surface &surface, bool visible)
{
    if (setVisible(visible))
        surface.guidesChanged(true);
}

bool CanvasGuides::setVisible(bool visible)
{
    if (shown == visible)
        return false;
    shown = visible;
    return true;
}

} // namespace VRO
