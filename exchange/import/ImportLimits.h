// The most an import reads of the file it is given: each is held in memory
// whole. The command-line jobs that read the same kinds read as much.
#pragma once

#include <QtGlobal>

namespace VRO {

inline constexpr qint64 kMaxSvgImportBytes = 64ll << 20;
// An archive (GDTF, MVR), a 3D model or a PDF.
inline constexpr qint64 kMaxImportFileBytes = 512ll << 20;

} // namespace VRO
