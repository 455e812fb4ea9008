#pragma once

#include "scene/data/drawing/SceneObject2D.h"

#include <vector>

namespace VRO {

// A smooth curve through local fit points.
class SplineObject : public SceneObject2D
{
    Q_OBJECT

public:
    SplineObject();

    QString typeName() const override;
    QList<EditableAttribute> editableAttributes() const override;
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;
    QList<QPointF> extrusionFootprintLocal(int segments) const override;
    QList<EditHandle> editHandles() const override;
    QList<QLineF> editEdgesLocal() const override;
    bool moveEditVertex(int index, const QPointF &local) override;
    bool moveEditEdge(int index, const QPointF &start, const QPointF &end) override;
    bool insertEditVertex(int index, const QPointF &local) override;
    bool removeEditVertex(int index) override;

    // n when closed with more than two points, else n − 1 (never negative).
    int segmentCount() const;

    const std::vector<glm::dvec3> &fitPoints() const { return m_fitPts.value(); }
    void setFitPoints(const std::vector<glm::dvec3> &points) { m_fitPts.setValue(points); }
    const glm::dvec3 &beginTangent() const { return m_begTanVec.value(); }
    void setBeginTangent(const glm::dvec3 &tangent) { m_begTanVec.setValue(tangent); }
    const glm::dvec3 &endTangent() const { return m_endTanVec.value(); }
    void setEndTangent(const glm::dvec3 &tangent) { m_endTanVec.setValue(tangent); }
    bool isClosed() const { return m_appearance.isClosed.value(); }
    void setClosed(bool closed) { m_appearance.isClosed.setValue(closed); }

protected:
    AttributeVectorList m_fitPts;
    AttributeVector m_begTanVec;
    AttributeVector m_endTanVec;
};

// The fit spline through the points sampled `samplesPerSpan` times per span
// (at least once), starting with the first point; a closed curve does not
// repeat its first point at the end.
QList<QPointF> splineFitPolyline(const std::vector<QPointF> &points, bool closed, const QPointF &startTangent,
                                 const QPointF &endTangent, int samplesPerSpan);

} // namespace VRO
