#pragma once

#include "scene/data/RigConnectable.h"
#include "scene/data/UniqueId.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <vector>

namespace VRO {

class Connection;
class Document;
class SceneObject;

// Rig hanging records shared by hoists and soft goods. Everything here runs
// inside the caller's open transaction.

// The connection objects among the objects that link to `id`.
std::vector<Connection *> rigConnectionsOf(Document *document, const UniqueId &id);

// The "hanging" connections whose "FromObject" is `object`.
std::vector<Connection *> hangingConnectionsOf(Document *document, const SceneObject *object);

// Hangs `object` at its local point `hangPoint` from the target, reusing the
// first of its hanging connections that pass `filter` (all when empty) and
// removing the others; a target with a null id unhangs. Gives the connection,
// or null when unhung or when nothing could be done.
Connection *rehostHangingConnection(Document *document, SceneObject *object, const RigDropTarget &target,
                                    const glm::dvec3 &hangPoint, bool moveToTarget,
                                    const std::function<bool(const Connection *)> &filter);

// The world matrix of the frame that the object's "Location" lives in.
glm::dmat4 hangingParentFrame(const SceneObject *object);

// Writes a world location into "Location", keeping rotation and scale.
void setWorldLocation(SceneObject *object, const glm::dvec3 &world);

// Clears "AttachParent" after folding the parent's placement into the
// object's own, so that its world placement stays.
void flattenAttachParent(SceneObject *object);

} // namespace VRO
