#pragma once

#include "scene/data/document/SharedPointLists.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <QRectF>

namespace VRO {

// The plan box (x and y) of `mesh`'s points, each moved by `-pivot` and then
// placed by `world`, bit for bit what transforming every point gives. Parts
// of one fixture type share their points and rigs have few distinct turns:
// for each (points, pivot, linear part of `world`) the points that can bound
// the box under any translation are kept once per thread, so a placement
// transforms only those. A null rectangle at the origin for no points.
QRectF placedMeshPlanBox(const shared_points::List &mesh, const glm::dvec3 &pivot, const glm::dmat4 &world);

// The same box measured point by point (also what the kept form falls back
// to for short lists, points or matrices that are not finite, and far
// placements).
QRectF placedMeshPlanBoxByPoints(const std::vector<glm::dvec3> &points, const glm::dvec3 &pivot,
                                 const glm::dmat4 &world);

} // namespace VRO
