// Trading a renderer's records with another's: a parked tab keeps its
// records instead of building them again when it shows.
#include "render2d/Scene2DRenderer.h"

#include <QElapsedTimer>

#include <utility>

namespace VRO {

namespace {

// What the device held, and every list that points at records, goes; the
// records and their indexes stay for the swap.
void dropDrawnState(Scene2DRenderer &r)
{
    if (r.rhi)
        for (Renderable2D *record : std::as_const(r.records))
            record->releaseBuffers();
    r.visibleRecords.clear();
    r.sortScratch.clear();
    r.uniformBlocks.clear();
    r.inPlaceQueue.clear();
    r.oversizedInPlaceQueue.clear();
    r.rebakeList.clear();
    r.streamRecords.clear();
    r.streamTiles.clear();
    r.releaseTiles();
    r.dirtyTiles.clear();
    r.oversizedDirty = false;
    r.releaseSelectionBatch();
    r.releaseProjectionBatch();
    // Places in the released projection buffers; the full rebuild refills it.
    r.projCache.clear();
    r.deleteRetiredRecords();
}

// Whoever reads the records at their own pace starts over.
void markAllChanged(Scene2DRenderer &r)
{
    r.highlightDirty = true;
    // The device's depth table holds the other records' depths.
    r.depthTableDirty = true;
    r.projDirtyAll = true;
    r.projDirtyIds.clear();
    r.quickNeedsFullRebuild = true;
    r.quickNeedsClear = true;
    r.quickDirtyIds.clear();
    r.bake3dNeedsFullRebuild = true;
    r.bake3dDirtyIds.clear();
    r.bake3dAllDirty = false;
    r.notePick3dTableChange();
    r.invalidateAllTiles();
}

} // namespace

void Scene2DRenderer::swapContent(Scene2DRenderer &other)
{
    Q_ASSERT(bulkIndexDepth == 0 && other.bulkIndexDepth == 0);
    if (&other == this)
        return;
    dropDrawnState(*this);
    dropDrawnState(other);
    std::swap(records, other.records);
    std::swap(shownBounds, other.shownBounds);
    std::swap(nextSequence, other.nextSequence);
    std::swap(rankTree, other.rankTree);
    std::swap(rankDirty, other.rankDirty);
    std::swap(rankCount, other.rankCount);
    std::swap(ranksStand, other.ranksStand);
    std::swap(depthTable, other.depthTable);
    std::swap(depthTableDirty, other.depthTableDirty);
    std::swap(freeDepthSlots, other.freeDepthSlots);
    std::swap(depthSlotCount, other.depthSlotCount);
    std::swap(spatialIndex, other.spatialIndex);
    std::swap(tileMembers, other.tileMembers);
    std::swap(tileSize, other.tileSize);
    std::swap(highlightIds, other.highlightIds);
    std::swap(highlightColor, other.highlightColor);
    std::swap(highlightWidth, other.highlightWidth);
    std::swap(projRecordCount, other.projRecordCount);
    std::swap(projPayloadCount, other.projPayloadCount);
    std::swap(projectedSeen, other.projectedSeen);
    std::swap(widestStrokePx, other.widestStrokePx);
    markAllChanged(*this);
    markAllChanged(other);
}

bool Scene2DRenderer::clearSome(qint64 budgetNs)
{
    QElapsedTimer clock;
    clock.start();
    droppingAll = true;
    int done = 0;
    const auto spent = [&] { return (++done & 255) == 0 && budgetNs >= 0 && clock.nsecsElapsed() >= budgetNs; };
    // Nothing draws from here any more: the lists that point at records may
    // hold them a while after they went, and the clear at the end empties
    // them. The rank tree lets go of its nodes without reading them.
    ranksStand = false;
    while (!rankTree.empty()) {
        rankTree.erase(rankTree.begin());
        if (spent())
            return false;
    }
    while (spatialIndex.clearSome(64))
        if (budgetNs >= 0 && clock.nsecsElapsed() >= budgetNs)
            return false;
    // Should anyone ask meanwhile, the bound is walked from what is left.
    shownBounds.walkAgain();
    for (auto it = records.begin(); it != records.end();) {
        delete it.value();
        it = records.erase(it);
        if (spent())
            return false;
    }
    clear();
    return true;
}

} // namespace VRO
