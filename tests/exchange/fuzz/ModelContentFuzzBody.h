#pragma once

// One fuzz input through the model content checks that come before the
// model library: the format told from the bytes is one of the known ones or
// none, and every check answers for any bytes under any format. Shared by
// the libFuzzer target and the corpus replay suite.

#include "mesh/model/ModelContent.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vro_fuzz {

inline const char *const kModelContentFormats[] = {"glb", "gltf", "dae", "fbx", "obj", "ply", "stl", "3ds"};

inline void modelContentFuzzOne(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString format = VRO::ModelContent::formatOf(bytes);
    bool known = format.isEmpty();
    for (const char *f : kModelContentFormats) {
        known = known || format == QLatin1String(f);
        (void)VRO::ModelContent::problem(bytes, QString::fromLatin1(f));
    }
    if (!known)
        __builtin_trap();
}

} // namespace vro_fuzz
