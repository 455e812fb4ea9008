#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace VRO {

// A placement relative to a parent: location in scene units, rotation in
// radians about X, Y and Z, and scale factors.
struct Transform3D
{
    glm::dvec3 location{0.0, 0.0, 0.0};
    glm::dvec3 rotation{0.0, 0.0, 0.0};
    glm::dvec3 scale{1.0, 1.0, 1.0};

    // T(location) · Rz · Ry · Rx · S(scale), column-major, for column vectors.
    glm::dmat4 toMatrix() const;

    // Back from a matrix of that form; a mirrored matrix comes out with a
    // negative scale.x rather than an extra rotation.
    static Transform3D fromMatrix(const glm::dmat4 &matrix);

    friend bool operator==(const Transform3D &a, const Transform3D &b)
    {
        return a.location == b.location && a.rotation == b.rotation && a.scale == b.scale;
    }
    friend bool operator!=(const Transform3D &a, const Transform3D &b) { return !(a == b); }
};

} // namespace VRO
