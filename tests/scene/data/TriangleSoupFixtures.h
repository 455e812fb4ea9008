#pragma once

// Triangle soups (every three points one triangle) shared by the mesh
// line-art suites.
#include <glm/vec3.hpp>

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

} // namespace VRO::testing
