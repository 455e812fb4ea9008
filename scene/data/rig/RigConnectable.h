#pragma once

#include "scene/data/document/UniqueId.h"
#include "scene/data/rig/ChordSnapRecord.h"

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace VRO {

// 0 a member end (joins another member's connection face), 1 a point that
// hangs from a host, 2 a hoist's chain end.
using RigPointRole = int;

// One draggable rig point of a rig-connectable object.
struct RigConnectionPoint
{
    UniqueId objectId = UniqueId::createNull();
    int index = 0;
    glm::dvec3 position{0.0, 0.0, 0.0};
    RigPointRole role = 1;
    // The "hanging" connection through which the point hangs; null when free.
    UniqueId connectionId = UniqueId::createNull();
    int face = -1;
};

// Where a dragged rig point is to be placed; a null target id is a drop in
// free space.
struct RigDropTarget
{
    UniqueId targetId = UniqueId::createNull();
    glm::dvec3 point{0.0, 0.0, 0.0};
    glm::dvec3 localPoint{0.0, 0.0, 0.0};
    int face = -1;
    // Set when the drop lands on a truss chord.
    std::optional<ChordSnap> chord;
};

// One end face of a rig member, in world coordinates.
struct ConnectionFace
{
    UniqueId memberId = UniqueId::createNull();
    // 0 = end 0 (start), 1 = end 1.
    int face = 0;
    glm::dvec3 centre{0.0, 0.0, 0.0};
    // Unit vector out of the member along its axis.
    glm::dvec3 normal{0.0, 0.0, 0.0};
    glm::dvec3 up{0.0, 0.0, 1.0};
    double width = 0.0;
    double height = 0.0;
    bool free = true;
};

// Interface of objects that hang from or join rig targets. Not a QObject:
// document objects reach it by a cross-cast (qobject_cast by the name
// "RigConnectable" answers it too).
class RigConnectable
{
public:
    virtual ~RigConnectable() = default;

    virtual std::vector<RigConnectionPoint> rigConnectionPoints() const = 0;
    // With commit false only the geometry follows the target (drag preview);
    // with commit true the object also rewrites its connection.
    virtual void moveRigConnectionPoint(int index, const RigDropTarget &target, bool commit) = 0;
    // Whether the object is re-parented onto its host and moves with it.
    virtual bool followsHostRigidly() const { return true; }
};

} // namespace VRO
