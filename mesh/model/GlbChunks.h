#pragma once

// The container of a binary glTF: its header and chunk walk, for every
// reader of GLB bytes.

#include <QByteArray>

#include <cstdint>

namespace VRO::gltf {

constexpr quint32 kMagic = 0x46546C67;     // "glTF"
constexpr quint32 kChunkJson = 0x4E4F534A; // "JSON"
constexpr quint32 kChunkBin = 0x004E4942;  // "BIN\0"

inline quint32 readLe32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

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

} // namespace VRO::gltf
