#include "view3d/Viewport3D.h"

#include "platform/turns/TurnQueue.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/WorldMatrixMemo.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "view3d/AssetInstanceTable.h"
#include "view3d/BakeChanges.h"
#include "view3d/ChunkSink.h"
#include "view3d/FirstFrameHold.h"
#include "view3d/HlModelInstances.h"
#include "view3d/MeshRowMemo.h"
#include "view3d/MeshRowsPass.h"
#include "view3d/NavGeometry.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/TextQuadDrain.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DRebuildSteps.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickView>
#include <QScopeGuard>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace VRO {

using namespace v3d_detail;
using namespace rebuild_steps;

bool Viewport3D::buildPendingTextRecords(qint64 budgetMs)
{
    return m_parts->text->paint(budgetMs);
}

bool Viewport3D::debugRecordHasBakedGeometry(const UniqueId &id) const
{
    return m_parts->bake->recordHasBakedGeometry(id);
}

bool BakePipeline::recordHasBakedGeometry(const UniqueId &id) const
{
    const auto it = m_bakeCache->entries.find(id);
    return it != m_bakeCache->entries.end() && !it->second.empty();
}

void BakePipeline::clearAllGeometry()
{
    // The merged chunks are no longer what the geometries hold: an edit's
    // patch, which hands over only the arrays it wrote, must not follow.
    m_bakeCache->invalidateChunks();
    ChunkSink &sink = m_port.chunkSink();
    const Viewport3DBakeCache::Merged none;
    for (int array = 0; array < ChunkSink::kArrays; ++array)
        for (int k = 0; k < kChunks; ++k)
            sink.push(array, k, none, {}, {});
    m_port.clearSelectionMasks();
    // The instanced parts too: nothing is drawn.
    m_port.hlInstances().clear();
    m_port.hlInstances().flush();
}

int BakePipeline::pushChunks(const std::array<bool, kChunks> &due, const std::function<void(int)> &merge,
                             bool sideBySide)
{
    const ChunkPush pushed = pushMergedChunks(*m_bakeCache, due, merge, m_port.chunkSink(), sideBySide);
    qint64 scene = 0;
    for (const Viewport3DBakeCache::Chunk &chunk : m_bakeCache->chunks)
        for (const Viewport3DBakeCache::Merged &array : chunk.arrays)
            scene += array.vertices.size() + array.indices.size();
    m_port.chunksPushed(pushed.bytes, scene);
    return pushed.chunks;
}

int BakePipeline::copyChunksInto(ChunkSink &sink)
{
    std::array<bool, kChunks> every;
    every.fill(true);
    return pushMergedChunks(*m_bakeCache, every, {}, sink).chunks;
}

bool BakePipeline::originFits(const QRectF &content) const
{
    // Baked in floats about the origin: a drawing that wandered far from
    // it is baked again about its new centre.
    const QPointF c = content.center();
    const double halfDiag = std::hypot(content.width(), content.height()) / 2;
    const double limit = halfDiag < 1 ? 4.0 : 4.0 * halfDiag;
    return m_bakeOriginValid && std::hypot(c.x() - m_port.bakeOrigin().x(), c.y() - m_port.bakeOrigin().y()) <= limit;
}

qsizetype BakePipeline::meshShare() const
{
    // Made side by side on the pool: a few milliseconds of a turn.
    constexpr qsizetype kMeshesATurn = 8192;
    constexpr qsizetype kFewestMeshes = 256;
    return m_port.pace().debugSpread() ? 4 : m_meshPace.share(kMeshesATurn, kFewestMeshes);
}

bool BakePipeline::makeMeshShare()
{
    const qsizetype share = meshShare();
    QElapsedTimer took;
    took.start();
    const bool done = m_port.renderer()->buildSomeCpuGeometry(share);
    // The last share may make fewer than its count: only full ones are timed.
    if (!done)
        m_meshPace.took(share, took.nsecsElapsed());
    return done;
}

void BakePipeline::markStep(const char *name)
{
    if (m_rebuildDiag)
        m_rebuildDiag->mark(name);
}

void Viewport3D::rebuildNow()
{
    m_parts->rebuilds->now();
}

