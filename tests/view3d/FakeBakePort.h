/*
 * Lets a test run the real BakePipeline and RebuildScheduler without a view, by being both the
 * port the pipeline asks and the target the scheduler drives. The scheduler's questions about due
 * and spread work, and its rebuild call, go on to the pipeline in `bake`; the pipeline comes back
 * here for its plan, document, settings and sink. A test fills the public fields first, lets a
 * rebuild run, then reads the counters and the chunks the sink kept. `bake` has to be set before
 * the scheduler is used, because those calls go straight through it.
 */
#pragma once

// Stands in for the 3D view as its bake sees it: a plan of squares, a
// document, and counts of what the bake asked of those that follow it.
#include "scene/data/document/Document.h"
#include "tests/view3d/RecordSource.h"
#include "view3d/BakeChanges.h"
#include "view3d/BakePipeline.h"
#include "view3d/BakePipelinePort.h"
#include "view3d/ChunkSink.h"
#include "view3d/HiddenLineArt.h"
#include "view3d/HlModelInstances.h"
#include "view3d/InstancingSettings.h"
#include "view3d/MeshRowMemo.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/TextQuadDrain.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DInternal.h"

#include <QColor>

#include <array>
#include <functional>
#include <set>
#include <utility>
#include <vector>

namespace VRO::test {

// Keeps what it is handed, in order.
struct VectorSink : ChunkSink
{
    // Keeps where a chunk went and whether it was empty; the merged geometry and both byte arrays
    // are dropped.
    struct Pushed
    {
        int array = 0;
        int chunk = 0;
        bool empty = false;
    };
    // Grows over rebuilds, as nothing here clears it; a test that wants one rebuild's pushes alone
    // clears it in between.
    std::vector<Pushed> pushed;
    void push(int array, int chunk, const Viewport3DBakeCache::Merged &merged, QByteArray, QByteArray) override
    {
        pushed.push_back({array, chunk, merged.empty()});
    }
    // Gives each chunk number once, in ascending order, whichever arrays it was pushed for and
    // even if it was empty: pushes of (array 0, chunk 4), (1, 4) and (0, 2) give {2, 4}.
    std::set<int> chunks() const
    {
        std::set<int> out;
        for (const Pushed &p : pushed)
            out.insert(p.chunk);
        return out;
    }
};

struct FakeBakePort final : BakePipelinePort, RebuildTarget
{
    test::RecordSource plan;
    Document doc;
    HiddenLineArt hl;
    InstancingSettings settings;
    MeshRowMemo memo;
    HlModelInstances instances;
    RebuildScheduler scheduler{*this};
    // The lambdas hold this object's address and look up the plan and document when called, so the
    // fake has to stay where it was built. The last one ignores the id it is given.
    TextQuadDrain texts{{[this] { return &plan.renderer; }, [this] { return &doc; }, [](const UniqueId &) {}}};
    VectorSink sink;
    QPointF origin;
    QSet<UniqueId> suppressed;
    std::vector<std::pair<SceneObject *, v3d_detail::ModelSource>> models;
    std::vector<std::array<float, 6>> boxes;
    // Not owned, and null until the test sets it.
    BakePipeline *bake = nullptr;
    // The view's edit path, where a test gives it one.
    std::function<bool(BakeChanges &)> editPath;
    // Left empty, it means no record was edited; the getter tests for that, since calling an empty
    // std::function throws.
    std::function<QSet<UniqueId>()> edited;
    // The object a record draws, where a test's plan has objects.
    std::function<SceneObject *(const UniqueId &)> objectOf;
    // All zero until a test changes an entry to give the bake a different filter key.
    std::array<quintptr, 7> filters{};
    bool fade = false, restorePending = false;
    // The drawing counts as large: its rebuilds are spread over turns.
    bool large = false;
    // These only count up, so a test over several rebuilds compares against an earlier reading or
    // sets them back itself.
    int ghostUpdates = 0, selectionRebuilds = 0, gizmoUpdates = 0, helpersRebuilt = 0, instancingCleared = 0, bracesCleared = 0,
        rowSlices = 0, groupsRebuilt = 0, rowsRebuilt = 0;

