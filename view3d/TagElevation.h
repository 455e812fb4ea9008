#pragma once

namespace VRO {

class SceneObject;

namespace v3d_detail {

// The height at which the 3D view lays what `object` draws: its own world
// height, except within a data tag of the plan, which places itself by plan
// position alone and so stands at its target's height (a tag seen through a
// sheet viewport, or one without a placed target, keeps its own). 0 for null.
double recordElevation(const SceneObject *object);

} // namespace v3d_detail

} // namespace VRO
