#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

// Content and identity hashes of triangle soups. One function serves the
// cached content hash of 3D objects and the line-art cache's mesh keys, so
// a key made from either agrees for the same points.
namespace VRO {

// SplitMix64: add the golden-ratio step, then the finaliser.
std::uint64_t splitMix64(std::uint64_t x);

// mix(count ^ 0x5EED0002), then the bit patterns of x, y and z of every
// point mixed in, in order.
std::uint64_t hashTriangleSoupContent(const std::vector<glm::dvec3> &points);

} // namespace VRO
