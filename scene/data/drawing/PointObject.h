#pragma once

#include "scene/data/drawing/SceneObject2D.h"

namespace VRO {

// A marked point at the local origin: a cross of two strokes "MarkerSize" long.
class PointObject : public SceneObject2D
{
    Q_OBJECT

public:
    PointObject();

    QString typeName() const override;
    QList<EditableAttribute> editableAttributes() const override;
    // A square of side "MarkerSize" around the point, not scaled by the placement.
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;

    double markerSize() const { return m_markerSize.value(); }
    void setMarkerSize(double size) { m_markerSize.setValue(size); }

protected:
    AttributeFloat m_markerSize;
};

} // namespace VRO
