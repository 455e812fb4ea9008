/*
 * Holds a triangle mesh with its edges, and answers for its plan bounds, its content hash and what
 * of it gets saved. The hash is computed on first request and kept in two mutable fields, which
 * setMesh, recompute and onChanged mark as out of date. Bounds come from the object's own vertices
 * or, without any, from its stored box, and are kept in WorldBoundsMemo between calls.
 */
#include "scene/data/rig/SceneObject3D.h"

#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/SharedPointLists.h"
#include "scene/data/document/WorldBoundsMemo.h"
#include "scene/data/geometry/PlacedMeshBox.h"
#include "scene/data/rig/StageObject.h"

#include <glm/vec4.hpp>

#include <algorithm>

namespace VRO {

SceneObject3D::SceneObject3D()
{
    addAttribute(&m_meshVertices, QStringLiteral("MeshVertices"));
    addAttribute(&m_meshEdges, QStringLiteral("MeshEdges"));
    addAttribute(&m_meshAssetId, QStringLiteral("MeshAssetId"));
    addAttribute(&m_meshFormat, QStringLiteral("MeshFormat"));
    addAttribute(&m_meshPartKey, QStringLiteral("MeshPartKey"));
    addAttribute(&m_pivotOffset, QStringLiteral("PivotOffset"));
    addAttribute(&m_materialColor, QStringLiteral("MaterialColor"));
    addAttribute(&m_meshLocalMin, QStringLiteral("MeshLocalMin"));
    addAttribute(&m_meshLocalMax, QStringLiteral("MeshLocalMax"));
}

void SceneObject3D::onChanged()
{
    // Undo, redo and an aborted transaction restore the vertices without a
    // recompute but always announce the change: any change may have touched
    // the mesh, so the cached hash must not outlive it.
    m_contentHashValid = false;
    SceneObject::onChanged();
}

QString SceneObject3D::typeName() const
{
    return QStringLiteral("SceneObject3D");
}

void SceneObject3D::recompute()
{
    m_contentHashValid = false;
    SceneObject::recompute();
}

QMap<QString, QVariant> SceneObject3D::attributesToPersistentMap() const
{
    QMap<QString, QVariant> map = attributesToVariantMap();
    // With an asset id the lists are written whoever the owner is.
    if (!m_meshAssetId.value().isEmpty())
        return map;
    const DocumentObject *owner = m_parentGroup.linkedObject();
    // A mesh with no owner, or one of another type, keeps its lists, as neither of these two
    // owners is there to rebuild them.
    if (qobject_cast<const ComputedGeometryObject *>(owner) || qobject_cast<const StageObject *>(owner)) {
        map.remove(QStringLiteral("MeshVertices"));
        map.remove(QStringLiteral("MeshEdges"));
    }
    return map;
}

QRectF SceneObject3D::worldBounds() const
{
    const std::vector<glm::dvec3> &own = m_meshVertices.value();
    // A stored model's triangles live in its asset, its box on the object:
    // placed, the box's corners bound it in the plan before (and without)
    // the triangles being read.
    const glm::dvec3 &lo = m_meshLocalMin.value();
    const glm::dvec3 &hi = m_meshLocalMax.value();
    std::vector<glm::dvec3> corners;
    // Equal corners mean that no box is known. The bits of i pick the sides: i = 5 (binary 101)
    // gives hi.x, lo.y, hi.z.
    if (own.empty() && lo != hi)
        for (int i = 0; i < 8; ++i)
            corners.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    if (own.empty() && corners.empty())
        return QRectF(0.0, 0.0, 0.0, 0.0);
    // The memo is asked only after the empty case has returned, so the zero rectangle of an object
    // without a shape is never kept.
    if (const WorldBoundsMemo::Kept *kept = WorldBoundsMemo::find(this))
        return kept->bounds;
    const glm::dmat4 world = worldMatrix();
    const glm::dvec3 &pivot = m_pivotOffset.value();
    const QRectF bounds = own.empty() ? placedMeshPlanBoxByPoints(corners, pivot, world)
                                      : placedMeshPlanBox(m_meshVertices.shared(), pivot, world);
    WorldBoundsMemo::keep(this, bounds);
    return bounds;
}

QList<QPointF> SceneObject3D::keyVertices() const
{
    return {};
}

void SceneObject3D::setMesh(const std::vector<glm::dvec3> &triangles, const std::vector<glm::dvec3> &edges)
{
    m_meshVertices.setValue(triangles);
    m_meshEdges.setValue(edges);
    // Cleared after both lists are set, so a hash that a listener asked for in between does not
    // stay cached.
    m_contentHashValid = false;
}

quint64 SceneObject3D::meshContentHash() const
{
    if (m_contentHashValid)
        return m_contentHash;
    // Only the triangles enter the hash; new edges over the same triangles leave it unchanged.
    const quint64 h = shared_points::contentHash(m_meshVertices.shared());
    m_contentHash = h;
    m_contentHashValid = true;
    return h;
}

} // namespace VRO
