/*
 * Registers the attributes of a reusable content definition, keeps its child list in step with the
 * document, and measures or copies its contents. When an object leaves the document, the removal
 * hook drops its entries from the child list, which localContentBounds walks to unite the parts.
 * copyOutOfAsset does not use the list: it turns one content object into a free-standing drawing
 * object.
 */
#include "scene/data/organisation/Asset.h"

#include "scene/data/document/SceneObject.h"

#include <algorithm>

namespace VRO {

Asset::Asset()
{
    addAttribute(&m_name, QStringLiteral("Name"));
    addAttribute(&m_childObjects, QStringLiteral("ChildObjects"));
    addAttribute(&m_geometryRevision, QStringLiteral("GeometryRevision"));
    addAttribute(&m_originRef, QStringLiteral("OriginRef"));
    addAttribute(&m_equipmentType, QStringLiteral("EquipmentType"));
    addAttribute(&m_gdtfArchiveId, QStringLiteral("GdtfArchiveId"));
    addAttribute(&m_gdtfMeshMap, QStringLiteral("GdtfMeshMap"));
    addAttribute(&m_gdtfDeletedMeshes, QStringLiteral("GdtfDeletedMeshes"));
    addAttribute(&m_isTitleBlockPart, QStringLiteral("IsTitleBlockPart"));
    addAttribute(&m_stretchEnabled, QStringLiteral("StretchEnabled"));
    addAttribute(&m_stretchAxis, QStringLiteral("StretchAxis"));
    addAttribute(&m_stretchLinePosition, QStringLiteral("StretchLinePosition"));
    addAttribute(&m_minimumWidth, QStringLiteral("MinimumWidth"));
    addAttribute(&m_minimumHeight, QStringLiteral("MinimumHeight"));
    addAttribute(&m_stretchLinePositionV, QStringLiteral("StretchLinePositionV"));
    addAttribute(&m_isDataTagStyle, QStringLiteral("IsDataTagStyle"));
    addAttribute(&m_dataTagStyleFormat, QStringLiteral("DataTagStyleFormat"));
    addAttribute(&m_tagAppliesTo, QStringLiteral("TagAppliesTo"));
    addAttribute(&m_tagPlacement, QStringLiteral("TagPlacement"));
    addAttribute(&m_tagDefaultOffset, QStringLiteral("TagDefaultOffset"));
    addAttribute(&m_tagTextUpright, QStringLiteral("TagTextUpright"));
    addAttribute(&m_tagStyleRevision, QStringLiteral("TagStyleRevision"));
    m_tagDefaultOffset.setValue(glm::dvec3(0.0, -60.0, 0.0));
    m_tagTextUpright.setValue(true);
}

QString Asset::typeName() const
{
    return QStringLiteral("Asset");
}

void Asset::onReferencedObjectRemoved(DocumentObject *removed)
{
    DocumentObject::onReferencedObjectRemoved(removed);
    if (!removed || !m_childObjects.contains(removed->id()))
        return;
    // The list may hold the object more than once; removal goes by pointer.
    const auto &pointers = m_childObjects.linkedObjects();
    // The search starts afresh after each removeLink, and the loop ends once no entry for the
    // object is left.
    while (std::find(pointers.begin(), pointers.end(), removed) != pointers.end())
        m_childObjects.removeLink(removed);
}

QRectF Asset::localContentBounds() const
{
    QRectF bounds(0.0, 0.0, 0.0, 0.0);
    for (DocumentObject *child : m_childObjects.linkedObjects()) {
        const auto *part = qobject_cast<const SceneObject *>(child);
        if (!part)
            continue;
        const QRectF partBounds = part->worldBounds();
        if (partBounds.width() == 0.0 && partBounds.height() == 0.0)
            continue;
        // The first sized part replaces the zero rectangle. A part at x -10 to 10, y 0 to 5 and
        // one at x 30 to 40, y 0 to 40 together give (-10, 0, 50, 40).
        bounds = (bounds.width() == 0.0 && bounds.height() == 0.0) ? partBounds : (bounds | partBounds);
    }
    return bounds;
}

SceneObject *copyOutOfAsset(const SceneObject *content, Document *document, DocumentObject *designLayer,
                            DocumentObject *objectType)
{
    SceneObject *copy = content ? content->duplicateOutsideAsset(document) : nullptr;
    if (!copy)
        return nullptr;
    // The canvas skips what belongs to an asset, so a link left here would keep the copy from
    // being drawn.
    copy->parentAssetLink().clearLink();
    if (designLayer)
        copy->designLayerLink().setLink(designLayer);
    if (objectType)
        copy->objectTypeLink().setLink(objectType);
    // Run last, so that the hook finds the final layer and type links.
    copy->onAssignedToContainer();
    return copy;
}

} // namespace VRO
