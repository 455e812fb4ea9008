// Edge topology of triangle soups: welding, validity, edge kinds, bend lines.
#include "scene/data/geometry/MeshLineArt.h"
#include "tests/scene/data/TriangleSoupFixtures.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrent>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>

using namespace VRO::MeshLineArt;
using namespace VRO::testing;

namespace {

constexpr double kPi = std::numbers::pi;

// Cylinder around the z axis, optionally with fan caps.
Soup cylinder(double r, double h, int segments, bool caps)
{
    Soup s;
    // The last segment ends at an angle of 2 * pi, where sin yields about -2.4e-16 instead of 0.
    // The seam therefore closes only because the weld puts both points in one cell, not because
    // the coordinates are equal.
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2 * kPi * i / segments;
        const double a1 = 2 * kPi * (i + 1) / segments;
        const glm::dvec3 b0(r * std::cos(a0), r * std::sin(a0), 0), b1(r * std::cos(a1), r * std::sin(a1), 0);
        const glm::dvec3 t0 = b0 + glm::dvec3(0, 0, h), t1 = b1 + glm::dvec3(0, 0, h);
        addQuad(s, b0, b1, t1, t0);
        // The bottom fan runs from b1 to b0 and the top fan from t0 to t1, so that the caps face
        // down and up, away from the solid. Each cap adds one centre vertex: 48 segments give 2 *
        // 48 + 2 = 98 welded vertices and 4 * 48 = 192 triangles.
        if (caps) {
            addTri(s, glm::dvec3(0, 0, 0), b1, b0);
            addTri(s, glm::dvec3(0, 0, h), t0, t1);
        }
    }
    return s;
}

// Two triangles hinged along the x axis, bent by `bendDeg`.
Soup hinge(double bendDeg)
{
    // The first normal is (0, 0, 1) and the second works out as (0, sin t, cos t), so the angle
    // between the normals equals the bend: 0 is flat and 90 a square corner. The second triangle
    // walks the shared edge backwards, which keeps the winding consistent.
    const double t = bendDeg * kPi / 180.0;
    Soup s;
    addTri(s, {0, 0, 0}, {1, 0, 0}, {0.5, 1, 0});
    addTri(s, {1, 0, 0}, {0, 0, 0}, {0.5, -std::cos(t), std::sin(t)});
    return s;
}

// Expected values in the case tables are brace lists filled by position, as in {0, 6, 12, 0, 0}
// for a cube, so the order of these fields must not change without rewriting the tables.
struct KindCounts
{
    int boundary = 0; // non-smooth Silhouette
    int smooth = 0;
    int contour = 0;
    int crease = 0;
    int bendLines = 0;
};

// Puts each edge in exactly one bucket, and the order of the tests matters. Bend lines also carry
// kind Crease and smooth edges kind Silhouette, so both must be picked out before the kind is
// looked at. What falls through to boundary is an edge with one face or with more than two.
KindCounts countKinds(const Topology& t)
{
    KindCounts c;
    for (const Edge& e : t.edges) {
        if (e.bendLine)
            ++c.bendLines;
        else if (e.smooth)
            ++c.smooth;
        else if (e.kind == EdgeClass::Contour)
            ++c.contour;
        else if (e.kind == EdgeClass::Crease)
            ++c.crease;
        else
            ++c.boundary;
    }
    return c;
}

// Summing works as counting because the flags hold 0 or 1.
int validFaces(const Topology& t)
{
    int n = 0;
    for (auto v : t.faceValid)
        n += v;
    return n;
}

// A spacing of 0 turns bend lines off, which leaves only mesh edges in the result.
Options noBendLines()
{
    Options o;
    o.bendLineSpacingDeg = 0.0;
    return o;
}

} // namespace

// Fewer than three points make no triangle, and the result keeps its starting values: the least
// weld step and zero bounds, even though the points given lie at (1, 2, 3).
TEST(MeshLineArtTopology, TooFewPointsGiveEmptyTopology)
{
    for (int count : {0, 1, 2}) {
        const Topology t = buildTopology(Soup(count, glm::dvec3(1, 2, 3)), Options{});
        EXPECT_EQ(t.triangleCount, 0u);
        EXPECT_EQ(t.weldEps, 1e-4);
        EXPECT_TRUE(t.vertices.empty() && t.edges.empty() && t.faceValid.empty());
        EXPECT_EQ(t.boundsMin, glm::dvec3(0.0));
    }
}

