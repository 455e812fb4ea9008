#pragma once

// Triangle soups (every three points one triangle) shared by the mesh
// suites, with the checks they make on closed meshes.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace VRO::testing {

using Soup = std::vector<glm::dvec3>;

inline void addTri(Soup& s, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c)
{
    s.push_back(a);
    s.push_back(b);
    s.push_back(c);
}

// Quad a-b-c-d counter-clockwise seen from its front, split along a-c.
inline void addQuad(Soup& s, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c, glm::dvec3 d)
{
    addTri(s, a, b, c);
    addTri(s, a, c, d);
}

// Closed axis-aligned box with outward faces.
inline Soup box(glm::dvec3 lo, glm::dvec3 hi)
{
    Soup s;
    const glm::dvec3 p000(lo.x, lo.y, lo.z), p100(hi.x, lo.y, lo.z), p110(hi.x, hi.y, lo.z),
        p010(lo.x, hi.y, lo.z), p001(lo.x, lo.y, hi.z), p101(hi.x, lo.y, hi.z),
        p111(hi.x, hi.y, hi.z), p011(lo.x, hi.y, hi.z);
    addQuad(s, p000, p010, p110, p100); // bottom
    addQuad(s, p001, p101, p111, p011); // top
    addQuad(s, p000, p100, p101, p001); // front (y = lo)
    addQuad(s, p110, p010, p011, p111); // back (y = hi)
    addQuad(s, p000, p001, p011, p010); // left (x = lo)
    addQuad(s, p100, p110, p111, p101); // right (x = hi)
    return s;
}

inline Soup join(Soup a, const Soup& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Flat square frame in z = 0 with a square hole, facing up.
inline Soup frame(double outer, double inner)
{
    Soup s;
    const double o = outer / 2, i = inner / 2;
    const glm::dvec3 O[4] = {{-o, -o, 0}, {o, -o, 0}, {o, o, 0}, {-o, o, 0}};
    const glm::dvec3 I[4] = {{-i, -i, 0}, {i, -i, 0}, {i, i, 0}, {-i, i, 0}};
    for (int k = 0; k < 4; ++k)
        addQuad(s, O[k], O[(k + 1) % 4], I[(k + 1) % 4], I[k]);
    return s;
}

// Signed volume: positive for a closed soup wound outward.
inline double signedVolume(const Soup& s)
{
    double v = 0.0;
    for (std::size_t i = 0; i + 2 < s.size(); i += 3)
        v += glm::dot(s[i], glm::cross(s[i + 1], s[i + 2]));
    return v / 6.0;
}

// Watertight and consistently wound: every directed edge is met exactly once
// in the opposite direction by a neighbouring triangle.
inline ::testing::AssertionResult isClosedAndConsistent(const Soup& s)
{
    if (s.size() % 3 != 0)
        return ::testing::AssertionFailure() << "not a triangle list";
    if (s.empty())
        return ::testing::AssertionFailure() << "no triangles";
    using Key = std::tuple<double, double, double>;
    const auto key = [](const glm::dvec3& p) { return Key{p.x, p.y, p.z}; };
    std::map<std::pair<Key, Key>, int> directed;
    for (std::size_t i = 0; i < s.size(); i += 3)
        for (int e = 0; e < 3; ++e)
            ++directed[{key(s[i + e]), key(s[i + (e + 1) % 3])}];
    for (const auto& [edge, count] : directed) {
        if (count != 1)
            return ::testing::AssertionFailure() << "directed edge used " << count << " times";
        const auto reverse = directed.find({edge.second, edge.first});
        if (reverse == directed.end() || reverse->second != 1)
            return ::testing::AssertionFailure() << "edge without an opposite neighbour";
    }
    return ::testing::AssertionSuccess();
}

} // namespace VRO::testing
