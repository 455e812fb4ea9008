/*
 * Corners stay in world coordinates and pass through the camera only when asked about, so click
 * size and drag direction follow the screen at the current view.
 */
#include "canvas/BandSelection.h"

#include "render2d/CanvasCamera.h"
#include "scene/data/document/SceneObject.h"

#include <QLineF>

namespace VRO {

bool lockedOnPlan(const DocumentObject *object)
{
    // Null or another type fails the cast and counts as unlocked.
    const auto *scene = qobject_cast<const SceneObject *>(object);
    return scene && (scene->isLocked() || scene->isOnLockedDesignLayer());
}

void BandSelection::begin(const QPointF &world, Mode mode, const UniqueId &under)
{
    running = true;
    how = mode;
    from = to = world;
    lockedUnder = under;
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

bool BandSelection::isClick(const CanvasCamera &camera) const
{
    // 2 px across and 2 down measure about 2.8, still a click; exactly 3 is a band.
    return QLineF(camera.worldToScreen(from), camera.worldToScreen(to)).length() < 3.0;
}

bool BandSelection::crossing(const CanvasCamera &camera) const
{
    // A straight vertical drag is not crossing.
    return camera.worldToScreen(to).x() < camera.worldToScreen(from).x();
}

} // namespace VRO
