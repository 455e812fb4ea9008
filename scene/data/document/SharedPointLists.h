#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace VRO::shared_points {

// A point list held once for every holder of the same points: a rig's
// generated cells are the same in every fixture of a type. Immutable; a
// holder that changes its points takes another list.
using List = std::shared_ptr<const std::vector<glm::dvec3>>;

// The held list of exactly these points (bit for bit), made from `points`
// when none is held; null for no points. Safe from any thread.
List intern(std::vector<glm::dvec3> &&points);

// The points of `list`, none for null.
const std::vector<glm::dvec3> &of(const List &list);

// hashTriangleSoupContent of the points of `list`, worked out once for all
// the list's holders: a rig's fixtures of one type share their parts' lists,
// and an open asks each part. Safe from any thread.
std::uint64_t contentHash(const List &list);

} // namespace VRO::shared_points