void BakePipeline::rebuild(bool mayYield)
{
    std::optional<RebuildDiag> diag;
    if (qEnvironmentVariableIsSet("VRO_3D_REBUILD_DIAG"))
        diag.emplace(m_rebuildDiag, m_port.gizmoLive() ? 1 : 0,
                     m_port.renderer() ? int(m_port.renderer()->highlightIds.size()) : 0);
    const auto mark = [this](const char *name) {
        if (m_rebuildDiag)
            m_rebuildDiag->mark(name);
    };
    if (m_port.pace().deferWhileRunning())
        return;
    // A rebuild asked for while a spread one waits for its turn: when no
    // change came since the spread one began, that one shows the drawing as
    // it stands. Otherwise it begins again from the start: its first steps
    // may be out of date, and the edits-only paths would build on steps
    // never finished. A rebuild asked for at once runs in one go, and so
    // does the third start in a row once the row is a second old, so that
    // changes that keep coming cannot keep it from ending. The models'
    // conversions and triangles an open brings restart it too, but come to
    // an end: they never make it run in one go.
    if (m_spread->waiting && mayYield && m_spread->stamp == m_port.pace().staleStamp()) {
        m_port.pace().taken();
        return;
    }
    int restarts = 0;
    QElapsedTimer row;
    const bool dropped = m_spread->waiting;
    const bool arrived = m_port.takeAssetsArrived();
    if (dropped) {
        // Models and triangles that arrived are no change of the user's: they
        // start the count of restarts again.
        restarts = arrived ? 0 : m_spread->restarts + 1;
        row = m_spread->row;
        *m_spread = SpreadRebuild();
        m_port.pace().dropEditsOnly();
        if (restarts > 1 && row.elapsed() > kSpreadRestartsForMs)
            mayYield = false;
    } else {
        row.start();
    }
    m_port.pace().taken();
    Scene2DRenderer *renderer = m_port.renderer();
    BakeChanges changes(renderer);
    if (!renderer || !m_port.ensureScene()) {
        // Nothing is baked: pictures set aside for it are let go.
        m_bakeCache->retiredPictures.clear();
        return;
    }
    m_port.updateCategoryFade();
    m_port.pace().setRunning(true);
    QElapsedTimer took;
    took.start();
    m_stats.beginRebuild();
    bool spreading = false;
    const auto done = qScopeGuard([&] {
        m_port.meshRowMemo().shownValid = false;
        m_port.meshRowMemo().shown.clear();
        m_port.pace().setRunning(false);
        if (spreading)
            m_spread->workMs += took.elapsed();
        else
            finishRebuild(took.elapsed());
    });
    // Nothing edits the document while the rebuild runs. Made after the
    // guard, they are gone before it announces the rebuild to others.
    const CarrierMemo carriers;
    const WorldMatrixMemo matrices;
    const CategoryOpacityMemo opacities;
    const bool forcePush = std::exchange(m_sceneGraphInvalidated, false);
    const bool textsRetired = retireTextsOfOtherScale();
    // Face gestures: a live push/pull re-bakes only what it touched.
    if (!forcePush && !dropped && !textsRetired && rebuildChangedOnly()) {
        // Its model rows and items were not redone.
        m_port.meshRowMemo().base.valid = false;
        return;
    }
    if (forcePush) {
        // The lost scene graph took every uploaded buffer with it.
        m_port.rebuildSceneHelpers();
    }
    // Only a document's drawing is made over turns: the later turns end on
    // a drawing of no document by beginning again, so that one spread would
    // never end.
    const bool spread = mayYield && m_port.pace().spreads() && m_port.document();
    // A rebuild spread over turns makes the meshes still to make a share a
    // turn: a drawing just opened has most of them to make, which held the
    // window. What is left waits for its slices, and no edits-only path
    // builds on meshes not made yet.
    bool meshesLater = false;
    if (spread)
        meshesLater = !makeMeshShare();
    else
        renderer->buildCpuGeometry(1.0, QRectF(1e15, 1e15, 1, 1));
    mark("cpuGeom");
    // Texts are painted outside the bake, in slices, so that a drawing full
    // of them opens without a long stall. A capture paints its own copies at
    // its scale and leaves the plan's as they are.
    if (!(m_port.captureTextScale() > 0.0))
        m_port.text().drain(30);
    mark("textDrain");
    if (!forcePush && !textsRetired && !meshesLater && m_port.rebuildEditedOnly(changes)) {
        mark("edited");
        return;
    }
    MeshRowMemo::Base &base = m_port.meshRowMemo().base;
    base.valid = false;

    const QRectF content = renderer->contentBounds();
    auto &entries = m_bakeCache->entries;
    if ((content.width() == 0 && content.height() == 0) || renderer->records.isEmpty()) {
        m_port.clearInstancing();
        m_port.rebuildMeshModels();
        clearAllGeometry();
        m_bakeCache->dropAll();
        m_bakeCache->sweepArt();
        changes.takeAll();
        m_port.text().clear();
        m_port.clearBracesTranslucent();
        // Models still frame the camera in a drawing of nothing else.
        std::vector<ObjBound> &boxes = m_bakeCache->scratch.bounds;
        boxes.clear();
        for (const std::array<float, 6> &box : m_port.modelBakedBoxes())
            boxes.push_back(modelBoxBound(box));
        unionSceneMetrics(boxes, m_sceneCenter, m_sceneRadius);
        Q_EMIT sceneMetricsChanged();
        return;
    }

    if (!originFits(content)) {
        m_port.bakeOrigin() = content.center();
        m_bakeOriginValid = true;
        m_bakeCache->dropAll();
    }
    if (changes.allDirty()) {
        m_bakeCache->retirePictures();
        entries.clear();
    } else if (!m_port.pace().journal().overflowed() && !m_port.pace().journal().announced().isEmpty()) {
        // A record's 3D shape also follows its object's height and what it
        // is placed in: the records of edited objects, and of the objects
        // placed in them, are baked again even where the plan kept them.
        changes.add(m_port.editedRecords());
    }
    // A changed record that baked to nothing and bakes to nothing again
    // keeps its generation, and so its chunk stays as it was.
    SpreadRebuild begun;
    begun.forcePush = forcePush;
    for (const UniqueId &id : changes.ids()) {
        const auto it = entries.find(id);
        if (it == entries.end())
            continue;
        if (it->second.empty())
            begun.emptyBefore.emplace(id, it->second.generation);
        if (it->second.hasTexQuad)
            m_bakeCache->retiredPictures.insert_or_assign(id, std::move(it->second.texPixels));
        entries.erase(it);
    }
    changes.takeAll();
    if (spread) {
        // The instance tables, the model rows, the models' line art, the
        // document's meshes and the chunks follow on later turns, the
        // window's own events between. A scene still showing the drawing
        // before another was set shows nothing meanwhile, not that one.
        if (!m_port.pace().journal().sceneShowsDocument()) {
            clearAllGeometry();
            m_port.text().clear();
        }
        spreading = true;
        begun.waiting = true;
        begun.meshesToMake = meshesLater;
        begun.instancingDue = true;
        begun.bracesDue = true;
        begun.rowsDue = true;
        begun.rows = std::make_unique<MeshRowsPass>();
        begun.modelsDue = m_port.hiddenLineArt().renderMode() == 1;
        // Its counts are those of its own slices.
        m_stats.lastHlPatches = m_stats.lastHlBakes = 0;
        begun.meshesDue = true;
        begun.recordsDue = true;
        begun.stamp = m_port.pace().staleStamp();
        begun.restarts = restarts;
        begun.row = row;
        *m_spread = std::move(begun);
        turns::post(this, [this] { continueSpreadRebuild(); });
        mark("spread");
        return;
    }
    m_port.rebuildAssetInstanceGroups();
    mark("instancing");
    m_port.rebuildRigBraceInstances();
    mark("rigBraces");
    m_port.rebuildMeshModels();
    mark("meshModels");
    rebuildChunks(begun, false);
    m_port.pace().wholeTook(took.elapsed());
}