    // Its pacing.
    bool rebuildShown() const override { return true; }
    // Answered from the pipeline's own change record and not from a flag, so the scheduler reacts
    // to what the test really marked as changed.
    bool wholeRebuildDue() const override { return bake->changes().needsFullRebuild(); }
    bool drawingLarge() const override { return large; }
    bool spreadWaiting() const override { return bake->spreadWaiting(); }
    bool followUpsWaiting() const override { return false; }
    bool bakeCurrent() const override { return false; }
    void rebuild(bool mayYield) override { bake->rebuild(mayYield); }
    void settleBeforeForcedRebuild() override {}
    bool warmRebuildWanted() const override { return false; }

    // The port's getter is const but hands out a mutable document. The cast is sound as long as
    // the fake itself isn't declared const; the same goes for the renderer.
    Document *document() const override { return const_cast<Document *>(&doc); }
    DocumentAssetStore *assetStore() const override { return nullptr; }
    Scene2DRenderer *renderer() const override { return const_cast<Scene2DRenderer *>(&plan.renderer); }
    SceneObject *sceneObjectForRecord(const UniqueId &id, const Renderable2D &) const override
    {
        // Without a lookup from the test, no record has an object behind it.
        return objectOf ? objectOf(id) : nullptr;
    }
    bool pushPullDragLive() const override { return false; }
    QSet<UniqueId> editedRecords() override { return edited ? edited() : QSet<UniqueId>(); }
    // With no edit path given this is false and the changes are left untouched.
    bool rebuildEditedOnly(BakeChanges &changes) override { return editPath && editPath(changes); }
    bool takeAssetsArrived() override { return false; }
    // A mutable reference, so an origin written by the bake can be read from the field afterwards.
    QPointF &bakeOrigin() override { return origin; }
    const HiddenLineArt &hiddenLineArt() const override { return hl; }
    const InstancingSettings &instancing() const override { return settings; }
    bool effectsEnabled() const override { return true; }
    QColor background() const override { return Qt::white; }
    double testExtrude() const override { return 0.0; }
    bool hiddenForCapture(const SceneObject *) const override { return false; }
    double captureTextScale() const override { return 0.0; }
    void updateCategoryFade() override {}
    bool categoryFadeActive() const override { return fade; }
    std::array<quintptr, 7> categoryFilterKey() const override { return filters; }
    RebuildScheduler &pace() override { return scheduler; }
    TextQuadDrain &text() override { return texts; }
    bool ensureScene() override { return true; }
    ChunkSink &chunkSink() override { return sink; }
    void rebuildSceneHelpers() override { ++helpersRebuilt; }
    void clearSelectionMasks() override {}
    void chunksPushed(qint64, qint64) override {}
    HlModelInstances &hlInstances() override { return instances; }
    MeshRowMemo &meshRowMemo() override { return memo; }
    bool warnOnce(const QString &) override { return false; }
    std::shared_ptr<const std::vector<glm::dvec3>> cachedModelSoup(const QString &, const QString &,
                                                                   const QString &) override
    {
        return nullptr;
    }
    // Matches by record id alone; the test puts the ids in the set.
    bool suppressedRecord(const Renderable2D &record) const override { return suppressed.contains(record.id); }
    const std::vector<std::pair<SceneObject *, v3d_detail::ModelSource>> &shownModelsOfRebuild() override
    {
        // The test's own list by reference, so entries changed between rebuilds are seen by the
        // next one.
        return models;
    }
    const std::vector<std::array<float, 6>> &modelBakedBoxes() const override { return boxes; }
    void rebuildAssetInstanceGroups() override { ++groupsRebuilt; }
    void rebuildRigBraceInstances() override {}
    void rebuildMeshModels() override { ++rowsRebuilt; }
    bool meshRowsSlice(BakePipeline::SpreadRebuild &) override
    {
        // Each call counts one slice and returns true at once, whatever the spread rebuild holds.
        ++rowSlices;
        return true;
    }
    void clearInstancing() override { ++instancingCleared; }
    void clearBracesTranslucent() override { ++bracesCleared; }
    bool cameraRestorePending() const override { return restorePending; }
    void applyPendingCameraRestore() override {}
    void updateGhostPreviews() override { ++ghostUpdates; }
    void rebuildSelection() override { ++selectionRebuilds; }
    void updateGizmo() override { ++gizmoUpdates; }
    bool gizmoLive() const override { return false; }
};

} // namespace VRO::test
