/*
 * Carries rig relations over from copied objects to their clones. Plain groups are walked down to
 * the rig objects inside them, and each source is paired with its clone by position. Relinking
 * first points member ends, attach parents and position links at the clones, then builds new
 * connections from records whose two ends were both copied. A separate step hangs clones on a
 * member that was not copied, if they still land on its chord; it passes over clones that already
 * hang, so it builds on the result of relinking.
 */
#include "scene/data/rig/RigConnections.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/RigConnectable.h"
#include "scene/data/rig/RigMemberObject.h"

#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>

#include <unordered_map>
#include <unordered_set>

namespace VRO {

namespace {

const RigConnectable *asRig(const DocumentObject *object)
{
    return asRigConnectable(object);
}

// By class where the meta-object knows it, else by the stored type name.
bool isRigMember(const DocumentObject *object)
{
    return object && (object->inherits("VRO::RigMemberObject") || object->typeName() == QLatin1String("RigMemberObject"));
}

// Null for a null object, an absent attribute or one that is not a link. The link is writable
// although the object is const.
AttributeLink *linkAttribute(const DocumentObject *object, const QString &name)
{
    return object ? dynamic_cast<AttributeLink *>(object->attributeByName(name)) : nullptr;
}

// A missing link and an empty one both give the null id, so callers need only one test.
UniqueId linkedIdOf(const DocumentObject *object, const QString &name)
{
    const AttributeLink *link = linkAttribute(object, name);
    return link ? link->linkedId() : UniqueId::createNull();
}

// The names are function statics, so the returned reference stays valid after the call. An end
// other than 0 counts as the finish.
const QString &endLinkName(int end)
{
    static const QString start = QStringLiteral("StartConnection");
    static const QString finish = QStringLiteral("EndConnection");
    return end == 0 ? start : finish;
}

// Entries that are no scene objects are dropped here, so that collectPairs compares the child
// lists of source and clone by scene objects alone.
std::vector<DocumentObject *> sceneChildren(const SceneGroup *group)
{
    std::vector<DocumentObject *> out;
    for (DocumentObject *child : group->childrenLink().linkedObjects()) {
        if (qobject_cast<SceneObject *>(child))
            out.push_back(child);
    }
    return out;
}

// The object's own id when it hangs or joins rig; for a plain group, the rig
// ids of its children, depth first. Each group is opened once, so a group
// listed twice or inside itself (a damaged file) costs no more than a sound one.
void collectRigIdsOnce(const DocumentObject *object, std::unordered_set<UniqueId> &set,
                       std::vector<UniqueId> &ordered, std::unordered_set<const SceneGroup *> &opened)
{
    if (!object)
        return;
    if (asRig(object)) {
        if (set.insert(object->id()).second)
            ordered.push_back(object->id());
        // A rig object ends the descent even when it is a group itself: the parts of a lighting
        // device, for example, are not listed.
        return;
    }
    if (const auto *group = qobject_cast<const SceneGroup *>(object)) {
        if (!opened.insert(group).second)
            return;
        for (DocumentObject *child : sceneChildren(group))
            collectRigIdsOnce(child, set, ordered, opened);
    }
}

void collectRigIds(const DocumentObject *object, std::unordered_set<UniqueId> &set, std::vector<UniqueId> &ordered)
{
    // The record of opened groups lasts for one call, while the id set is the caller's; an object
    // reached from two roots is therefore still listed once.
    std::unordered_set<const SceneGroup *> opened;
    collectRigIdsOnce(object, set, ordered, opened);
}

struct ClonePair
{
    // Both pointers are borrowed; the pair must not outlive the objects.
    const DocumentObject *source = nullptr;
    DocumentObject *clone = nullptr;
};

struct CloneMap
{
    // The map finds a pair by its source id, and the list keeps the order in which pairs were met,
    // so work done pair by pair does not depend on hashing.
    std::unordered_map<UniqueId, ClonePair> byId;
    std::vector<UniqueId> order;
};

void collectPairs(const DocumentObject *source, DocumentObject *clone, CloneMap &map)
{
    if (!source || !clone)
        return;
    if (asRig(source)) {
        // The first clone met for a source id is kept; a later one for the same source is left
        // out.
        if (map.byId.emplace(source->id(), ClonePair{source, clone}).second)
            map.order.push_back(source->id());
        return;
    }
    const auto *sourceGroup = qobject_cast<const SceneGroup *>(source);
    const auto *cloneGroup = qobject_cast<const SceneGroup *>(clone);
    if (!sourceGroup || !cloneGroup)
        return;
    const std::vector<DocumentObject *> sourceChildren = sceneChildren(sourceGroup);
    const std::vector<DocumentObject *> cloneChildren = sceneChildren(cloneGroup);
    // With unequal counts the positions no longer tell which child is whose, so nothing below the
    // group is paired: three children against two give no pairs, not two.
    if (sourceChildren.empty() || sourceChildren.size() != cloneChildren.size())
        return;
    for (std::size_t i = 0; i < sourceChildren.size(); ++i)
        collectPairs(sourceChildren[i], cloneChildren[i], map);
}

DocumentObject *cloneOf(const CloneMap &map, const UniqueId &sourceId)
{
    if (sourceId.isNull())
        return nullptr;
    const auto it = map.byId.find(sourceId);
    return it == map.byId.end() ? nullptr : it->second.clone;
}

// Joins the clone's end to the copy of the member its source was joined to,
// at the end of that copy that faced the source.
void relinkMemberEnds(const CloneMap &map, const DocumentObject *source, DocumentObject *clone)
{
    if (!isRigMember(source) || !isRigMember(clone))
        return;
    for (int end = 0; end < 2; ++end) {
        // A neighbour that was not copied has no entry in the map, and this end of the clone is
        // left as it is.
        const UniqueId otherId = linkedIdOf(source, endLinkName(end));
        const auto it = otherId.isNull() ? map.byId.end() : map.byId.find(otherId);
        if (it == map.byId.end())
            continue;
        const DocumentObject *otherSource = it->second.source;
        DocumentObject *otherClone = it->second.clone;
        if (!isRigMember(otherSource) || !isRigMember(otherClone))
            continue;
        // The neighbour's end is the one whose link names the source. If neither does, the joint
        // is one-sided and is not carried over.
        int otherEnd = -1;
        if (linkedIdOf(otherSource, endLinkName(0)) == source->id())
            otherEnd = 0;
        else if (linkedIdOf(otherSource, endLinkName(1)) == source->id())
            otherEnd = 1;
        if (otherEnd < 0)
            continue;
        // Both sides are written together. If end 1 of A joins end 0 of B, the clone of A gets
        // "EndConnection" to the clone of B, which gets "StartConnection" back. Visiting B later
        // writes the same links again.
        AttributeLink *mine = linkAttribute(clone, endLinkName(end));
        AttributeLink *theirs = linkAttribute(otherClone, endLinkName(otherEnd));
        if (mine)
            mine->setLink(otherClone);
        if (theirs)
            theirs->setLink(clone);
    }
}

void copyVector(const DocumentObject *from, DocumentObject *to, const QString &name)
{
    const auto *source = dynamic_cast<const AttributeVector *>(from->attributeByName(name));
    auto *target = dynamic_cast<AttributeVector *>(to->attributeByName(name));
    if (source && target)
        target->setValue(source->value());
}

void relinkAttachParent(const CloneMap &map, const DocumentObject *source, DocumentObject *clone)
{
    DocumentObject *parentCopy = cloneOf(map, linkedIdOf(source, QStringLiteral("AttachParent")));
    // Without a copied parent the clone keeps the link and placement it has; the second test stops
    // it from becoming its own parent.
    if (!parentCopy || parentCopy == clone)
        return;
    // Objects that do not follow their host rigidly are not parented to it, so they keep their own
    // placement.
    if (const RigConnectable *rig = asRig(clone); rig && !rig->followsHostRigidly())
        return;
    AttributeLink *parent = linkAttribute(clone, QStringLiteral("AttachParent"));
    if (!parent)
        return;
    parent->setLink(parentCopy);
    // Sits on the copied parent exactly as the source sits on its own.
    copyVector(source, clone, QStringLiteral("Location"));
    copyVector(source, clone, QStringLiteral("Rotation"));
    copyVector(source, clone, QStringLiteral("Scale"));
}

void relinkPosition(const CloneMap &map, DocumentObject *clone)
{
    AttributeLink *position = linkAttribute(clone, QStringLiteral("position"));
    if (!position)
        return;
    // The link is read from the clone, not the source. If it names a copied host it moves to that
    // host's copy; a host outside the set stays linked.
    if (DocumentObject *hostCopy = cloneOf(map, position->linkedId()))
        position->setLink(hostCopy);
}

} // namespace

std::vector<RigConnectionRecord> internalRigConnections(Document *document,
                                                        const std::vector<const SceneObject *> &objects)
{
    std::vector<RigConnectionRecord> records;
    if (!document || objects.empty())
        return records;

    // The set must be complete before connections are filtered, since the other end may belong to
    // an object listed later.
    std::unordered_set<UniqueId> rigIds;
    std::vector<UniqueId> ordered;
    for (const SceneObject *object : objects)
        collectRigIds(object, rigIds, ordered);

    std::unordered_set<const Connection *> seen;
    for (const UniqueId &id : ordered) {
        for (const Connection *connection : rigConnectionsOf(document, id)) {
            // A connection inside the set is met from both of its ends.
            if (!seen.insert(connection).second)
                continue;
            // Both ends must be in the set: a light copied together with its truss gives a record,
            // the light copied alone gives none.
            const UniqueId from = connection->fromObject().linkedId();
            const UniqueId to = connection->toObject().linkedId();
            if (!rigIds.count(from) || !rigIds.count(to))
                continue;
            // The record holds ids and values rather than the connection itself, so applying it
            // does not need the connection.
            records.push_back(RigConnectionRecord{from, to, connection->connectionType(), connection->label(),
                                                  connection->fromPoint(), connection->toPoint()});
        }
    }
    return records;
}

void relinkRigClones(Document *document, const RigClonePairs &clones, const std::vector<RigConnectionRecord> &records)
{
    if (!document || clones.empty())
        return;

    // The whole map is built before the first link is written, because an object may refer to one
    // that comes later in the order.
    CloneMap map;
    for (const auto &[source, clone] : clones)
        collectPairs(source, clone, map);
    if (map.byId.empty())
        return;

    for (const UniqueId &id : map.order) {
        const ClonePair &pair = map.byId.at(id);
        relinkMemberEnds(map, pair.source, pair.clone);
        relinkAttachParent(map, pair.source, pair.clone);
        relinkPosition(map, pair.clone);
    }

    std::vector<DocumentObject *> toRecompute;
    std::unordered_set<DocumentObject *> noted;
    for (const RigConnectionRecord &record : records) {
        // A record with an end that has no clone is passed over; half a connection is not created.
        DocumentObject *fromClone = cloneOf(map, record.from);
        DocumentObject *toClone = cloneOf(map, record.to);
        if (!fromClone || !toClone)
            continue;
        auto *connection = document->addObject<Connection>();
        connection->setLabel(record.label);
        connection->setConnectionType(record.type);
        connection->fromObject().setLink(fromClone);
        connection->toObject().setLink(toClone);
        connection->setFromPoint(record.fromPoint);
        connection->setToPoint(record.toPoint);

        // Hosts that are not re-parented (hoists, drapes) reshape for their host.
        const RigConnectable *rig = asRig(fromClone);
        if (record.type == QLatin1String("hanging") && rig && !rig->followsHostRigidly()
            && noted.insert(fromClone).second)
            toRecompute.push_back(fromClone);
    }
    // Recomputing waits until all connections exist, so an object with two hanging records is
    // reshaped once and with both in place.
    for (DocumentObject *object : toRecompute)
        object->recompute();
}

void relinkRigClones(Document *document, const RigClonePairs &clones)
{
    if (!document || clones.empty())
        return;
    // The records are taken from the sources as they stand now. A caller whose sources may have
    // changed since can pass records taken earlier to the other overload.
    std::vector<const SceneObject *> sources;
    sources.reserve(clones.size());
    for (const auto &pair : clones)
        sources.push_back(pair.first);
    relinkRigClones(document, clones, internalRigConnections(document, sources));
}

void hangClonesOnCarriers(Document *document, const RigClonePairs &clones)
{
    if (!document || clones.empty())
        return;
    CloneMap map;
    for (const auto &[source, clone] : clones)
        collectPairs(source, clone, map);
    for (const UniqueId &id : map.order) {
        const ClonePair &pair = map.byId.at(id);
        const auto *source = qobject_cast<const SceneObject *>(pair.source);
        auto *clone = qobject_cast<SceneObject *>(pair.clone);
        // A clone that already hangs keeps its connection, as rehosting with an empty filter would
        // replace it.
        if (!source || !clone || !hangingConnectionsOf(document, clone).empty())
            continue;
        for (const Connection *connection : hangingConnectionsOf(document, source)) {
            const UniqueId hostId = connection->toObject().linkedId();
            // A carrier copied along is the copy's, through the relinking.
            if (map.byId.count(hostId))
                continue;
            auto *member = qobject_cast<RigMemberObject *>(document->objectById(hostId));
            // Only rig members can carry a clone here, and not one that is itself placed through
            // the clone.
            if (!member || placesThrough(member, clone))
                continue;
            // Source and clone are compared in the member's own frame, where x runs along its
            // length, so the test works for a member in whatever position.
            const glm::dmat4 toMember = glm::inverse(member->worldMatrix());
            const glm::dvec4 at(connection->fromPoint(), 1.0);
            const glm::dvec3 was(toMember * source->worldMatrix() * at);
            const glm::dvec3 lands(toMember * clone->worldMatrix() * at);
            // Only the shift along the member is taken over; y and z stay those of the original
            // point, which keeps the clone on the same chord. With a point at x 100 and a copy
            // moved by 500, the new point is at x 600.
            const glm::dvec3 onChord = connection->toPoint() + glm::dvec3(lands.x - was.x, 0.0, 0.0);
            // Sideways the copy may be off by half the chord's diameter, but by at least 1: a
            // diameter of 50 allows 25, a diameter of 1 still allows 1.
            const double reach = std::max(member->profile().chordDiameter / 2.0, 1.0);
            const double halfLength = member->memberLength() / 2.0;
            // Local x is measured from the middle: a length of 3000 takes points from -1500 to
            // 1500. The negated comparison also turns away a NaN distance.
            if (!std::isfinite(onChord.x) || std::abs(onChord.x) > halfLength
                || !(std::hypot(lands.y - was.y, lands.z - was.z) <= reach))
                continue;
            RigDropTarget target;
            target.targetId = hostId;
            target.localPoint = onChord;
            target.point = glm::dvec3(member->worldMatrix() * glm::dvec4(onChord, 1.0));
            // The clone is hung without being moved, so a small sideways offset within reach
            // remains. If hanging fails, the source's next connection is tried.
            if (!rehostHangingConnection(document, clone, target, connection->fromPoint(), false, {}))
                continue;
            // Hoists and drapes take the shape their host asks for.
            if (const RigConnectable *rig = asRig(clone); rig && !rig->followsHostRigidly())
                clone->recompute();
            // One carrier is enough; a further round would replace the connection just made.
            break;
        }
    }
}

void appendRigConnectionIds(Document *document, const DocumentObject *object, QList<UniqueId> &ids)
{
    if (!document || !object)
        return;
    std::unordered_set<UniqueId> rigIds;
    std::vector<UniqueId> ordered;
    collectRigIds(object, rigIds, ordered);
    // Starting from the ids already in the list keeps repeated calls with one list free of
    // duplicates. Unlike internalRigConnections, this also takes connections that lead out of the
    // object.
    std::unordered_set<UniqueId> listed(ids.cbegin(), ids.cend());
    for (const UniqueId &id : ordered) {
        for (const Connection *connection : rigConnectionsOf(document, id)) {
            if (listed.insert(connection->id()).second)
                ids.append(connection->id());
        }
    }
}

} // namespace VRO