double BakePipeline::sceneTextScale() const
{
    if (const double capture = m_port.captureTextScale(); capture > 0.0)
        return capture;
    const Scene2DRenderer *renderer = m_port.renderer();
    const QRectF framed = renderer ? renderer->framedContentBounds() : QRectF();
    const double side = std::max(framed.width(), framed.height());
    if (!(side > 0.0) || !std::isfinite(side))
        return 0.0;
    return std::exp2(std::floor(std::log2(kTextPixelsAcrossScene / side)));
}

bool BakePipeline::retireTextsOfOtherScale()
{
    const double scale = sceneTextScale();
    if (scale == m_textScale)
        return false;
    m_textScale = scale;
    bool retired = false;
    auto &entries = m_bakeCache->entries;
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.hasTexQuad) {
            it = entries.erase(it);
            retired = true;
        } else {
            ++it;
        }
    }
    return retired;
}

void BakePipeline::continueSpreadRebuild()
{
    SpreadRebuild &spread = *m_spread;
    if (!spread.waiting)
        return;
    if (m_port.pace().running()) {
        turns::post(this, [this] { continueSpreadRebuild(); });
        return;
    }
    // What the first steps were made from changed, or is gone: they are
    // made again, or the rebuild ends with nothing to show.
    if (spread.stamp != m_port.pace().staleStamp() || !m_port.renderer() || !m_port.document()) {
        m_port.pace().noteStale();
        rebuild(true);
        return;
    }
    std::optional<RebuildDiag> diag;
    if (qEnvironmentVariableIsSet("VRO_3D_REBUILD_DIAG"))
        diag.emplace(m_rebuildDiag, m_port.gizmoLive() ? 1 : 0,
                     m_port.renderer() ? int(m_port.renderer()->highlightIds.size()) : 0);
    if (m_rebuildDiag)
        m_rebuildDiag->text(QStringLiteral(" resumed"));
    QElapsedTimer took;
    took.start();
    m_port.pace().setRunning(true);
    {
        const CarrierMemo carriers(spread.carrierRoom);
        const WorldMatrixMemo matrices(spread.matrixRoom);
        const CategoryOpacityMemo opacities(spread.opacityRoom);
        if (spread.meshesToMake) {
            spread.meshesToMake = !makeMeshShare();
            markStep("cpuGeom");
        } else if (spread.instancingDue) {
            spread.instancingDue = false;
            m_port.rebuildAssetInstanceGroups();
            markStep("instancing");
        } else if (spread.bracesDue) {
            spread.bracesDue = false;
            m_port.rebuildRigBraceInstances();
            markStep("rigBraces");
        } else if (spread.rowsDue) {
            spread.rowsDue = !m_port.meshRowsSlice(spread);
        } else if (spread.modelsDue) {
            spread.modelsDue = !prebakeHiddenLineModels(spread);
        } else if (spread.meshesDue) {
            spread.meshesDue = !prebakeStandaloneMeshes(spread);
        } else if (spread.recordsDue) {
            spread.recordsDue = !walkChunkRecordsSlice(spread);
        } else if (!spread.chunksListed) {
            if (listChunksSlice(spread)) {
                spread.chunksListed = true;
                spread.listedDropped = m_bakeCache->entriesDropped;
                spread.listedChunksDropped = m_bakeCache->chunksDropped;
            }
        } else {
            spread.waiting = !rebuildChunks(spread, true);
        }
        m_port.meshRowMemo().shownValid = false;
        m_port.meshRowMemo().shown.clear();
    }
    m_port.pace().setRunning(false);
    spread.workMs += took.elapsed();
    if (spread.waiting) {
        turns::post(this, [this] { continueSpreadRebuild(); });
        return;
    }
    const qint64 workMs = spread.workMs;
    *m_spread = SpreadRebuild();
    m_port.pace().wholeTook(workMs);
    finishRebuild(workMs);
}

