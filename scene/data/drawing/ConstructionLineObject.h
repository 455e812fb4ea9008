#pragma once

#include "scene/data/drawing/SceneObject2D.h"

namespace VRO {

// A line or ray through the local origin, used as a drawing aid. Its extent
// is unbounded, so its bounds are only the point it passes through.
class ConstructionLineObject : public SceneObject2D
{
    Q_OBJECT

public:
    ConstructionLineObject();

    QString typeName() const override;
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;

    const glm::dvec3 &direction() const { return m_direction.value(); }
    void setDirection(const glm::dvec3 &direction) { m_direction.setValue(direction); }
    // true: without end both ways; false: a ray from the origin along the direction.
    bool isInfinite() const { return m_infinite.value(); }
    void setInfinite(bool infinite) { m_infinite.setValue(infinite); }

protected:
    AttributeVector m_direction;
    AttributeBool m_infinite;
};

} // namespace VRO
