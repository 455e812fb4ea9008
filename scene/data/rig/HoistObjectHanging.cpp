/*
 * Decides what a hung object is attached to and where it then sits. rehostHangingConnection() ties
 * the steps together: it gathers the object's hanging connections, changes its parents, moves it
 * to its seat if asked, and rewrites or deletes the connections. The helpers that change a parent
 * read the world matrix first, clear the link and then solve for a new local transform, so the
 * object keeps its place.
 */
#include "scene/data/rig/HoistObjectHanging.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/ClampHeight.h"
#include "scene/data/rig/RigMemberObject.h"

#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

const QString &hangingType()
{
    static const QString type = QStringLiteral("hanging");
    return type;
}

bool followsRigidly(const SceneObject *object)
{
    // An object outside the RigConnectable interface counts as rigid, so it gets its host as
    // attach parent.
    const auto *rig = dynamic_cast<const RigConnectable *>(object);
    return !rig || rig->followsHostRigidly();
}

void removeConnections(Document *document, const std::vector<Connection *> &connections)
{
    if (connections.empty())
        return;
    QList<UniqueId> ids;
    ids.reserve(qsizetype(connections.size()));
    for (const Connection *connection : connections)
        ids.append(connection->id());
    document->removeObjects(ids);
}

// Moves the object (rotation and scale kept) so that its local point lands on
// the world point.
void moveAttachmentToWorld(SceneObject *object, const glm::dvec3 &local, const glm::dvec3 &world)
{
    // The whole object is shifted by the gap between the two points: origin at z = 5000, hang
    // point at 6000 and target at 8000 put the origin at 7000.
    const glm::dvec3 at = glm::dvec3(object->worldMatrix() * glm::dvec4(local, 1.0));
    setWorldLocation(object, glm::dvec3(object->worldMatrix()[3]) + (world - at));
}

// Takes the object off its rig parent and out of a rig-connectable group
// (a plain group keeps it), keeping its world placement.
void leaveRigParents(SceneObject *object)
{
    if (asRigConnectable(object->parentGroupLink().linkedObject()))
        leaveGroupKeepingPlacement(object);
    flattenAttachParent(object);
}

} // namespace

RigConnectable *asRigConnectable(DocumentObject *object)
{
    return dynamic_cast<RigConnectable *>(object);
}

const RigConnectable *asRigConnectable(const DocumentObject *object)
{
    return dynamic_cast<const RigConnectable *>(object);
}

// True when the object is the host itself or one of the parents that place it. Making such a host
// the attach parent would close a loop of placements.
bool placesThrough(const SceneObject *host, const SceneObject *object)
{
    if (!host || !object)
        return false;
    // Bounded: a cycle already in the file must not hang the walk.
    std::vector<const SceneObject *> seen;
    for (const SceneObject *current = host; current; current = current->placementParent()) {
        if (current == object)
            return true;
        if (std::find(seen.begin(), seen.end(), current) != seen.end())
            return false;
        seen.push_back(current);
    }
    return false;
}

// Connections are found through the dependency graph, as dependents of the id, so both those that
// start at the object and those that end at it can be listed.
std::vector<Connection *> rigConnectionsOf(Document *document, const UniqueId &id)
{
    std::vector<Connection *> out;
    if (!document || id.isNull())
        return out;
    for (const UniqueId &dependent : document->dependencyGraph().dependents(id)) {
        if (auto *connection = qobject_cast<Connection *>(document->objectById(dependent)))
            out.push_back(connection);
    }
    return out;
}

std::vector<Connection *> hangingConnectionsOf(Document *document, const SceneObject *object)
{
    std::vector<Connection *> out;
    if (!document || !object)
        return out;
    for (Connection *connection : rigConnectionsOf(document, object->id())) {
        if (connection->connectionType() == hangingType() && connection->fromObject().linkedId() == object->id())
            out.push_back(connection);
    }
    return out;
}

// World is parent times local, so multiplying by the inverse of local leaves the parent frame.
// With world z = 5000 and local z = 2000, unrotated and unscaled, the frame lies at 3000.
glm::dmat4 hangingParentFrame(const SceneObject *object)
{
    const glm::dmat4 local = object->localTransform().toMatrix();
    const double det = glm::determinant(local);
    // A zero scale makes the local matrix singular; the placing parent's
    // world matrix is the same frame without the division.
    if (!std::isfinite(det) || std::abs(det) < 1e-300) {
        const SceneObject *parent = object->placementParent();
        return parent && parent != object ? parent->worldMatrix() : glm::dmat4(1.0);
    }
    return object->worldMatrix() * glm::inverse(local);
}

void setWorldLocation(SceneObject *object, const glm::dvec3 &world)
{
    const glm::dvec4 local = glm::inverse(hangingParentFrame(object)) * glm::dvec4(world, 1.0);
    // A parent scaled to nothing has no frame to solve in; the object stays.
    if (std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z))
        object->setLocation(glm::dvec3(local));
}

