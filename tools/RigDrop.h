#pragma once

#include "scene/data/rig/RigConnectable.h"

namespace VRO {

class Document;
class RigMemberCache;

// What a dragged rig point lands on: a free member face (member ends, in
// 3D), a free hoist chain end (soft-goods ends, in plan), else a chord.
// Never the dragged object itself; a drop in free space keeps the point.
RigDropTarget resolveRigDrop(const glm::dvec3 &point, Document *document, RigMemberCache &cache, RigPointRole role,
                             const UniqueId &excludedId, bool considerHoists);

} // namespace VRO
