// The 3D view's slots and drag placement, forwarded to their owners.
#include "view3d/Viewport3D.h"

#include "view3d/CameraRig.h"
#include "view3d/DropPlacement.h"
#include "view3d/View3DParts.h"

namespace VRO {

// Carries the projection as well as the pose. reportCamera() has no such argument, so a switch
// between perspective and orthographic cannot be told through that call.
void Viewport3D::reportCameraEditState(double yaw, double pitch, double dist, QVector3D target, bool ortho)
{
    m_parts->camera->reportEditState(yaw, pitch, dist, target, ortho);
}

// Takes the same arguments as dragPlaceCommit(), so a caller that passes the same hit, ray and
// symbol to both gives the ghost and the placed object the same input.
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

// The string here is a library payload, not the symbol id the two calls above take. Both are plain
// QStrings, so a mix-up compiles.
void Viewport3D::dragPlaceLibraryItem(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                      const QVector3D &rayDir, const QString &payload)
{
    m_gestures.drop->placeLibraryItem(hit, scenePos, rayOrigin, rayDir, payload);
}

// Changes nothing in the view and returns the point in doubles, while the ray and the hit come in
// as floats.
glm::dvec3 Viewport3D::resolveDropDoc(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                      const QVector3D &rayDir) const
{
    return m_gestures.drop->dropPoint(hit, scenePos, rayOrigin, rayDir);
}

void Viewport3D::reportCamera(double yaw, double pitch, double dist, QVector3D target) { m_parts->camera->report(yaw, pitch, dist, target); }
void Viewport3D::cancelPendingCameraRestore() { m_parts->camera->cancelPendingRestore(); }
void Viewport3D::requestCameraEditDone() { m_parts->camera->requestEditDone(); }
void Viewport3D::requestCameraEditEscape() { m_parts->camera->requestEditEscape(); }
void Viewport3D::setFlyActive(bool on, double dist) { m_parts->camera->setFlyActive(on, dist); }
void Viewport3D::adjustFlySpeed(double steps) { m_parts->camera->adjustFlySpeed(steps); }
void Viewport3D::flyTick() { m_parts->camera->flyTick(); }
// Takes no result of the drag, so ending it is a separate call from committing it.
void Viewport3D::dragPlaceEnd() { m_gestures.drop->end(); }
void Viewport3D::updateDragGhost() { m_gestures.drop->updateGhost(); }
void Viewport3D::buildFixtureGhostMesh(const QString &symbolId) { m_gestures.drop->buildFixtureGhostMesh(symbolId); }

} // namespace VRO
