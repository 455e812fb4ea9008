#pragma once

#include "mesh/model/MeshConversion.h"

namespace VRO {

// Qt Quick 3D's asset import: a model's bytes into a component and part
// meshes in the output folder. glTF is imported inside the process after its
// bounded check; every other format (the bytes' own, the given one only when
// they have no signature) in the model converter program. Blocks the caller;
// any thread may call, and imports of several threads run side by side.
class InProcessConverter
{
public:
    InProcessConverter() = delete;

    using Result = MeshConversionResult;
    static Result convert(const QByteArray &bytes, const QString &format, const QString &outputDir);
    // The import itself, in this process, of a source file into the folder:
    // what the converter program runs. Empty, or why it failed.
    static QString importHere(const QString &source, const QString &outputDir);
};

} // namespace VRO
