#pragma once

#include <QByteArray>
#include <QString>

#include <glm/vec3.hpp>

#include <vector>

namespace VRO {

// The triangles of a mesh container already in memory, as
// MeshAssetTriangles::loadMeshFile gives them for a file; for the fuzz
// target and its corpus replay.
std::vector<glm::dvec3> meshContainerTriangles(const QByteArray &bytes, QString *error = nullptr);

} // namespace VRO
