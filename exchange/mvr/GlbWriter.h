#pragma once

#include <QByteArray>
#include <QColor>

#include <glm/vec3.hpp>

#include <vector>

namespace VRO {

// A triangle soup in document units (0.1 mm, z up) as one binary glTF 2.0
// file in metres with Y up: one node, one mesh, one colour, flat normals.
class GlbWriter
{
public:
    // Empty when no triangle could be written.
    static QByteArray fromDocTriangles(const std::vector<glm::dvec3> &corners, const QColor &color);
};

} // namespace VRO
