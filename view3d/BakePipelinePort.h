#pragma once

#include "view3d/BakePipeline.h"

#include <QColor>
#include <QString>

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace VRO {

class Document;
class DocumentAssetStore;
class HiddenLineArt;
class HlModelInstances;
class RebuildScheduler;
class Scene2DRenderer;
class TextQuadDrain;
struct InstancingSettings;
struct MeshRowMemo;

// What the bake asks of the view it bakes for: the source it reads, the
// models' rows and instance tables it bakes beside, the scene it pushes
// into, and those that follow a rebuild (selection, gizmo, camera, ghosts).
class BakePipelinePort
{
public:
    virtual ~BakePipelinePort() = default;

    // The source.
    virtual Document *document() const = 0;
    virtual DocumentAssetStore *assetStore() const = 0;
    virtual Scene2DRenderer *renderer() const = 0;
    virtual SceneObject *sceneObjectForRecord(const UniqueId &id, const Renderable2D &record) const = 0;
    // A push/pull drag is live: only what it touched is baked again.
    virtual bool pushPullDragLive() const = 0;
    // The records of the objects announced since the last rebuild, and of
    // the objects placed in or grouped under them.
    virtual QSet<UniqueId> editedRecords() = 0;
    // An edit of a few objects redone in place from the change set; false
    // when the full rebuild is needed.
    virtual bool rebuildEditedOnly(BakeChanges &changes) = 0;
    // A converted model or its triangles arrived since the last rebuild
    // began (taken once).
    virtual bool takeAssetsArrived() = 0;
    // Document x and y of the baked scene's origin; the bake moves it.
    virtual QPointF &bakeOrigin() = 0;

    // How the view draws.
    virtual const HiddenLineArt &hiddenLineArt() const = 0;
    virtual const InstancingSettings &instancing() const = 0;
    virtual bool effectsEnabled() const = 0;
    // What the scene is drawn on: lines and texts are inked to read on it.
    virtual QColor background() const = 0;
    // A test extrusion for every flat record.
    virtual double testExtrude() const = 0;
    virtual bool hiddenForCapture(const SceneObject *object) const = 0;
    // Device pixels per document unit texts are painted at for a capture;
    // 0 for the base size a view on screen shows.
    virtual double captureTextScale() const = 0;
    virtual void updateCategoryFade() = 0;
    virtual bool categoryFadeActive() const = 0;
    virtual std::array<quintptr, 7> categoryFilterKey() const = 0;

    // The pacing and the texts beside the bake.
    virtual RebuildScheduler &pace() = 0;
    virtual TextQuadDrain &text() = 0;

    // The scene.
    virtual bool ensureScene() = 0;
    // Where the merged chunks go: the scene's geometries.
    virtual ChunkSink &chunkSink() = 0;
    // The lost scene graph took the grid's and the navigation's buffers too.
    virtual void rebuildSceneHelpers() = 0;
    virtual void clearSelectionMasks() = 0;
    // Bytes of geometry handed to the scene, and what the scene now holds.
    virtual void chunksPushed(qint64 bytes, qint64 sceneBytes) = 0;

    // The models beside the bake.
    virtual HlModelInstances &hlInstances() = 0;
    virtual MeshRowMemo &meshRowMemo() = 0;
    virtual bool warnOnce(const QString &key) = 0;
    virtual std::shared_ptr<const std::vector<glm::dvec3>> cachedModelSoup(const QString &assetId,
                                                                           const QString &format,
                                                                           const QString &partKey) = 0;
    virtual bool suppressedRecord(const Renderable2D &record) const = 0;
    virtual const std::vector<std::pair<SceneObject *, v3d_detail::ModelSource>> &shownModelsOfRebuild() = 0;
    virtual const std::vector<std::array<float, 6>> &modelBakedBoxes() const = 0;
    virtual void rebuildAssetInstanceGroups() = 0;
    virtual void rebuildRigBraceInstances() = 0;
    virtual void rebuildMeshModels() = 0;
    // A spread rebuild's slice of the model rows; true once they are shown.
    virtual bool meshRowsSlice(BakePipeline::SpreadRebuild &spread) = 0;
    // A drawing of nothing: no instance groups, braces or rows but models'.
    virtual void clearInstancing() = 0;
    virtual void clearBracesTranslucent() = 0;

    // Those that follow a rebuild.
    virtual bool cameraRestorePending() const = 0;
    virtual void applyPendingCameraRestore() = 0;
    virtual void updateGhostPreviews() = 0;
    virtual void rebuildSelection() = 0;
    virtual void updateGizmo() = 0;
    virtual bool gizmoLive() const = 0;
};

} // namespace VRO
