#pragma once

#include "render2d/providers/SceneObject2DViewProvider.h"

#include <QSet>
#include <QTransform>

#include <glm/vec3.hpp>

namespace VRO {

class AssetInstance;
struct Transform3D;

// A placed library item on the plan: its symbol's drawing objects as child
// records, the plan projection of the 3D assembly it belongs to, or a glyph.
// Inside an open transaction a pure move only translates the records, and
// every other rebuild waits for the next turn of the event loop.
class AssetInstanceViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    AssetInstanceViewProvider(AssetInstance *instance, Scene2DRenderer *renderer, QObject *parent = nullptr);

    void setAssetStore(DocumentAssetStore *store) override;
    void doUpdate2DRepresentation() override;
    void applyTheme() override;
    virtual QPainterPath buildFallbackGlyph(const AssetInstance *instance) const;

    QPainterPath buildSymbolPath(const AssetInstance *instance) const;

    bool symbolChildrenBuilt() const { return m_symbolChildrenBuilt; }
    bool assemblyBuilt() const { return m_assemblyBuilt; }
    const QList<ClassifiedPart> &assemblyParts() const { return m_assemblyParts; }
    bool rebuildPending() const { return m_rebuildPending; }

protected:
    bool buildSymbolChildRenderables(const AssetInstance *instance, const QTransform &plan);
    bool gatherAssemblyProjection(AssetInstance *instance);
    void buildAssemblyGeometryFromCache(AssetInstance *instance);
    bool tryTranslateOnlyUpdate(AssetInstance *instance, const QTransform &plan, const Transform3D &world);

private:
    void onSoupReady(const QString &assetId);

    bool m_symbolChildrenBuilt = false;
    bool m_assemblyBuilt = false;
    QList<ClassifiedPart> m_assemblyParts;
    QSet<QString> m_assemblyMeshAssetIds;
    bool m_assemblyMeshAssetIdsKnown = false;
    bool m_rebuildPending = false;
    bool m_soupUpdateQueued = false;
    bool m_inDeferredRebuild = false;
    QTransform m_lastPlanTransform;
    bool m_hasLastBuild = false;
    int m_lastSource = -1;
    UniqueId m_lastSymbolAssetId = UniqueId::createNull();
    double m_lastZ = 0.0;
    glm::dvec3 m_lastRotation{0.0, 0.0, 0.0};
    glm::dvec3 m_lastScale{1.0, 1.0, 1.0};
    UniqueId m_lastAssemblyTopId = UniqueId::createNull();
};

} // namespace VRO
