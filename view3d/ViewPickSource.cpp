/*
 * Answers the picking code's questions about a view by reading Viewport3D's own members through
 * m_view at each call, so nothing is cached here. Several answers come from callbacks that may be
 * unset, and each of those has a fallback.
 */
#include "view3d/ViewPickSource.h"

#include "mesh/model/GlbMesh.h"
#include "view3d/Viewport3D.h"

namespace VRO {

Scene2DRenderer *ViewPickSource::renderer() const
{
    // Without a source object the renderer is withheld, even if its pointer is still set.
    return m_view.m_sourceObject ? m_view.m_sourceRenderer : nullptr;
}

Document *ViewPickSource::document() const
{
    return m_view.m_document;
}

// True means the hit test ran, not that it found something: the caller must look at the id, which
// stays untouched on false.
bool ViewPickSource::planHit(const QPointF &world, UniqueId &id) const
{
    if (!m_view.m_sourceHitTest)
        return false;
    id = m_view.m_sourceHitTest(world);
    return true;
}

glm::dvec3 ViewPickSource::docFromBaked(const QVector3D &baked) const
{
    return m_view.docFromBakedPoint(baked);
}

const std::vector<MeshPickBox> &ViewPickSource::meshPickBoxes() const
{
    return m_view.m_meshPickBoxes;
}

bool ViewPickSource::isModelRow(const UniqueId &id) const
{
    return m_view.m_meshModelObjectIds.contains(id);
}

// Looks in the cache only and never adds an entry; null when the model is absent. The cache entry
// keeps ownership of the data.
const GlbMeshData *ViewPickSource::loadedModel(const QString &assetId) const
{
    const auto model = m_view.m_glbMeshCache.constFind(assetId);
    return model != m_view.m_glbMeshCache.constEnd() ? model->get() : nullptr;
}

bool ViewPickSource::editContextOpen() const
{
    return m_view.m_sourceEdit.editContextOpen && m_view.m_sourceEdit.editContextOpen();
}

const QSet<UniqueId> *ViewPickSource::editScope() const
{
    return m_view.m_sourcePick.editScope ? m_view.m_sourcePick.editScope() : nullptr;
}

bool ViewPickSource::bandUnselectable(const UniqueId &id) const
{
    return m_view.m_sourcePick.bandUnselectable && m_view.m_sourcePick.bandUnselectable(id);
}

DocumentObject *ViewPickSource::selectionTarget(DocumentObject *leaf) const
{
    // With no callback the leaf stands for itself.
    return m_view.m_sourcePick.selectionTarget ? m_view.m_sourcePick.selectionTarget(leaf) : leaf;
}

} // namespace VRO
