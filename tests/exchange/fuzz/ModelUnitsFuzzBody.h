#pragma once

// One fuzz input through the unit guess of model import: the first byte
// picks the format, the rest are the model bytes. Whatever the bytes, the
// guess is one of the plausible scales and names where it came from.

#include "mesh/model/Model3DImporter.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace vro_fuzz {

inline void modelUnitsFuzzOne(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return;
    static const char *const formats[] = {"fbx", "glb", "gltf", "stl", "obj", "FBX"};
    const QString format = QString::fromLatin1(formats[data[0] % 6]);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const VRO::Model3DImporter::UnitGuess guess = VRO::Model3DImporter::detectUnits(bytes, format);
    if (!std::isfinite(guess.metresPerUnit) || guess.metresPerUnit < 0.9e-5 || guess.metresPerUnit > 1000.1
        || guess.source.isEmpty())
        __builtin_trap();
}

} // namespace vro_fuzz
