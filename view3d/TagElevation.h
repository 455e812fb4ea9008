#pragma once

#include <optional>

namespace VRO {

class Document;
class SceneObject;
class UniqueId;

namespace v3d_detail {

// The height at which the 3D view lays what `object` draws: its own world
// height, except within a data tag of the plan, which places itself by plan
// position alone and so stands at its target's height (a tag seen through a
// sheet viewport, or one without a placed target, keeps its own). 0 for null.
double recordElevation(const SceneObject *object);

// The height of a leader's record `recordId` in `document`: its host's
// (a tag or an annotation) as recordElevation gives it, so the leader runs
// from the tag to its target where both stand; nullopt when the record is
// no leader of an object of the document. Leader records name no owner.
std::optional<double> leaderElevation(const Document &document, const UniqueId &recordId);

} // namespace v3d_detail

} // namespace VRO