TEST(MeshLineArtTopology, MeshesOfNote)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Three triangles meet on the edge from (0, 0, 0) to (1, 0, 0). Each adds two open edges of
    // its own, so 3 * 2 + 1 = 7 edges count as boundary, over 2 + 3 = 5 vertices.
    Soup fins;
    addTri(fins, {0, 0, 0}, {1, 0, 0}, {0.5, 1, 0});
    addTri(fins, {1, 0, 0}, {0, 0, 0}, {0.5, -1, 0.2});
    addTri(fins, {0, 0, 0}, {1, 0, 0}, {0.5, 0, 1});
    // The bad triangles add no edges and no valid faces, but their corners are still welded: (0.5,
    // 0, 0) is the one point that is not a cube corner, which makes 9 vertices instead of 8.
    Soup degenerate = box({0, 0, 0}, {1, 1, 1});
    addTri(degenerate, {0, 0, 0}, {1, 0, 0}, {0, 0, 0});      // repeated corner
    addTri(degenerate, {0, 0, 0}, {0.5, 0, 0}, {1, 0, 0});    // collinear
    addTri(degenerate, {0, 0, 0}, {1e-12, 0, 0}, {0, 1e-12, 0}); // collapses in the weld
    Soup trailing = box({0, 0, 0}, {1, 1, 1});
    trailing.push_back({5, 5, 5});
    trailing.push_back({6, 5, 5});
    // The cube sits at 10 to 11 so that no bad corner shares a cell with it. The six extra points
    // fill five cells, since (nan, 0, 0) and (0, 0, inf) both go to the origin's cell: 8 + 5 = 13
    // vertices.
    Soup nonFinite = box({10, 10, 10}, {11, 11, 11});
    addTri(nonFinite, {nan, 0, 0}, {1, 0, 0}, {0, 1, 0});
    addTri(nonFinite, {inf, 1, 2}, {-inf, 3, 4}, {0, 0, inf});
    // Non-finite points quantise to 0 on their bad axis; here each lands in
    // the cell of a cube corner that comes later.
    Soup nanFirst;
    // The count of 8 vertices and the unit normals hold only if the finite cube corner takes the
    // place of the non-finite point that opened its cell. Otherwise the NaN would spread into the
    // normals of the cube's faces.
    addTri(nanFirst, {nan, 0, 0}, {1, nan, 1}, {1, 1, nan});
    nanFirst = join(nanFirst, box({0, 0, 0}, {1, 1, 1}));
    Soup single;
    addTri(single, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});

    struct Case
    {
        const char* name;
        Soup soup;
        std::size_t vertices;
        int valid;
        KindCounts kinds;
    };
    // A cube has 18 edges: 12 at right angles and 6 flat face diagonals. Two touching cubes have
    // 36, of which 5 pairs merge, leaving 31 = 5 + 10 + 16. The 48-sided capped cylinder has 48
    // uprights, 48 side diagonals and 96 cap spokes as its 192 smooth edges, and 96 rim edges.
    // With 16 sides each upright turns by 22.5 degrees and becomes a crease.
    const Case cases[] = {
        {"cube", box({0, 0, 0}, {1, 1, 1}), 8, 12, {0, 6, 12, 0, 0}},
        {"single triangle", single, 3, 1, {3, 0, 0, 0, 0}},
        {"coplanar pair", hinge(0), 4, 2, {4, 1, 0, 0, 0}},
        // The shared face's 4 edges and diagonal are used by four faces each.
        {"boxes touching", join(box({0, 0, 0}, {1, 1, 1}), box({1, 0, 0}, {2, 1, 1})), 12, 24, {5, 10, 16, 0, 0}},
        {"boxes overlapping", join(box({0, 0, 0}, {2, 2, 2}), box({1, 0.5, 0.5}, {3, 1.5, 1.5})), 16, 24, {0, 12, 24, 0, 0}},
        {"frame with hole", frame(3, 1), 8, 8, {8, 8, 0, 0, 0}},
        {"non-manifold fins", fins, 5, 3, {7, 0, 0, 0, 0}},
        {"degenerate triangles", degenerate, 9, 12, {0, 6, 12, 0, 0}},
        {"trailing partial triangle", trailing, 10, 12, {0, 6, 12, 0, 0}},
        {"non-finite corners", nonFinite, 13, 12, {0, 6, 12, 0, 0}},
        {"non-finite points first in a cell", nanFirst, 8, 12, {0, 6, 12, 0, 0}},
        // 48 facets turn by 7.5 degrees: smooth sides, sharp rims, no bend lines
        // next to the rims.
        {"capped cylinder", cylinder(1, 2, 48, true), 98, 192, {0, 192, 96, 0, 0}},
        {"faceted cylinder", cylinder(1, 2, 16, true), 34, 64, {0, 48, 32, 16, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Topology t = buildTopology(c.soup, Options{});
        // Integer division drops a trailing partial triangle: 38 points give 12 triangles. The two
        // spare points still become vertices, hence 10 in that row.
        EXPECT_EQ(t.triangleCount, c.soup.size() / 3);
        EXPECT_EQ(t.faceValid.size(), t.triangleCount);
        EXPECT_EQ(t.faceNormals.size(), t.triangleCount);
        EXPECT_EQ(t.vertices.size(), c.vertices);
        EXPECT_EQ(validFaces(t), c.valid);
        const KindCounts k = countKinds(t);
        EXPECT_EQ(k.boundary, c.kinds.boundary);
        EXPECT_EQ(k.smooth, c.kinds.smooth);
        EXPECT_EQ(k.contour, c.kinds.contour);
        EXPECT_EQ(k.crease, c.kinds.crease);
        EXPECT_EQ(k.bendLines, c.kinds.bendLines);
        // Indices and vertex normals are filled in only when an option asks for them, and default
        // options do not.
        EXPECT_TRUE(t.indices.empty());
        EXPECT_TRUE(t.vertexNormals.empty());
        for (std::size_t f = 0; f < t.triangleCount; ++f) {
            if (t.faceValid[f]) {
                EXPECT_NEAR(glm::length(t.faceNormals[f]), 1.0, 1e-12);
            } else {
                EXPECT_EQ(t.faceNormals[f], glm::dvec3(0.0));
            }
        }
        for (const Edge& e : t.edges) {
            ASSERT_LT(e.vertexA, t.vertices.size());
            ASSERT_LT(e.vertexB, t.vertices.size());
            // Bend lines break the rules below: their two faces are the same one, and their end
            // vertices need not be in ascending order.
            if (e.bendLine)
                continue;
            EXPECT_LT(e.vertexA, e.vertexB);
            ASSERT_GE(e.faceA, 0);
            EXPECT_TRUE(t.faceValid[std::size_t(e.faceA)]);
            // Only creases and contours report an angle. A smooth edge keeps 0 even where its
            // faces do turn, as the uprights of the 48-sided cylinder do by 7.5 degrees.
            if (e.kind == EdgeClass::Contour || e.kind == EdgeClass::Crease) {
                EXPECT_GE(e.faceB, 0);
                EXPECT_GT(e.angleDeg, 0.0f);
            } else {
                EXPECT_EQ(e.angleDeg, 0.0f);
            }
        }
    }
}

TEST(MeshLineArtTopology, CubeEdgesAndBounds)
{
    const Topology t = buildTopology(box({-1, 2, 3}, {4, 5, 6}), Options{});
    EXPECT_EQ(t.boundsMin, glm::dvec3(-1, 2, 3));
    EXPECT_EQ(t.boundsMax, glm::dvec3(4, 5, 6));
    for (const Edge& e : t.edges) {
        if (e.kind == EdgeClass::Contour) {
            EXPECT_FLOAT_EQ(e.angleDeg, 90.0f);
            // A cube edge runs along one axis only.
            const glm::dvec3 d = glm::abs(t.vertices[e.vertexB] - t.vertices[e.vertexA]);
            // A face diagonal would differ on two axes. It lies between coplanar triangles, so it
            // must be smooth and not turn up among the contours.
            EXPECT_EQ(int(d.x > 0) + int(d.y > 0) + int(d.z > 0), 1);
        }
    }
}

TEST(MeshLineArtTopology, NonManifoldEdgeKeepsFirstTwoFaces)
{
    Soup s;
    addTri(s, {0, 0, 0}, {1, 0, 0}, {0.5, 1, 0});
    addTri(s, {1, 0, 0}, {0, 0, 0}, {0.5, -1, 0.2});
    addTri(s, {0, 0, 0}, {1, 0, 0}, {0.5, 0, 1});
    const Topology t = buildTopology(s, Options{});
    int shared = 0;
    // The six outer edges have no second face and are skipped. The shared edge records faces 0 and
    // 1, the third is dropped, and the edge is left unclassified although the first two faces meet
    // at only a slight bend.
    for (const Edge& e : t.edges) {
        if (e.faceB < 0)
            continue;
        ++shared;
        EXPECT_EQ(e.faceA, 0);
        EXPECT_EQ(e.faceB, 1);
        EXPECT_EQ(e.kind, EdgeClass::Silhouette);
        EXPECT_FALSE(e.smooth);
    }
    EXPECT_EQ(shared, 1);
}

TEST(MeshLineArtTopology, BendClassification)
{
    struct Case
    {
        double bendDeg;
        // A limit of 0.175 is about 10.03 degrees, so 5 is smooth and 11 is not. Limits outside 0
        // to pi need care, because a bare cosine comparison misjudges them: cos(-1.0) is about
        // 0.54, which would make a bend of 0.5 degrees smooth, and cos(4.0) is about -0.65, which
        // would make one of 170 degrees sharp.
        double smoothAngleRad;
        double contourDeg;
        EdgeClass kind;
        bool smooth;
    };
    const Case cases[] = {
        {0.0, 0.175, 85.0, EdgeClass::Silhouette, true},
        {5.0, 0.175, 85.0, EdgeClass::Silhouette, true},
        {11.0, 0.175, 85.0, EdgeClass::Crease, false},
        {84.9, 0.175, 85.0, EdgeClass::Crease, false},
        {85.0, 0.175, 85.0, EdgeClass::Contour, false},
        {85.1, 0.175, 85.1, EdgeClass::Contour, false}, // threshold not exact in float
        {150.0, 0.175, 85.0, EdgeClass::Contour, false},
        {0.5, -1.0, 85.0, EdgeClass::Crease, false},     // negative: only exact coplanarity is smooth
        {0.0, -1.0, 85.0, EdgeClass::Silhouette, true},
        {170.0, 4.0, 85.0, EdgeClass::Silhouette, true}, // above pi: everything smooth
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bend " << c.bendDeg << " smooth " << c.smoothAngleRad);
        // Bend lines must be off here, since they also have a second face and the search below for
        // the shared edge would pick them up.
        Options o = noBendLines();
        o.smoothAngleRad = c.smoothAngleRad;
        o.contourThresholdDeg = c.contourDeg;
        const Topology t = buildTopology(hinge(c.bendDeg), o);
        EXPECT_EQ(t.contourThresholdDeg, c.contourDeg);
        const Edge* shared = nullptr;
        for (const Edge& e : t.edges)
            if (e.faceB >= 0)
                shared = &e;
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(shared->kind, c.kind);
        EXPECT_EQ(shared->smooth, c.smooth);
        if (!c.smooth) {
            EXPECT_NEAR(shared->angleDeg, c.bendDeg, 1e-4);
        }
    }
}

TEST(MeshLineArtTopology, WeldCellsAndStep)
{
    // Median edge 1000 gives a step of 1.0; cells are rounded coordinates.
    auto weldedWith = [](double x) {
        Soup s;
        addTri(s, {1000, 0, 0}, {2000, 0, 0}, {1000, 1000, 0});
        addTri(s, {x, 0, 0}, {1000, -1000, 0}, {2000, 0, 0});
        // Each added triangle has two sides of exactly 1000. With the first triangle's two that
        // makes eight of the fifteen lengths, so the middle one is 1000 whichever way x shifts the
        // second triangle's sides.
        for (int k = 1; k <= 3; ++k) // pins the median to exactly 1000
            addTri(s, {0, 0, 5000.0 * k}, {1000, 0, 5000.0 * k}, {0, 1000, 5000.0 * k});
        return buildTopology(s, Options{});
    };
    struct Case
    {
        double x;
        std::size_t vertices;
    };
    // With a step of 1.0, 1000.4 and 999.6 both round to 1000 and merge with the first corner,
    // giving 4 + 9 = 13 vertices. 1000.6 rounds to 1001 and 999.4 to 999, so each opens a cell of
    // its own.
    const Case cases[] = {{1000.0, 13}, {1000.4, 13}, {999.6, 13}, {1000.6, 14}, {999.4, 14}};
    for (const Case& c : cases) {
        const Topology t = weldedWith(c.x);
        EXPECT_DOUBLE_EQ(t.weldEps, 1.0);
        EXPECT_EQ(t.vertices.size(), c.vertices) << c.x;
        // The first point of a cell is kept unchanged.
        EXPECT_EQ(t.vertices[0], glm::dvec3(1000, 0, 0));
    }
    // Two points 0.02 apart on either side of a cell boundary stay apart.
    Soup s;
    addTri(s, {0, 0, 0}, {1000, 0, 0}, {0, 1000, 0});
    // The points round to cells 10 and 11 in spite of the tiny gap. The six lengths are 0.02, two
    // near 500, two of 1000 and one near 1414, and a step of 1.0 means that the upper of the two
    // middle ones is used.
    addTri(s, {10.49, 0, 0}, {10.51, 0, 0}, {0, 500, 0});
    const Topology apart = buildTopology(s, Options{});
    EXPECT_DOUBLE_EQ(apart.weldEps, 1.0);
    EXPECT_EQ(apart.vertices.size(), 6u);

    // Tiny meshes fall back to the least step.
    Soup tiny;
    // An edge of 0.01 would give a step of 1e-5, which is below the floor of 1e-4.
    addTri(tiny, {0, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0});
    EXPECT_EQ(buildTopology(tiny, Options{}).weldEps, 1e-4);
}

TEST(MeshLineArtTopology, LargeSoupsSampleEveryStrideTriangle)
{
    // Equilateral triangles of side 10 or 1000 by a pattern over the
    // triangle index; the weld step reveals which triangles were sampled.
    auto soup = [](std::size_t points, auto isLarge) {
        Soup s;
        s.reserve(points);
        for (std::size_t t = 0; s.size() + 3 <= points; ++t) {
            const double side = isLarge(t) ? 1000.0 : 10.0;
            // Origins 2000 apart keep even triangles of side 1000 clear of their neighbours, so no
            // two of them share a vertex.
            const glm::dvec3 o(double(t) * 2000.0, 0, 0);
            addTri(s, o, o + glm::dvec3(side, 0, 0), o + glm::dvec3(side / 2, side * 0.8660254, 0));
        }
        // 599 999 is not a multiple of three: 199 999 triangles use 599 997 points, and two filler
        // points make up the exact count that decides the stride.
        while (s.size() < points)
            s.push_back({-1, -1, -1});
        return s;
    };
    // 600 000 points: every second triangle, all of which are small.
    EXPECT_NEAR(buildTopology(soup(600000, [](std::size_t t) { return t % 2 == 1; }), Options{}).weldEps, 0.01, 1e-6);
    // 599 999 points: all triangles, three quarters of them small.
    EXPECT_NEAR(buildTopology(soup(599999, [](std::size_t t) { return t % 4 == 0; }), Options{}).weldEps, 0.01, 1e-6);
}

TEST(MeshLineArtTopology, KeptIndicesAndVertexNormals)
{
    const Soup cube = box({0, 0, 0}, {2, 2, 2});
    Options o;
    o.removeHidden = true;
    Topology t = buildTopology(cube, o);
    ASSERT_EQ(t.indices.size(), cube.size());
    // Points that share a cell here are identical, so each index must lead back to exactly the
    // coordinates that went in.
    for (std::size_t i = 0; i < cube.size(); ++i)
        EXPECT_EQ(t.vertices[t.indices[i]], cube[i]);
    EXPECT_TRUE(t.vertexNormals.empty());

    o = Options{};
    o.smoothSilhouettes = true;
    t = buildTopology(cube, o);
    ASSERT_EQ(t.indices.size(), cube.size());
    ASSERT_EQ(t.vertexNormals.size(), 8u);
    for (std::size_t v = 0; v < 8; ++v) {
        // Each corner's normal points outward, away from the centre.
        const glm::dvec3 out = glm::normalize(t.vertices[v] - glm::dvec3(1, 1, 1));
        // Faces are split into two triangles, so a corner may get one or two from a given face and
        // its normal can lean off the exact diagonal. The bound of 0.5 leaves room for that.
        EXPECT_NEAR(glm::length(t.vertexNormals[v]), 1.0, 1e-12);
        EXPECT_GT(glm::dot(t.vertexNormals[v], out), 0.5);
    }
}

TEST(MeshLineArtTopology, BendLinesFollowCurvedRegions)
{
    const double height = 3.0;
    Options o; // spacing 20 degrees
    const Topology tube = buildTopology(cylinder(1, height, 48, false), o);
    const KindCounts k = countKinds(tube);
    // The open tube has 48 edges on each rim, hence 96 boundary edges, and 48 uprights plus 48
    // diagonals, hence 96 smooth ones.
    EXPECT_EQ(k.boundary, 96);
    EXPECT_EQ(k.smooth, 96);
    ASSERT_GT(k.bendLines, 0);

    bool seenBendLine = false;
    // Each line comes in pieces, one per face crossed. As the lines run along the tube, the sum of
    // the pieces' heights divided by the tube's height gives the number of full lines.
    double zExtent = 0.0;
    for (const Edge& e : tube.edges) {
        if (!e.bendLine) {
            EXPECT_FALSE(seenBendLine) << "mesh edges come before bend lines";
            continue;
        }
        seenBendLine = true;
        EXPECT_EQ(e.kind, EdgeClass::Crease);
        EXPECT_FLOAT_EQ(e.angleDeg, 85.0f);
        EXPECT_EQ(e.faceA, e.faceB);
        EXPECT_FALSE(e.smooth);
        EXPECT_GE(e.vertexA, 96u); // added vertices follow the welded ones
        EXPECT_GE(e.vertexB, 96u);
        const glm::dvec3 a = tube.vertices[e.vertexA], b = tube.vertices[e.vertexB];
        // The points lie on flat facets, at most 1 - cos(3.75 degrees), about 0.002, inside the
        // true circle.
        EXPECT_NEAR(std::hypot(a.x, a.y), 1.0, 0.01); // on the tube's surface
        EXPECT_GE(glm::length(b - a), tube.weldEps);
        zExtent += std::abs(b.z - a.z);
    }
    // Lines run the tube's length at 20, 40, … 160 degrees both ways round from
    // the first face, and once more where the two walks meet near 180.
    const double lines = zExtent / height;
    EXPECT_NEAR(lines, std::round(lines), 1e-3);
    EXPECT_GE(std::lround(lines), 16);
    EXPECT_LE(std::lround(lines), 18);

    EXPECT_EQ(countKinds(buildTopology(cylinder(1, height, 48, false), noBendLines())).bendLines, 0);
    // With caps, each side triangle has an edge on a sharp rim, so none of them takes a bend line.
    EXPECT_EQ(countKinds(buildTopology(cylinder(1, height, 48, true), o)).bendLines, 0);
}

// A bend line crossing an edge between two faces meets itself there: both
// faces take the one crossing point, so only points at the tube's open ends
// belong to a single bend-line segment.
TEST(MeshLineArtTopology, BendLinesShareTheirCrossingsAcrossEdges)
{
    const double height = 3.0;
    struct Case
    {
        int segments;
        double spacingDeg;
    };
    for (const Case c : {Case{48, 20.0}, Case{192, 5.0}}) {
        SCOPED_TRACE(c.segments);
        Options o;
        o.bendLineSpacingDeg = c.spacingDeg;
        const Topology tube = buildTopology(cylinder(1, height, c.segments, false), o);
        // Counts how many bend-line segments end at each vertex. Two pieces joined at an edge
        // crossing must name the same vertex index; equal coordinates under two indices would show
        // up as two counts of 1.
        std::vector<int> uses(tube.vertices.size(), 0);
        int lines = 0;
        for (const Edge& e : tube.edges) {
            if (e.bendLine) {
                ++uses[e.vertexA];
                ++uses[e.vertexB];
                ++lines;
            }
        }
        ASSERT_GT(lines, 0);
        int ends = 0;
        for (std::size_t v = 0; v < uses.size(); ++v) {
            if (uses[v] == 0)
                continue;
            const double z = tube.vertices[v].z;
            // A segment shorter than the weld step is dropped, so a line
            // may stop a hair short of the rim.
            const double nearRim = 10 * tube.weldEps;
            const bool atEnd = std::abs(z) < nearRim || std::abs(z - height) < nearRim;
            EXPECT_EQ(uses[v], atEnd ? 1 : 2) << "point " << v << " at z " << z;
            ends += atEnd ? 1 : 0;
        }
        // Makes sure that the loop really met line ends, so the check for single use cannot pass
        // for want of any.
        EXPECT_GT(ends, 0);
    }
}

TEST(MeshLineArtTopology, FlatFacesGetNoBendLines)
{
    // A box whose faces are split into 2 x 2 quads: faces away from the cube
    // edges are flat to all neighbours, yet their corners average in the
    // accumulated bend of faces round the corner.
    Soup subdivided;
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    auto at = [&](double u, double v) {
                        glm::dvec3 p;
                        p[axis] = side ? 2.0 : 0.0;
                        p[(axis + 1) % 3] = u;
                        p[(axis + 2) % 3] = v;
                        return p;
                    };
                    const glm::dvec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                    // The axes follow in cyclic order, so a, b, c, d runs counter-clockwise seen
                    // from the positive side. The opposite side needs the reverse order for its
                    // faces to point outward.
                    if (side)
                        addQuad(subdivided, a, b, c, d);
                    else
                        addQuad(subdivided, a, d, c, b);
                }
    const Topology t = buildTopology(subdivided, Options{});
    // 6 sides of 4 quads make 48 triangles, each of the 12 cube edges is split in two, and the 26
    // vertices are a 3 x 3 x 3 grid without its centre.
    EXPECT_EQ(validFaces(t), 48);
    EXPECT_EQ(countKinds(t).contour, 24);
    EXPECT_EQ(countKinds(t).bendLines, 0);
    EXPECT_EQ(t.vertices.size(), 26u);

    // The shared faces of touching boxes have only non-manifold edges.
    EXPECT_EQ(countKinds(buildTopology(join(box({0, 0, 0}, {1, 1, 1}), box({1, 0, 0}, {2, 1, 1})), Options{}))
                  .bendLines,
              0);
}

