/*
 * Checks the flat cap that buildCap makes from an outline at a given height. A table of outlines
 * fixes the vertex count, the area and the z of each cap, with signedArea adding up the triangles
 * so that one facing down would lower the sum. The test then ties the cap to build, whose prism
 * must hold the same vertices.
 */
#include "scene/data/geometry/ExtrusionMesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;

namespace {

// Signed plan area of a soup's triangles (positive: counter-clockwise, +z).
double signedArea(const std::vector<glm::dvec3> &soup)
{
    double area = 0.0;
    // Comparing t + 2 with the size keeps an empty soup out of the loop; size() - 2 would wrap
    // around, being unsigned.
    for (std::size_t t = 0; t + 2 < soup.size(); t += 3) {
        const glm::dvec3 &a = soup[t], &b = soup[t + 1], &c = soup[t + 2];
        area += ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
    }
    return area;
}

} // namespace

TEST(ExtrusionCap, FlatOutlinesGetTheirCapFacingUp)
{
    struct Case
    {
        const char *name;
        QList<QPointF> outline;
        double z;
        std::size_t points;
        double area;
    };
    const Case cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.0, 6, 100.0},
        {"clockwise square", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, 5.0, 6, 100.0},
        {"L shape", {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}}, -1.0, 12, 300.0},
        {"triangle", {{0, 0}, {4, 0}, {0, 3}}, 0.0, 3, 6.0},
        {"two points", {{0, 0}, {4, 0}}, 0.0, 0, 0.0},
        {"empty", {}, 0.0, 0, 0.0},
    };
    for (const Case &c : cases) {
        const std::vector<glm::dvec3> cap = ExtrusionMesh::buildCap(c.outline, c.z);
        EXPECT_EQ(cap.size(), c.points) << c.name;
        EXPECT_NEAR(signedArea(cap), c.area, 1e-9) << c.name;
        for (const glm::dvec3 &p : cap)
            EXPECT_EQ(p.z, c.z) << c.name;
    }
    // The prism of height 0 has nothing, which is why the cap exists.
    EXPECT_TRUE(ExtrusionMesh::build({{0, 0}, {10, 0}, {10, 10}}, 0.0, 0.0, true).empty());
    // The cap is the prism's top cap.
    const std::vector<glm::dvec3> prism = ExtrusionMesh::build({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 0.0, 2.0, true);
    const std::vector<glm::dvec3> cap = ExtrusionMesh::buildCap({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 2.0);
    // Four walls of 6 vertices come first, so the top cap is vertices 24 to 29. Comparing whole
    // vectors also pins the vertex order.
    const std::vector<glm::dvec3> top(prism.begin() + 4 * 6, prism.begin() + 4 * 6 + 6);
    EXPECT_EQ(cap, top);
}
