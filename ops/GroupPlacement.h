#pragma once

#include <QList>

#include <glm/vec3.hpp>

namespace VRO {
class SceneObject;
}

namespace VRO::Ops {

// A member hung through an attach parent keeps its "Location" in the host's
// frame, which grouping and ungrouping never change: it is counted at its
// place and otherwise left alone, so it stays on its hang.

// Where a new group of `members` goes in the frame of their common parent
// group (null: the world): the centre of their places there, at z = 0.
glm::dvec3 groupCentre(const QList<SceneObject *> &members, const SceneObject *parent);

// Puts each member into the frame of a new group standing at `centre` of
// the parent's frame, unturned and unscaled.
void placeInGroup(const QList<SceneObject *> &members, const glm::dvec3 &centre);

// Puts `child` of `group` into the frame of the group's own parent, keeping
// its world placement.
void placeOutOfGroup(const SceneObject &group, SceneObject *child);

} // namespace VRO::Ops