TEST(MeshLineArtTopology, AbsurdBendSpacingFinishes)
{
    // A quad bent by 0.002 degrees ending in a flap at 90: the face next to the
    // flap's corner qualifies for small spacings and has corners tens of
    // degrees apart. Tiny or denormal spacings must neither overflow the level
    // count nor run for ever.
    const double t = 0.002 * kPi / 180.0;
    const glm::dvec3 p0(0, 1, 0), p1(1, 1, 0), p2(1, 1 + std::cos(t), std::sin(t)), p3(0, 1 + std::cos(t), std::sin(t));
    Soup folded;
    addQuad(folded, {0, 0, 0}, {1, 0, 0}, p1, p0);
    addQuad(folded, p0, p1, p2, p3);
    addTri(folded, p3, p2, p3 + glm::dvec3(0, 0, 1));
    const Soup tube = cylinder(1, 3, 48, false);
    for (const Soup* soup : std::initializer_list<const Soup*>{&folded, &tube}) {
        for (double spacing : {1e-300, 1e-9, 0.005, 0.01, std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::infinity()}) {
            SCOPED_TRACE(spacing);
            Options o;
            o.bendLineSpacingDeg = spacing;
            const auto start = std::chrono::steady_clock::now();
            const Topology topo = buildTopology(*soup, o);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
            // Ties the number of segments to the size of the mesh: however small the spacing, the
            // total stays within 1024 per triangle.
            EXPECT_LE(countKinds(topo).bendLines, 1024 * int(topo.triangleCount));
            for (const glm::dvec3& v : topo.vertices)
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        }
    }
}

