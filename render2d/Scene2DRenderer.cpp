/*
 * Keeps the record table of a 2D scene in step with the structures built on it: a tile grid, a
 * rank tree that turns z into depth, a spatial index, and dirty sets for the projection, highlight
 * and 3D views. Records are created untiled; once a caller has filled one in, touch gives it a
 * tile by its bounds and notes the change for each of those structures. Changes are recorded as
 * dirty marks and patch queues instead of being drawn at once. While tilesNeedFullRebuild or
 * tileGridStale is set, touch leaves single tiles alone. Removal must take a record out of the
 * lists that hold its pointer before the object is freed, which happens later and in batches.
 */
#include "render2d/Scene2DRenderer.h"

#include "diagnostics/lifecycle/Lifecycle.h"
#include "platform/rhi/Rhi.h"

#include <QElapsedTimer>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VRO {

namespace {

// An unset variable, or one that is not a number, reads as 0 and so as off; any other integer,
// negative ones included, is on.
bool envFlag(const char *name)
{
    return qEnvironmentVariableIntValue(name) != 0;
}

// The comparison is false for NaN, so NaN becomes 0 just as a negative value does.
float positiveOrZero(float v)
{
    return v > 0.0f ? v : 0.0f;
}

} // namespace

const char *Scene2DRenderer::drawCategoryName(DrawCategory category)
{
    // The names are looked up by enumerator value, so their order must follow DrawCategory. A
    // category added without a name here would leave a null pointer in the table.
    static const char *const names[DrawCategoryCount] = {
        "Grid / background",     "Opaque tile fills",         "Opaque tile strokes", "Translucent tile fills",
        "Translucent tile strokes", "Texture / text / gradient", "Overlay chrome",      "Selection highlight",
        "Projection depth prepass", "Projection ink"};
    // The cast turns a negative value into a very large one, so a single comparison rejects both
    // ends of the range.
    const unsigned c = unsigned(category);
    return c < unsigned(DrawCategoryCount) ? names[c] : "?";
}

size_t Scene2DRenderer::BlockKeyHash::operator()(const BlockKey &k) const noexcept
{
    auto bits = [](float f) {
        quint32 u;
        std::memcpy(&u, &f, sizeof u);
        return quint64(u);
    };
    quint64 h = k.kind;
    // Multiplying before mixing in the next field makes the order count: the same values in other
    // fields normally give another hash.
    for (float f : {k.r, k.g, k.b, k.a, k.depth})
        h = (h * 0x100000001b3ULL) ^ bits(f);
    return size_t(h);
}

Scene2DRenderer::Scene2DRenderer() = default;

Scene2DRenderer::~Scene2DRenderer()
{
    // GPU state of tiles, pools and batches is released by releaseResources
    // while the device exists; records release their own resources.
    qDeleteAll(records);
    // qDeleteAll frees the records but leaves their pointers in the table. Retired records were
    // taken out of the table by remove, so the next call does not free anything twice.
    records.clear();
    deleteRetiredRecords();
}

// Frees the records that remove has set aside. They are out of the table and their GPU buffers are
// released, so only the objects themselves are left to delete.
void Scene2DRenderer::deleteRetiredRecords()
{
    for (Renderable2D *r : retiredRecords)
        delete r;
    retiredRecords.clear();
}

bool Scene2DRenderer::isInitialized() const
{
    return rhi && pipelines.ready;
}

// May run again for the same device, with a new pass descriptor or sample count. Buffers of
// records, tiles and the projection batch are dropped so that they are made afresh; the records
// and their geometry stay. The kept image goes first, before rhi is replaced.
void Scene2DRenderer::initialize(QRhi *newRhi, QRhiRenderPassDescriptor *rp, int sampleCount)
{
    releaseKeptImage();
    rhi = newRhi;
    // A widget initialises again on every resize: listen once per device.
    if (rhi && (!gpuFrameClock || gpuFrameClock->rhi != rhi)) {
        // The callbacks hold the clock weakly and do not capture the renderer, so one that fires
        // after the renderer is gone finds nothing to write to.
        gpuFrameClock = std::make_shared<GpuFrameClock>();
        gpuFrameClock->rhi = rhi;
        const std::weak_ptr<GpuFrameClock> clock = gpuFrameClock;
        rhi->addGpuFrameTimeCallback([clock](float ms) {
            if (const auto c = clock.lock())
                c->lastMs = ms;
        });
        // Clearing the pointer when the device dies matters because a later device may be
        // allocated at the same address; it would then pass for the one already listened to and
        // get no callbacks.
        rhi->addCleanupCallback([clock](QRhi *dying) {
            if (const auto c = clock.lock(); c && c->rhi == dying)
                c->rhi = nullptr;
        });
    }
    passDescriptor = rp;
    passSampleCount = std::max(1, sampleCount);
    pipelines.build(rhi, rp, sampleCount);
    for (Renderable2D *r : std::as_const(records))
        r->releaseBuffers();
    releaseTiles();
    releaseProjectionBatch();
    projDirtyAll = true;
}

// Gives up the GPU side and keeps the scene, so initialize can be called again later. The pointers
// to the device and pass are cleared last, after everything made with them has been released.
void Scene2DRenderer::releaseResources()
{
    for (Renderable2D *r : std::as_const(records))
        r->releaseBuffers();
    releaseOverlayGpu();
    releaseTiles();
    releaseSelectionBatch();
    highlightDirty = true;
    releaseProjectionBatch();
    releaseKeptImage();
    pipelineWarmup.release();
    pipelines.reset();
    rhi = nullptr;
    passDescriptor = nullptr;
}

