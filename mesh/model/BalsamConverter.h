#pragma once

#include "mesh/model/MeshConversion.h"

namespace VRO {

// Qt's external mesh converter, run as a separate process.
class BalsamConverter
{
public:
    BalsamConverter() = delete;

    using Result = MeshConversionResult;

    // A conversion that runs longer than this is stopped and fails; tests
    // shorten it.
    static inline int kTimeoutMs = 120000;
    static constexpr int kStartTimeoutMs = 5000;

    // Looked up once per process; empty, with a warning, when not found.
    static QString executablePath();
    static Result convert(const QByteArray &bytes, const QString &format, const QString &outputDir);
};

// A relative path that stays inside the folder it is joined to: not empty,
// not absolute, no ".." part, no drive or backslash tricks.
bool isContainedRelativePath(const QString &path);
// A part key of a converted model: "meshes/<name>.mesh", the name without
// "/", "\" or "..".
bool isPartMeshKey(const QString &key);

} // namespace VRO