TEST(MeshLineArtTopology, ConcurrentBuildsMatchSequential)
{
    struct Job
    {
        Soup soup;
        Options options;
    };
    Options smooth;
    smooth.smoothSilhouettes = true;
    QList<Job> jobs;
    for (int i = 0; i < 8; ++i) {
        jobs.append({cylinder(1 + i, 2, 24 + 8 * i, i % 2 == 0), Options{}});
        jobs.append({join(box({0, 0, 0}, {1, 1, 1}), box({0.5, 0.5, 0.5}, {2 + i, 2, 2})), smooth});
    }
    std::vector<Topology> expected;
    for (const Job& j : jobs)
        expected.push_back(buildTopology(j.soup, j.options));
    // Sixteen distinct jobs repeated six times give 96 builds, so equal inputs are likely to run
    // side by side. Results come back in input order, which is why i % jobs.size() finds the
    // matching sequential one.
    QList<Job> repeated;
    for (int r = 0; r < 6; ++r)
        repeated.append(jobs);
    const QList<Topology> got = QtConcurrent::blockingMapped(
        repeated, [](const Job& j) { return buildTopology(j.soup, j.options); });
    ASSERT_EQ(got.size(), repeated.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        const Topology& a = got[i];
        const Topology& b = expected[std::size_t(i % jobs.size())];
        ASSERT_EQ(a.vertices, b.vertices);
        ASSERT_EQ(a.vertexNormals, b.vertexNormals);
        ASSERT_EQ(a.edges.size(), b.edges.size());
        for (std::size_t e = 0; e < a.edges.size(); ++e) {
            EXPECT_EQ(a.edges[e].vertexA, b.edges[e].vertexA);
            EXPECT_EQ(a.edges[e].vertexB, b.edges[e].vertexB);
            EXPECT_EQ(a.edges[e].kind, b.edges[e].kind);
        }
    }
}

