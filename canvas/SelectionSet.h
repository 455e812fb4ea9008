#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QSet>

namespace VRO {

class Document;
class DocumentObject;

// What a canvas has selected, the ids a move lifts off it while it drags,
// and the one notice a turn that removals took objects out of it.
class SelectionSet
{
public:
    // The canvas's `selection` field refers to this.
    QSet<UniqueId> &ids() { return selected; }
    const QSet<UniqueId> &ids() const { return selected; }
    // The selected objects `document` still holds.
    QList<DocumentObject *> objects(const Document *document) const;

    void beginLift(const QList<UniqueId> &ids);
    void endLift();
    bool lifted() const { return liftActive; }
    // What the highlight shows: the lifted ids while a lift is on and
    // honoured, otherwise the selection with groups down to their leaves.
    QList<UniqueId> highlightIds(const Document *document, bool honourLift) const;
    // The leaves of `object`: itself, or a group's members, deeply.
    static void collectLeaves(DocumentObject *object, QList<UniqueId> &ids);

    // True when a removal notice is to be posted: once until it is noticed.
    bool armRemovalNotice();
    void removalNoticed() { noticePending = false; }

private:
    QSet<UniqueId> selected;
    QList<UniqueId> liftedIds;
    bool liftActive = false;
    bool noticePending = false;
};

} // namespace VRO