void BakePipeline::finishRebuild(qint64 workMs)
{
    m_bakeCache->retiredPictures.clear();
    m_port.pace().finished(workMs);
    m_port.rebuildSelection();
    markStep("selection");
    m_port.updateGizmo();
    markStep("gizmo");
    Q_EMIT rebuilt();
}

bool BakePipeline::prebakeHiddenLineModels(SpreadRebuild &spread)
{
    // Baked into their items ahead of the chunks, a slice at a time: the
    // chunks' step then finds them current.
    if (!m_port.assetStore() || m_port.hiddenLineArt().renderMode() != 1 || !m_port.document())
        return true;
    const auto &carriers = spread.rows->carriers;
    SliceClock slice(m_port.pace().debugSpread() ? 0 : std::min(kModelSliceNs, turns::sliceBudgetNs()));
    std::vector<HlModelBake> jobs;
    while (spread.modelsBaked < carriers.size() && slice.more()) {
        const auto &[id, source] = carriers[spread.modelsBaked++];
        // Nothing changed since they were listed; by id all the same.
        auto *object = qobject_cast<SceneObject *>(m_port.document()->objectById(id));
        if (!object)
            continue;
        HlModelBake job;
        if (prepareHiddenLineModel(object, source, job))
            spread.prebaked.insert(id);
        if (job.item)
            jobs.push_back(std::move(job));
    }
    runHiddenLineModelBakes(jobs);
    // Their edge quads too, as the chunks' step would make them.
    std::vector<Viewport3DBakeEntry *> baked, needQuads;
    baked.reserve(jobs.size());
    for (const HlModelBake &job : jobs)
        baked.push_back(job.item->listed(m_bakeCache->noEntry));
    emitMissingEdgeQuads(baked, needQuads);
    markStep("hlModels");
    return spread.modelsBaked >= carriers.size();
}

