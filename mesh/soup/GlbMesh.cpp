/*
 * Turns the flat triangle list from glbTriangleSoup into float arrays, with one flat normal per
 * triangle, so triangles share no vertices.
 */
#include "mesh/soup/GlbMesh.h"

#include "mesh/soup/GlbTriangles.h"

#include <glm/geometric.hpp>

namespace VRO::GlbMesh {

GlbMeshData parse(const QByteArray &bytes)
{
    // One bounded reader for every GLB the program opens: the triangle soup.
    const std::vector<glm::dvec3> soup = glbTriangleSoup(bytes);
    GlbMeshData mesh;
    const size_t triangles = soup.size() / 3;
    // Indices are 32-bit, so a soup with too many corners gives an empty mesh, as does one without
    // triangles.
    if (triangles == 0 || triangles * 3 > size_t(UINT32_MAX))
        return mesh;
    mesh.positions.reserve(triangles * 9);
    mesh.normals.reserve(triangles * 9);
    mesh.indices.reserve(triangles * 3);
    for (size_t t = 0; t < triangles; ++t) {
        const glm::dvec3 &a = soup[3 * t], &b = soup[3 * t + 1], &c = soup[3 * t + 2];
        glm::dvec3 n = glm::cross(b - a, c - a);
        const double len = glm::length(n);
        // A triangle without area keeps a zero normal; dividing by its length would give NaN.
        n = len > 0 ? n / len : glm::dvec3(0.0);
        for (const glm::dvec3 *p : {&a, &b, &c}) {
            mesh.positions.insert(mesh.positions.end(), {float(p->x), float(p->y), float(p->z)});
            mesh.normals.insert(mesh.normals.end(), {float(n.x), float(n.y), float(n.z)});
            // The size before the push is the corner's own number.
            mesh.indices.push_back(uint32_t(mesh.indices.size()));
        }
    }
    return mesh;
}

} // namespace VRO::GlbMesh
