// The 3D view's forwarders whose calls do not fit their declaration's line.
#include "view3d/Viewport3D.h"

namespace VRO {

void Viewport3D::reportCameraEditState(double yaw, double pitch, double dist, QVector3D target, bool ortho)
{
    m_parts->camera->reportEditState(yaw, pitch, dist, target, ortho);
}

void Viewport3D::dragPlacePreview(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                  const QVector3D &rayDir, const QString &symbolId)
{
    m_gestures.drop->preview(hit, scenePos, rayOrigin, rayDir, symbolId);
}

void Viewport3D::dragPlaceCommit(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                 const QVector3D &rayDir, const QString &symbolId)
{
    m_gestures.drop->commit(hit, scenePos, rayOrigin, rayDir, symbolId);
}

void Viewport3D::dragPlaceLibraryItem(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                      const QVector3D &rayDir, const QString &payload)
{
    m_gestures.drop->placeLibraryItem(hit, scenePos, rayOrigin, rayDir, payload);
}

glm::dvec3 Viewport3D::resolveDropDoc(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                      const QVector3D &rayDir) const
{
    return m_gestures.drop->dropPoint(hit, scenePos, rayOrigin, rayDir);
}

} // namespace VRO