bool BakePipeline::prebakeStandaloneMeshes(SpreadRebuild &spread)
{
    if (!m_port.document())
        return true;
    // Nothing was added or removed since the walk began: it goes on where
    // the last slice left it.
    const auto &objects = m_port.document()->objects();
    ClassKinds<1> kinds({&SceneObject3D::staticMetaObject});
    SliceClock slice(m_port.pace().debugSpread() ? 0 : turns::sliceBudgetNs());
    std::vector<Viewport3DBakeEntry *> baked, needQuads;
    while (spread.meshesWalked < objects.size() && slice.more()) {
        DocumentObject *object = objects[spread.meshesWalked++].get();
        auto *mesh = kinds.of(object) ? ClassKinds<1>::as<SceneObject3D>(object) : nullptr;
        if (Viewport3DMeshItem *item = bakeStandaloneMesh(mesh)) {
            spread.meshes.push_back(mesh->id());
            baked.push_back(item->listed(m_bakeCache->noEntry));
        }
    }
    // Their edge quads too: a rig's trusses made the chunks' step wait for
    // them all at once.
    emitMissingEdgeQuads(baked, needQuads);
    markStep("meshes");
    return spread.meshesWalked >= objects.size();
}

void BakePipeline::beginChunkRecords()
{
    Scene2DRenderer *renderer = m_port.renderer();
    Viewport3DBakeCache::Scratch &scratch = m_bakeCache->scratch;
    scratch.clear();
    const size_t perChunk = size_t(renderer->records.size()) / kChunks + 8;
    for (int k = 0; k < kChunks; ++k) {
        scratch.signatures[size_t(k)].reserve(perChunk);
        scratch.lists[size_t(k)].reserve(perChunk);
    }
    scratch.all.reserve(size_t(renderer->records.size()));
    scratch.bounds.reserve(size_t(renderer->records.size()));
    std::vector<Renderable2D *> &ordered = scratch.ordered;
    ordered.assign(renderer->rankTree.begin(), renderer->rankTree.end());
    if (ordered.size() != size_t(renderer->records.size())) {
        ordered.clear();
        for (Renderable2D *r : std::as_const(renderer->records))
            ordered.push_back(r);
    }
}

void BakePipeline::walkChunkRecord(Renderable2D *rec, const SpreadRebuild &begun)
{
    if (!rec->isShown() || m_port.suppressedRecord(*rec))
        return;
    if (SceneObject *object = m_port.sceneObjectForRecord(rec->id, *rec); object && m_port.hiddenForCapture(object))
        return;
    auto &entries = m_bakeCache->entries;
    Viewport3DBakeCache::Scratch &scratch = m_bakeCache->scratch;
    auto it = entries.find(rec->id);
    if (it == entries.end()) {
        it = entries.emplace(rec->id, Viewport3DBakeEntry()).first;
        bakeRecord3D(rec->id, *rec, it->second);
        const auto was = it->second.empty() ? begun.emptyBefore.find(rec->id) : begun.emptyBefore.end();
        it->second.generation = was != begun.emptyBefore.end() ? was->second : m_bakeCache->nextGeneration();
        ++m_stats.lastBakedEntries;
    } else if (it->second.empty()) {
        bakeRecord3D(rec->id, *rec, it->second);
        if (!it->second.empty())
            it->second.generation = m_bakeCache->nextGeneration();
        ++m_stats.lastBakedEntries;
    }
    Viewport3DBakeEntry &entry = it->second;
    entry.seen = true;
    const int k = Viewport3DBakeCache::chunkOf(rec->id);
    scratch.signatures[size_t(k)].emplace_back(rec->id, entry.generation);
    scratch.lists[size_t(k)].push_back(&entry);
    scratch.all.push_back(&entry);
    scratch.bounds.push_back({entry.boundsCenter, entry.boundsHalf});
}