// A bumpy grid with the faults real soups carry (a repeated triangle, a
// non-finite corner, one that collapses in the weld, a detached piece, a
// trailing point) agrees with a plain weld through an ordered map and a
// plain edge map built face by face; its bend lines follow the mesh edges.
TEST(MeshLineArtTopology, VariedSoupAgreesWithAPlainWeldAndEdgeMap)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr int kColumns = 90, kRows = 60;
    auto at = [](int c, int r) {
        return glm::dvec3(c * 10.0, r * 10.0, 3.0 * std::sin(c * 0.7) * std::cos(r * 0.45) + 0.25 * ((c * 7 + r * 13) % 5));
    };
    Soup soup;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            addQuad(soup, at(c, r), at(c + 1, r), at(c + 1, r + 1), at(c, r + 1));
    addTri(soup, at(3, 3), at(4, 3), at(4, 4));
    addTri(soup, {nan, 0, 0}, at(5, 5), at(6, 5));
    addTri(soup, at(7, 7), at(7, 7) + glm::dvec3(1e-9, 0, 0), at(8, 7));
    addTri(soup, {2000, 2000, 5}, {2010, 2000, 5}, {2000, 2010, 5});
    soup.push_back({-40, -40, -40});
    Options options;
    options.removeHidden = true; // keeps the welded indices
    const Topology t = buildTopology(soup, options);
    const std::size_t triangles = soup.size() / 3;
    ASSERT_EQ(t.triangleCount, triangles);
    ASSERT_EQ(t.indices.size(), soup.size());

    // Finiteness is tested first because clamping lets NaN through. The clamp keeps the quotient
    // inside the range of a 64-bit integer, about 9.22e18, beyond which llround has no defined
    // result.
    auto cell = [&](double c) {
        return std::isfinite(c) ? std::llround(std::clamp(c / t.weldEps, -9.0e18, 9.0e18)) : 0ll;
    };
    std::map<std::tuple<long long, long long, long long>, std::uint32_t> cells;
    std::vector<glm::dvec3> vertices;
    glm::dvec3 lo(std::numeric_limits<double>::max()), hi(std::numeric_limits<double>::lowest());
    auto finite = [](const glm::dvec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    for (std::size_t i = 0; i < soup.size(); ++i) {
        const glm::dvec3& p = soup[i];
        const auto [it, inserted] = cells.emplace(std::make_tuple(cell(p.x), cell(p.y), cell(p.z)), vertices.size());
        // An index is given out at a cell's first appearance and stays fixed. Only the coordinates
        // may change later, once, when a finite point replaces a non-finite one.
        if (inserted)
            vertices.push_back(p);
        else if (!finite(vertices[it->second]) && finite(p))
            vertices[it->second] = p;
        EXPECT_EQ(t.indices[i], it->second) << i;
        // Bounds take in finite points whether or not they belong to a valid face. The trailing
        // point sets the low corner at (-40, -40, -40) and the detached triangle the high one at
        // (2010, 2010, 5).
        if (finite(p)) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    ASSERT_GT(t.vertices.size(), vertices.size());
    // The size check above keeps this from reading past the end of t.vertices. Plain equality
    // works because no NaN is left: (nan, 0, 0) falls into the cell that at(0, 0), the origin, has
    // already opened.
    EXPECT_TRUE(std::equal(vertices.begin(), vertices.end(), t.vertices.begin()));
    EXPECT_EQ(t.boundsMin, lo);
    EXPECT_EQ(t.boundsMax, hi);

    struct Use
    {
        std::vector<std::int32_t> faces;
        // Rank of the edge by first use. The map sorts by vertex pair, so this is what puts the
        // expected edges back in the order in which the faces introduce them.
        std::size_t order = 0;
    };
    std::map<std::pair<std::uint32_t, std::uint32_t>, Use> uses;
    for (std::size_t f = 0; f < triangles; ++f) {
        const std::uint32_t* v = &t.indices[3 * f];
        const glm::dvec3 n = glm::cross(vertices[v[1]] - vertices[v[0]], vertices[v[2]] - vertices[v[0]]);
        // Finiteness is checked on the raw corners, because the welded vertex of a NaN corner may
        // be a finite neighbour and would hide the fault.
        const bool valid = v[0] != v[1] && v[1] != v[2] && v[0] != v[2] && finite(soup[3 * f])
                           && finite(soup[3 * f + 1]) && finite(soup[3 * f + 2]) && glm::length(n) >= 1e-20;
        ASSERT_EQ(t.faceValid[f], valid ? 1 : 0) << f;
        EXPECT_EQ(t.faceNormals[f], valid ? n / glm::length(n) : glm::dvec3(0.0)) << f;
        for (int k = 0; valid && k < 3; ++k) {
            // Sorting the two ends lets both faces find the same entry, whichever way each walks
            // the edge.
            const auto key = std::minmax(v[k], v[(k + 1) % 3]);
            Use& use = uses.try_emplace({key.first, key.second}, Use{{}, uses.size()}).first->second;
            use.faces.push_back(std::int32_t(f));
        }
    }
    std::vector<Edge> expected(uses.size());
    for (const auto& [key, use] : uses) {
        Edge& e = expected[use.order];
        e.vertexA = key.first;
        e.vertexB = key.second;
        e.faceA = use.faces[0];
        e.faceB = use.faces.size() > 1 ? use.faces[1] : -1;
        // One face means an open border, three or more a non-manifold edge. Both keep the default
        // kind and angle, though a second face has already been recorded.
        if (use.faces.size() != 2)
            continue;
        const double d = glm::dot(t.faceNormals[std::size_t(e.faceA)], t.faceNormals[std::size_t(e.faceB)]);
        if (d >= std::cos(options.smoothAngleRad)) {
            e.smooth = true;
        } else {
            // Rounding can push the dot product of two unit normals just past 1, where acos would
            // return NaN. The angle is narrowed to float, so the threshold is too, or a bend right
            // at it could fall on the wrong side.
            e.angleDeg = float(std::acos(std::clamp(d, -1.0, 1.0)) * (180.0 / kPi));
            e.kind = e.angleDeg >= float(options.contourThresholdDeg) ? EdgeClass::Contour : EdgeClass::Crease;
        }
    }
    ASSERT_GT(t.edges.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Edge& a = t.edges[i];
        const Edge& b = expected[i];
        EXPECT_EQ(std::tie(a.vertexA, a.vertexB, a.faceA, a.faceB), std::tie(b.vertexA, b.vertexB, b.faceA, b.faceB));
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.smooth, b.smooth);
        EXPECT_EQ(a.angleDeg, b.angleDeg);
        EXPECT_FALSE(a.bendLine);
    }
    // What follows the mesh edges must be bend lines alone, with both ends on vertices added after
    // the welded ones.
    for (std::size_t i = expected.size(); i < t.edges.size(); ++i) {
        const Edge& e = t.edges[i];
        EXPECT_TRUE(e.bendLine);
        EXPECT_EQ(e.faceA, e.faceB);
        EXPECT_GE(std::min(e.vertexA, e.vertexB), vertices.size());
    }
}
