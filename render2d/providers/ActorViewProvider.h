#pragma once

#include "render2d/providers/ViewProvider.h"
#include "scene/data/organisation/Asset.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>

namespace VRO {

class Actor;

// Draws an actor's asset as child records placed by the actor's plan
// transform, under one invisible main record that alone is selected, snapped
// and picked. The asset's flattened geometry is shared by all its actors.
class ActorViewProvider : public ViewProvider
{
    Q_OBJECT

public:
    ActorViewProvider(Actor *actor, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~ActorViewProvider() override;

    void setVisibilityOverride(double opacity) override;
    void setZBias(double bias) override;
    void setSelectionHighlightSuppressed(bool suppressed) override;
    void refreshVisibilityFilter() override;
    void update2DRepresentation() override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;

    void setAssetStore(DocumentAssetStore *store);
    DocumentAssetStore *assetStore() const { return m_assetStore; }
    // Drops every flattened asset and decoded texture; the canvas calls it
    // when it recreates all its providers.
    static void invalidateGeometryCache();
    // How often an asset's content was flattened since start (for tests and
    // benchmarks of the sharing).
    static qint64 flattenCount();

    const QList<UniqueId> &childIds() const { return m_childIds; }
    Asset *currentAsset() const { return m_currentAsset; }
    QList<Asset *> watchedAssets() const;

public Q_SLOTS:
    void onAssetChanged();

private:
    void refreshAssetWatches();
    void rebuildChildRenderables();
    void clearChildRenderables();
    void refreshDesignLayerObjectTypeConnections();
    void applyDesignLayerObjectTypeUpdate();
    void applyVisibilityOpacity();
    Actor *actor() const;

    DocumentAssetStore *m_assetStore = nullptr;
    QPointer<Asset> m_currentAsset;
    // Guarded: a nested asset may be destroyed before the next refresh.
    QList<QPointer<Asset>> m_watchedAssets;
    QList<QMetaObject::Connection> m_assetConnections;
    QList<UniqueId> m_childIds;
    double m_baseZ = 0.0;
    double m_zBias = 0.0;
    QList<QMetaObject::Connection> m_categoryConnections;
    bool m_selected = false;
    bool m_highlighted = false;
    double m_visibilityOverride = -1.0;
    bool m_selectionHighlightSuppressed = false;
};

} // namespace VRO
