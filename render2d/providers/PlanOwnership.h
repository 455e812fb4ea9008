#pragma once

namespace VRO {

class SceneObject;

// True when an enclosing composite draws the object's plan: walking up the
// parent groups (at most 16 levels), an ancestor that is a composite, that
// is no group at all, or a group with a 2D object among its members.
bool compositeOwns2DRep(const SceneObject *object);

} // namespace VRO
