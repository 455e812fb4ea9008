/*
 * Tracks the tag ids of one document: seed takes in the tags already there, and the document's add
 * and remove signals keep the set current. Lists are resolved from ids on each call, so no object
 * pointers are held between calls.
 */
#include "scene/data/paperwork/DataTagRegistry.h"

#include "scene/data/document/Document.h"
#include "scene/data/paperwork/DataTagInstance.h"

namespace VRO {

DataTagRegistry *DataTagRegistry::forDocument(Document *document)
{
    if (!document)
        return nullptr;
    // The registry is found again as a direct child of the document, which also owns it and
    // deletes it along with itself.
    if (auto *existing = document->findChild<DataTagRegistry *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *registry = new DataTagRegistry(document);
    registry->seed();
    return registry;
}

DataTagRegistry::DataTagRegistry(Document *doc)
    : QObject(doc)
    , document(doc)
{
    connect(doc, &Document::objectAdded, this, &DataTagRegistry::onAdded);
    connect(doc, &Document::bulkObjectsAdded, this, &DataTagRegistry::onBulkAdded);
    connect(doc, &Document::objectRemoved, this, &DataTagRegistry::onRemoved);
}

void DataTagRegistry::seed()
{
    if (document)
        for (const auto &object : document->objects())
            if (qobject_cast<DataTagInstance *>(object.get()))
                tagIds.insert(object->id());
    Q_EMIT changed();
}

QList<DataTagInstance *> DataTagRegistry::tags() const
{
    QList<DataTagInstance *> list;
    if (!document)
        return list;
    // An id whose object is gone, or is no longer found as a tag, drops out of the result but
    // stays in the set.
    for (const UniqueId &id : tagIds)
        if (auto *tag = qobject_cast<DataTagInstance *>(document->objectById(id)))
            list.append(tag);
    return list;
}

QList<DataTagInstance *> DataTagRegistry::detachedTags() const
{
    QList<DataTagInstance *> list;
    for (DataTagInstance *tag : tags())
        if (tag->isDetached())
            list.append(tag);
    return list;
}

void DataTagRegistry::onAdded(DocumentObject *object)
{
    // An id already known is ignored, so an object announced more than once causes a single
    // change.
    if (!qobject_cast<DataTagInstance *>(object) || tagIds.contains(object->id()))
        return;
    tagIds.insert(object->id());
    Q_EMIT changed();
}

void DataTagRegistry::onBulkAdded(const QList<DocumentObject *> &objects)
{
    // A batch raises at most one changed(), however many tags it holds.
    bool added = false;
    for (DocumentObject *object : objects) {
        if (qobject_cast<DataTagInstance *>(object) && !tagIds.contains(object->id())) {
            tagIds.insert(object->id());
            added = true;
        }
    }
    if (added)
        Q_EMIT changed();
}

void DataTagRegistry::onRemoved(const UniqueId &id)
{
    // Only the id arrives, so the type cannot be checked; remove returns false for an id that was
    // not a tag's, and no signal follows.
    if (tagIds.remove(id))
        Q_EMIT changed();
}

} // namespace VRO