// Empties the scene but keeps the device and pipelines. nextSequence is not reset, so records made
// afterwards go on with higher numbers.
void Scene2DRenderer::clear()
{
    droppingAll = false;
    spatialIndex.clear();
    rankTree.clear();
    ranksStand = false;
    tileMembers.clear();
    // The free list, the slot count and the depth table must be reset together: a slot left in the
    // free list could be handed out a second time once counting starts again from 0.
    freeDepthSlots.clear();
    depthSlotCount = 0;
    depthTable.clear();
    rankDirty = false;

    // Lists that point at records go before the records do.
    visibleRecords.clear();
    sortScratch.clear();
    uniformBlocks.clear();
    inPlaceQueue.clear();
    oversizedInPlaceQueue.clear();
    liftedRecords.clear();
    liftActive = false;
    liftPending = false;
    streamRecords.clear();

    qDeleteAll(records);
    records.clear();
    shownBounds.reset();
    // Entries still pending for the spatial index hold pointers to the records just deleted. The
    // flag makes endBulkIndex look them up by id instead of following those pointers.
    pendingIndexRecordsGone = true;
    deleteRetiredRecords();

    quickNeedsFullRebuild = true;
    quickNeedsClear = true;
    quickDirtyIds.clear();
    bake3dNeedsFullRebuild = true;
    bake3dDirtyIds.clear();
    bake3dAllDirty = true;
    notePick3dTableChange();

    releaseTiles();
    // releaseTiles keeps the dirty set for the full rebuild that follows; with
    // no records left it only names tiles that no longer exist.
    dirtyTiles.clear();
    oversizedDirty = false;

    highlightIds.clear();
    releaseSelectionBatch();
    highlightDirty = false;
    highlightPending = {};
    highlightNext = 0;
    highlightVertices = {};
    highlightIndices = {};

    releaseProjectionBatch();
    projRecordCount = 0;
    projDirtyAll = true;
    projDirtyIds.clear();
    projCache.clear();
    projDebugSceneInjected = false;
    projectedSeen = false;
}

// Finds a record, or makes one when create is set; without create an unknown id gives null. A new
// record has no tile yet: the caller fills it in and then calls touch.
Renderable2D *Scene2DRenderer::renderable(const UniqueId &id, bool create)
{
    if (!create)
        return records.value(id, nullptr);
    // One look-up for the find and the insert alike: a bulk load makes
    // records by the hundred thousand.
    Renderable2D *&slot = records[id];
    if (slot)
        return slot;
    auto *r = new Renderable2D(id);
    slot = r;
    // Breaks ties between records of equal z: the one created later ranks higher.
    r->sequence = nextSequence++;
    // Slots of removed records are used again, which keeps the depth table from growing with every
    // record ever made. With slots 0, 1 and 2 given out and 1 freed, the next record gets 1, not
    // 3.
    if (!freeDepthSlots.empty()) {
        r->depthSlot = freeDepthSlots.back();
        freeDepthSlots.pop_back();
    } else {
        r->depthSlot = depthSlotCount++;
    }
    r->tileKey = TileKeys::kUntiled;
    r->tileSlot = -1;
    // The tree is ordered by rankZ, so it must be set before the insert. Callers may then change z
    // freely: the order of the tree holds until touch or resortRankTree moves the record.
    r->rankZ = 0.0;
    ranksStand = false;
    // A new record ranks last among those not ranked yet, which is the end of
    // the tree while no record has been ranked above zero, as through a bulk
    // load: the hint spares it a walk down the tree of scattered records.
    if (rankTree.empty() || !(0.0 < (*rankTree.rbegin())->rankZ))
        r->rankPos = rankTree.insert(rankTree.end(), r);
    else
        r->rankPos = rankTree.insert(r).first;

    // With a grid in place only the ranking is out of date; the tile is marked when the record is
    // touched. Without one, the full rebuild will cover the new record too.
    if (tileSize > 0.0 && !tilesNeedFullRebuild && !tileGridStale) {
        rankDirty = true;
    } else {
        tilesNeedFullRebuild = true;
        tileGridStale = true;
    }
    if (projPayloadCount > 0)
        projDirtyAll = true;
    quickNeedsFullRebuild = true;
    bake3dNeedsFullRebuild = true;
    notePick3dChange(id);
    return r;
}

// Meant for records that fit a tile: callers test tileSize and the oversized case first.
qint64 Scene2DRenderer::tileKeyFor(const Renderable2D &r) const
{
    const qint64 k = TileKeys::forBounds(r.worldBounds, tileSize);
    return k;
}

// The bucket is one shared list for records larger than a tile in either direction, so a change to
// one of them marks the whole bucket.
void Scene2DRenderer::markBucketDirty()
{
    oversizedDirty = true;
    bucketShare.markChanged();
}

// Sends a key to the right dirty mark. An untiled record has nothing baked, so its key is dropped;
// marking the same tile twice has no further effect, as the keys form a set.
void Scene2DRenderer::markTileDirty(qint64 key)
{
    if (key == TileKeys::kOversized)
        markBucketDirty();
    else if (key != TileKeys::kUntiled)
        dirtyTiles.insert(key);
}

namespace {

// Tells whether a record has geometry for the tile batches. While geometryDirty is set its meshes
// are out of date, so the style decides; afterwards the indices do. A solid fill without a stroke
// whose mesh turns out empty thus counts as bakeable while dirty and not once it is made.
bool isBakeable(const Renderable2D &r)
{
    if (r.hasProjectedContent())
        return false;
    if (r.geometryDirty)
        return r.fillKind == Renderable2D::FillSolid || r.hasStroke;
    return (r.fillKind == Renderable2D::FillSolid && !r.drawnFill().indices.isEmpty())
        || (r.hasStroke && !r.strokeIndices.isEmpty());
}

} // namespace

