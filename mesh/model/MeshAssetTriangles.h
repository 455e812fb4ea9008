#pragma once

#include <QString>

#include <glm/vec3.hpp>

#include <vector>

namespace VRO {

// Triangles of one Qt Quick 3D mesh file (a converter's part mesh), three
// points per triangle in the mesh's own coordinates. Pure; safe on any
// thread.
class MeshAssetTriangles
{
public:
    MeshAssetTriangles() = delete;

    // Files larger than this are refused before the container is read.
    static constexpr qint64 kMaxFileBytes = qint64(512) * 1024 * 1024;

    // Empty on failure, with the reason in *error when given; *error is left
    // alone on success.
    static std::vector<glm::dvec3> loadMeshFile(const QString &path, QString *error = nullptr);
};

} // namespace VRO
