// Whether a press on an object moves it, and the orbit pivot the scene asks
// for in baked space.
#include "tools/TransformTool.h"
#include "view3d/Viewport3D.h"

namespace VRO {

// With no tool set this is false as well, since qobject_cast passes null through.
bool Viewport3D::transformToolActive() const
{
    return qobject_cast<TransformTool *>(m_link.tool()) != nullptr;
}

QVariant Viewport3D::orbitPivotFallback(const QVector3D &rayOrigin, const QVector3D &rayDir) const
{
    // The ray comes in baked space and the search runs in document space, so point and direction
    // are converted separately going in and the hit is converted back. An invalid QVariant stands
    // for no hit.
    const std::optional<glm::dvec3> pivot = m_pivot->nearestBoxHit(docFromBakedPoint(rayOrigin), docFromBakedDir(rayDir));
    return pivot ? QVariant::fromValue(bakedFromDoc(*pivot)) : QVariant();
}

QVariant Viewport3D::orbitPivotUnderCursor(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                           const QVector3D &rayDir, double wpp) const
{
    // scenePos is read only when hit is true; without a hit nullopt goes on and the ray and wpp
    // are what is left to go by.
    const std::optional<glm::dvec3> pivot =
        m_pivot->underCursor(hit ? std::optional(docFromBakedPoint(scenePos)) : std::nullopt,
                             docFromBakedPoint(rayOrigin), docFromBakedDir(rayDir), wpp);
    return pivot ? QVariant::fromValue(bakedFromDoc(*pivot)) : QVariant();
}

QVector3D Viewport3D::clampOrbitPivot(const QVector3D &bakedPivot) const
{
    return bakedFromDoc(m_pivot->clampToNearestObject(docFromBakedPoint(bakedPivot)));
}

} // namespace VRO
