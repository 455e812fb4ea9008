/*
 * Lets a bake work against the abstract BakePipelinePort while Viewport3D stays hidden behind it.
 * Scene inputs, filters and the bake origin are read through the getters, finished geometry leaves
 * by the chunk sink, and the rebuild calls refresh what stands beside the chunks. The port keeps
 * the view by reference, and beside it a sink, a fixed test value and a lazily made edit
 * rebuilder.
 */
#pragma once

#include "view3d/BakePipelinePort.h"
#include "view3d/ChunkSink.h"
#include "view3d/EditRebuild3D.h"
#include "view3d/Viewport3DPortSet.h"

#include <optional>

namespace VRO {

class Viewport3D;

// The 3D view as its bake sees it.
class Viewport3DPortSet::Bake final : public BakePipelinePort
{
public:
    explicit Bake(Viewport3D &view);

    Document *document() const override;
    DocumentAssetStore *assetStore() const override;
    Scene2DRenderer *renderer() const override;
    SceneObject *sceneObjectForRecord(const UniqueId &id, const Renderable2D &record) const override;
    bool pushPullDragLive() const override;
    QSet<UniqueId> editedRecords() override;
    bool rebuildEditedOnly(BakeChanges &changes) override;
    bool takeAssetsArrived() override;
    // A mutable reference, unlike the getters that return values: a caller can write the origin
    // through it.
    QPointF &bakeOrigin() override;

    const HiddenLineArt &hiddenLineArt() const override;
    const InstancingSettings &instancing() const override;
    bool effectsEnabled() const override;
    QColor background() const override;
    double testExtrude() const override;
    bool hiddenForCapture(const SceneObject *object) const override;
    double captureTextScale() const override;
    void updateCategoryFade() override;
    bool categoryFadeActive() const override;
    std::array<quintptr, 7> categoryFilterKey() const override;

    RebuildScheduler &pace() override;
    TextQuadDrain &text() override;

    bool ensureScene() override;
    ChunkSink &chunkSink() override;
    void rebuildSceneHelpers() override;
    void clearSelectionMasks() override;
    void chunksPushed(qint64 bytes, qint64 sceneBytes) override;

    HlModelInstances &hlInstances() override;
    MeshRowMemo &meshRowMemo() override;
    bool warnOnce(const QString &key) override;
    // Shared ownership of const triangles: a holder keeps them alive by itself and cannot change
    // them for other holders.
    std::shared_ptr<const std::vector<glm::dvec3>> cachedModelSoup(const QString &assetId, const QString &format,
                                                                   const QString &partKey) override;
    bool suppressedRecord(const Renderable2D &record) const override;
    // The pairs hold plain object pointers, which own nothing, so an entry is good only while its
    // object lives.
    const std::vector<std::pair<SceneObject *, v3d_detail::ModelSource>> &shownModelsOfRebuild() override;
    const std::vector<std::array<float, 6>> &modelBakedBoxes() const override;
    void rebuildAssetInstanceGroups() override;
    void rebuildRigBraceInstances() override;
    void rebuildMeshModels() override;
    bool meshRowsSlice(BakePipeline::SpreadRebuild &spread) override;
    void clearInstancing() override;
    void clearBracesTranslucent() override;

    bool cameraRestorePending() const override;
    void applyPendingCameraRestore() override;
    void updateGhostPreviews() override;
    void rebuildSelection() override;
    void updateGizmo() override;
    bool gizmoLive() const override;

private:
    // Not owned: the view must outlive the port.
    Viewport3D &m_view;
    GeometryChunkSink m_sink;
    // A test extrusion for every flat record (VRO_3D_TEST_EXTRUDE).
    const double m_testExtrude;
    // Made on first use: the models it patches are made after the ports.
    std::optional<EditRebuild3D> m_edits;
    // Reach the rebuilder through this call: m_edits is empty until the first use, and
    // dereferencing an empty optional is undefined.
    EditRebuild3D &edits();
};

} // namespace VRO
