/*
 * Resolves a canvas's selected ids to objects or highlight ids, and keeps the flags for a lift and
 * a pending removal notice.
 */
#include "canvas/SelectionSet.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"

namespace VRO {

QList<DocumentObject *> SelectionSet::objects(const Document *document) const
{
    QList<DocumentObject *> objects;
    if (!document)
        return objects;
    // A QSet has no defined order, so callers must not read one into the result.
    for (const UniqueId &id : selected)
        if (DocumentObject *o = document->objectById(id))
            objects.append(o);
    return objects;
}

void SelectionSet::beginLift(const QList<UniqueId> &ids)
{
    liftActive = true;
    liftedIds = ids;
}

void SelectionSet::endLift()
{
    liftActive = false;
    liftedIds.clear();
}

void SelectionSet::collectLeaves(DocumentObject *object, QList<UniqueId> &ids)
{
    if (!object)
        return;
    // The group walk lists each object once and stops at a group inside
    // its own content, which damaged files hold.
    if (auto *group = qobject_cast<SceneGroup *>(object)) {
        // The walk already goes through nested groups, so these are skipped and only their members
        // added.
        for (const SceneObject *member : group->descendantSceneObjects())
            if (!qobject_cast<const SceneGroup *>(member))
                ids.append(member->id());
        return;
    }
    ids.append(object->id());
}

QList<UniqueId> SelectionSet::highlightIds(const Document *document, bool honourLift) const
{
    // The lifted ids go out as given, without expanding groups.
    if (honourLift && liftActive)
        return liftedIds;
    QList<UniqueId> ids;
    for (const UniqueId &id : selected) {
        DocumentObject *o = document ? document->objectById(id) : nullptr;
        if (qobject_cast<SceneGroup *>(o))
            collectLeaves(o, ids);
        else
            ids.append(id);
    }
    return ids;
}

bool SelectionSet::armRemovalNotice()
{
    // Further removals return false until removalNoticed() clears the flag.
    if (noticePending)
        return false;
    noticePending = true;
    return true;
}

} // namespace VRO
