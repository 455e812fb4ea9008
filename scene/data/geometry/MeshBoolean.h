#pragma once

#include <glm/vec3.hpp>

#include <vector>

// Solid booleans on closed, outward-facing triangle soups (three positions
// per triangle), by BSP trees of convex polygons. Reentrant; no state is kept
// between calls.
namespace VRO::MeshBoolean {

enum class Op : int {
    Union = 0,
    Difference = 1, // first operand minus the second
    Intersection = 2,
};

struct Result
{
    std::vector<glm::dvec3> triangles;
    bool ok = false; // true exactly when triangles holds at least one triangle
};

// Empty or fully degenerate operands, an unknown op and an empty true result
// all give an empty result with ok false.
Result apply(Op op, const std::vector<glm::dvec3> &a, const std::vector<glm::dvec3> &b);

// Left fold of op over the meshes. A failing step stops the fold and returns
// the mesh accumulated so far with ok false.
Result apply(Op op, const std::vector<std::vector<glm::dvec3>> &meshes);

} // namespace VRO::MeshBoolean
