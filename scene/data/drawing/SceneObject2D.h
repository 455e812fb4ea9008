#pragma once

#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/Appearance2D.h"

#include <QLineF>
#include <QList>
#include <QPointF>

namespace VRO {

// Base of every object drawn from its own plan geometry: the 2D appearance,
// the title-block stretch behaviour, the extrusion height and the grip
// protocol of the editing tools. The defaults make an object inert.
class SceneObject2D : public SceneObject
{
    Q_OBJECT

public:
    // One grip; positions are local plan coordinates.
    struct EditHandle
    {
        int index = 0;
        QPointF position;
        bool removable = false;
    };

    explicit SceneObject2D(QObject *parent = nullptr);
    ~SceneObject2D() override;

    QString typeName() const override;
    void compute2DGeometry() override;
    void compute3DGeometry() override;

    virtual QList<QPointF> extrusionFootprintLocal(int segments) const;
    virtual bool extrusionFootprintClosed() const;
    virtual QList<EditHandle> editHandles() const;
    virtual QList<QLineF> editEdgesLocal() const;
    virtual bool moveEditVertex(int index, const QPointF &local);
    virtual bool moveEditEdge(int index, const QPointF &start, const QPointF &end);
    virtual bool insertEditVertex(int index, const QPointF &local);
    virtual bool removeEditVertex(int index);
    virtual void normalizeAfterEdit();

    // Moves the local origin by a local offset without moving the drawing's
    // frame: only "Location" changes; the caller subtracts the offset from
    // its own geometry.
    void shiftOriginLocal(const QPointF &offset);

    Appearance2D &appearance() { return m_appearance; }
    const Appearance2D &appearance() const { return m_appearance; }
    // 0 default, 1 stretch, 2 pin to start, 3 pin to end, 4 keep centred.
    int stretchBehavior() const { return m_stretchBehavior.value(); }
    void setStretchBehavior(int behavior) { m_stretchBehavior.setValue(behavior); }
    double extrudeHeight() const { return m_extrudeHeight.value(); }
    void setExtrudeHeight(double height) { m_extrudeHeight.setValue(height); }

protected:
    // Registered right after the scene object's attributes.
    Appearance2D m_appearance{this};
    AttributeInt m_stretchBehavior;
    AttributeFloat m_extrudeHeight;
};

} // namespace VRO
