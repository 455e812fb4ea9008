#pragma once

#include "scene/data/document/SceneObject.h"

#include <QtGlobal>

#include <vector>

namespace VRO {

// A placed object whose shape is an explicit triangle mesh (three points per
// triangle) with a matching edge list (two points per segment), in the mesh
// frame; a vertex v sits at worldMatrix x (v - PivotOffset).
class SceneObject3D : public SceneObject
{
    Q_OBJECT

public:
    SceneObject3D();

    QString typeName() const override;
    void recompute() override;
    // Leaves out a generated mesh (no asset id, owned by a pair or a stage
    // deck): its owner rebuilds it after loading.
    QMap<QString, QVariant> attributesToPersistentMap() const override;
    QRectF worldBounds() const override;
    // A mesh offers no key points.
    QList<QPointF> keyVertices() const override;

    // Sets both lists through their attributes (recorded and signalled).
    void setMesh(const std::vector<glm::dvec3> &triangles, const std::vector<glm::dvec3> &edges);
    // 64-bit hash of the vertex list, cached until the mesh changes, a
    // recompute runs or the object announces a change; the 3D view keys its
    // GPU geometry on it.
    quint64 meshContentHash() const;

    const std::vector<glm::dvec3> &meshVertices() const { return m_meshVertices.value(); }
    const std::vector<glm::dvec3> &meshEdges() const { return m_meshEdges.value(); }
    const QString &meshAssetId() const { return m_meshAssetId.value(); }
    void setMeshAssetId(const QString &id) { m_meshAssetId.setValue(id); }
    const QString &meshFormat() const { return m_meshFormat.value(); }
    const QString &meshPartKey() const { return m_meshPartKey.value(); }
    const glm::dvec3 &pivotOffset() const { return m_pivotOffset.value(); }
    void setPivotOffset(const glm::dvec3 &offset) { m_pivotOffset.setValue(offset); }
    int materialColor() const { return m_materialColor.value(); }
    void setMaterialColor(int argb) { m_materialColor.setValue(argb); }

protected:
    void onChanged() override;

    AttributeVectorList m_meshVertices;
    AttributeVectorList m_meshEdges;
    AttributeString m_meshAssetId;
    AttributeString m_meshFormat;
    AttributeString m_meshPartKey;
    AttributeVector m_pivotOffset;
    AttributeInt m_materialColor;
    AttributeVector m_meshLocalMin;
    AttributeVector m_meshLocalMax;

private:
    mutable quint64 m_contentHash = 0;
    mutable bool m_contentHashValid = false;
};

} // namespace VRO