bool BakePipeline::walkChunkRecordsSlice(SpreadRebuild &spread)
{
    // Begun again when the cache dropped entries the walk holds.
    if (!spread.recordsListed || spread.recordsDropped != m_bakeCache->entriesDropped) {
        beginChunkRecords();
        spread.records.clear();
        spread.records.reserve(m_bakeCache->scratch.ordered.size());
        for (const Renderable2D *rec : std::as_const(m_bakeCache->scratch.ordered))
            spread.records.push_back(rec->id);
        // Later slices find their records by id: a record may be gone.
        m_bakeCache->scratch.ordered.clear();
        spread.recordsWalked = 0;
        spread.recordsDropped = m_bakeCache->entriesDropped;
        spread.recordsListed = true;
    }
    SliceClock slice(m_port.pace().debugSpread() ? 0 : turns::sliceBudgetNs());
    const auto &records = m_port.renderer()->records;
    std::vector<Viewport3DBakeEntry *> &all = m_bakeCache->scratch.all;
    const size_t from = all.size();
    while (spread.recordsWalked < spread.records.size() && slice.more())
        if (Renderable2D *rec = records.value(spread.records[spread.recordsWalked++]))
            walkChunkRecord(rec, spread);
    std::vector<Viewport3DBakeEntry *> needQuads;
    emitMissingEdgeQuads(std::span(all).subspan(from), needQuads);
    markStep("records");
    return spread.recordsWalked >= spread.records.size();
}

void BakePipeline::listChunkRecords(SpreadRebuild &begun, bool resumed)
{
    auto &entries = m_bakeCache->entries;
    Viewport3DBakeCache::Scratch &scratch = m_bakeCache->scratch;
    std::vector<Viewport3DBakeEntry *> &all = scratch.all;
    // The records walked on the turns before stand while the cache kept
    // every entry they hold.
    const bool walk = !resumed || !begun.recordsListed || begun.recordsDropped != m_bakeCache->entriesDropped;
    if (walk) {
        beginChunkRecords();
        for (Renderable2D *rec : std::as_const(scratch.ordered))
            walkChunkRecord(rec, begun);
        begun.recordsListed = true;
        begun.recordsDropped = m_bakeCache->entriesDropped;
    } else if (begun.listingBegun) {
        // Listed again: what came after the records goes, and the entries
        // none listed were erased the first time.
        for (int k = 0; k < kChunks; ++k) {
            auto &sigs = scratch.signatures[size_t(k)];
            auto &list = scratch.lists[size_t(k)];
            sigs.erase(sigs.begin() + ptrdiff_t(begun.recordsInList[size_t(k)]), sigs.end());
            list.erase(list.begin() + ptrdiff_t(begun.recordsInList[size_t(k)]), list.end());
        }
        all.erase(all.begin() + ptrdiff_t(begun.recordsInAll), all.end());
        return;
    }
    begun.listingBegun = true;
    for (int k = 0; k < kChunks; ++k)
        begun.recordsInList[size_t(k)] = scratch.lists[size_t(k)].size();
    begun.recordsInAll = all.size();
    m_port.meshRowMemo().base.recordBounds = scratch.bounds.size();
    if (all.size() == entries.size()) {
        // Every entry was seen: nothing to erase, and the walk's own list
        // reaches the flags faster than the table's node chain.
        for (Viewport3DBakeEntry *e : all)
            e->seen = false;
    } else {
        for (auto it = entries.begin(); it != entries.end();) {
            if (!it->second.seen) {
                it = entries.erase(it);
            } else {
                it->second.seen = false;
                ++it;
            }
        }
    }
}

void BakePipeline::listChunks(SpreadRebuild &begun, bool resumed)
{
    Viewport3DBakeCache::Scratch &scratch = m_bakeCache->scratch;
    listChunkRecords(begun, resumed);
    markStep("bake+merge");
    if (resumed) {
        begun.meshListingBegun = false;
        listSpreadMeshItems(begun, [] { return true; });
    } else {
        bakeStandaloneMeshes(scratch.signatures, scratch.lists, scratch.all);
    }
    emitMissingEdgeQuads(scratch.all, scratch.needQuads);
    markStep("hlQuads");
}

