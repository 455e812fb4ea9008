#include "platform/turns/TurnQueue.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "view3d/BakeChanges.h"
#include "view3d/MeshRowMemo.h"
#include "view3d/BakePipeline.h"
#include "view3d/BakePipelinePort.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DInternal.h"
#include <QCryptographicHash>
#include <algorithm>
#include <cmath>

namespace VRO {

using namespace v3d_detail;

Viewport3DBakeEntry *BakePipeline::entryToRebake(const Renderable2D &record)
{
    if (!record.isShown() || m_port.suppressedRecord(record))
        return nullptr;
    if (SceneObject *object = m_port.sceneObjectForRecord(record.id, record); object && m_port.hiddenForCapture(object))
        return nullptr;
    const auto it = m_bakeCache->entries.find(record.id);
    if (it == m_bakeCache->entries.end() || it->second.hasTexQuad)
        return nullptr;
    return &it->second;
}

void BakePipeline::rebakeRecordInPlace(const Renderable2D &record, Viewport3DBakeEntry &entry)
{
    entry = Viewport3DBakeEntry();
    bakeRecord3D(record.id, record, entry);
    entry.generation = m_bakeCache->nextGeneration();
    ++m_stats.lastBakedEntries;
    emitEdgeQuads(entry);
}

void BakePipeline::emitEdgeQuads(Viewport3DBakeEntry &entry) const
{
    for (const Viewport3DHlEdgeSource &source : entry.edgeSources)
        emitHiddenLineEdgeQuads(source, entry.edgeQuads);
    entry.edgeQuads.sortByClass();
    entry.edgeQuads.v.shrink_to_fit();
    entry.edgeQuads.idx.shrink_to_fit();
}

bool BakePipeline::rebuildChangedOnly()
{
    // A live push/pull changes one or two records many times a second; the
    // last full walk's per-chunk lists still name every other entry, so only
    // the touched entries are baked again and only their chunks merged. Any
    // change the lists cannot express takes the full rebuild.
    if (!m_port.pushPullDragLive())
        return false;
    Scene2DRenderer *renderer = m_port.renderer();
    BakeChanges changes(renderer);
    if (!renderer || changes.needsFullRebuild() || !m_bakeCache->chunksBuilt || !m_bakeOriginValid
        || m_port.cameraRestorePending())
        return false;
    Viewport3DBakeCache &cache = *m_bakeCache;
    Viewport3DBakeCache::Scratch &scratch = cache.scratch;
    // A full walk leaves exactly the entries it listed; a drop of the cache
    // (a render mode change) leaves fewer.
    if (cache.entries.size() + cache.meshItems.size() != scratch.all.size())
        return false;
    // Only the drag edits the document meanwhile, and the release rebuilds
    // in full: with nothing touched there is nothing to redo.
    if (changes.ids().isEmpty()) {
        ++m_stats.changedOnlyRebuilds;
        return true;
    }

    struct Touched
    {
        Renderable2D *record;
        Viewport3DBakeEntry *entry;
        int chunk;
        size_t slot;
    };
    std::vector<Touched> touched;
    touched.reserve(size_t(changes.ids().size()));
    for (const UniqueId &id : changes.ids()) {
        Renderable2D *rec = renderer->records.value(id);
        Viewport3DBakeEntry *entry = rec ? entryToRebake(*rec) : nullptr;
        if (!entry)
            return false;
        const int k = Viewport3DBakeCache::chunkOf(id);
        const Viewport3DBakeCache::Signature &sig = cache.signatures[size_t(k)];
        const auto &list = scratch.lists[size_t(k)];
        if (list.size() != sig.size())
            return false;
        const auto at = std::find_if(sig.begin(), sig.end(), [&](const auto &s) { return s.first == id; });
        if (at == sig.end())
            return false;
        const size_t slot = size_t(at - sig.begin());
        // The list must still point at this very entry, not at one a drop
        // of the cache since left behind.
        if (list[slot] != entry)
            return false;
        touched.push_back({rec, entry, k, slot});
    }

    renderer->buildCpuGeometry(1.0, QRectF(1e15, 1e15, 1, 1));
    const QRectF content = renderer->contentBounds();
    if (content.width() == 0 && content.height() == 0)
        return false;
    if (!originFits(content))
        return false;

    ++m_stats.changedOnlyRebuilds;
    changes.takeIds();

    std::array<bool, kChunks> dirtyChunk{};
    bool textChanged = false;
    for (const Touched &t : touched) {
        Viewport3DBakeEntry &entry = *t.entry;
        rebakeRecordInPlace(*t.record, entry);
        cache.signatures[size_t(t.chunk)][t.slot].second = entry.generation;
        dirtyChunk[size_t(t.chunk)] = true;
        if (entry.hasTexQuad) {
            // A label appeared on the record: touched again, it sends the
            // next rebuild on the full walk, which gathers the labels.
            changes.add(t.record->id);
            textChanged = true;
        }
        // Records lead the walk's list, so a record's place in it is its
        // place among the bounds.
        const auto pos = std::find(scratch.all.begin(), scratch.all.end(), &entry);
        if (pos != scratch.all.end() && size_t(pos - scratch.all.begin()) < scratch.bounds.size())
            scratch.bounds[size_t(pos - scratch.all.begin())] = {entry.boundsCenter, entry.boundsHalf};
    }
    m_stats.lastUploadedChunks +=
        pushChunks(dirtyChunk, [&](int k) { cache.mergeChunk(k, scratch.lists[size_t(k)]); });
    if (textChanged) {
        m_port.pace().followUp();
    }
    robustSceneMetrics(scratch.bounds, m_sceneCenter, m_sceneRadius);
    Q_EMIT sceneMetricsChanged();
    return true;
}

QStringList BakePipeline::chunkDigests() const
{
    QStringList out;
    for (const Viewport3DBakeCache::Chunk &chunk : m_bakeCache->chunks) {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const Viewport3DBakeCache::Merged &merged : chunk.arrays) {
            h.addData(merged.vertices);
            h.addData(merged.indices);
        }
        out.append(QString::fromLatin1(h.result().toHex()));
    }
    return out;
}

void BakePipeline::dropMergedChunks()
{
    m_bakeCache->invalidateChunks();
}

void BakePipeline::dropBakeCache()
{
    m_port.meshRowMemo().rows.clear();
    m_bakeCache->dropAll();
    m_bakeCache->invalidateChunks();
}

} // namespace VRO
