#pragma once

// What the GLB reader and the model bounds share of glTF: the chunk walk,
// bounded JSON numbers and node transforms.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMatrix4x4>

#include <cstdint>
#include <optional>

namespace VRO::gltf {

constexpr quint32 kMagic = 0x46546C67;     // "glTF"
constexpr quint32 kChunkJson = 0x4E4F534A; // "JSON"
constexpr quint32 kChunkBin = 0x004E4942;  // "BIN\0"

quint32 readLe32(const char *p);

// Calls visit(type, data, length) for each chunk from offset 12 whose data
// lies inside the bytes; stops at the first that does not, or when visit
// returns false. Lengths are summed in 64 bits, so no length wraps the walk.
template <typename Visit>
void walkChunks(const QByteArray &bytes, Visit &&visit)
{
    const std::int64_t size = bytes.size();
    std::int64_t offset = 12;
    while (offset + 8 <= size) {
        const std::int64_t length = readLe32(bytes.constData() + offset);
        const quint32 type = readLe32(bytes.constData() + offset + 4);
        const std::int64_t data = offset + 8;
        if (length > size - data)
            return;
        if (!visit(type, bytes.constData() + data, length))
            return;
        offset = data + length;
    }
}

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
