#pragma once

#include "scene/data/AttributeDefinition.h"

namespace VRO {

// The hidden "mvr" group in which objects keep their MVR identity and the
// round-trip data that has no native home; a new value on every call.
AttributeDefinition mvrAttributeGroup();

} // namespace VRO
