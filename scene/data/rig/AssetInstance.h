#pragma once

#include "scene/data/drawing/SceneObject2D.h"

namespace VRO {

// A placed library item that shows itself in 2D as its symbol, as the plan
// projection of the 3D meshes of its group, or as a glyph generated from its
// own data.
class AssetInstance : public SceneObject2D
{
    Q_OBJECT

public:
    AssetInstance();

    QString typeName() const override;
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;

    // Whether a 3D mesh of the group that holds the instance can be projected
    // as its 2D drawing.
    virtual bool hasProjected2D() const;
    // Whether the instance can draw a glyph generated from its own data.
    virtual bool hasGenerated2D() const;

    // 1 the symbol, 2 the projected model, 3 the generated glyph.
    int resolved2DSource() const;
    bool hasAnyRepresentation() const;

    int representation2D() const { return m_representation2D.value(); }
    void setRepresentation2D(int source) { m_representation2D.setValue(source); }
    AttributeLink &symbolAsset() { return m_symbolAsset; }
    const AttributeLink &symbolAsset() const { return m_symbolAsset; }
    const QString &model3DAssetId() const { return m_model3DAssetId.value(); }
    void setModel3DAssetId(const QString &id) { m_model3DAssetId.setValue(id); }

protected:
    AttributeInt m_representation2D;
    AttributeLink m_symbolAsset;
    AttributeString m_model3DAssetId;
};

} // namespace VRO