// Files a record that bakes nothing under its tile by moving it between the lists of texture
// records, with no rebake. Bounds only grow here, so a tile's bounds may stay larger than its
// contents after a record leaves. The contains checks keep a record from being listed, and drawn,
// twice.
void Scene2DRenderer::placeListedRecord(Renderable2D &r, qint64 newKey, bool oversized)
{
    const qint64 old = r.tileKey;
    if (oversized) {
        if (old == TileKeys::kOversized) {
            if (r.fillKind == Renderable2D::FillTexture && !oversizedTile.texturedRecords.contains(&r)) {
                oversizedTile.texturedRecords.append(&r);
                growBounds(oversizedTile.bounds, r.worldBounds);
            }
            return;
        }
        const auto it = tiles.find(old);
        if (it != tiles.end())
            it->texturedRecords.removeOne(&r);
        // The list draws texture records one by one; what else bakes nothing
        // has its own path, as after the bucket's next bake.
        if (r.fillKind == Renderable2D::FillTexture && !oversizedTile.texturedRecords.contains(&r))
            oversizedTile.texturedRecords.append(&r);
        growBounds(oversizedTile.bounds, r.worldBounds);
        setTileKey(r, TileKeys::kOversized);
        return;
    }
    if (newKey == old) {
        // A record that only now became a texture record, or was hidden at
        // the last bake, must join its list; its tile may not exist yet when
        // nothing else in it was shown.
        if (r.fillKind == Renderable2D::FillTexture) {
            auto it = tiles.find(old);
            if (it == tiles.end()) {
                Tile t;
                t.texturedRecords.append(&r);
                t.bounds = r.worldBounds;
                tiles.insert(old, t);
                ++transGeneration;
            } else if (!it->texturedRecords.contains(&r)) {
                it->texturedRecords.append(&r);
                growBounds(it->bounds, r.worldBounds);
            }
        }
        return;
    }
    if (old == TileKeys::kOversized) {
        oversizedTile.texturedRecords.removeOne(&r);
    } else {
        const auto it = tiles.find(old);
        if (it != tiles.end())
            it->texturedRecords.removeOne(&r);
    }
    auto it = tiles.find(newKey);
    if (it == tiles.end()) {
        Tile t;
        t.texturedRecords.append(&r);
        t.bounds = r.worldBounds;
        tiles.insert(newKey, t);
        // Tile membership changed, and the insert may move other tiles.
        ++transGeneration;
    } else {
        if (!it->texturedRecords.contains(&r))
            it->texturedRecords.append(&r);
        growBounds(it->bounds, r.worldBounds);
    }
    setTileKey(r, newKey);
}

// To be called after a record was changed, with its bounds already up to date. It first tells the
// consumers that work by id, then corrects the rank, and last settles the tile: patch in place,
// rebake, or just a move between lists. The early return below skips the last two steps only.
void Scene2DRenderer::touch(const UniqueId &id)
{
    Renderable2D *r = records.value(id, nullptr);
    if (!r)
        return;
    if (r->projected)
        projectedSeen = true;
    noteTexturedChange(*r);
    shownBounds.recount(*r);
    // Only ever raised here: a stroke that gets thinner does not lower it.
    widestStrokePx = std::max(widestStrokePx, r->strokeWidthPx);
    // inProjectionBatch is tested as well because a record that has just lost its projected
    // content still has ink in the batch, which must go.
    if ((r->hasProjectedContent() || r->inProjectionBatch) && !projDirtyAll)
        projDirtyIds.insert(id);
    if (!quickNeedsClear)
        quickDirtyIds.insert(id);
    if (!bake3dAllDirty)
        bake3dDirtyIds.insert(id);
    notePick3dChange(id);
    // During a bulk load the update is put off until endBulkIndex. The pointer is stored with the
    // id to spare a second look-up there.
    if (bulkIndexDepth <= 0)
        spatialIndex.update(id, r->worldBounds);
    else
        pendingIndexIds.emplace_back(id, r);
    if (!highlightIds.isEmpty() && highlightIds.contains(id))
        highlightDirty = true;

    // The tile of a lifted record is marked by endLiftMarkingTiles, and a full rebuild covers all
    // tiles, so neither case needs tile work now.
    if (r->lifted || tilesNeedFullRebuild || tileGridStale)
        return;
    const double T = tileSize;
    if (!(T > 0.0)) {
        tilesNeedFullRebuild = true;
        tileGridStale = true;
        if (projPayloadCount > 0)
            projDirtyAll = true;
        return;
    }
    const bool rankChanged = !(r->z == r->rankZ);
    if (rankChanged) {
        // The order is essential: the record leaves the tree while its old key still stands, then
        // gets the new key, then goes back in. Changing rankZ inside the tree would break its
        // ordering.
        rankTree.erase(r->rankPos);
        r->rankZ = r->z;
        r->rankPos = rankTree.insert(r).first;
        rankDirty = true;
        ranksStand = false;
        if (projPayloadCount > 0)
            projDirtyAll = true;
    }

    const qint64 old = r->tileKey;
    // A record exactly as wide as a tile still belongs to the grid: with T = 1000, a width of 1000
    // gets a tile key and 1001 goes to the bucket.
    const bool oversized = r->worldBounds.width() > T || r->worldBounds.height() > T;

    // First touch since the record was made: there is no old tile to clean up, only a new one to
    // mark.
    if (old == TileKeys::kUntiled) {
        if (oversized) {
            setTileKey(*r, TileKeys::kOversized);
            markBucketDirty();
        } else {
            const qint64 k = tileKeyFor(*r);
            setTileKey(*r, k);
            markTileDirty(k);
        }
        return;
    }

    if (isBakeable(*r)) {
        const bool wasOversized = old == TileKeys::kOversized;
        if (oversized && wasOversized) {
            oversizedInPlaceQueue.push_back(r);
        } else if (!oversized && !wasOversized) {
            const qint64 k = tileKeyFor(*r);
            // A restyle that keeps the record's shape and its place among the
            // tile's batches patches its vertices instead of rebaking the tile.
            ensureKnobs();
            // Remade geometry may have another vertex count, and a new rank another place in the
            // drawing order, so both rule out a patch. Without an entry for the tile there is
            // nothing to patch.
            if (k == old && !rankChanged && !r->geometryDirty && !knobNoInplace && tiles.contains(old)
                && inPlaceBakeStateMatches(*r)) {
                inPlaceQueue.push_back(r);
                return;
            }
            if (k != old) {
                // After a move both tiles need a rebake, the old one to lose the record's ink and
                // the new one to gain it.
                markTileDirty(old);
                setTileKey(*r, k);
            }
            markTileDirty(k);
        } else if (oversized) {
            markTileDirty(old);
            setTileKey(*r, TileKeys::kOversized);
            markBucketDirty();
        } else {
            markBucketDirty();
            const qint64 k = tileKeyFor(*r);
            setTileKey(*r, k);
            markTileDirty(k);
        }
        return;
    }
    // A record that stopped being bakeable may still have geometry in its
    // tile's batches or pool slots; without a rebake that stale ink would
    // stay on screen.
    const bool hadBakedParts =
        r->fillCount > 0 || r->strokeCount > 0 || r->transFillStart >= 0 || r->transStrokeStart >= 0;
    if (hadBakedParts)
        markTileDirty(old);
    placeListedRecord(*r, oversized ? TileKeys::kOversized : tileKeyFor(*r), oversized);
    // Placing the record may have changed its key, so the tile it is in now is marked as well as
    // the one it came from.
    if (hadBakedParts)
        markTileDirty(r->tileKey);
}

