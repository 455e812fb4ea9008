#pragma once

#include "render2d/CanvasCamera.h"
#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QMatrix4x4>
#include <QQuickItem>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <utility>
#include <vector>

class QPainterPath;
class QSGClipNode;
class QSGGeometryNode;
class QSGMaterial;
class QSGNode;
class QSGTexture;
class QSGTransformNode;
class QTimer;

namespace VRO {

class Canvas2DView;
struct OverlayItem;
class QuickFillMaterial;
class QuickStrokeMaterial;
class Scene2DRenderer;

// Draws the render records of a scene renderer with Qt Quick scene-graph
// nodes (QML type SceneCanvas). Records are baked into eight geometry nodes
// during the scene-graph sync; pan and zoom only change the root matrix and
// the stroke uniforms. Grid, selection and chrome are published as shape
// lists for the QML scene around the item.
class QuickCanvasItem : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(QMatrix4x4 cameraMatrix READ worldToItemMatrix NOTIFY viewChanged)
    Q_PROPERTY(QMatrix4x4 selectionMatrix READ selectionMatrix NOTIFY selectionMatrixChanged)
    Q_PROPERTY(QVariantList gridShapes READ gridShapeList NOTIFY gridShapesChanged)
    Q_PROPERTY(QVariantList chromeShapes READ chromeShapeList NOTIFY chromeShapesChanged)
    Q_PROPERTY(QVariantList selectionShapes READ selectionShapeList NOTIFY selectionShapesChanged)
    Q_PROPERTY(bool sgLayerEnabled READ sgLayerEnabled CONSTANT)
    Q_PROPERTY(int sgLayerSamples READ sgLayerSamples CONSTANT)

public:
    // Where one record's vertices lie in the base nodes.
    struct BakeSlot
    {
        qint32 fillBucket = -1;
        qint32 fillFirstVertex = 0;
        qint32 fillVertexCount = 0;
        qint32 strokeBucket = -1;
        qint32 strokeFirstVertex = 0;
        qint32 strokeVertexCount = 0;
        qint32 rank = 0;
        double z = 0.0;
    };

    explicit QuickCanvasItem(QQuickItem *parent = nullptr);
    ~QuickCanvasItem() override;

    static void registerQmlType();

    void setRenderer(Scene2DRenderer *sceneRenderer);
    void setCamera(const CanvasCamera &newCamera);
    QMatrix4x4 worldToItemMatrix() const;
    QMatrix4x4 selectionMatrix() const;
    Canvas2DView *viewTarget() const;
    void frameContent();
    void frameContentIfNeeded();
    bool forwardToTarget(QEvent *event);
    static QString pathToSvg(const QPainterPath &path);
    // The shape map ("svg", "stroke", "width", "fill", "dash") of one chrome item.
    static QVariantMap overlayItemToMap(const OverlayItem &item);

    QVariantList gridShapeList() const { return gridShapes; }
    QVariantList chromeShapeList() const { return chromeShapes; }
    QVariantList selectionShapeList() const { return selectionShapes; }
    bool sgLayerEnabled() const;
    int sgLayerSamples() const;

    // Scene-graph geometry (render thread, GUI thread blocked).
    void rebuildGeometry();
    bool appendNewGeometry();
    bool patchDirtyGeometry(const QSet<UniqueId> &ids);
    void ensureBakeSlots();
    // Depth of a record that is not (or no longer) in the baked list: just
    // above the baked records of lower z.
    float depthForUnbakedZ(double recordZ) const;
    float depthForRecord(const UniqueId &id, double recordZ) const;

    Scene2DRenderer *renderer = nullptr;
    CanvasCamera camera;
    bool sceneDirty = true;
    bool contentDirty = false;
    bool framed = false;
    QTimer *settleTimer = nullptr;
    bool panning = false;
    QPointF lastPanPos{0.0, 0.0};
    QObject *targetObject = nullptr;

    // Base set (0..3) and append set (4..7): opaque fill, opaque stroke,
    // translucent fill, translucent stroke.
    QSGGeometryNode *geometryNodes[8] = {};
    QSGMaterial *materials[8] = {};
    std::vector<double> zList;
    QHash<UniqueId, QSGGeometryNode *> textureGeometryNodes;
    QHash<UniqueId, QSGTexture *> textures;
    QHash<UniqueId, QSGGeometryNode *> textNodes;
    QHash<UniqueId, QSGTexture *> textTextures;
    // Device pixels per document unit that each live text was painted at.
    QHash<UniqueId, double> textScales;
    QHash<UniqueId, QSGClipNode *> clipNodes;
    QHash<UniqueId, double> textureZ;
    QVariantList gridShapes;
    QVariantList chromeShapes;
    QVariantList selectionShapes;
    QHash<UniqueId, BakeSlot> bakeSlots;
    // Painter-order rank and z of records without geometry (textures, text)
    // at the last full rebuild, for the depth of their quads.
    QHash<UniqueId, std::pair<qint32, double>> unslottedRanks;
    qint32 depthSlots = 0;
    std::vector<std::pair<UniqueId, BakeSlot>> pendingSlots;
    bool pendingSlotsFlag = false;

Q_SIGNALS:
    void viewChanged();
    void selectionMatrixChanged();
    void gridShapesChanged();
    void chromeShapesChanged();
    void selectionShapesChanged();

public Q_SLOTS:
    void rebuildChrome();
    void rebuildGrid();
    void rebuildSelectionChrome();
    void markSceneDirty();
    void markContentDirty();
    void requestFrame();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void hoverMoveEvent(QHoverEvent *event) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void releaseResources() override;

private:
    void forwardAndRebuildChrome(QEvent *event);
    void publishTargetInputHints();
    void reconcileTextNodes(QSGNode *root);
    void reconcileTextureNodes(QSGNode *root);
    void removeDirtyNodes(const QSet<UniqueId> &ids);
    void removeTextureNode(const UniqueId &id);
    void removeTextNode(const UniqueId &id);
    void clearAllNodes();
    void dropSceneGraphCaches();
    void forgetNodes();
    void updateTextureDepths();
    void releaseTextures();
};

} // namespace VRO
