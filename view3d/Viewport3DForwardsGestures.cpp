// The view's forwarders to the pick, the selection, Set Origin, the face
// tools and the acquired points whose calls do not fit the header's line.
#include "view3d/Viewport3D.h"

namespace VRO {

bool Viewport3D::worldMeshBounds(SceneObject *object, glm::dvec3 &min, glm::dvec3 &max) const
{
    return m_gestures.origin->worldMeshBounds(object, min, max);
}

void Viewport3D::originPick(bool hit, const QVector3D &pos, const QVector3D &origin, const QVector3D &dir, double wpp,
                            const QString &meshId)
{
    m_gestures.origin->pick(hit, pos, origin, dir, wpp, meshId);
}

DocumentObject *Viewport3D::resolvePickedLeaf(bool hit, const QVector3D &pos, const glm::dvec3 &origin,
                                              const glm::dvec3 &dir, double wpp, const QString &meshId,
                                              double *distance) const
{
    return m_parts->pick->leaf(hit, pos, origin, dir, wpp, meshId, distance);
}

DocumentObject *Viewport3D::resolvePickedObject(bool hit, const QVector3D &pos, const glm::dvec3 &origin,
                                                const glm::dvec3 &dir, double wpp, const QString &meshId) const
{
    return m_parts->pick->object(hit, pos, origin, dir, wpp, meshId);
}

void Viewport3D::pickSelect(bool hit, const QVector3D &pos, double ox, double oy, double oz, double dx, double dy,
                            double dz, double wpp, int modifiers, const QString &meshId)
{
    m_parts->selection->pickSelect(hit, pos, ox, oy, oz, dx, dy, dz, wpp, modifiers, meshId);
}

void Viewport3D::marqueeSelect(const QVariantList &cornerRays, bool crossing, int modifiers)
{
    m_parts->selection->marqueeSelect(cornerRays, crossing, modifiers);
}

bool Viewport3D::objectDoubleClick(bool hit, const QVector3D &pos, double ox, double oy, double oz, double dx,
                                   double dy, double dz, double wpp, const QString &meshId)
{
    return m_parts->selection->objectDoubleClick(hit, pos, ox, oy, oz, dx, dy, dz, wpp, meshId);
}

bool Viewport3D::resolveFaceHit(const QVector3D &pos, const QVector3D &normal, const glm::dvec3 &origin,
                                const glm::dvec3 &dir, bool hit, double wpp, FaceHit &out) const
{
    return m_gestures.face->resolveHit(pos, normal, origin, dir, hit, wpp, out);
}

void Viewport3D::faceHover(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                           const QVector3D &dir, double wpp)
{
    m_gestures.face->hover(hit, pos, normal, origin, dir, wpp);
}

void Viewport3D::facePress(const QVector3D &pos, const QVector3D &normal, const QVector3D &origin, const QVector3D &dir,
                           double wpp, int, double screenX, double screenY)
{
    m_gestures.face->press(pos, normal, origin, dir, wpp, screenX, screenY);
}

void Viewport3D::faceDrag(const QVector3D &origin, const QVector3D &dir, double wpp, double screenX, double screenY)
{
    m_gestures.face->drag(origin, dir, wpp, screenX, screenY);
}

QVariantMap Viewport3D::facePick(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                                 const QVector3D &dir, double wpp) const
{
    return m_gestures.face->pick(hit, pos, normal, origin, dir, wpp);
}

void Viewport3D::armAcquire3D(const QPoint &screenPos, const glm::dvec3 &point, double weight, const UniqueId &source)
{
    m_gestures.acquire.arm(screenPos, point, weight, source);
}

} // namespace VRO