// Changes a record's key and keeps tileMembers, the lists of records by tile, in step with it.
// tileSlot is the record's position in its list, so it can leave without a search. Changing
// tileKey directly would leave the record in the wrong list.
void Scene2DRenderer::setTileKey(Renderable2D &r, qint64 key)
{
    if (key == r.tileKey) {
        // The same key with slot -1 means the record is not in the member list yet; it falls
        // through and is added.
        if (key == TileKeys::kUntiled || r.tileSlot >= 0)
            return;
    } else {
        if (r.tileKey != TileKeys::kUntiled && r.tileSlot >= 0) {
            const auto it = tileMembers.find(r.tileKey);
            if (it != tileMembers.end()) {
                std::vector<Renderable2D *> &v = it.value();
                const size_t slot = size_t(r.tileSlot);
                if (slot < v.size() && v[slot] == &r) {
                    // The last entry fills the gap: taking A out of [A, B, C] gives [C, B], with
                    // C's slot set to 0. If the record is itself the last, it is written onto
                    // itself and popped, and its slot is reset below. The order within a list
                    // therefore carries no meaning.
                    Renderable2D *last = v.back();
                    v[slot] = last;
                    last->tileSlot = qint32(slot);
                    v.pop_back();
                    if (v.empty())
                        tileMembers.erase(it);
                }
            }
        }
        r.tileKey = key;
        r.tileSlot = -1;
        if (key == TileKeys::kUntiled)
            return;
    }
    std::vector<Renderable2D *> &v = tileMembers[key];
    v.push_back(&r);
    r.tileSlot = qint32(v.size() - 1);
}

// Ends a lift by handing the records back to their tiles, which are marked so that the next bake
// includes them again.
void Scene2DRenderer::endLiftMarkingTiles()
{
    for (Renderable2D *r : liftedRecords) {
        r->lifted = false;
        markTileDirty(r->tileKey);
    }
    liftedRecords.clear();
    liftActive = false;
    liftPending = false;
}

