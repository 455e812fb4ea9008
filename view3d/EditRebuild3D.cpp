/*
 * Brings the 3D bake up to date after edits to a few objects by rewriting their shares of the last
 * full rebuild in place. The journal's announced objects are first widened to whatever is attached
 * to or grouped under them, then to the plan records they own. A long run of checks compares them
 * with the base the full rebuild left, and a mismatch returns false before a baked share is
 * written. After that the entries are baked again, their chunks patched or merged, and the pick
 * boxes, model rows and scene bounds follow. The lists, signatures and bounds are parallel arrays
 * addressed by index, so slots found in the checks must stay put until the writes are done.
 */
#include "view3d/EditRebuild3D.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/document/ClassKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "view3d/BakeChanges.h"
#include "view3d/BakePipeline.h"
#include "view3d/BakePipelinePort.h"
#include "view3d/HiddenLineArt.h"
#include "view3d/HlModelInstances.h"
#include "view3d/MeshModelList.h"
#include "view3d/MeshRowMemo.h"
#include "view3d/ModelScene.h"
#include "view3d/RebuildScheduler.h"
#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DInternal.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace VRO {

using namespace v3d_detail;

EditRebuild3D::EditRebuild3D(BakePipelinePort &view, const ModelScenePort &shown, ModelScene &models)
    : m_view(view)
    , m_shown(shown)
    , m_models(models)
{
}

// Three category modes fill the first slots and the document's four active choices the rest, as
// plain numbers. A key is meant for comparing with another key, not for reaching the objects
// again. Without a document the last four stay 0.
std::array<quintptr, 7> EditRebuild3D::filterKey(const Document *document)
{
    const CategoryFilterSettings *filters = CategoryFilterSettings::instance();
    std::array<quintptr, 7> key{};
    for (int c = 0; c < 3; ++c)
        key[size_t(c)] = quintptr(filters->mode(CategoryFilterSettings::Category(c)));
    if (document) {
        key[3] = quintptr(document->activeDesignLayer());
        key[4] = quintptr(document->activeObjectType());
        key[5] = quintptr(document->activeDepartment());
        key[6] = quintptr(document->activeContainer());
    }
    return key;
}

// Not strict: announced objects that are gone are skipped and there is no cap on the count, so the
// walk always succeeds here.
QSet<UniqueId> EditRebuild3D::editedRecords()
{
    std::vector<SceneObject *> edited;
    QSet<UniqueId> editedIds;
    QSet<UniqueId> records;
    if (editedObjects(edited, editedIds, false))
        addRecordsOf(editedIds, records);
    return records;
}

// Adds to what the set already holds, which lets rebuild start from the changed ids. A record
// counts when it carries an object's id itself or names the object as its hit owner.
void EditRebuild3D::addRecordsOf(const QSet<UniqueId> &objects, QSet<UniqueId> &records) const
{
    if (objects.isEmpty() || !m_view.renderer())
        return;
    for (const Renderable2D *rec : std::as_const(m_view.renderer()->records))
        if (objects.contains(rec->id) || (!rec->hitOwnerId.isNull() && objects.contains(rec->hitOwnerId)))
            records.insert(rec->id);
}

