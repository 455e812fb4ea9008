/*
 * Composes a placement into a matrix and takes such a matrix apart again, reading scale from the
 * column lengths and then angles from the unit columns.
 */
#include "scene/data/document/Transform3D.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace VRO {

glm::dmat4 Transform3D::toMatrix() const
{
    const double cx = std::cos(rotation.x), sx = std::sin(rotation.x);
    const double cy = std::cos(rotation.y), sy = std::sin(rotation.y);
    const double cz = std::cos(rotation.z), sz = std::sin(rotation.z);

    // Columns of Rz · Ry · Rx, each times its scale factor.
    glm::dmat4 m(1.0);
    m[0] = glm::dvec4(cz * cy, sz * cy, -sy, 0.0) * scale.x;
    m[1] = glm::dvec4(cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx, 0.0) * scale.y;
    m[2] = glm::dvec4(cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx, 0.0) * scale.z;
    m[3] = glm::dvec4(location, 1.0);
    return m;
}

Transform3D Transform3D::fromMatrix(const glm::dmat4 &matrix)
{
    Transform3D t;
    t.location = glm::dvec3(matrix[3]);

    glm::dvec3 c0(matrix[0]), c1(matrix[1]), c2(matrix[2]);
    t.scale = glm::dvec3(glm::length(c0), glm::length(c1), glm::length(c2));
    // A column of nearly zero length is left undivided, which avoids dividing by zero.
    if (t.scale.x > 1e-12)
        c0 /= t.scale.x;
    if (t.scale.y > 1e-12)
        c1 /= t.scale.y;
    if (t.scale.z > 1e-12)
        c2 /= t.scale.z;

    // Lengths lose the sign, so a mirror shows only as a negative determinant. Scale (2, -3, 1)
    // without rotation comes back as (-2, 3, 1) with a half turn about Z, which is the same
    // matrix.
    if (glm::dot(c0, glm::cross(c1, c2)) < 0.0) {
        t.scale.x = -t.scale.x;
        c0 = -c0;
    }

    t.rotation.z = std::atan2(c0.y, c0.x);
    t.rotation.y = std::atan2(-c0.z, std::sqrt(c1.z * c1.z + c2.z * c2.z));
    const double s = std::sin(t.rotation.z), c = std::cos(t.rotation.z);
    // Undoing the Z turn leaves the sine and cosine of X, which stay usable when Y is a quarter
    // turn and c1.z and c2.z vanish.
    t.rotation.x = std::atan2(s * c2.x - c * c2.y, c * c1.y - s * c1.x);
    return t;
}

} // namespace VRO
