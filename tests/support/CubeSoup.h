#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <vector>

namespace VRO::test {

// A closed cube 2h wide standing on z = 0, as a soup of triangles wound to
// face outwards: the smallest solid a 3D view draws with fills and edges.
inline std::vector<glm::dvec3> closedCubeSoup(double h)
{
    std::vector<glm::dvec3> soup;
    const glm::dvec3 c[8] = {{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0},
                             {-h, -h, 2 * h}, {h, -h, 2 * h}, {h, h, 2 * h}, {-h, h, 2 * h}};
    const std::array<int, 3> faces[] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                        {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    for (const auto &f : faces)
        soup.insert(soup.end(), {c[f[0]], c[f[1]], c[f[2]]});
    return soup;
}

} // namespace VRO::test
