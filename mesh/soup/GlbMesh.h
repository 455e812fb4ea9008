#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace VRO {

// The triangles of a binary glTF model in its own space, node transforms
// applied: three floats a position and a normal, two a texture coordinate
// (none while the reader gives none), three indices a triangle.
struct GlbMeshData
{
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<float> texCoords;
    std::vector<uint32_t> indices;

    bool empty() const { return indices.empty(); }
    size_t vertexCount() const { return positions.size() / 3; }
};

namespace GlbMesh {
// Empty for bytes that are no readable GLB.
GlbMeshData parse(const QByteArray &bytes);
} // namespace GlbMesh

} // namespace VRO
