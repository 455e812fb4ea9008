#include "view3d/Viewport3D.h"

namespace VRO {

void Viewport3D::drawPress(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                           const QVector3D &dir, int modifiers, double wpp, double sx, double sy)
{
    m_gestures.draw->press(hit, pos, normal, origin, dir, modifiers, wpp, sx, sy);
}

void Viewport3D::drawMove(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                          const QVector3D &dir, int buttons, int modifiers, double wpp, double sx, double sy)
{
    m_gestures.draw->move(hit, pos, normal, origin, dir, buttons, modifiers, wpp, sx, sy);
}

void Viewport3D::drawRelease(bool hit, const QVector3D &pos, const QVector3D &origin, const QVector3D &dir,
                             int modifiers, double wpp, double sx, double sy)
{
    m_gestures.draw->release(hit, pos, origin, dir, modifiers, wpp, sx, sy);
}

void Viewport3D::drawDoubleClick(const QVector3D &rayOrigin, const QVector3D &rayDir, int modifiers, double wpp,
                                 double screenX, double screenY)
{
    m_gestures.draw->doubleClick(rayOrigin, rayDir, modifiers, wpp, screenX, screenY);
}

bool Viewport3D::toolWheel(double angleDeltaY, double angleDeltaX, int modifiers)
{
    return m_gestures.draw->wheel(angleDeltaY, angleDeltaX, modifiers);
}

void Viewport3D::refreshDrawChromeForCamera(const QVector3D &viewDirBaked, double viewScale)
{
    m_gestures.draw->refreshChromeForCamera(viewDirBaked, viewScale);
}

DrawPlane3D Viewport3D::resolveDrawPlaneFor(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal) const
{
    return m_gestures.draw->planeFor(hit, scenePos, sceneNormal);
}

void Viewport3D::feedDrawEvent(QEvent::Type type, const QVector3D &origin, const QVector3D &dir, int buttons,
                               int modifiers, double wpp, double sx, double sy, bool hit, const QVector3D &pos,
                               const QVector3D &normal)
{
    m_gestures.draw->feed(type, origin, dir, buttons, modifiers, wpp, sx, sy, hit, pos, normal);
}

void Viewport3D::reshapePress(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz,
                              double sx, double sy)
{
    m_gestures.reshape->press(id, ox, oy, oz, dx, dy, dz, sx, sy);
}

void Viewport3D::reshapeDrag(double ox, double oy, double oz, double dx, double dy, double dz, double /*worldPerPixel*/,
                             double sx, double sy)
{
    m_gestures.reshape->drag(ox, oy, oz, dx, dy, dz, sx, sy);
}

void Viewport3D::reshapeInsert(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz)
{
    m_gestures.reshape->insert(id, ox, oy, oz, dx, dy, dz);
}

bool Viewport3D::driveRigPointDrag(const glm::dvec3 &origin, const glm::dvec3 &direction, bool commit)
{
    return m_gestures.reshape->driveRigPoint(origin, direction, commit);
}

bool Viewport3D::beginGizmoDragForTest(const QString &handleId, const glm::dvec3 &origin, const glm::dvec3 &direction,
                                       Qt::KeyboardModifiers modifiers)
{
    return m_gestures.gizmo->beginDragForTest(handleId, origin, direction, modifiers);
}

void Viewport3D::gizmoPress(const QString &handleId, double ox, double oy, double oz, double dx, double dy, double dz,
                            int modifiers, double sx, double sy)
{
    m_gestures.gizmo->press(handleId, ox, oy, oz, dx, dy, dz, modifiers, sx, sy);
}

void Viewport3D::gizmoDrag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp, double sx,
                           double sy)
{
    m_gestures.gizmo->drag(ox, oy, oz, dx, dy, dz, wpp, sx, sy);
}

void Viewport3D::applyDocCamera(double yaw, double pitch, double distance, const glm::dvec3 &target, bool orthographic)
{
    m_parts->camera->applyDocCamera({yaw, pitch, distance, target, orthographic});
}

void Viewport3D::bakeSceneMesh3D(const SceneObject3D *mesh, const QColor &fill, const QColor &edge, double px,
                                 double opacity, Viewport3DBakeEntry &entry, double creaseDeg)
{
    m_parts->bake->bakeSceneMesh3D(mesh, fill, edge, px, opacity, entry, creaseDeg);
}

void Viewport3D::bakeHiddenLineMesh(const std::vector<glm::dvec3> &soup, double creaseDeg, const QColor &fill,
                                    const QColor &edge, double px, double opacity, Viewport3DBakeEntry &entry,
                                    bool outward, double secondDeg, const Viewport3DHlEdgeSource *reuse,
                                    bool noSmooth) const
{
    m_parts->bake->bakeHiddenLineMesh(soup, creaseDeg, fill, edge, px, opacity, entry, outward, secondDeg, reuse, noSmooth);
}

std::shared_ptr<Viewport3DHlAssetArt> Viewport3D::buildHlAssetArt(const std::vector<glm::dvec3> &soup,
                                                                  const MeshLineArt::Options &options) const
{
    return m_parts->bake->buildHlAssetArt(soup, options);
}

void Viewport3D::emitHiddenLineEdgeQuads(const Viewport3DHlEdgeSource &source, v3d_detail::EdgeQuadAccum &out,
                                         const QPointF *origin) const
{
    m_parts->bake->emitHiddenLineEdgeQuads(source, out, origin);
}

ModelAabb Viewport3D::modelBoundsFor(const QString &assetId, const QString &format)
{
    return m_parts->models->assets().boundsOf(assetId, format);
}

std::shared_ptr<const GlbMeshData> Viewport3D::glbMeshFor(const QString &assetId)
{
    return m_parts->models->assets().glbMesh(assetId);
}

void Viewport3D::reportModelBounds(const QString &objectId, const QVector3D &localMin, const QVector3D &localMax)
{
    m_parts->models->reportBounds(objectId, localMin, localMax);
}

void Viewport3D::updateGridForCamera(double sceneTargetX, double sceneTargetY, double sceneTargetZ, double dist,
                                     double wpp)
{
    m_look.updateForCamera(QVector3D(float(sceneTargetX), float(sceneTargetY), float(sceneTargetZ)), dist, wpp);
}

void Viewport3D::toolHoverProbe(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                const QVector3D &rayDir, double wpp)
{
    m_gestures.hover->probe(hit, scenePos, rayOrigin, rayDir, wpp);
}

bool Viewport3D::movePress(bool hit, const QVector3D &pos, const QVector3D &origin, const QVector3D &dir, double wpp,
                           const QVector3D &viewDir, int modifiers, const QString &meshId, double sx, double sy)
{
    return m_gestures.gizmo->movePress(hit, pos, origin, dir, wpp, viewDir, modifiers, meshId, sx, sy);
}

void Viewport3D::moveDrag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp, double sx,
                          double sy)
{
    m_gestures.gizmo->moveDrag(ox, oy, oz, dx, dy, dz, wpp, sx, sy);
}

QVariant Viewport3D::orbitPivotUnderCursor(bool hit, const QVector3D &pos, const QVector3D &origin,
                                           const QVector3D &dir, double wpp) const
{
    return m_parts->pivot->bakedUnderCursor(hit, pos, origin, dir, wpp);
}

} // namespace VRO
