/*
 * Finds the render records that stand for an object, so that it can be drawn again as a ghost, and
 * turns a single record into coloured paths. An object is first expanded into a map of itself and
 * its group descendants. Records are then gathered in two steps, by the object's own id and by the
 * hit owner a record names, and sorted for drawing. Converting a record to inks is a separate step
 * left to the caller.
 */
#include "tools/GhostPreview.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/SceneGroup.h"

#include <QSet>

#include <algorithm>

namespace VRO {

namespace {

using TargetMap = QHash<UniqueId, const SceneObject *>;

// The check for known ids also ends the recursion when groups contain each other. An object that
// is no SceneObject is stored as null: it gets no records, but a group's children are still
// visited.
void collectTargets(DocumentObject *object, TargetMap &map)
{
    if (!object || map.contains(object->id()))
        return;
    map.insert(object->id(), qobject_cast<const SceneObject *>(object));
    if (auto *group = qobject_cast<SceneGroup *>(object)) {
        for (DocumentObject *child : group->childrenLink().linkedObjects())
            collectTargets(child, map);
    }
}

// The records come out of hashes in no useful order. A record with z 0 and sequence 7 sorts before
// one with z 1 and sequence 2.
void sortForDrawing(QList<GhostPreviewRecord> &records)
{
    std::sort(records.begin(), records.end(), [](const GhostPreviewRecord &a, const GhostPreviewRecord &b) {
        if (a.renderable->z != b.renderable->z)
            return a.renderable->z < b.renderable->z;
        return a.renderable->sequence < b.renderable->sequence;
    });
}

// Remembers record ids because the same record can turn up under its own id and again through its
// hit owner.
struct Bucket
{
    QList<GhostPreviewRecord> records;
    QSet<UniqueId> seen;

    void add(const Renderable2D *record, const SceneObject *object)
    {
        if (!seen.contains(record->id)) {
            seen.insert(record->id);
            records.append({record, object});
        }
    }
};

} // namespace

QList<GhostPreviewRecord> resolveGhostPreviewRecords(const Scene2DRenderer &renderer, DocumentObject *object)
{
    TargetMap map;
    collectTargets(object, map);
    Bucket bucket;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.value())
            continue;
        if (const Renderable2D *own = renderer.records.value(it.key()))
            bucket.add(own, it.value());
    }
    // Owned records can't be looked up by owner, so the whole renderer is scanned; an owner
    // outside the map, or stored as null, is skipped.
    for (const Renderable2D *record : renderer.records) {
        if (!record || record->hitOwnerId.isNull())
            continue;
        if (const SceneObject *owner = map.value(record->hitOwnerId))
            bucket.add(record, owner);
    }
    sortForDrawing(bucket.records);
    return bucket.records;
}

QHash<UniqueId, QList<GhostPreviewRecord>> resolveGhostPreviewRecordsForTargets(
    const Scene2DRenderer &renderer, const QList<DocumentObject *> &targets)
{
    struct Entry
    {
        UniqueId targetId;
        const SceneObject *object = nullptr;
    };
    QHash<UniqueId, Entry> entries;
    for (DocumentObject *target : targets) {
        if (!target)
            continue;
        TargetMap map;
        collectTargets(target, map);
        // insert replaces an earlier entry, which is what hands a shared object to the later
        // target.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.insert(it.key(), Entry{target->id(), it.value()});
    }
    QHash<UniqueId, Bucket> buckets;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (!it->object)
            continue;
        if (const Renderable2D *own = renderer.records.value(it.key()))
            buckets[it->targetId].add(own, it->object);
    }
    for (const Renderable2D *record : renderer.records) {
        if (!record || record->hitOwnerId.isNull())
            continue;
        const auto found = entries.constFind(record->hitOwnerId);
        if (found != entries.cend() && found->object)
            buckets[found->targetId].add(record, found->object);
    }
    // A target for which no record was found has no key here, so callers must expect a missing
    // entry.
    QHash<UniqueId, QList<GhostPreviewRecord>> out;
    for (auto it = buckets.begin(); it != buckets.end(); ++it) {
        sortForDrawing(it->records);
        out.insert(it.key(), std::move(it->records));
    }
    return out;
}

QList<GhostPreviewInk> ghostPreviewInk(const Renderable2D &record)
{
    QList<GhostPreviewInk> inks;
    // A record with projected faces or segments is drawn from its segments alone. With faces but
    // no segments the result is empty, and worldPath is not consulted.
    if (record.projected && (!record.projected->faceVertices.isEmpty() || !record.projected->segments.isEmpty())) {
        const Renderable2D::ProjectedPlacement &at = record.projectedPlacement;
        for (const auto &segment : record.projected->segments) {
            if (!segment.color.isValid())
                continue;
            QPainterPath path;
            path.moveTo(at.map(segment.x0, segment.y0));
            path.lineTo(at.map(segment.x1, segment.y1));
            inks.append({path, segment.color, 1.0, segment.width > 0.0f ? double(segment.width) : 0.0, 0, false});
        }
        return inks;
    }
    if (record.worldPath.isEmpty())
        return inks;
    // The fill goes in first, so drawing the list in order puts the outline on top. Fill kinds
    // other than solid add no ink.
    if (record.fillKind == Renderable2D::FillSolid && record.fillColor.isValid())
        inks.append({record.worldPath, record.fillColor, record.fillOpacity, 0.0, 0, true});
    if (record.hasStroke && record.strokeColor.isValid())
        inks.append({record.worldPath, record.strokeColor, 1.0, record.strokeWidthPx, int(record.strokeDash), false});
    return inks;
}

} // namespace VRO