// Expects both outputs empty: an id already in affectedIds is taken as visited and would not reach
// affected. When strict, a vanished object or too many affected ones give false, and the outputs
// are then incomplete.
bool EditRebuild3D::editedObjects(std::vector<SceneObject *> &affected, QSet<UniqueId> &affectedIds, bool strict)
{
    MeshRowMemo::Base &base = m_view.meshRowMemo().base;
    // The announced objects, and every object placed in one of them or
    // grouped under one (a group's layer and visibility reach its members).
    const auto parentsOf = [](const SceneObject *object) {
        // A missing link becomes a null id, so two parent pairs can be compared as they are.
        const auto idOf = [](const DocumentObject *o) { return o ? o->id() : UniqueId::createNull(); };
        return std::array<UniqueId, 2>{idOf(object->attachParentLink().linkedObject()),
                                       idOf(object->parentGroupLink().linkedObject())};
    };
    // An object attached to and grouped under the same parent is entered once: parents {A, A} give
    // A one child entry, not two. Null parents are never keys of childrenOf.
    const auto link = [&base](const UniqueId &child, const std::array<UniqueId, 2> &parents) {
        if (!parents[0].isNull())
            base.childrenOf.insert(parents[0], child);
        if (!parents[1].isNull() && parents[1] != parents[0])
            base.childrenOf.insert(parents[1], child);
        base.parentsOf.insert(child, parents);
    };
    if (m_view.pace().journal().takeLinksStale())
        base.linksValid = false;
    // The full walk over the document is needed only when the map is invalid. Otherwise the loop
    // below compares the parents of the announced objects alone.
    if (!base.linksValid) {
        base.childrenOf.clear();
        base.parentsOf.clear();
        ClassKinds<1> sceneObjects({&SceneObject::staticMetaObject});
        for (const auto &owned : m_view.document()->objects())
            if (sceneObjects.of(owned.get()))
                link(owned->id(), parentsOf(ClassKinds<1>::as<SceneObject>(owned.get())));
        base.linksValid = true;
    }
    std::vector<UniqueId> pending;
    for (const UniqueId &id : m_view.pace().journal().announced()) {
        auto *object = qobject_cast<SceneObject *>(m_view.document()->objectById(id));
        if (!object) {
            if (strict)
                return false;
            continue;
        }
        const std::array<UniqueId, 2> parents = parentsOf(object);
        // An object unknown to the map has no old links to remove, while one whose parents are
        // unchanged keeps its entries.
        if (const auto was = base.parentsOf.constFind(id); was == base.parentsOf.constEnd() || *was != parents) {
            if (was != base.parentsOf.constEnd()) {
                const std::array<UniqueId, 2> before = *was;
                // The old links go before the new ones are made. Going from parents {A, B} to {A,
                // C} the other way round, removing the child from A would also take out the link
                // just added.
                for (const UniqueId &parent : before)
                    base.childrenOf.remove(parent, id);
            }
            link(id, parents);
        }
        pending.push_back(id);
    }
    // A strict return above skips this, so the journal is not told that the announced objects are
    // linked while some were not looked at.
    m_view.pace().journal().noteAnnouncedLinked();
    while (!pending.empty()) {
        const UniqueId id = pending.back();
        pending.pop_back();
        // Stops repeats and cycles: an object reached through both its parents, or announced along
        // with its parent, is taken once.
        if (affectedIds.contains(id))
            continue;
        auto *object = qobject_cast<SceneObject *>(m_view.document()->objectById(id));
        if (!object)
            continue;
        affectedIds.insert(id);
        affected.push_back(object);
        // Tested after the object is added, so exactly kMaxEditedOnly objects still pass and one
        // more gives up.
        if (strict && qsizetype(affected.size()) > ChangeJournal::kMaxEditedOnly)
            return false;
        // Equal keys lie next to each other in the hash, so the walk ends at the first entry with
        // another key.
        for (auto it = base.childrenOf.constFind(id); it != base.childrenOf.cend() && it.key() == id; ++it)
            pending.push_back(it.value());
    }
    return true;
}

