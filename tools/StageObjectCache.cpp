#include "tools/StageObjectCache.h"

#include "scene/data/Document.h"
#include "scene/data/EquipmentObject.h"
#include "scene/data/StageObject.h"

#include <algorithm>

namespace VRO {

namespace {

// Touching rectangles meet, unlike QRectF::intersects.
bool meets(const QRectF &a, const QRectF &b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

StageObjectCache::StageObjectCache(QObject *parent)
    : QObject(parent)
{
}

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
    dirty = true;
}

void StageObjectCache::rebuild(Document *doc)
{
    ids.clear();
    if (doc) {
        for (const auto &object : doc->objects()) {
            if (qobject_cast<const StageObject *>(object.get()))
                ids.push_back(object->id());
        }
    }
    dirty = false;
}

QList<QPolygonF> StageObjectCache::outlinesNear(Document *doc, const QRectF &rect, double margin)
{
    QList<QPolygonF> out;
    if (!doc)
        return out;
    if (document != doc)
        bind(doc);
    if (dirty)
        rebuild(doc);

    for (const UniqueId &id : ids) {
        auto *stage = qobject_cast<StageObject *>(doc->objectById(id));
        if (!stage || !stage->isEffectivelyVisible())
            continue;
        const QRectF bounds = stage->worldBounds();
        if (!(bounds.width() == 0.0 && bounds.height() == 0.0)) {
            const double grow = 0.35 * std::min(bounds.width(), bounds.height()) + margin;
            if (!meets(bounds.adjusted(-grow, -grow, grow, grow), rect))
                continue;
        }
        const EquipmentObject *plan = stage->plan();
        if (!plan)
            continue;
        const QList<QPointF> local = plan->stageOutlineLocal(64);
        if (local.size() <= 2)
            continue;
        QPolygonF world;
        world.reserve(local.size());
        for (const QPointF &p : local)
            world.append(plan->localToWorld(p));
        out.append(world);
    }
    return out;
}

} // namespace VRO
