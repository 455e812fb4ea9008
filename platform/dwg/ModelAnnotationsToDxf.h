// DXF groups of the model's dimensions, hatches, images, wipeouts and
// multileaders: each writes what follows an entity's common groups, in the
// order and form the DXF reader expects.
#pragma once

#include "platform/dwg/DxfGroupWriter.h"

#include <string_view>

namespace VRO::DwgModel {

// The DXF kind of a model entity of these five, or empty when `e` is none of
// them or is one the DXF form has no record for (a dimension of a sort the
// model does not name).
std::string_view annotationKind(const Value &e);

// The groups after the common ones, for an entity annotationKind accepted.
void writeAnnotationGroups(DxfGroupWriter &w, std::string_view kind, const Value &e);

} // namespace VRO::DwgModel
