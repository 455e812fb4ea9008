// The drawing file a reader is given: read, or checked before it is handed to
// the DWG helper, through the plain-file read, so a pipe, device or folder is
// refused at once and no drawing beyond what a reader holds in memory is read.
#pragma once

#include "platform/files/PlainFileRead.h"

#include <cstddef>
#include <string>

namespace VRO::DwgModel {

constexpr std::size_t kMaxDrawingBytes = std::size_t(512) << 20;

// The reason a reader reports for a failed read or check; nullptr for Ok
// and for a missing or shut file, which the read's result bits name.
const char *drawingFileProblem(Files::PlainRead status);

// The read's result bits for a failed read or check: critical, always.
int drawingFileErrorCode(Files::PlainRead status);

} // namespace VRO::DwgModel