// Takes a record out of the table, the lists, the rank tree and the index. Its GPU buffers are
// released at once, while the object is only set aside for deletion. An id without a record still
// sets the rebuild flags.
void Scene2DRenderer::remove(const UniqueId &idRef)
{
    if (droppingAll)
        return;
    // Callers often pass the record's own id field, which dies with the record.
    const UniqueId id = idRef;
    if (liftActive || liftPending)
        endLiftMarkingTiles();

    quickNeedsFullRebuild = true;
    quickNeedsClear = true;
    quickDirtyIds.remove(id);
    bake3dNeedsFullRebuild = true;
    bake3dDirtyIds.remove(id);
    notePick3dChange(id);

    Renderable2D *r = records.value(id, nullptr);
    if (r && (r->hasProjectedContent() || r->inProjectionBatch))
        projDirtyAll = true;
    if (r)
        noteTexturedChange(*r);

    // The queues hold plain pointers and the record may be in one of them. Both are emptied and
    // their patches replaced by rebakes, which cover the same changes. This must come before the
    // record's key is reset, or its own tile could not be marked from here.
    for (Renderable2D *q : inPlaceQueue)
        markTileDirty(q->tileKey);
    inPlaceQueue.clear();
    if (!oversizedInPlaceQueue.empty()) {
        markBucketDirty();
        oversizedInPlaceQueue.clear();
    }

    qint64 oldKey = TileKeys::kUntiled;
    if (r) {
        // Copied now because the record is set to untiled further down, while its old tile is
        // marked only at the end.
        oldKey = r->tileKey;
        releaseTransPool(*r);
        // A listed record is drawn from its tile's list: it must leave it now.
        if (oldKey == TileKeys::kOversized) {
            oversizedTile.texturedRecords.removeOne(r);
            oversizedTile.transRecords.removeOne(r);
        } else {
            const auto it = tiles.find(oldKey);
            if (it != tiles.end()) {
                it->texturedRecords.removeOne(r);
                it->transRecords.removeOne(r);
            }
        }
        liftTile.texturedRecords.removeOne(r);
        liftTile.transRecords.removeOne(r);
        // Frame scratch may still name the record.
        visibleRecords.clear();
        streamRecords.clear();
        setTileKey(*r, TileKeys::kUntiled);
        rankTree.erase(r->rankPos);
        // The other records keep their order and their depths, so no new ranking is forced. Their
        // rank numbers now have a gap, though, and can no longer serve as positions in a list.
        ranksStand = false;
        if (r->depthSlot >= 0)
            freeDepthSlots.push_back(r->depthSlot);
    }
    spatialIndex.remove(id);
    if (r) {
        lifecycle::count("render2d.record.removed");
        shownBounds.leave(*r);
        records.remove(id);
        // A pending bulk entry may still hold this record's pointer. With the flag set,
        // endBulkIndex goes by id, finds nothing and leaves the record out.
        pendingIndexRecordsGone = true;
        // Its GPU resources go now, with the device that made them.
        r->releaseBuffers();
        retiredRecords.push_back(r);
        // Deleting in batches bounds what is kept: at most 4095 records wait here after a call.
        if (retiredRecords.size() >= 4096)
            deleteRetiredRecords();
    }

    if (r && tileSize > 0.0 && !tilesNeedFullRebuild && !tileGridStale) {
        markTileDirty(oldKey);
    } else {
        tilesNeedFullRebuild = true;
        tileGridStale = true;
        if (projPayloadCount > 0)
            projDirtyAll = true;
    }
    if (highlightIds.remove(id))
        highlightDirty = true;
}

// Divides the range 0 to 1 into count equal slices and gives rank n the middle of its own, higher
// ranks getting smaller depths. With count 4, rank 0 gets 0.875 and rank 3 gets 0.125. The step is
// 0.4 / 4 = 0.1, so the second value of rank 3 is 0.225, still short of rank 2 at 0.375. The
// caller must size depthTable first.
void Scene2DRenderer::setRankDepth(Renderable2D *r, qint32 n, qint32 count, float step)
{
    const float d = 1.0f - (float(n) + 0.5f) / float(count);
    r->depth = d;
    r->rankIndex = n;
    if (r->depthSlot >= 0) {
        // Each slot has two floats side by side. The table goes by slot and not by rank, so a new
        // ranking rewrites the values while the records keep their slots.
        depthTable[size_t(2 * r->depthSlot)] = d;
        depthTable[size_t(2 * r->depthSlot + 1)] = d + step;
    }
}

// Returns true when the ranks are valid and ordered, if given, lists the records by rank. False
// means that only the tree's order is up to date: ordered is not filled, and if ranks no longer
// stand, rerank has yet to number the records.
bool Scene2DRenderer::resortRankTree(std::vector<Renderable2D *> *ordered)
{
    // Every pass over the records costs about one cache miss per record. The
    // keys are copied out of the records in one pass over the id table, whose
    // entries lie side by side, so records can be fetched well ahead (a walk
    // of the tree waits on every node). When most records moved (a first
    // frame) the tree is refilled in sorted order, ranking on the way;
    // otherwise the few moved records are put at their new places.
    struct RankKey
    {
        double z;
        quint64 sequence;
        Renderable2D *record;
    };
    std::vector<RankKey> keys;
    keys.reserve(rankTree.size());
    std::vector<Renderable2D *> moved;
    auto collect = [&](Renderable2D *r) {
        keys.push_back({r->z, r->sequence, r});
        if (!(r->z == r->rankZ))
            moved.push_back(r);
    };
    if (size_t(records.size()) == rankTree.size()) {
        forEachRecord(
            [](const Renderable2D *next) {
                __builtin_prefetch(&next->z);
                __builtin_prefetch(&next->rankZ);
            },
            collect);
    } else {
        forEachRanked(collect);
    }
    // Ranks that stand put each record at its place: no walk of the tree.
    if (moved.empty() && ordered && rankingHolds()) {
        ordered->assign(keys.size(), nullptr);
        bool placed = true;
        for (const RankKey &key : keys) {
            const qint32 at = key.record->rankIndex;
            // A rank out of range or a place already taken shows that the ranks do not form a
            // complete list. As there are as many places as records, getting through without
            // either fills every place.
            placed = at >= 0 && size_t(at) < keys.size() && !(*ordered)[size_t(at)];
            if (!placed)
                break;
            (*ordered)[size_t(at)] = key.record;
        }
        if (placed)
            return true;
        ordered->clear();
    }
    // Up to a quarter of the records are moved one by one; beyond that everything is sorted. Of
    // 1000 records, 250 moved ones are reinserted and 251 lead to the sort.
    if (moved.size() * 4 <= keys.size()) {
        if (!moved.empty())
            ranksStand = false;
        // Records still waiting their turn keep their old rankZ, so the tree is validly ordered at
        // each erase and insert.
        for (Renderable2D *r : moved) {
            rankTree.erase(r->rankPos);
            r->rankZ = r->z;
            r->rankPos = rankTree.insert(r).first;
        }
        return false;
    }
    // Must give the same order as the tree's own comparison, because the result is written
    // straight into its nodes. The sequence number settles equal z values.
    std::sort(keys.begin(), keys.end(), [](const RankKey &a, const RankKey &b) {
        if (a.z < b.z)
            return true;
        if (b.z < a.z)
            return false;
        return a.sequence < b.sequence;
    });
    const qint32 count = qint32(keys.size());
    rankCount = count;
    const float step = 0.4f / float(std::max(count, 1));
    depthTable.resize(size_t(2) * size_t(std::max(depthSlotCount, 0)), 0.0f);
    if (ordered) {
        ordered->clear();
        ordered->reserve(keys.size());
    }
    // The sorted records take the tree's places in order: its shape holds for
    // the new order, and no node is freed, allocated or relinked.
    qint32 n = 0;
    auto place = rankTree.begin();
    for (size_t i = 0; i < keys.size(); ++i, ++place) {
        if (i + 8 < keys.size())
            __builtin_prefetch(&keys[i + 8].record->rankZ, 1);
        Renderable2D *r = keys[i].record;
        r->rankZ = keys[i].z;
        setRankDepth(r, n++, count, step);
        // Overwrites the key of a tree node, which is sound only because the whole sequence is
        // sorted once the loop ends. In between the tree is half old and half new, so nothing may
        // search, insert or erase in it here. The keys were collected one per tree entry, so place
        // cannot run past the end.
        const_cast<Renderable2D *&>(*place) = r;
        r->rankPos = place;
        if (ordered)
            ordered->push_back(r);
    }
    ++transGeneration;
    rankDirty = false;
    ranksStand = true;
    depthTableDirty = true;
    return true;
}

