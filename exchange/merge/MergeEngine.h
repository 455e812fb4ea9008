#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace VRO {

class Document;
class DocumentObject;

// One attribute of an object in both documents whose values differ.
struct AttributeDelta
{
    QString name;
    // "Position" for "Location", else the name.
    QString displayName;
    // "Transform", "Stroke", "Fill" or empty.
    QString group;
    // Invalid when that side lacks the attribute.
    QVariant currentValue;
    QVariant incomingValue;
    // For single links: what the value names in its own document.
    QString currentLinkLabel;
    QString incomingLinkLabel;
    bool isColor = false;
    bool decided = false;
    bool takeIncoming = false;
    // Seconds since the epoch of each side's last change; 0 for never.
    quint32 currentModifiedAt = 0;
    quint32 incomingModifiedAt = 0;
};

// One object that only one document has, or that both hold differently.
struct ObjectDiff
{
    enum Kind : qint32 { Added = 0, Removed = 1, Conflict = 2 };
    UniqueId id;
    Kind kind = Added;
    QString typeName;
    QString label;
    // Not owned; null on the side that lacks the object.
    DocumentObject *currentObject = nullptr;
    DocumentObject *incomingObject = nullptr;
    // Never empty for a conflict, always empty otherwise.
    QList<AttributeDelta> deltas;
};

struct MergeResult
{
    // Removed and conflicting objects in the current document's order, then
    // the added ones in the incoming document's order.
    QList<ObjectDiff> diffs;

    bool isEmpty() const { return diffs.isEmpty(); }
    int addedCount() const { return countOf(ObjectDiff::Added); }
    int removedCount() const { return countOf(ObjectDiff::Removed); }
    int conflictCount() const { return countOf(ObjectDiff::Conflict); }
    // Leaves the decided flags alone.
    void setAllTakeIncoming(bool take);

private:
    int countOf(ObjectDiff::Kind kind) const;
};

class MergeEngine
{
public:
    struct Options
    {
        // Decide every delta by the objects' "ModifiedAt" stamps: the
        // incoming value wins only when the incoming object is later.
        bool autoResolveByTime = false;
    };

    MergeEngine() = delete;
    // Pairs objects by id alone; the generated parts of dimensions, data tags
    // and schedules are never compared.
    static MergeResult diff(const Document *current, const Document *incoming, const Options &options);
    static MergeResult diff(const Document *current, const Document *incoming);
    // Adds what only the incoming document has, takes the deltas marked
    // takeIncoming and the incoming link-list entries, as one undo step
    // "Merge from file"; never deletes. Returns added objects + changed
    // objects + added links.
    static int apply(Document *current, const Document *incoming, const MergeResult &result);
    static bool isDerivedCompositeChild(const DocumentObject &object);
};

} // namespace VRO
