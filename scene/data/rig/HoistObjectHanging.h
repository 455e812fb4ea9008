#pragma once

#include "scene/data/document/UniqueId.h"
#include "scene/data/rig/RigConnectable.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <vector>

namespace VRO {

class Connection;
class Document;
class DocumentObject;
class SceneObject;

// The object's rig interface, or null when it has none.
RigConnectable *asRigConnectable(DocumentObject *object);
const RigConnectable *asRigConnectable(const DocumentObject *object);

// Whether `host` is placed through `object` (the object itself, or on the
// host's chain of placing parents): hanging the object there would make it
// its own parent.
bool placesThrough(const SceneObject *host, const SceneObject *object);

// Rig hanging records shared by hoists and soft goods. Everything here runs
// inside the caller's open transaction.

// The connection objects among the objects that link to `id`.
std::vector<Connection *> rigConnectionsOf(Document *document, const UniqueId &id);

// The "hanging" connections whose "FromObject" is `object`.
std::vector<Connection *> hangingConnectionsOf(Document *document, const SceneObject *object);

// The world point that the object's local `hangPoint` takes when it is hung
// at the target: the target's point, and on a rig member's chord lower by
// the clamp drop (a device drawn above its hanging point hangs under the
// tube). Every hang that moves an object onto its host takes it from here.
glm::dvec3 hangingSeat(Document *document, const SceneObject &object, const RigDropTarget &target,
                       const glm::dvec3 &hangPoint);

// Hangs `object` at its local point `hangPoint` from the target, reusing the
// first of its hanging connections that pass `filter` (all when empty) and
// removing the others; a target with a null id unhangs. With `moveToTarget`
// the hang point is moved onto its seat first (hangingSeat); without, the
// object stays where it is, as a copy or a read drawing holds it. Gives the
// connection, or null when unhung or when nothing could be done (a host that
// is not a scene object, or one that hangs from the object itself, is
// refused).
Connection *rehostHangingConnection(Document *document, SceneObject *object, const RigDropTarget &target,
                                    const glm::dvec3 &hangPoint, bool moveToTarget,
                                    const std::function<bool(const Connection *)> &filter);

// The world matrix of the frame that the object's "Location" lives in.
glm::dmat4 hangingParentFrame(const SceneObject *object);

// Writes a world location into "Location", keeping rotation and scale.
void setWorldLocation(SceneObject *object, const glm::dvec3 &world);

// Takes the object out of the group that lists it, keeping its world
// placement.
void leaveGroupKeepingPlacement(SceneObject *object);

// Clears "AttachParent", keeping the world placement: the object is then
// placed by its group, or by the world when it has none.
void flattenAttachParent(SceneObject *object);

} // namespace VRO
