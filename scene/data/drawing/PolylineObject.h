#pragma once

#include "scene/data/drawing/SceneObject2D.h"

namespace VRO {

// A chain of local vertices whose segments may bulge into arcs. Bulge entry i
// belongs to the segment from point i to point i + 1 (for a closed chain the
// last one closes it); a missing entry is a straight segment.
class PolylineObject : public SceneObject2D
{
    Q_OBJECT

public:
    PolylineObject();

    QString typeName() const override;
    QList<EditableAttribute> editableAttributes() const override;
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;
    QList<QPointF> extrusionFootprintLocal(int segments) const override;
    QList<EditHandle> editHandles() const override;
    QList<QLineF> editEdgesLocal() const override;
    bool moveEditVertex(int index, const QPointF &local) override;
    bool moveEditEdge(int index, const QPointF &start, const QPointF &end) override;
    // Splits segment `index` at the point; an arc segment splits into two arcs
    // of the same circle.
    bool insertEditVertex(int index, const QPointF &local) override;
    bool removeEditVertex(int index) override;

    // n when closed with more than two points, else n − 1 (never negative).
    int segmentCount() const;

    const std::vector<glm::dvec3> &points() const { return m_points.value(); }
    void setPoints(const std::vector<glm::dvec3> &points) { m_points.setValue(points); }
    const std::vector<double> &bulges() const { return m_bulges.value(); }
    void setBulges(const std::vector<double> &bulges) { m_bulges.setValue(bulges); }
    bool isClosed() const { return m_appearance.isClosed.value(); }
    void setClosed(bool closed) { m_appearance.isClosed.setValue(closed); }

protected:
    AttributeVectorList m_points;
    AttributeFloatList m_bulges;
};

} // namespace VRO
