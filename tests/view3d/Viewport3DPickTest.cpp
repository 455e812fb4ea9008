// The ray tests under the 3D pick: boxes, segments, fill meshes and
// triangle soups, with the degenerate and parallel cases each one refuses.
#include "render2d/PathTessellator.h"
#include "view3d/Viewport3DPick.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <limits>

using namespace VRO;
using namespace VRO::v3d_detail;

namespace {

// Unit length, so a t measured along it is a distance in scene units: from z = 1000 down to a top
// at 200 it is 800.
const glm::dvec3 kDown(0, 0, -1);

// A ray at a triangle soup, placed by a world matrix after its pivot is
// taken off, and the distance it should meet it at (-1 for none); `reach`
// is how far beside an edge counts.
struct SoupRay
{
    const char *name;
    const std::vector<glm::dvec3> &soup;
    glm::dmat4 world;
    glm::dvec3 pivot;
    glm::dvec3 origin, dir;
    double t;
    double reach = 0.0;
};

} // namespace

TEST(Viewport3DPick, RayAgainstDocBox)
{
    const QRectF plan(0, 0, 100, 100);
    const struct
    {
        const char *name;
        glm::dvec3 origin, dir;
        double z0, z1;
        bool hit;
        double t;
    } cases[] = {
        {"straight down onto the top", {50, 50, 1000}, kDown, 0, 200, true, 800},
        {"heights given top first", {50, 50, 1000}, kDown, 200, 0, true, 800},
        {"from inside the box", {50, 50, 100}, kDown, 0, 200, true, 0},
        {"beside the box", {150, 50, 1000}, kDown, 0, 200, false, 0},
        {"on its edge, edges included", {100, 50, 1000}, kDown, 0, 200, true, 800},
        {"parallel to x, within the slab", {-50, 50, 100}, {1, 0, 0}, 0, 200, true, 50},
        {"parallel to x, above the box", {-50, 50, 300}, {1, 0, 0}, 0, 200, false, 0},
        {"pointing away", {50, 50, 1000}, {0, 0, 1}, 0, 200, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no row expects. The ray from inside the box expects 0, so a start at 0
        // would hide a hit that never wrote t.
        double t = -1;
        EXPECT_EQ(rayHitDocBox(c.origin, c.dir, plan, c.z0, c.z1, t), c.hit);
        if (c.hit) {
            EXPECT_DOUBLE_EQ(t, c.t);
        }
    }
}

TEST(Viewport3DPick, RayToSegmentDistance)
{
    const struct
    {
        const char *name;
        glm::dvec3 a, b;
        double distance, t;
    } cases[] = {
        {"a segment crossing under the ray", {-10, 0, 0}, {10, 0, 0}, 0, 100},
        {"beside the ray", {-10, 5, 0}, {10, 5, 0}, 5, 100},
        {"ending short of the ray: its nearer end counts", {3, 0, 0}, {10, 0, 0}, 3, 100},
        {"parallel to the ray: the first end", {4, 0, 50}, {4, 0, -50}, 4, 50},
        {"a point", {0, 2, 10}, {0, 2, 10}, 2, 90},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        double t = 0;
        // The shared ray runs down the z axis from 100, so the distance is the closest point's
        // offset from that axis and t is 100 minus its z: (0, 2, 10) gives 2 and 90. The whole
        // parallel segment is 4 away, so the rule of the first end decides t: z = 50 gives 50,
        // where the other end would give 150.
        EXPECT_NEAR(raySegDistance({0, 0, 100}, kDown, c.a, c.b, t), c.distance, 1e-9);
        EXPECT_NEAR(t, c.t, 1e-9);
    }
}

TEST(Viewport3DPick, FillMeshContainsEdgesAndSkipsBadTriangles)
{
    SolidFillMesh square;
    square.vertices = {0, 0, 10, 0, 10, 10, 0, 10};
    square.indices = {0, 1, 2, 0, 2, 3};
    SolidFillMesh broken;
    broken.vertices = {0, 0, 10, 0, 10, 10};
    // The bad triangle comes first, so (9, 1) is found only if the search goes on to the good one
    // after skipping it.
    broken.indices = {0, 1, 7, 0, 1, 2};
    SolidFillMesh tooFew;
    tooFew.vertices = {0, 0, 10, 0};
    // The tested point (1, 0) lies on the line between the two vertices, so an incomplete triangle
    // treated as an edge would be noticed.
    tooFew.indices = {0, 1};
    const struct
    {
        const char *name;
        const SolidFillMesh &mesh;
        double x, y;
        bool inside;
    } cases[] = {
        {"inside", square, 5, 2, true},
        {"on the diagonal between its triangles", square, 5, 5, true},
        {"on an outer edge", square, 10, 4, true},
        {"outside", square, 11, 4, false},
        {"a triangle naming a missing vertex is skipped", broken, 9, 1, true},
        {"fewer than three indices contain nothing", tooFew, 1, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(meshContains2D(c.mesh, c.x, c.y), c.inside);
    }
}

TEST(Viewport3DPick, TriangleSoupHitFromEitherSide)
{
    // One triangle in z = 0 wound counter-clockwise seen from above.
    const std::vector<glm::dvec3> up = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    // The ray at (5.5, 5.5) crosses the line between the two spare points at z = 5.5, which would
    // give a t of 94.5; the expected 100 is the full triangle's plane.
    const std::vector<glm::dvec3> withTail = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {5, 5, 5}, {6, 6, 6}};
    // Three points on one line enclose no area. The ray goes straight through that line, yet it
    // must not count as a hit.
    const std::vector<glm::dvec3> flat = {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}};
    const glm::dmat4 lifted = glm::translate(glm::dmat4(1.0), glm::dvec3(0, 0, 50));
    // Taking off a pivot of z = -20 raises the triangle to z = 20, hence 100 - 20 = 80. The point
    // (90, 90) is outside because the slanted edge is x + y = 100.
    const SoupRay cases[] = {
        {"from above", up, glm::dmat4(1.0), {}, {10, 10, 100}, kDown, 100},
        {"from below: its back face", up, glm::dmat4(1.0), {}, {10, 10, -100}, {0, 0, 1}, 100},
        {"moved by the world matrix", up, lifted, {}, {10, 10, 100}, kDown, 50},
        {"the pivot is taken off first", up, glm::dmat4(1.0), {0, 0, -20}, {10, 10, 100}, kDown, 80},
        {"outside the triangle", up, glm::dmat4(1.0), {}, {90, 90, 100}, kDown, -1},
        {"a trailing incomplete triangle is ignored", withTail, glm::dmat4(1.0), {}, {5.5, 5.5, 100}, kDown, 100},
        {"a degenerate triangle is skipped", flat, glm::dmat4(1.0), {}, {50, 0, 100}, kDown, -1},
        {"behind the origin", up, glm::dmat4(1.0), {}, {10, 10, -100}, kDown, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(rayHitMeshTriangles(c.origin, c.dir, c.soup, c.world, c.pivot), c.t, 1e-9);
    }
    EXPECT_EQ(rayHitMeshTriangles({0, 0, 1}, kDown, {{0, 0, 0}, {1, 0, 0}}, glm::dmat4(1.0), {}), -1)
        << "fewer than three points";
}

TEST(Viewport3DPick, RayBesideATriangleSoupsEdge)
{
    const std::vector<glm::dvec3> up = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}};
    // The spare pair runs along y = -3, which is 1 from the ray and within the reach of 2, while
    // the full triangle is 4 away.
    const std::vector<glm::dvec3> withTail = {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}, {0, -3, 0}, {100, -3, 0}};
    // No area, but its edges still have a position: the ray at x = 51 passes 1 beside them, within
    // the reach.
    const std::vector<glm::dvec3> point = {{50, 0, 0}, {50, 0, 0}, {50, 0, 0}};
    const glm::dmat4 lifted = glm::translate(glm::dmat4(1.0), glm::dvec3(0, 0, 50));
    // Beside the slanted edge x + y = 100, the point (51, 51) is 2 / sqrt(2) = 1.41 away and
    // counts. From the corner at the origin, (-1, -1) is 1.41 away and counts, while (-2, -2) is
    // 2.83 away and does not. The ray along the edge stays 1 beside it from x = 0 on, so the
    // nearer end gives t = 50.
    const SoupRay cases[] = {
        {"just outside the long edge", up, glm::dmat4(1.0), {}, {50, -1.5, 100}, kDown, 100, 2},
        {"beyond the reach", up, glm::dmat4(1.0), {}, {50, -2.5, 100}, kDown, -1, 2},
        {"beside the slanted edge", up, glm::dmat4(1.0), {}, {51, 51, 100}, kDown, 100, 2},
        {"beside a corner", up, glm::dmat4(1.0), {}, {-1, -1, 100}, kDown, 100, 2},
        {"beside a corner, too far", up, glm::dmat4(1.0), {}, {-2, -2, 100}, kDown, -1, 2},
        {"moved by the world matrix", up, lifted, {}, {50, -1, 100}, kDown, 50, 2},
        {"the pivot is taken off first", up, glm::dmat4(1.0), {0, 0, -20}, {50, -1, 100}, kDown, 80, 2},
        {"seen edge on, along the edge", up, glm::dmat4(1.0), {}, {-50, -1, 0}, {1, 0, 0}, 50, 2},
        {"behind the origin", up, glm::dmat4(1.0), {}, {50, -1, -100}, kDown, -1, 2},
        {"a trailing incomplete triangle is ignored", withTail, glm::dmat4(1.0), {}, {50, -4, 100}, kDown, -1, 2},
        {"a triangle of one point still has its place", point, glm::dmat4(1.0), {}, {51, 0, 100}, kDown, 100, 2},
        {"no reach meets no edge beside", up, glm::dmat4(1.0), {}, {50, -0.5, 100}, kDown, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(rayNearMeshEdges(c.origin, c.dir, c.soup, c.world, c.pivot, c.reach), c.t, 1e-9);
    }
    // The ray passes 1 from the segment, inside the reach of 2, so the missing third point alone
    // makes this a miss.
    EXPECT_EQ(rayNearMeshEdges({0, -1, 1}, kDown, {{0, 0, 0}, {1, 0, 0}}, glm::dmat4(1.0), {}, 2), -1)
        << "fewer than three points";
}
