/*
 * Builds mesh files in memory from a short description, so a test can state a layout, including
 * one a reader has to refuse. A MeshSpec goes through meshBytes, which fills Qt's runtime mesh
 * data and has Qt serialise it, and writeBytes puts the result on disk.
 */
#pragma once

// Qt Quick 3D mesh files written through Qt's own container writer, for the
// mesh file reader and the converted-mesh source of the soup cache.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QVector>

#include <QtQuick3DUtils/private/qssgmesh_p.h>

#include <vector>

namespace VRO::test {

using MeshType = QSSGMesh::Mesh::ComponentType;

// Tests fill the first fields by position, as in {vertices, 20, 4} for stride and offset, so
// reordering them changes what those tests describe.
struct MeshSpec
{
    std::vector<float> positions;  // three per vertex
    int stride = 12;               // bytes per vertex
    int positionOffset = 0;        // bytes into a vertex
    MeshType positionType = MeshType::Float32;
    bool withPosition = true;      // else the entry is a normal
    QByteArray indices;            // raw index bytes
    MeshType indexType = MeshType::UnsignedInt16;
    QVector<QPair<quint32, quint32>> subsets{{0u, 0u}}; // (offset, count); count 0 = every index
    QSSGMesh::Mesh::DrawMode mode = QSSGMesh::Mesh::DrawMode::Triangles;
};

// Copies values in host byte order, two bytes each. The width is not recorded here: indexType must
// be set to match, as its default does for this helper but not for indices32.
inline QByteArray indices16(std::initializer_list<quint16> values)
{
    QByteArray b;
    for (quint16 v : values)
        b.append(reinterpret_cast<const char *>(&v), 2);
    return b;
}

inline QByteArray indices32(std::initializer_list<quint32> values)
{
    QByteArray b;
    for (quint32 v : values)
        b.append(reinterpret_cast<const char *>(&v), 4);
    return b;
}

// positionOffset must not exceed stride, or the copy length below turns negative.
inline QByteArray meshBytes(const MeshSpec &spec)
{
    QSSGMesh::RuntimeMeshData data;
    const int count = int(spec.positions.size() / 3);
    data.m_vertexBuffer = QByteArray(count * spec.stride, '\0');
    // The copy stops at the vertex's end, so an overrunning offset stays inside the buffer: stride
    // 16 with offset 8 copies 8 bytes, x and y only.
    for (int v = 0; v < count; ++v)
        std::memcpy(data.m_vertexBuffer.data() + v * spec.stride + spec.positionOffset, &spec.positions[3 * v],
                    std::min(12, spec.stride - spec.positionOffset));
    data.m_stride = spec.stride;
    // The index entry takes slot 1 and counts only when there are index bytes.
    data.m_attributeCount = spec.indices.isEmpty() ? 1 : 2;
    data.m_attributes[0].semantic = spec.withPosition ? QSSGMesh::RuntimeMeshData::Attribute::PositionSemantic
                                                      : QSSGMesh::RuntimeMeshData::Attribute::NormalSemantic;
    data.m_attributes[0].componentType = spec.positionType;
    data.m_attributes[0].offset = spec.positionOffset;
    if (!spec.indices.isEmpty()) {
        data.m_attributes[1].semantic = QSSGMesh::RuntimeMeshData::Attribute::IndexSemantic;
        data.m_attributes[1].componentType = spec.indexType;
        data.m_indexBuffer = spec.indices;
    }
    data.m_primitiveType = spec.mode;
    // Turns index bytes into an index count: 24 bytes of 32-bit indices are 6. Without indices, a
    // zero count becomes the vertex count instead.
    const int elementSize = spec.indexType == MeshType::UnsignedInt32 ? 4 : spec.indexType == MeshType::UnsignedInt16 ? 2 : 1;
    for (const auto &s : spec.subsets) {
        QSSGMesh::Mesh::Subset subset;
        subset.offset = s.first;
        subset.count = s.second ? s.second
                                : quint32(spec.indices.isEmpty() ? count : spec.indices.size() / elementSize);
        data.m_subsets.append(subset);
    }
    QString error;
    const QSSGMesh::Mesh mesh = QSSGMesh::Mesh::fromRuntimeData(data, &error);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    mesh.save(&buffer, 1);
    return out;
}

// A short write counts as failure. Empty bytes succeed and leave an empty file.
inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace VRO::test
