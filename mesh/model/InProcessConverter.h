#pragma once

#include "mesh/model/MeshConversion.h"

namespace VRO {

// Qt Quick 3D's asset import run inside the process: a model's bytes into a
// component and part meshes in the output folder. Blocks the caller; any
// thread may call, and imports of several threads run side by side.
class InProcessConverter
{
public:
    InProcessConverter() = delete;

    using Result = MeshConversionResult;
    static Result convert(const QByteArray &bytes, const QString &format, const QString &outputDir);
};

} // namespace VRO
