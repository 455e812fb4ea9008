/*
 * Compares two documents object by object, matched by id, and brings chosen differences from the
 * incoming one into the current one. diff yields Conflict, Removed and Added records, and a
 * Conflict carries one delta per differing attribute, whose takeIncoming may be changed before
 * apply. apply takes just the Conflict records from that result: it finds missing objects by
 * searching the incoming document again, and it leaves Removed objects in place. It adds objects
 * first, then applies deltas, then merges link lists, and finally binds links and recomputes, each
 * step relying on the ones before. The records refer to objects of both documents, so both must
 * still be alive when apply runs.
 */
#include "exchange/merge/MergeEngine.h"

#include "exchange/merge/AttributeDiff.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/DimensionObject.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/ScheduleTableObject.h"

#include <QDebug>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <memory>

namespace VRO {

namespace {

const QString k_locationName = QStringLiteral("Location");
const QString k_rotationName = QStringLiteral("Rotation");
const QString k_scaleName = QStringLiteral("Scale");
const QString k_parentGroupName = QStringLiteral("ParentGroup");
const QString k_childrenName = QStringLiteral("Children");
const QString k_linkType = QStringLiteral("AttributeLink");
const QString k_linkListType = QStringLiteral("AttributeLinkList");

using AuthoredMap = QHash<UniqueId, DocumentObject *>;

bool isIgnoredAttribute(const QString &name)
{
    // Bookkeeping that every save or reorder touches, not content.
    return name == QLatin1String("ModifiedAt") || name == QLatin1String("SortKey");
}

QString displayNameFor(const QString &name) { return name == k_locationName ? QStringLiteral("Position") : name; }

// The two "UseClass" names are listed because the prefix tests miss them. Names that fit no group
// get an empty string.
QString groupFor(const QString &name)
{
    if (name == k_locationName || name == k_rotationName || name == k_scaleName)
        return QStringLiteral("Transform");
    if (name.startsWith(QLatin1String("Stroke")) || name == QLatin1String("UseClassStrokeColor"))
        return QStringLiteral("Stroke");
    if (name.startsWith(QLatin1String("Fill")) || name == QLatin1String("UseClassFillColor"))
        return QStringLiteral("Fill");
    return {};
}

// An empty or missing "Label" falls back to the type name; a null object gives an empty string.
QString labelOf(const DocumentObject *object)
{
    if (!object)
        return {};
    if (const Attribute *label = object->attributeByName(QStringLiteral("Label"))) {
        const QString text = label->toVariant().toString();
        if (!text.isEmpty())
            return text;
    }
    return object->typeName();
}

// The id must be looked up in the document the value came from, since the other one may lack the
// object or label it differently. An unresolved id gives an empty string.
QString resolveLinkLabel(const Document *document, const QVariant &value)
{
    const UniqueId id = UniqueId::fromString(value.toString());
    if (!document || id.isNull())
        return {};
    const DocumentObject *object = document->objectById(id);
    return object ? labelOf(object) : QString();
}

// Zero stands for an unknown time, and collectDeltas then refuses to call the incoming object
// newer.
double modifiedAtOf(const DocumentObject *object)
{
    const Attribute *stamp = object ? object->attributeByName(QStringLiteral("ModifiedAt")) : nullptr;
    return stamp ? stamp->toVariant().toDouble() : 0.0;
}

bool isCompositeOwner(const DocumentObject *object)
{
    return dynamic_cast<const DimensionObject *>(object) || dynamic_cast<const DataTagInstance *>(object)
           || dynamic_cast<const ScheduleTableObject *>(object);
}

// The object a link names: its resolved pointer, else its id looked up in
// `document`.
DocumentObject *linkTarget(const AttributeLink &link, const Document *document)
{
    if (link.linkedObject())
        return link.linkedObject();
    if (document && !link.linkedId().isNull())
        return document->objectById(link.linkedId());
    return nullptr;
}

// Null for objects that are not scene objects, as they have no group link.
const AttributeLink *parentGroupOf(const DocumentObject &object)
{
    auto *scene = dynamic_cast<const SceneObject *>(&object);
    return scene ? &scene->parentGroupLink() : nullptr;
}

// Maps ids to the objects that take part in the comparison, leaving out parts a composite
// regenerates. Should an id occur twice, the first object wins. The pointers stay owned by the
// document.
AuthoredMap buildAuthoredMap(const Document *document)
{
    AuthoredMap map;
    if (!document)
        return map;
    map.reserve(qsizetype(document->objects().size()));
    for (const auto &object : document->objects())
        if (object && !MergeEngine::isDerivedCompositeChild(*object) && !map.contains(object->id()))
            map.insert(object->id(), object.get());
    return map;
}

AttributeDelta deltaFor(const QString &name)
{
    AttributeDelta delta;
    delta.name = name;
    delta.displayName = displayNameFor(name);
    delta.group = groupFor(name);
    delta.isColor = name.contains(QLatin1String("Color"), Qt::CaseInsensitive);
    return delta;
}

// Works in two passes: first over the current object's attributes, including those the other side
// lacks, then over those found only on the incoming side. Both objects in the record must be set.
void collectDeltas(ObjectDiff &record, const Document *current, const Document *incoming,
                   const MergeEngine::Options &options)
{
    const DocumentObject &mine = *record.currentObject;
    const DocumentObject &theirs = *record.incomingObject;
    const double cur = modifiedAtOf(&mine);
    const double inc = modifiedAtOf(&theirs);
    // The object's own time decides for all attributes shared by both sides. With current 100 and
    // incoming 200 the incoming values are taken; with equal times, or with either at 0, the
    // current ones stay. The attribute times stored further down are recorded but not weighed
    // here.
    const bool incomingNewer = options.autoResolveByTime && inc != 0 && cur != 0 && inc > cur;
    const auto &mineList = mine.attributes();
    const auto &theirList = theirs.attributes();
    for (size_t i = 0; i < mineList.size(); ++i) {
        const Attribute *a = mineList[i];
        if (isIgnoredAttribute(a->name()))
            continue;
        const QString type = a->typeName();
        // Link lists are merged by apply, never decided.
        if (type == k_linkListType)
            continue;
        // Objects of one type list their attributes in the same order.
        const Attribute *b = i < theirList.size() && theirList[i]->name() == a->name()
                                 ? theirList[i]
                                 : theirs.attributeByName(a->name());
        // A null `b` compares unequal, so an attribute missing on the incoming side still yields a
        // delta, with no incoming value set.
        if (AttributeDiff::valuesEqual(a, b))
            continue;
        AttributeDelta delta = deltaFor(a->name());
        delta.currentValue = a->toVariant();
        if (b)
            delta.incomingValue = b->toVariant();
        if (type == k_linkType) {
            delta.currentLinkLabel = resolveLinkLabel(current, delta.currentValue);
            delta.incomingLinkLabel = resolveLinkLabel(incoming, delta.incomingValue);
        }
        delta.currentModifiedAt = a->modifiedTime();
        delta.incomingModifiedAt = b ? b->modifiedTime() : 0;
        delta.decided = options.autoResolveByTime;
        delta.takeIncoming = incomingNewer;
        record.deltas.append(std::move(delta));
    }
    for (const Attribute *b : theirs.attributes()) {
        // Names present on both sides were handled by the first pass, and repeating them would
        // give two deltas for one attribute.
        if (isIgnoredAttribute(b->name()) || mine.attributeByName(b->name()))
            continue;
        const QString type = b->typeName();
        if (type == k_linkListType)
            continue;
        AttributeDelta delta = deltaFor(b->name());
        delta.incomingValue = b->toVariant();
        if (type == k_linkType)
            delta.incomingLinkLabel = resolveLinkLabel(incoming, delta.incomingValue);
        delta.incomingModifiedAt = b->modifiedTime();
        // No times are compared here: the current object has no value of its own to lose, so
        // automatic resolving takes the incoming one.
        delta.decided = delta.takeIncoming = options.autoResolveByTime;
        record.deltas.append(std::move(delta));
    }
}

// At least one of the two objects must be given. The current one supplies id, type and label when
// both exist, so a conflict is listed under the name it has here.
ObjectDiff recordOf(ObjectDiff::Kind kind, DocumentObject *current, DocumentObject *incoming)
{
    const DocumentObject *named = current ? current : incoming;
    ObjectDiff record;
    record.id = named->id();
    record.kind = kind;
    record.typeName = named->typeName();
    record.label = labelOf(named);
    record.currentObject = current;
    record.incomingObject = incoming;
    return record;
}

// A taken "ParentGroup" moves the object: the old group's "Children" no
// longer holds it, so it never sits in two groups.
void leaveOldGroup(DocumentObject &object, DocumentObject *oldGroup)
{
    if (!oldGroup)
        return;
    auto *children = dynamic_cast<AttributeLinkList *>(oldGroup->attributeByName(k_childrenName));
    if (children && children->contains(object.id()))
        children->removeLink(&object);
}

// Step 4 for one single link: binds it to the current document's object of
// the incoming id; true when the link changed.
bool takeLink(Document *current, AttributeLink &a, const Attribute *b)
{
    auto *incomingLink = dynamic_cast<const AttributeLink *>(b);
    DocumentObject *target = nullptr;
    // The link is bound to this document's object, not to the incoming one. Without a usable
    // incoming id, or without an object of that id here, `target` stays null and the link is
    // cleared. apply adds missing objects beforehand, so links to those can be found.
    if (incomingLink && !incomingLink->linkedId().isNull())
        target = current->objectById(incomingLink->linkedId());
    DocumentObject *before = a.linkedObject();
    if (before == target)
        return false;
    // Must be read before setLink replaces the link, or the old group could no longer be found.
    DocumentObject *oldGroup = a.name() == k_parentGroupName ? linkTarget(a, current) : nullptr;
    a.setLink(target);
    // When an unresolved link already named the target by id, old group and target are the same,
    // and the object must stay among its children.
    if (DocumentObject *owner = a.owningObject(); owner && oldGroup != target)
        leaveOldGroup(*owner, oldGroup);
    return true;
}

// Writes the deltas marked takeIncoming into the current object and reports whether something
// changed, which decides whether apply recomputes it.
bool applyDeltas(Document *current, const ObjectDiff &record)
{
    DocumentObject &mine = *record.currentObject;
    const DocumentObject &theirs = *record.incomingObject;
    bool changed = false;
    for (const AttributeDelta &delta : record.deltas) {
        if (!delta.takeIncoming)
            continue;
        Attribute *a = mine.attributeByName(delta.name);
        const Attribute *b = theirs.attributeByName(delta.name);
        if (!a) {
            // The attribute may be one that the object creates on demand, so the incoming values
            // are offered once. If it still does not exist, the delta is skipped.
            mine.materializeDynamicAttributes(theirs.attributesToVariantMap());
            a = mine.attributeByName(delta.name);
            if (!a)
                continue;
        }
        // Links go through takeLink because they need an object of this document and may have to
        // leave an old group.
        if (a->typeName() == k_linkType) {
            changed |= takeLink(current, *static_cast<AttributeLink *>(a), b);
            continue;
        }
        // The snapshot has to come before fromVariant, while the old value is still there; the
        // signal comes after, so listeners read the new one.
        current->recordAttributeSnapshot(a);
        a->fromVariant(delta.incomingValue);
        current->signalAttributeChanged(a);
        changed = true;
    }
    return changed;
}

// Step 5 for one object present in both documents; the number of links added.
int mergeLinkLists(Document *current, DocumentObject &mine, const DocumentObject &theirs)
{
    int added = 0;
    for (Attribute *attribute : mine.attributes()) {
        if (attribute->typeName() != k_linkListType)
            continue;
        auto *l = static_cast<AttributeLinkList *>(attribute);
        auto *p = dynamic_cast<const AttributeLinkList *>(theirs.attributeByName(attribute->name()));
        if (!p)
            continue;
        const bool isChildren = attribute->name() == k_childrenName;
        // Adds what is missing and removes nothing: with A, B here and B, C incoming, C is added
        // if it exists in this document, and the count is 1. Repeating the merge adds nothing
        // more.
        for (const UniqueId &id : p->ids()) {
            if (l->contains(id))
                continue;
            DocumentObject *target = current->objectById(id);
            if (!target)
                continue;
            // A group's children are those that name it as their group here,
            // whatever the other file grouped.
            if (isChildren) {
                // If the user kept the current "ParentGroup", the object still names its old group
                // and is not added to this one. That keeps both ends of the grouping in agreement.
                const AttributeLink *group = parentGroupOf(*target);
                if (!group || group->linkedId() != mine.id())
                    continue;
            }
            l->addLink(target);
            ++added;
        }
    }
    return added;
}

// Recomputes one changed object and whatever depends on it directly. A tag is brought in line with
// its style and is then done; for other objects, a dimension that owns them is recomputed too, so
// that it follows its changed part.
void finishChanged(Document *current, DocumentObject *object)
{
    object->recompute();
    if (auto *tag = dynamic_cast<DataTagInstance *>(object)) {
        tag->syncToStyle(current);
        return;
    }
    if (const AttributeLink *group = parentGroupOf(*object))
        if (auto *dimension = dynamic_cast<DimensionObject *>(linkTarget(*group, current)))
            dimension->recompute();
}

} // namespace

int MergeResult::countOf(ObjectDiff::Kind kind) const
{
    int count = 0;
    for (const ObjectDiff &record : diffs)
        count += record.kind == kind ? 1 : 0;
    return count;
}

// Changes conflicts only and leaves `decided` as it was.
void MergeResult::setAllTakeIncoming(bool take)
{
    for (ObjectDiff &record : diffs)
        if (record.kind == ObjectDiff::Conflict)
            for (AttributeDelta &delta : record.deltas)
                delta.takeIncoming = take;
}

// Looks at the direct parent only: a part inside a plain group that itself lies in a composite
// does not count. The owner is looked up in the object's own document, so this works for current
// and incoming objects alike.
bool MergeEngine::isDerivedCompositeChild(const DocumentObject &object)
{
    const AttributeLink *group = parentGroupOf(object);
    if (!group)
        return false;
    return isCompositeOwner(linkTarget(*group, object.ownerDocument()));
}

MergeResult MergeEngine::diff(const Document *current, const Document *incoming)
{
    return diff(current, incoming, Options{});
}

// Records come in document order: conflicts and removals as the current document lists its
// objects, then the additions as the incoming one does. A null document gives an empty result.
MergeResult MergeEngine::diff(const Document *current, const Document *incoming, const Options &options)
{
    MergeResult result;
    if (!current || !incoming)
        return result;
    const AuthoredMap currentMap = buildAuthoredMap(current);
    const AuthoredMap incomingMap = buildAuthoredMap(incoming);
    for (const auto &object : current->objects()) {
        if (!object || isDerivedCompositeChild(*object))
            continue;
        DocumentObject *theirs = incomingMap.value(object->id());
        if (!theirs) {
            result.diffs.append(recordOf(ObjectDiff::Removed, object.get(), nullptr));
            continue;
        }
        ObjectDiff record = recordOf(ObjectDiff::Conflict, object.get(), theirs);
        collectDeltas(record, current, incoming, options);
        // Objects without differences leave no record.
        if (!record.deltas.isEmpty())
            result.diffs.append(std::move(record));
    }
    for (const auto &object : incoming->objects())
        if (object && !isDerivedCompositeChild(*object) && !currentMap.contains(object->id()))
            result.diffs.append(recordOf(ObjectDiff::Added, nullptr, object.get()));
    return result;
}

// The return value sums objects added, objects changed and list links added, so one object with a
// changed colour and two new links counts 3. A null document gives 0 and opens no transaction.
int MergeEngine::apply(Document *current, const Document *incoming, const MergeResult &result)
{
    if (!current || !incoming)
        return 0;
    current->openTransaction(QStringLiteral("Merge from file"));
    current->beginBulkAdd();
    QList<DocumentObject *> added;
    QList<DocumentObject *> changed;
    int count = 0;

    // Composites this merge brings in regenerate their own parts, so only
    // the parts of composites already here are skipped: theirs are rebuilt
    // under new ids in the other file and would sit beside the current ones.
    QSet<UniqueId> addedIds;
    for (const auto &entry : incoming->objects()) {
        // Asks the document itself, not the Added records of the result, so additions do not
        // depend on what the caller kept there.
        if (!entry || current->objectById(entry->id()))
            continue;
        // If dimension D exists here, an incoming part of D is skipped. If D is new, its parts are
        // copied in either order: before D is added the lookup gives null, which is no composite,
        // and afterwards `addedIds` holds D.
        const AttributeLink *group = parentGroupOf(*entry);
        if (group && !group->linkedId().isNull() && !addedIds.contains(group->linkedId())
            && isCompositeOwner(current->objectById(group->linkedId())))
            continue;
        std::unique_ptr<DocumentObject> copy(DocumentObjectFactory::create(entry->typeName()));
        if (!copy) {
            qWarning() << "MergeEngine::apply: unknown type, skipping object" << entry->typeName();
            continue;
        }
        const QVariantMap values = entry->attributesToVariantMap();
        // Attributes created on demand must exist before the map is read, or their values would
        // have nowhere to go.
        copy->materializeDynamicAttributes(values);
        copy->attributesFromVariantMap(values);
        // The copy keeps the incoming id, because links name objects by id and a later diff
        // matches by it.
        copy->setId(entry->id());
        addedIds.insert(entry->id());
        added << current->addObject(std::move(copy));
        ++count;
    }

    for (const ObjectDiff &record : result.diffs) {
        if (record.kind != ObjectDiff::Conflict || !record.currentObject || !record.incomingObject
            || record.deltas.isEmpty())
            continue;
        if (applyDeltas(current, record)) {
            changed << record.currentObject;
            ++count;
        }
    }

    // Runs after the deltas, since the check on "Children" reads the "ParentGroup" links they may
    // have changed.
    for (const auto &object : current->objects())
        if (object)
            if (const DocumentObject *theirs = incoming->objectById(object->id()))
                count += mergeLinkLists(current, *object, *theirs);

    // Only the new objects' links are bound here. Binding an older
    // unresolved link to a new object would go unrecorded, and undoing the
    // merge would then leave it pointing at a deleted object.
    for (DocumentObject *object : added)
        for (Attribute *attribute : object->attributes())
            attribute->resolveLinks(current);

    // A tag rebuilt from its style deletes the parts copied with it, which
    // may come later in these lists; guarded pointers skip them.
    const QList<QPointer<DocumentObject>> addedGuards(added.begin(), added.end());
    const QList<QPointer<DocumentObject>> changedGuards(changed.begin(), changed.end());
    // All new objects are notified before the first one is recomputed. Plain pointers will do
    // here, as the tags are rebuilt in the next loop.
    for (DocumentObject *object : added)
        object->onAssignedToContainer();
    for (const QPointer<DocumentObject> &object : addedGuards) {
        // Null when rebuilding an earlier tag deleted this object.
        if (!object)
            continue;
        object->recompute();
        if (auto *tag = dynamic_cast<DataTagInstance *>(object.data()))
            tag->buildFromStyle(current);
    }
    for (const QPointer<DocumentObject> &object : changedGuards)
        if (object)
            finishChanged(current, object);

    // Closed in the reverse order of opening, so the bulk add ends inside the transaction.
    current->endBulkAdd();
    current->commitTransaction();
    return count;
}

} // namespace VRO