bool BakePipeline::listChunksSlice(SpreadRebuild &spread)
{
    // Begun again when the cache dropped entries the lists hold.
    if (!spread.listingBegun || spread.listingDropped != m_bakeCache->entriesDropped) {
        listChunkRecords(spread, true);
        spread.meshListingBegun = false;
        spread.listingDropped = m_bakeCache->entriesDropped;
        markStep("bake+merge");
    }
    SliceClock slice(m_port.pace().debugSpread() ? 0 : turns::sliceBudgetNs());
    if (!listSpreadMeshItems(spread, [&slice] { return slice.more(); })) {
        markStep("listed");
        return false;
    }
    Viewport3DBakeCache::Scratch &scratch = m_bakeCache->scratch;
    emitMissingEdgeQuads(scratch.all, scratch.needQuads);
    markStep("hlQuads");
    return true;
}

bool BakePipeline::rebuildChunks(SpreadRebuild &begun, bool resumed)
{
    const auto mark = [this](const char *name) { markStep(name); };
    MeshRowMemo::Base &base = m_port.meshRowMemo().base;
    const bool forcePush = begun.forcePush;
    Viewport3DBakeCache::Scratch &scratch = m_bakeCache->scratch;
    auto &sigs = scratch.signatures;
    auto &lists = scratch.lists;
    std::vector<Viewport3DBakeEntry *> &all = scratch.all;
    std::vector<ObjBound> &bounds = scratch.bounds;
    // Lists made on the turn before stand while the cache kept every entry
    // they hold.
    if (!resumed || !begun.chunksListed || begun.listedDropped != m_bakeCache->entriesDropped
        || begun.listedChunksDropped != m_bakeCache->chunksDropped) {
        listChunks(begun, resumed);
        // Lists made anew: the chunks pushed on the turns before are
        // weighed again.
        begun.chunksListed = true;
        begun.listedDropped = m_bakeCache->entriesDropped;
        begun.listedChunksDropped = m_bakeCache->chunksDropped;
        begun.chunksPushed = begun.chunksChanged = 0;
    }

    // A large rig's merge of every chunk at once held the GUI thread for
    // one long step: resumed, as many chunks a turn as merge side by side.
    const int perTurn = !resumed ? kChunks
        : m_port.pace().debugSpread()  ? kChunks / 4
                                 : std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    std::array<bool, kChunks> changed{}, due{};
    int next = begun.chunksPushed;
    for (int taken = 0; next < kChunks && taken < perTurn; ++next) {
        const size_t at = size_t(next);
        changed[at] = !m_bakeCache->chunksBuilt || sigs[at] != m_bakeCache->signatures[at];
        begun.chunksChanged += changed[at] ? 1 : 0;
        due[at] = changed[at] || forcePush;
        taken += due[at] ? 1 : 0;
    }
    begun.chunksPushed = next;
    m_stats.lastUploadedChunks += pushChunks(due, [&](int k) {
        if (changed[size_t(k)])
            m_bakeCache->mergeChunk(k, lists[size_t(k)]);
    });
    // Swapped, not moved: the old lists' room serves the next rebuild.
    for (int k = 0; k < kChunks; ++k)
        if (changed[size_t(k)])
            std::swap(m_bakeCache->signatures[size_t(k)], sigs[size_t(k)]);
    if (begun.chunksPushed < kChunks) {
        mark("push");
        return false;
    }
    // A first build counts as one until its last slice, so that each of
    // its slices pushes every chunk.
    m_bakeCache->chunksBuilt = true;
    if (m_rebuildDiag)
        m_rebuildDiag->text(QStringLiteral(" chunks=%1/%2").arg(begun.chunksChanged).arg(kChunks));
    mark("push");

    // The records' entries come first.
    const QVariantList textQuads = TextQuadDrain::quadsOf(all, base.recordBounds);
    TextQuadDrain::registerPictures(all);
    for (const std::array<float, 6> &box : m_port.modelBakedBoxes())
        bounds.push_back(modelBoxBound(box));
    robustSceneMetrics(bounds, m_sceneCenter, m_sceneRadius);
    if (m_port.cameraRestorePending())
        m_port.applyPendingCameraRestore();
    Q_EMIT sceneMetricsChanged();
    m_port.text().show(textQuads, forcePush);
    mark("tail");
    // The ghosts are baked about the origin, which this rebuild may move.
    m_port.updateGhostPreviews();
    mark("ghost");
    base.renderMode = m_port.hiddenLineArt().renderMode();
    base.categoryFade = m_port.categoryFadeActive();
    base.filters = m_port.categoryFilterKey();
    base.valid = true;
    return true;
}

} // namespace VRO
