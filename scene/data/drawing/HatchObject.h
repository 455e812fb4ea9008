#pragma once

#include "scene/data/drawing/SceneObject2D.h"

#include <vector>

namespace VRO {

// A region filled by the even-odd rule from one or more closed loops: loop k
// is the next "LoopSizes"[k] entries of "Points", closed implicitly.
class HatchObject : public SceneObject2D
{
    Q_OBJECT

public:
    HatchObject();

    QString typeName() const override;
    QRectF worldBounds() const override;
    // A hatch offers no points to pick.
    QList<QPointF> keyVertices() const override;

    const std::vector<glm::dvec3> &points() const { return m_points.value(); }
    void setPoints(const std::vector<glm::dvec3> &points) { m_points.setValue(points); }
    const std::vector<double> &loopSizes() const { return m_loopSizes.value(); }
    void setLoopSizes(const std::vector<double> &sizes) { m_loopSizes.setValue(sizes); }

protected:
    AttributeVectorList m_points;
    AttributeFloatList m_loopSizes;
};

} // namespace VRO
