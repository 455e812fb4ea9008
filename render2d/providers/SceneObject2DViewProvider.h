#pragma once

#include "render2d/providers/MeshPartClassification.h"
#include "render2d/providers/ViewProvider.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QString>

namespace VRO {

class GradientSpec;
class SceneObject;
class SceneObject2D;
struct Renderable2D;

// The provider of one drawable object with one primary render record (and
// optional extra records): it fixes the order of a rebuild, z order from the
// object's categories, the 2D appearance, visibility under the category view
// modes, and the plan projection of tilted objects and 2D/3D pairs.
class SceneObject2DViewProvider : public ViewProvider
{
    Q_OBJECT

public:
    struct PhaseStats
    {
        qint64 doUpdate = 0;
        qint64 zOrder = 0;
        qint64 connections = 0;
        qint64 visibility = 0;
        qint64 indexTouch = 0;
        qint32 calls = 0;
    };

    SceneObject2DViewProvider(DocumentObject *object, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~SceneObject2DViewProvider() override;

    void setVisibilityOverride(double opacity) override;
    void setZBias(double bias) override;
    void setSelectionHighlightSuppressed(bool suppressed) override;
    void refreshVisibilityFilter() override;
    void update2DRepresentation() override;
    void setSelected(bool selected) override;
    void setHighlighted(bool highlighted) override;

    virtual void setAssetStore(DocumentAssetStore *store);
    virtual void doUpdate2DRepresentation() = 0;
    virtual bool pairProjectionKeepsInk() const;
    virtual double computeBaseZ() const;
    virtual void applyTheme() = 0;

    void setPaperworkContext(bool paperwork) { m_paperworkContext = paperwork; }

    static qint64 stackingGroupForZ(double z);
    static double zForSceneObject(const SceneObject *object);
    static double baseZForSceneObject(const SceneObject *object);
    static double strokeWidthPx(double width);
    static QImage bakeGradientImage(const GradientSpec &spec);
    QColor resolveStrokeColor(const SceneObject2D *object) const;
    QColor resolveFillColor(const SceneObject2D *object) const;

    Renderable2D *primaryRecord() const { return m_primaryRecord; }
    const QList<UniqueId> &extraRecordIds() const { return m_extraRecordIds; }
    DocumentAssetStore *assetStore() const { return m_assetStore; }
    bool isSelected() const { return m_selected; }
    bool isHighlighted() const { return m_highlighted; }
    bool paperworkContext() const { return m_paperworkContext; }
    bool pairActive() const { return m_pairActive; }
    bool pairReplacesInk() const { return m_pairReplacesInk; }
    const QList<ClassifiedPart> &pairParts() const { return m_pairParts; }

    static bool s_tracePhases;
    static PhaseStats s_phaseStats;

protected:
    void applyZOrder();
    void applyVisibilityOpacity();
    QColor applyStroke(const SceneObject2D *object);
    void applyFill(const SceneObject2D *object);
    void clearExtraRenderables();
    void refreshDesignLayerObjectTypeConnections();
    void updatePairProjection();
    void buildPairGeometryFromCache();
    // A new extra record under the id, listed for removal; null without a renderer.
    Renderable2D *addExtraRecord(const UniqueId &id);

protected Q_SLOTS:
    void applyDesignLayerObjectTypeUpdate();

protected:
    bool m_selected = false;
    bool m_highlighted = false;
    Renderable2D *m_primaryRecord = nullptr;
    QList<UniqueId> m_extraRecordIds;
    QList<QMetaObject::Connection> m_categoryConnections;
    DocumentAssetStore *m_assetStore = nullptr;
    QString m_cachedTextureId;
    QImage m_cachedTextureImage;
    bool m_paperworkContext = false;
    double m_visibilityOverride = -1.0;
    double m_zBias = 0.0;
    bool m_selectionHighlightSuppressed = false;
    bool m_pairActive = false;
    bool m_pairReplacesInk = false;
    QList<ClassifiedPart> m_pairParts;
    QMetaObject::Connection m_pairConnection;

private:
    void dropPairProjection(bool wasActive, bool hadReplacedInk);
};

// The renderer's dash of a stored stroke style: 1 to 4 as they are, anything
// else solid.
inline qint32 strokeDashForStyle(int style)
{
    return style >= 1 && style <= 4 ? style : 0;
}

// A record id derived from an object's id: the first 32-bit field of the
// UUID XOR-ed with the given value, every other byte kept.
UniqueId derivedRecordId(const UniqueId &objectId, quint32 xorValue);

} // namespace VRO
