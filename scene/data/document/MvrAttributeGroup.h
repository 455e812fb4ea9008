#pragma once

#include "scene/data/document/AttributeDefinition.h"

namespace VRO {

// Keys of the "mvr" group and its members, in the group's order.
namespace MvrBag {
inline constexpr char kGroup[] = "mvr";
inline constexpr char kUuid[] = "mvrUuid";
inline constexpr char kUuidOwner[] = "mvrUuidOwner";
inline constexpr char kParentUuid[] = "mvrParentUuid";
inline constexpr char kFixtureId[] = "mvrFixtureId";
inline constexpr char kPosition[] = "mvrPosition";
inline constexpr char kPositionUuid[] = "mvrPositionUuid";
inline constexpr char kFocus[] = "mvrFocus";
inline constexpr char kFunction[] = "mvrFunction";
inline constexpr char kColorXyY[] = "mvrColorXyY";
inline constexpr char kChildPosition[] = "mvrChildPosition";
inline constexpr char kMultipatch[] = "mvrMultipatch";
inline constexpr char kGdtfSpec[] = "mvrGdtfSpec";
inline constexpr char kGdtfMode[] = "mvrGdtfMode";
inline constexpr char kGdtfBlob[] = "mvrGdtfBlob";
inline constexpr char kExtraBreaks[] = "mvrExtraBreaks";
inline constexpr char kExtraXml[] = "mvrExtraXml";
inline constexpr char kFixtureIdNumeric[] = "mvrFixtureIdNumeric";
inline constexpr char kUnitNumber[] = "mvrUnitNumber";
inline constexpr char kCustomIdType[] = "mvrCustomIdType";
inline constexpr char kCustomId[] = "mvrCustomId";
inline constexpr char kCastShadow[] = "mvrCastShadow";
inline constexpr char kInvertPan[] = "mvrInvertPan";
inline constexpr char kInvertTilt[] = "mvrInvertTilt";
} // namespace MvrBag

// The hidden "mvr" group in which objects keep their MVR identity and the
// round-trip data that has no native home; a new value on every call.
AttributeDefinition mvrAttributeGroup();

} // namespace VRO
