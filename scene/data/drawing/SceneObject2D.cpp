/*
 * Supplies the neutral behaviour of a 2D object: no footprint, no grips or edges, and edit calls
 * that return false to report that nothing changed. Subclasses override just the parts they
 * support. The one working routine is shiftOriginLocal, which subclasses use to re-centre their
 * geometry.
 */
#include "scene/data/drawing/SceneObject2D.h"

#include <glm/vec4.hpp>

#include <cmath>

namespace VRO {

SceneObject2D::SceneObject2D(QObject *parent)
    : SceneObject(parent)
{
    addAttribute(&m_stretchBehavior, QStringLiteral("StretchBehavior"));
    addAttribute(&m_extrudeHeight, QStringLiteral("ExtrudeHeight"));
}

SceneObject2D::~SceneObject2D() = default;

QString SceneObject2D::typeName() const
{
    return QStringLiteral("SceneObject2D");
}

// A 2D object builds no 3D geometry of its own; subclasses fill in the 2D hook.
void SceneObject2D::compute2DGeometry() {}
void SceneObject2D::compute3DGeometry() {}

QList<QPointF> SceneObject2D::extrusionFootprintLocal(int) const
{
    return {};
}

bool SceneObject2D::extrusionFootprintClosed() const
{
    return m_appearance.isClosed.value();
}

QList<SceneObject2D::EditHandle> SceneObject2D::editHandles() const
{
    return {};
}

QList<QLineF> SceneObject2D::editEdgesLocal() const
{
    return {};
}

bool SceneObject2D::moveEditVertex(int, const QPointF &)
{
    return false;
}

bool SceneObject2D::moveEditEdge(int, const QPointF &, const QPointF &)
{
    return false;
}

bool SceneObject2D::insertEditVertex(int, const QPointF &)
{
    return false;
}

bool SceneObject2D::removeEditVertex(int)
{
    return false;
}

void SceneObject2D::normalizeAfterEdit() {}

void SceneObject2D::shiftOriginLocal(const QPointF &offset)
{
    // Offsets this small count as zero, so Location is not written for nothing.
    if (std::fabs(offset.x()) <= 1e-12 && std::fabs(offset.y()) <= 1e-12)
        return;
    const Transform3D local = localTransform();
    // Rotation and scale of the placement, without its translation.
    Transform3D frame = local;
    frame.location = glm::dvec3(0.0);
    // The offset is a direction, hence w = 0: it is scaled and rotated but not translated. In an
    // unrotated placement with scale 2, an offset of (3, 0) moves Location by 6 along x.
    const glm::dvec4 v = frame.toMatrix() * glm::dvec4(offset.x(), offset.y(), 0.0, 0.0);
    m_location.setValue(local.location + glm::dvec3(v));
}

} // namespace VRO