void leaveGroupKeepingPlacement(SceneObject *object)
{
    // Tests the id, not the object, so a link whose group can no longer be found is cleared as
    // well.
    if (!object || object->parentGroupLink().linkedId().isNull())
        return;
    const glm::dmat4 world = object->worldMatrix();
    if (auto *group = qobject_cast<SceneGroup *>(object->parentGroupLink().linkedObject()))
        group->childrenLink().removeLink(object);
    object->parentGroupLink().clearLink();
    // Read after the link is cleared, so the frame is that of whatever still places the object.
    object->setLocalTransform(Transform3D::fromMatrix(glm::inverse(hangingParentFrame(object)) * world));
}

void flattenAttachParent(SceneObject *object)
{
    if (!object || !object->attachParentLink().linkedObject())
        return;
    const glm::dmat4 world = object->worldMatrix();
    object->attachParentLink().clearLink();
    // A group the object also belongs to places it from now on.
    const SceneObject *group = object->placementParent();
    const glm::dmat4 local = group && group != object ? glm::inverse(group->worldMatrix()) * world : world;
    object->setLocalTransform(Transform3D::fromMatrix(local));
}

glm::dvec3 hangingSeat(Document *document, const SceneObject &object, const RigDropTarget &target,
                       const glm::dvec3 &hangPoint)
{
    glm::dvec3 seat = target.point;
    const auto *member =
        document ? qobject_cast<const RigMemberObject *>(document->objectById(target.targetId)) : nullptr;
    if (member) {
        // The hit chord's own radius is preferred; without one, half the member's chord diameter
        // is used, so 500 gives 250.
        const double radius = target.chord ? target.chord->radius : member->memberChordDiameter() / 2.0;
        seat.z -= clampDrop(object, hangPoint, radius);
    }
    return seat;
}

// Returns the connection now in use, or null when the object was detached or the host refused. A
// filter limits which of the object's hanging connections may be replaced; an empty one admits
// them all.
Connection *rehostHangingConnection(Document *document, SceneObject *object, const RigDropTarget &target,
                                    const glm::dvec3 &hangPoint, bool moveToTarget,
                                    const std::function<bool(const Connection *)> &filter)
{
    if (!document || !object)
        return nullptr;
    auto *position = dynamic_cast<AttributeLink *>(object->attributeByName(QStringLiteral("position")));
    std::vector<Connection *> considered;
    bool filteredOut = false;
    for (Connection *connection : hangingConnectionsOf(document, object)) {
        if (!filter || filter(connection))
            considered.push_back(connection);
        else
            filteredOut = true;
    }

    if (target.targetId.isNull()) {
        if (moveToTarget)
            moveAttachmentToWorld(object, hangPoint, target.point);
        // A filtered-out connection still holds the object, so its parents and position link are
        // kept for that one.
        if (!filteredOut)
            leaveRigParents(object);
        removeConnections(document, considered);
        if (position && !filteredOut)
            position->clearLink();
        return nullptr;
    }

    auto *host = qobject_cast<SceneObject *>(document->objectById(target.targetId));
    // Refused before anything has changed, so an unusable target leaves the object and its
    // connections as they were.
    if (!host || placesThrough(host, object))
        return nullptr;

    if (followsRigidly(object)) {
        // Skipped when the host already is the attach parent and there is no group, which avoids
        // rewriting an unchanged transform.
        if (object->attachParentLink().linkedObject() != host || !object->parentGroupLink().linkedId().isNull()) {
            const glm::dmat4 world = object->worldMatrix();
            leaveGroupKeepingPlacement(object);
            object->attachParentLink().setLink(host);
            object->setLocalTransform(Transform3D::fromMatrix(glm::inverse(host->worldMatrix()) * world));
        }
    } else {
        leaveRigParents(object);
    }

    // Moved after the parent change, since that step restores the old world placement.
    if (moveToTarget)
        moveAttachmentToWorld(object, hangPoint, hangingSeat(document, *object, target, hangPoint));

    // The first connection is reused and keeps its id; with three considered, the other two are
    // removed. With none, a new one is made.
    Connection *kept = considered.empty() ? nullptr : considered.front();
    if (considered.size() > 1)
        removeConnections(document, std::vector<Connection *>(considered.begin() + 1, considered.end()));
    if (!kept) {
        kept = document->addObject<Connection>();
        kept->setLabel(QStringLiteral("Rigging Attachment"));
        kept->setConnectionType(hangingType());
    }
    kept->fromObject().setLink(object);
    kept->toObject().setLink(host);
    // The two points lie in different frames: the hang point in the object's, the target point in
    // the host's.
    kept->setFromPoint(hangPoint);
    kept->setToPoint(target.localPoint);
    if (position)
        position->setLink(host);
    return kept;
}

} // namespace VRO
