#pragma once

#include <QByteArray>
#include <QString>
#include <QVector3D>

#include <cstdint>
#include <vector>

namespace VRO {

// The triangles of a binary glTF 2.0 model in its own space (metres, Y up),
// node transforms applied: three floats a vertex, three indices a triangle.
// Vertices are never shared across primitives.
struct GlbMeshData
{
    bool ok = false;
    QString error;
    QString generator;
    std::vector<float> positions;
    std::vector<uint32_t> indices;
    QVector3D boundsMin;
    QVector3D boundsMax;

    bool empty() const { return indices.empty(); }
    size_t vertexCount() const { return positions.size() / 3; }
};

// Our own bounded GLB reader: only the file's BIN chunk is read, node trees
// are walked once per node to a fixed depth, and the output is capped, so
// bytes from strangers neither crash nor exhaust it. Pure; safe on any thread.
class GlbMesh
{
public:
    GlbMesh() = delete;

    static constexpr std::int64_t kMaxAccessorElements = 6291456;
    static constexpr std::int64_t kMaxTriangles = 2097152;
    static constexpr std::int64_t kMaxVertices = 6291456;
    static constexpr int kMaxDepth = 64;

    static GlbMeshData parse(const QByteArray &bytes);
};

} // namespace VRO