// Comparing the count catches records added or removed since the last ranking; the size test
// catches depth slots given out since the table was last sized.
bool Scene2DRenderer::rankingHolds() const
{
    return ranksStand && !rankDirty && rankCount == qint32(rankTree.size())
        && depthTable.size() >= size_t(2) * size_t(std::max(depthSlotCount, 0));
}

// Numbers the records in the order the tree has now, without looking at z. Records whose z changed
// must have been put at their new places beforehand, by touch or resortRankTree.
void Scene2DRenderer::rerank()
{
    const qint32 count = qint32(rankTree.size());
    rankCount = count;
    const float step = 0.4f / float(std::max(count, 1));
    depthTable.resize(size_t(2) * size_t(std::max(depthSlotCount, 0)), 0.0f);
    qint32 n = 0;
    forEachRanked([&](Renderable2D *r) { setRankDepth(r, n++, count, step); });
    ++transGeneration;
    rankDirty = false;
    ranksStand = true;
    depthTableDirty = true;
}

QRectF Scene2DRenderer::contentBounds() const
{
    return shownBounds.of(records, false);
}

QRectF Scene2DRenderer::framedContentBounds() const
{
    return shownBounds.of(records, true);
}

// Read from the environment at each call, unlike the knobs below, which are loaded once.
qint32 Scene2DRenderer::canvasAntialias()
{
    return qEnvironmentVariableIntValue("VRO_GPU_NO_MSAA") != 0 ? 1 : 4;
}

// Reads the environment the first time a knob is needed; later changes to the variables have no
// effect on this renderer.
void Scene2DRenderer::ensureKnobs()
{
    if (knobsLoaded)
        return;
    knobsLoaded = true;
    knobNoCull = envFlag("VRO_GPU_NO_CULL");
    knobNoSort = envFlag("VRO_GPU_NO_SORT");
    knobNoInplace = envFlag("VRO_GPU_NO_INPLACE");
    knobNoKeptImage = envFlag("VRO_GPU_NO_KEPT_IMAGE");
    // On unless the variable is set: setting it to 0, or to something that is not a number, turns
    // it off.
    knobProjDepth = qEnvironmentVariableIsSet("VRO_PROJ_DEPTH") ? envFlag("VRO_PROJ_DEPTH") : true;
    knobProjDepthDebug = envFlag("VRO_PROJ_DEPTH_DEBUG");

    bool ok = false;
    float v = qEnvironmentVariable("VRO_PROJ_STROKE_BIAS").toFloat(&ok);
    // A variable that is unset or does not parse leaves ok false and gives the default, whereas a
    // negative number parses and becomes 0.
    knobProjStrokeBias = ok ? positiveOrZero(v) : 3e-4f;
    v = qEnvironmentVariable("VRO_PROJ_TIE_STEP").toFloat(&ok);
    knobProjTieStep = ok ? positiveOrZero(v) : 1e-3f;
    v = qEnvironmentVariable("VRO_PROJ_BAND_MIN").toFloat(&ok);
    knobProjBandMin = ok ? std::clamp(v, 1e-5f, 1.0f) : 0.001953125f;
    if (qEnvironmentVariableIsSet("VRO_PROJ_TIE_CYCLE"))
        knobProjTieCycle = std::max(1, qEnvironmentVariableIntValue("VRO_PROJ_TIE_CYCLE"));
    else
        knobProjTieCycle = 8;
    v = qEnvironmentVariable("VRO_PROJ_ZSHADE").toFloat(&ok);
    knobProjZShade = ok ? std::clamp(v, 0.0f, 1.0f) : 0.2f;
}

Scene2DRenderer::ProjectionDepthKnobs Scene2DRenderer::projectionDepthKnobs()
{
    ensureKnobs();
    ProjectionDepthKnobs k;
    k.depthEnabled = knobProjDepth;
    k.strokeBias = knobProjStrokeBias;
    k.tieStep = knobProjTieStep;
    k.bandMin = knobProjBandMin;
    k.tieCycle = knobProjTieCycle;
    return k;
}

