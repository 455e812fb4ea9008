#pragma once

// One fuzz input through our own model readers: the first byte picks the
// format, the rest are the file. Whatever the bytes, the bounds are ordered
// and every triangle the GLB reader gives names vertices it gave.

#include "mesh/model/GlbMesh.h"
#include "mesh/model/ModelBounds.h"

#include <cstddef>
#include <cstdint>

namespace vro_fuzz {

inline void modelReadersFuzzOne(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return;
    static const char *const formats[] = {"glb", "gltf", "obj", "stl", "3ds"};
    const QString format = QString::fromLatin1(formats[data[0] % 5]);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const VRO::ModelAabb box = VRO::ModelBounds::compute(bytes, format);
    for (int k = 0; k < 3 && box.valid; ++k)
        if (!(box.min[size_t(k)] <= box.max[size_t(k)]))
            __builtin_trap();
    const VRO::GlbMeshData mesh = VRO::GlbMesh::parse(bytes);
    if (mesh.ok != mesh.error.isEmpty())
        __builtin_trap();
    if (mesh.ok == mesh.indices.empty() || mesh.indices.size() % 3 != 0 || mesh.positions.size() % 3 != 0)
        __builtin_trap();
    if (mesh.indices.size() / 3 > std::size_t(VRO::GlbMesh::kMaxTriangles)
        || mesh.vertexCount() > std::size_t(VRO::GlbMesh::kMaxVertices))
        __builtin_trap();
    for (const std::uint32_t i : mesh.indices)
        if (i >= mesh.vertexCount())
            __builtin_trap();
}

} // namespace vro_fuzz
