#pragma once

// What the GLB reader and the model bounds share of glTF: bounded JSON
// numbers and node transforms.

#include "mesh/model/GlbChunks.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMatrix4x4>

#include <cstdint>
#include <optional>

namespace VRO::gltf {

// A JSON number as a whole count (fractions cut off), the fallback when
// absent or not a number, nothing when it is not finite or beyond 2^53:
// such a value must not reach integer arithmetic.
std::optional<std::int64_t> wholeNumber(const QJsonValue &value, std::int64_t fallback);

// A node's own transform: its 16-number "matrix", else T * R * S.
QMatrix4x4 nodeLocalMatrix(const QJsonObject &node);

// A point through a matrix, divided by w when w is not 1.
inline void mapPoint(const QMatrix4x4 &m, float x, float y, float z, float out[3])
{
    const float *d = m.constData(); // column-major
    const float w = d[3] * x + d[7] * y + d[11] * z + d[15];
    out[0] = d[0] * x + d[4] * y + d[8] * z + d[12];
    out[1] = d[1] * x + d[5] * y + d[9] * z + d[13];
    out[2] = d[2] * x + d[6] * y + d[10] * z + d[14];
    if (w != 1.0f) {
        out[0] /= w;
        out[1] /= w;
        out[2] /= w;
    }
}

} // namespace VRO::gltf
