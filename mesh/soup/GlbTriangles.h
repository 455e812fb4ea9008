#pragma once

#include <QByteArray>

#include <glm/vec3.hpp>

#include <vector>

namespace VRO {

// Every triangle of a binary glTF file, node transforms applied, in the
// file's own space (metres, Y up), three points per triangle. Empty for
// bytes that are no readable GLB. Pure; safe on any thread.
std::vector<glm::dvec3> glbTriangleSoup(const QByteArray &bytes);

} // namespace VRO