// Loads the environment first, since a later first load would overwrite the values set here. The
// values are held to the same ranges as those from the environment, and both the kept image and
// the projection batch are made stale.
void Scene2DRenderer::setProjectionDepthKnobs(const ProjectionDepthKnobs &k)
{
    ensureKnobs();
    invalidateKeptImage();
    knobProjDepth = k.depthEnabled;
    knobProjStrokeBias = positiveOrZero(k.strokeBias);
    knobProjTieStep = positiveOrZero(k.tieStep);
    knobProjBandMin = std::clamp(k.bandMin, 1e-5f, 1.0f);
    knobProjTieCycle = std::max(1, k.tieCycle);
    projDirtyAll = true;
}

// ---- Live transforms and bulk indexing ----

void Scene2DRenderer::applyAffineToRenderable(Renderable2D &r, const QTransform &t)
{
    // Kept because the bounds are overwritten next, while a texture that turns needs its corners
    // from before the move.
    const QRectF oldBounds = r.worldBounds;
    // A live transform may stretch: a placed outline cannot follow by turn and shift.
    r.ownSharedHitPath();
    if (r.worldPath.isEmpty()) {
        // Without a path only the box can be mapped, and it grows when turned: 10 by 10 turned by
        // 45 degrees becomes about 14.1 by 14.1. With a path the bounds are taken afresh from the
        // mapped outline.
        r.worldBounds = t.mapRect(r.worldBounds);
    } else {
        r.worldPath = t.map(r.worldPath);
        r.worldBounds = r.worldPath.boundingRect();
    }
    if (r.meshLevel != 0 && !r.geometryDirty) {
        // A coarse mesh stretched with its path would stray further than its
        // level allows: it is made again instead.
        const double a = t.m11() * t.m11() + t.m12() * t.m12() + t.m21() * t.m21() + t.m22() * t.m22();
        const double d = t.determinant();
        // The square of the largest stretch in any direction. Doubling x alone gives a = 5 and d =
        // 2, so 0.5 * (5 + 3) = 4, which is 2 squared; a pure turn gives 1 and keeps the mesh. The
        // max guards the root against a value rounded below zero, and the small margin below lets
        // rounding in a turn pass.
        const double stretchSquared = 0.5 * (a + std::sqrt(std::max(0.0, a * a - 4.0 * d * d)));
        if (!(stretchSquared <= 1.0 + 1e-9))
            r.geometryDirty = true;
    }
    if (!r.geometryDirty) {
        // Maps x, y pairs where they stand. The number and order of vertices do not change, so the
        // indices remain valid.
        auto mapPairs = [&t](QList<float> &v) {
            float *p = v.data();
            const qsizetype n = v.size() / 2;
            for (qsizetype i = 0; i < n; ++i) {
                const QPointF q = t.map(QPointF(p[2 * i], p[2 * i + 1]));
                p[2 * i] = float(q.x());
                p[2 * i + 1] = float(q.y());
            }
        };
        mapPairs(r.fillMesh.vertices);
        mapPairs(r.fineFillStore.vertices);
        mapPairs(r.coarseFill.vertices);
        for (StrokeVertex &sv : r.strokeVertices) {
            const QPointF a = t.map(QPointF(sv.segA[0], sv.segA[1]));
            const QPointF b = t.map(QPointF(sv.segB[0], sv.segB[1]));
            sv.segA[0] = float(a.x());
            sv.segA[1] = float(a.y());
            sv.segB[0] = float(b.x());
            sv.segB[1] = float(b.y());
        }
        r.fillMesh.bounds = t.mapRect(r.fillMesh.bounds);
        r.buffersDirty = true;
    }
    // A plain rectangle can follow a move or a scale, but not a turn or a shear. The first such
    // transform therefore gives the texture four corners of its own, in the order top left, top
    // right, bottom left, bottom right; later ones map those corners directly.
    const bool turns = t.m12() != 0.0 || t.m21() != 0.0;
    if (r.hasTextureQuad) {
        for (QPointF &p : r.textureQuad)
            p = t.map(p);
    } else if (turns && r.fillKind == Renderable2D::FillTexture) {
        const double x = oldBounds.x(), y = oldBounds.y(), w = oldBounds.width(), h = oldBounds.height();
        r.textureQuad[0] = t.map(QPointF(x, y));
        r.textureQuad[1] = t.map(QPointF(x + w, y));
        r.textureQuad[2] = t.map(QPointF(x, y + h));
        r.textureQuad[3] = t.map(QPointF(x + w, y + h));
        r.hasTextureQuad = true;
    }
    if (r.hasCenterPoint)
        r.centerPoint = t.map(r.centerPoint);
    if (r.hasSnapVertices) {
        for (QPointF &p : r.snapVertices)
            p = t.map(p);
    }
    if (r.hasFillClosePoint) {
        r.fillClosePoint = t.map(r.fillClosePoint);
        // The closing point may lie outside the mapped path, so the bounds are widened to take it
        // in: bounds from x 0 to 10 with the point at 12 become 12 wide.
        const QPointF &pt = r.fillClosePoint;
        const QRectF &b = r.worldBounds;
        const double left = std::min(b.x(), pt.x());
        const double top = std::min(b.y(), pt.y());
        const double right = std::max(b.x() + b.width(), pt.x());
        const double bottom = std::max(b.y() + b.height(), pt.y());
        r.worldBounds = QRectF(left, top, right - left, bottom - top);
    }
}

