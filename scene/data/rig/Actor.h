#pragma once

#include "scene/data/document/SceneObject.h"

namespace VRO {

// The placement of a symbol definition (an Asset) on the plan.
class Actor : public SceneObject
{
    Q_OBJECT

public:
    Actor();

    QString typeName() const override;
    // The actor offers no rows of its own.
    QList<EditableAttribute> editableAttributes() const override;
    // A point-sized square at the actor's origin: the symbol's extent is
    // drawn by its view, not known to the model.
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;

    AttributeLink &assetDef() { return m_assetDef; }
    const AttributeLink &assetDef() const { return m_assetDef; }
    const QString &attributeOverrides() const { return m_attributeOverrides.value(); }
    int blockColor() const { return m_blockColor.value(); }
    bool blockColorInherited() const { return m_blockColorInherited.value(); }

protected:
    AttributeLink m_assetDef;
    AttributeString m_attributeOverrides;
    AttributeInt m_blockColor;
    AttributeBool m_blockColorInherited;
};

} // namespace VRO
