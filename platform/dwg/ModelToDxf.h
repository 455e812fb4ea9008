// Turns LibreDWG's drawing model (as the DWG helper prints it) into ASCII DXF
// groups, so the one reader that builds Dwg_Data from DXF builds it for DWG
// too: owners, layer references, sequences and block records are settled in
// one place for both forms.
#pragma once

#include "platform/dwg/ModelJson.h"

#include <string>

namespace VRO::DwgModel {

// The DXF release name ("AC1018") of the model's version, or empty.
std::string releaseName(const Value &document);
// DXF text of the model in `document` ({"version":{...},"model":{...}}).
std::string toDxf(const Value &document);

} // namespace VRO::DwgModel
