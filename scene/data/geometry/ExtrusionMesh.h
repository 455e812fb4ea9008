#pragma once

#include <QList>
#include <QPointF>

#include <glm/vec3.hpp>

#include <vector>

// Prisms from plan outlines: x and y from the outline, z the height axis.
// Pure functions, safe on any thread.
namespace VRO::ExtrusionMesh {

// Triangle soup of the prism from z = base to z = base + height: walls by
// segment, then the top cap, then the bottom cap. A closed outline is made
// counter-clockwise first so that every triangle faces out for a positive
// height. Empty for fewer than two points or a height of exactly 0.
std::vector<glm::dvec3> build(const QList<QPointF> &outline, double base, double height, bool closed);

// The top cap of a closed outline alone, flat at height z: the triangles of
// the same ear clipping, wound counter-clockwise so that each faces +z. A
// flat footprint has no prism, so build() gives it nothing. Empty for fewer
// than three points.
std::vector<glm::dvec3> buildCap(const QList<QPointF> &outline, double z);

// Edge list of the same prism: top and bottom edges by segment, then a
// vertical edge at every vertex where the outline turns by more than 20°
// (and at both ends of an open outline). Keeps the caller's point order.
std::vector<glm::dvec3> buildEdges(const QList<QPointF> &outline, double base, double height, bool closed);

} // namespace VRO::ExtrusionMesh
