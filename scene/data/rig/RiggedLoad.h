#pragma once

#include <vector>

namespace VRO {

class RigMemberObject;
class SceneObject;

// What a rig member carries, derived from what hangs on it now; never stored,
// so it cannot go stale across edits, undo or files.
struct RiggedLoad
{
    // The objects hanging on the member (hoists it hangs from are not loads),
    // each once.
    std::vector<SceneObject *> hung;
    // The member's self weight plus each hung object's weight, in kg.
    double totalWeight = 0.0;
};

RiggedLoad riggedLoadOf(const RigMemberObject *member);

} // namespace VRO