// Moves records without a rebake where it can: one that keeps its tile, rank and baked state is
// queued for a patch, and the others go through touch. An id listed twice is transformed twice.
void Scene2DRenderer::transformRenderables(const QList<UniqueId> &ids, const QTransform &t)
{
    if (t.type() == QTransform::TxNone)
        return;
    ensureKnobs();
    const bool inPlaceAllowed = tileSize > 0.0 && !tilesNeedFullRebuild && !tileGridStale && !knobNoInplace;
    for (const UniqueId &id : ids) {
        Renderable2D *r = records.value(id, nullptr);
        if (!r)
            continue;
        noteTexturedChange(*r);
        applyAffineToRenderable(*r, t);
        bool queue = false;
        // Tested after the transform, which may itself have set geometryDirty for a stretched
        // coarse mesh.
        if (inPlaceAllowed && r->z == r->rankZ && !r->geometryDirty && r->isShown()) {
            const bool oversized = r->worldBounds.width() > tileSize || r->worldBounds.height() > tileSize;
            const qint64 k = oversized ? TileKeys::kOversized : tileKeyFor(*r);
            queue = k == r->tileKey && inPlaceBakeStateMatches(*r);
        }
        if (queue) {
            // This path does not go through touch, so it passes on the new bounds itself.
            shownBounds.recount(*r);
            spatialIndex.update(id, r->worldBounds);
            if (highlightIds.contains(id))
                highlightDirty = true;
            // The 3D views bake and pick from the records: they hold the old
            // place until told.
            if (!bake3dAllDirty)
                bake3dDirtyIds.insert(id);
            notePick3dChange(id);
            inPlaceQueue.push_back(r);
        } else {
            touch(id);
        }
    }
}

// Calls may be nested; only the outermost one starts a new round and resets the flag.
void Scene2DRenderer::beginBulkIndex()
{
    if (bulkIndexDepth++ == 0)
        pendingIndexRecordsGone = false;
}

// Loads the collected changes into the spatial index when the outermost bulk section ends. A call
// without a matching begin does nothing.
void Scene2DRenderer::endBulkIndex()
{
    if (bulkIndexDepth == 0)
        return;
    if (--bulkIndexDepth > 0)
        return;
    const bool trace = qEnvironmentVariableIntValue("VRO_TRACE_VPBUILD") != 0;
    QElapsedTimer timer;
    if (trace)
        timer.start();
    const qint64 n = qint64(pendingIndexIds.size());

    // Each record is looked up at most once, for its size and its entry alike.
    std::vector<std::pair<UniqueId, QRectF>> entries;
    entries.reserve(pendingIndexIds.size());
    for (const auto &[id, touched] : pendingIndexIds) {
        // The stored pointers hold good only if no record was removed since the bulk section
        // began. Otherwise each id is looked up, and those no longer in the table are dropped.
        const Renderable2D *r = pendingIndexRecordsGone ? records.value(id, nullptr) : touched;
        if (r)
            entries.emplace_back(id, r->worldBounds);
    }
    // The grid follows the first load, and a load that outnumbers what the
    // index holds when its objects are of another size altogether: a site
    // plan imported into a stage would otherwise lie in the stage's small
    // cells, every object too large for a tile.
    const qsizetype indexed = spatialIndex.count();
    if ((indexed == 0 || qsizetype(entries.size()) > indexed) && !entries.empty()) {
        std::vector<double> sizes;
        sizes.reserve(entries.size());
        for (const auto &[id, bounds] : entries) {
            // An object counts by its longer side; those without extent are left out so that
            // points do not pull the median down.
            const double s = std::max(bounds.width(), bounds.height());
            if (s > 0.0)
                sizes.push_back(s);
        }
        if (!sizes.empty()) {
            const size_t mid = sizes.size() / 2;
            // Finds the median without sorting the whole list. For an even count it is the upper
            // of the middle two: sizes 100, 300, 900 and 5000 give 900.
            std::nth_element(sizes.begin(), sizes.begin() + qsizetype(mid), sizes.end());
            const double wanted = std::clamp(sizes[mid], 256.0, 1000000.0);
            // Tells how far the wanted cell size is from the present one. From 256, a wanted 900
            // gives about 3.5 and leaves the grid alone, while 2000 gives about 7.8 and rebuilds
            // it.
            const double ratio = wanted / spatialIndex.cellSize();
            if (indexed == 0) {
                spatialIndex.setCellSize(wanted);
            } else if (ratio > 4.0 || ratio < 0.25) {
                // Setting the size empties the index: what it held goes in
                // again with this load, a pending entry winning over its own.
                std::vector<std::pair<UniqueId, QRectF>> all = spatialIndex.entries();
                all.insert(all.end(), entries.begin(), entries.end());
                entries = std::move(all);
                spatialIndex.setCellSize(wanted);
            }
        }
    }
    const qint64 t1 = trace ? timer.nsecsElapsed() : 0;
    const qint64 t2 = trace ? timer.nsecsElapsed() : 0;
    spatialIndex.load(entries);
    const qint64 t3 = trace ? timer.nsecsElapsed() : 0;
    // Swapping with an empty vector gives the memory back, which clear would keep reserved after a
    // large load.
    std::vector<std::pair<UniqueId, Renderable2D *>>().swap(pendingIndexIds);

    if (trace) {
        const SpatialIndex2D::DebugStats s = spatialIndex.debugStats();
        std::fprintf(stderr,
                     "bulk-index decomp (x%lld objs, cell %.0f su): median %.2f ms, reserve %.2f ms, insert %.2f ms | "
                     "cellRefs %lld (%.1f/obj), distinctCells %d, oversized %d, densestCell %d\n",
                     static_cast<long long>(n), spatialIndex.cellSize(), t1 / 1e6, (t2 - t1) / 1e6, (t3 - t2) / 1e6,
                     static_cast<long long>(s.cellRefs), double(s.cellRefs) / double(std::max<qint64>(n, 1)),
                     int(s.distinctCells), int(s.oversized), int(s.densestCell));
    }
}

} // namespace VRO
