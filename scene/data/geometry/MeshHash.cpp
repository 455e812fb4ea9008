/*
 * Folds each coordinate's exact bits into one running 64-bit state, so point order matters and no
 * tolerance applies.
 */
#include "scene/data/geometry/MeshHash.h"

#include <cstring>

namespace VRO {

namespace {

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits = 0;
    // 0.0 and -0.0 compare equal but differ in bits, so they hash differently.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

std::uint64_t splitMix64(std::uint64_t x)
{
    std::uint64_t z = x + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t hashTriangleSoupContent(const std::vector<glm::dvec3> &points)
{
    std::uint64_t h = splitMix64(std::uint64_t(points.size()) ^ 0x5EED0002ull);
    for (const glm::dvec3 &v : points) {
        // splitMix64 is a bijection, so equal-sized soups differing in just one coordinate's bits
        // never collide.
        h = splitMix64(h ^ bitsOf(v.x));
        h = splitMix64(h ^ bitsOf(v.y));
        h = splitMix64(h ^ bitsOf(v.z));
    }
    return h;
}

} // namespace VRO