// False means the caller still owes a full rebuild; true means the edit is wholly shown, or that a
// follow-up was asked for. No path returns false once the writes have begun. The checks do refresh
// the link map and the memo of rows.
bool EditRebuild3D::rebuild(BakePipeline &bake, BakeChanges &changes)
{
    MeshRowMemo &memo = m_view.meshRowMemo();
    MeshRowMemo::Base &base = memo.base;
    Scene2DRenderer *renderer = m_view.renderer();
    const ChangeJournal &journal = m_view.pace().journal();
    if (!journal.editsOnly() || !base.valid || journal.overflowed() || journal.announced().isEmpty() || !m_view.document()
        || !renderer)
        return false;
    Viewport3DBakeCache &cache = bake.cache();
    Viewport3DBakeCache::Scratch &scratch = cache.scratch;
    // The base holds only for the render mode, fade and filters it was made under. A change in one
    // of them can alter objects that no edit announced.
    if (changes.needsFullRebuild() || changes.allDirty() || !cache.chunksBuilt || !bake.originValid()
        || m_view.cameraRestorePending() || base.renderMode != m_view.hiddenLineArt().renderMode() || base.categoryFade != m_view.categoryFadeActive()
        || base.filters != m_view.categoryFilterKey())
        return false;
    // The indices below rely on this layout: scratch.all lists the record entries and then the
    // mesh items, and scratch.bounds the record bounds and then one per model box. With 100
    // entries, 8 mesh items and 5 boxes, all holds 108 and, at recordBounds 100, bounds holds 105.
    if (cache.entries.size() + cache.meshItems.size() != scratch.all.size() || base.recordBounds > scratch.all.size()
        || base.recordBounds + m_view.modelBakedBoxes().size() != scratch.bounds.size())
        return false;
    const QRectF content = renderer->contentBounds();
    if ((content.width() == 0 && content.height() == 0) || renderer->records.isEmpty())
        return false;
    if (!bake.originFits(content))
        return false;

    std::vector<SceneObject *> affected;
    QSet<UniqueId> affectedIds;
    if (!editedObjects(affected, affectedIds, true))
        return false;
    const auto mark = [&bake](const char *name) { bake.markStep(name); };
    mark("editWalk");
    bool braces = false;
    for (SceneObject *object : affected) {
        // Symbol instances are drawn in groups of one prototype.
        if (qobject_cast<Actor *>(object))
            return false;
        // Only noted here, as the braces are rebuilt after the checks and bakes. Equipment counts
        // when the base lists it as taking part in a brace.
        braces = braces || qobject_cast<RigMemberObject *>(object) || base.braceEquipment.contains(object->id());
    }

    // Turns an id into its chunk and its place there. The chunk's list and signatures must be
    // equally long, since the slot found is used to write to both.
    const auto slotOf = [&](const Viewport3DBakeEntry *entry, const UniqueId &id, int &k, size_t &slot) {
        k = Viewport3DBakeCache::chunkOf(id);
        const auto &list = scratch.lists[size_t(k)];
        const auto &sig = cache.signatures[size_t(k)];
        if (list.size() != sig.size())
            return false;
        // Mesh items without a bake of their own all list one empty entry:
        // their ids tell them apart.
        for (size_t s = 0; s < list.size(); ++s)
            if (list[s] == entry && sig[s].first == id) {
                slot = s;
                return true;
            }
        return false;
    };

    // First every check, so that a fall back to the full rebuild finds the
    // last one's shares untouched.
    struct Record
    {
        Renderable2D *record;
        Viewport3DBakeEntry *entry;
        int chunk;
        size_t slot;
        size_t bound;
    };
    std::vector<Record> records;
    // Every record of an edited object is baked again, not only those the
    // plan redrew: a record's 3D shape also follows its object's height
    // and what it is placed in, which the plan does not show.
    QSet<UniqueId> recordIds = changes.ids();
    addRecordsOf(affectedIds, recordIds);
    for (const UniqueId &id : std::as_const(recordIds)) {
        Renderable2D *rec = renderer->records.value(id);
        // Refuses a changed record that belongs to none of the edited objects: its cause lies
        // outside this walk, so other things may have changed with it.
        if (!rec || !(affectedIds.contains(id) || (!rec->hitOwnerId.isNull() && affectedIds.contains(rec->hitOwnerId))))
            return false;
        Viewport3DBakeEntry *entry = bake.entryToRebake(*rec);
        if (!entry)
            return false;
        Record r{rec, entry, 0, 0, 0};
        if (!slotOf(r.entry, id, r.chunk, r.slot))
            return false;
        // Searches the record part of the list alone. The index found is also the record's place
        // in scratch.bounds, which the write below relies on.
        const auto pos = std::find(scratch.all.begin(), scratch.all.begin() + qsizetype(base.recordBounds), r.entry);
        if (pos == scratch.all.begin() + qsizetype(base.recordBounds))
            return false;
        r.bound = size_t(pos - scratch.all.begin());
        records.push_back(r);
    }

    struct Item
    {
        SceneObject *object;
        v3d_detail::ModelSource source;
        bool lineArt;
        int chunk;
        size_t slot;
    };
    // The checks sort the work into three lists: entries to bake again, model rows to make again,
    // and procedural pick boxes to replace. One object may be in several of them.
    std::vector<Item> items;
    std::vector<std::pair<SceneObject *, v3d_detail::ModelSource>> models;
    std::vector<std::pair<SceneObject3D *, ProcPickAabb>> picked;
    const bool lineArtMode = m_view.hiddenLineArt().renderMode() == 1 && m_view.assetStore();
    for (SceneObject *object : affected) {
        const UniqueId &id = object->id();
        auto *mesh = qobject_cast<SceneObject3D *>(object);
        if (mesh || qobject_cast<EquipmentObject *>(object)) {
            v3d_detail::ModelSource source = v3d_detail::modelSourceOf(object);
            const bool shown = !source.assetId.isEmpty() && m_shown.shownInBake(object);
            const auto was = base.shownModels.constFind(id);
            // An object that came into view or left it changes the number of models, not just
            // their content, so the arrays would no longer line up.
            if (shown != (was != base.shownModels.constEnd()))
                return false;
            if (shown) {
                // Reading through was is allowed here: shown is true and equals its presence in
                // the base, so the entry exists. Another asset, format, part or pivot means
                // another model, not a moved one.
                if (was->assetId != source.assetId || was->format != source.format || was->partKey != source.partKey
                    || was->pivot != source.pivot)
                    return false;
                if (lineArtMode) {
                    // Line art needs the model's cached triangles. If they have arrived or gone
                    // since the base was made, the object has to change between being drawn as
                    // line art and not, which the slots cannot take up.
                    const bool soup = m_view.cachedModelSoup(source.assetId, source.format, source.partKey) != nullptr;
                    if (soup != base.lineArt.contains(id))
                        return false;
                    if (soup) {
                        const auto it = cache.meshItems.find(id);
                        Item item{object, source, true, 0, 0};
                        if (it == cache.meshItems.end()
                            || !slotOf(it->second.listed(cache.noEntry), id, item.chunk, item.slot))
                            return false;
                        items.push_back(std::move(item));
                    }
                }
                models.emplace_back(object, std::move(source));
            }
        }
        if (mesh) {
            const bool standalone = bake.standaloneOpacity(mesh) > 0;
            // Turning wholly transparent, or visible again, would remove or add a mesh item, so it
            // is left to the full rebuild. A change between two opacities above 0 passes.
            if (standalone != base.standalone.contains(id))
                return false;
            if (standalone) {
                const auto it = cache.meshItems.find(id);
                Item item{object, {}, false, 0, 0};
                if (it == cache.meshItems.end() || !slotOf(it->second.listed(cache.noEntry), id, item.chunk, item.slot))
                    return false;
                items.push_back(std::move(item));
            }
            ProcPickAabb box;
            if (m_models.proceduralPickBox(mesh, box) != base.procPickAt.contains(id))
                return false;
            if (base.procPickAt.contains(id))
                picked.emplace_back(mesh, box);
        }
    }
    // The rows, made as the full rebuild makes them (a row that reads the
    // same is kept), must still be the rows they were, only placed anew.
    QHash<QString, QString> readyUrls;
    std::vector<std::pair<const SceneObject *, MeshRowMade>> rows;
    rows.reserve(models.size());
    // A misfit does not end the loop: the remaining rows are still made and their seen flags
    // cleared before falling back.
    bool rowsFit = true;
    for (const auto &model : models) {
        const UniqueId &id = model.first->id();
        MeshRowMade made;
        m_models.makeRow(model.first, model.second, readyUrls, made);
        if (const auto e = memo.rows.find(id); e != memo.rows.end())
            e->seen = false;
        const auto rowAt = base.rowAt.constFind(id);
        // Compares whether a row, a box and a pick exist, then the row's kind, url and object id.
        // Position, rotation and scale are left out, being what an edit may change. The first test
        // also guards *rowAt: a made row without a place in the base ends the condition before it
        // is read.
        if (made.made != (rowAt != base.rowAt.constEnd()) || made.hasBox != base.boxAt.contains(id)
            || made.hasPick != base.pickAt.contains(id)
            || (made.made && (made.mesh != m_models.meshObjectIds().contains(id) || made.fileBoxed != m_models.fileBoxedIds().contains(made.row.objectId)
                              || base.rows[size_t(*rowAt)].url != made.row.url
                              || base.rows[size_t(*rowAt)].objectId != made.row.objectId)))
            rowsFit = false;
        rows.emplace_back(model.first, std::move(made));
    }
    if (!rowsFit)
        return false;
    mark("editChecks");

    // Then the shares themselves.
    ++bake.stats().editedOnlyRebuilds;
    // Not before this point, as a fall back above must leave the ids for the full rebuild.
    // recordIds holds its own copy of them.
    changes.takeIds();
    std::array<std::vector<size_t>, BakePipeline::kChunks> dirtySlots;
    bool textChanged = false;
    for (const Record &r : records) {
        Viewport3DBakeEntry &entry = *r.entry;
        bake.rebakeRecordInPlace(*r.record, entry);
        // The signature follows the entry's new generation, so that it names the bake the chunk is
        // about to be written from.
        cache.signatures[size_t(r.chunk)][r.slot].second = entry.generation;
        dirtySlots[size_t(r.chunk)].push_back(r.slot);
        scratch.bounds[r.bound] = {entry.boundsCenter, entry.boundsHalf};
        if (entry.hasTexQuad) {
            // A label appeared: the full rebuild gathers the labels.
            changes.add(r.record->id);
            textChanged = true;
        }
    }
    for (const Item &item : items) {
        Viewport3DMeshItem *baked = item.lineArt ? bake.bakeHiddenLineModel(item.object, item.source)
                                                 : bake.bakeStandaloneMesh(qobject_cast<SceneObject3D *>(item.object));
        if (!baked)
            continue;
        baked->seen = false;
        if (baked->own && baked->own->edgeQuads.v.empty())
            bake.emitEdgeQuads(*baked->own);
        // A placement that came to draw from an instance table, or left
        // one, lists another entry than before.
        Viewport3DBakeEntry *const now = baked->listed(cache.noEntry);
        const Viewport3DBakeEntry *&listed = scratch.lists[size_t(item.chunk)][item.slot];
        const bool relisted = listed != now;
        if (relisted) {
            // The first equal pointer need not be this item's own place, as several items can list
            // the empty entry. Swapping any one of them leaves the same entries in the list.
            const auto was = std::find(scratch.all.begin() + qsizetype(base.recordBounds), scratch.all.end(), listed);
            if (was != scratch.all.end())
                *was = now;
            listed = now;
        }
        auto &signature = cache.signatures[size_t(item.chunk)][item.slot];
        // A relisted item is dirty even at an unchanged generation, because its slot now points to
        // other arrays.
        if (signature.second != baked->generation || relisted) {
            signature.second = baked->generation;
            dirtySlots[size_t(item.chunk)].push_back(item.slot);
        }
    }
    // Instanced placements the edit moved, models' and meshes' own alike,
    // rewrite their groups' rows.
    m_view.hlInstances().flush();
    mark("editBake");
    // A moved entry keeps its size: written over its old arrays. The
    // patches of a few chunks are written here: handed to the thread pool,
    // they waited for threads the renderer kept busy with the frame before.
    // Whole merges, and the patches of many chunks, go side by side.
    constexpr int kPatchedHere = 4;
    std::array<bool, BakePipeline::kChunks> due{}, patched{};
    int dueCount = 0;
    for (int k = 0; k < BakePipeline::kChunks; ++k) {
        due[size_t(k)] = !dirtySlots[size_t(k)].empty();
        dueCount += due[size_t(k)] ? 1 : 0;
    }
    // With 3 chunks due, each is patched here, and one that refuses turns sideBySide on for its
    // merge. With 6 due, nothing is patched here and the callback below does both steps.
    const bool patchHere = dueCount <= kPatchedHere;
    bool sideBySide = !patchHere;
    for (int k = 0; k < BakePipeline::kChunks && patchHere; ++k)
        if (due[size_t(k)]) {
            patched[size_t(k)] = cache.patchChunk(k, scratch.lists[size_t(k)], dirtySlots[size_t(k)]);
            sideBySide = sideBySide || !patched[size_t(k)];
        }
    bake.stats().lastUploadedChunks += bake.pushChunks(
        due,
        [&](int k) {
            if (patched[size_t(k)])
                return;
            // With patchHere set, a chunk that gets this far has already refused its patch, so it
            // goes straight to the merge.
            if (patchHere || !cache.patchChunk(k, scratch.lists[size_t(k)], dirtySlots[size_t(k)]))
                cache.mergeChunk(k, scratch.lists[size_t(k)]);
        },
        sideBySide);
    mark("editPush");
    for (const auto &[mesh, box] : picked)
        m_models.patchProceduralPick(mesh->id(), box);
    std::vector<size_t> movedRows;
    for (auto &[object, made] : rows) {
        if (!made.made)
            continue;
        const UniqueId &id = object->id();
        const size_t at = size_t(base.rowAt.value(id));
        MeshModelList::Row &row = base.rows[at];
        // Compared before the new row is moved in, as the old placement is lost afterwards. An
        // edit that moved nothing adds no index, and showMovedRows is then not called.
        if (row.position != made.row.position || row.rotation != made.row.rotation || row.scale != made.row.scale)
            movedRows.push_back(at);
        row = std::move(made.row);
        if (made.hasBox)
            scratch.bounds[base.recordBounds + size_t(base.boxAt.value(id))] = modelBoxBound(made.box);
        m_models.patchRow(id, made);
    }
    if (!movedRows.empty())
        m_models.showMovedRows(movedRows);
    mark("editRows");
    if (braces)
        m_view.rebuildRigBraceInstances();
    if (textChanged) {
        // This pass still finishes, but an invalid base makes the next one refuse at its first
        // check, so the follow-up asked for here becomes the full rebuild that gathers the label.
        base.valid = false;
        m_view.pace().followUp();
    }
    // Comes after both the records and the rows have written their bounds, or the scene would be
    // measured with old extents.
    bake.measureScene(scratch.bounds);
    mark("editMetrics");
    m_view.updateGhostPreviews();
    return true;
}

} // namespace VRO
