#pragma once

// One fuzz input through the bounded glTF check that guards the model
// library: it must answer for any bytes, and what it lets through must at
// least look like a glTF. Shared by the libFuzzer target and the corpus
// replay suite.

#include "mesh/model/GlbCheck.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace vro_fuzz {

inline void glbCheckFuzzOne(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString problem = VRO::GlbCheck::problem(bytes);
    if (problem.isEmpty() && !VRO::GlbCheck::looksLikeGltf(bytes))
        __builtin_trap();
    // The same bytes as a glTF JSON document instead of a binary one.
    if (bytes.size() > 20)
        (void)VRO::GlbCheck::problem(bytes.mid(20));
}

} // namespace vro_fuzz
