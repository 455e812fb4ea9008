/*
 * Answers which visible stage outlines lie near a rectangle, without recomputing them for each
 * query. Two levels of staleness are tracked: dirty means the list of stages must be collected
 * again, while a cleared valid flag means only one outline must be. Document and object signals
 * merely set these marks; the work happens in the next outlinesNear call, which binds, rebuilds
 * and refreshes in that order. ids and outlines run in parallel, so an index means the same stage
 * in both.
 */
#include "tools/StageObjectCache.h"

#include "scene/data/document/Document.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/StageObject.h"

#include <algorithm>

namespace VRO {

namespace {

// Touching rectangles meet, unlike QRectF::intersects.
bool meets(const QRectF &a, const QRectF &b)
{
    // Rectangles without width or height can meet others as well: one ending at x = 5 meets one
    // starting at x = 5 if they overlap vertically.
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

StageObjectCache::StageObjectCache(QObject *parent)
    : QObject(parent)
{
}

// Needs a non-null document, which outlinesNear checks beforehand. Connections to the former
// document are cut first, or its changes would keep marking this cache.
void StageObjectCache::bind(Document *doc)
{
    if (document)
        QObject::disconnect(document, nullptr, this, nullptr);
    document = doc;
    connect(doc, &Document::objectAdded, this, [this](DocumentObject *object) {
        if (qobject_cast<StageObject *>(object))
            dirty = true;
    });
    connect(doc, &Document::bulkObjectsAdded, this, [this] { dirty = true; });
    connect(doc, &Document::objectRemoved, this, [this] { dirty = true; });
    for (auto signal : {&Document::transactionCommitted, &Document::transactionAborted})
        connect(doc, signal, this, &StageObjectCache::forgetOutlines);
    for (auto signal : {&Document::undone, &Document::redone})
        connect(doc, signal, this, &StageObjectCache::forgetOutlines);
    // The stage list still describes the former document, so it must be collected again before
    // use.
    dirty = true;
}

void StageObjectCache::forgetOutlines()
{
    // The ids stay, so the next query recomputes points without walking the document's objects.
    for (Outline &outline : outlines)
        outline.valid = false;
}

void StageObjectCache::rebuild(Document *doc)
{
    // These handlers captured positions in the old list; left connected, they would invalidate the
    // wrong entry after the rebuild.
    for (const QMetaObject::Connection &c : std::as_const(stageConnections))
        QObject::disconnect(c);
    stageConnections.clear();
    ids.clear();
    if (doc) {
        for (const auto &object : doc->objects()) {
            if (!qobject_cast<const StageObject *>(object.get()))
                continue;
            const std::size_t index = ids.size();
            ids.push_back(object->id());
            stageConnections.append(connect(object.get(), &DocumentObject::objectChanged, this, [this, index] {
                if (index < outlines.size())
                    outlines[index].valid = false;
            }));
        }
    }
    outlines.assign(ids.size(), Outline{});
    dirty = false;
}

// The returned reference points into outlines and holds only until the next rebuild.
const StageObjectCache::Outline &StageObjectCache::outlineOf(std::size_t index, const StageObject *stage)
{
    Outline &entry = outlines[index];
    if (entry.valid)
        return entry;
    entry = Outline{};
    // Set before the early returns, so a stage without a plan or with fewer than three points is
    // remembered as empty and not asked again until something changes.
    entry.valid = true;
    const EquipmentObject *plan = stage->plan();
    if (!plan)
        return entry;
    const QList<QPointF> local = plan->stageOutlineLocal(64);
    if (local.size() <= 2)
        return entry;
    entry.world.reserve(local.size());
    for (const QPointF &p : local)
        entry.world.append(plan->localToWorld(p));
    entry.bounds = entry.world.boundingRect();
    return entry;
}

QList<QPolygonF> StageObjectCache::outlinesNear(Document *doc, const QRectF &rect, double margin)
{
    QList<QPolygonF> out;
    if (!doc)
        return out;
    // bind marks the list dirty, so a change of document leads straight into the rebuild below.
    if (document != doc)
        bind(doc);
    if (dirty)
        rebuild(doc);

    for (std::size_t i = 0; i < ids.size(); ++i) {
        auto *stage = qobject_cast<StageObject *>(doc->objectById(ids[i]));
        if (!stage)
            continue;
        const Outline &outline = outlineOf(i, stage);
        if (outline.world.isEmpty())
            continue;
        // The deck's plan bounds stand for its world bounds.
        const QRectF &b = outline.bounds;
        if (!(b.width() == 0.0 && b.height() == 0.0)) {
            // For bounds of 10 by 4 and a margin of 1, grow is 0.35 * 4 + 1 = 2.4 on each side.
            // Bounds with neither width nor height skip this test and are judged by visibility
            // alone.
            const double grow = 0.35 * std::min(b.width(), b.height()) + margin;
            if (!meets(b.adjusted(-grow, -grow, grow, grow), rect))
                continue;
        }
        // Visibility is asked last: it walks the parents, the test above does not.
        if (!stage->isEffectivelyVisible())
            continue;
        out.append(outline.world);
    }
    return out;
}

} // namespace VRO
