/*
 * Pins down the exact vertex layout that build and buildEdges produce, and the geometry that
 * follows from it. Triangles come as walls, then top cap, then bottom cap; edges come as
 * horizontal pairs per side, then verticals. The tests index into the soups by these offsets, so a
 * change of order breaks them even when the shape stays right. Other cases check volume, cap area,
 * degenerate outlines and parallel calls.
 */
#include "scene/data/geometry/ExtrusionMesh.h"
#include "tests/scene/data/TriangleSoupFixtures.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <QtConcurrent/QtConcurrentMap>

#include <cmath>
#include <utility>

namespace EM = VRO::ExtrusionMesh;
using VRO::testing::isClosedAndConsistent;
using VRO::testing::signedVolume;
using VRO::testing::Soup;

namespace {

// Shoelace sum over the sides, with the modulo joining the last point to the first. The absolute
// value makes the result independent of winding: kLShape gives 6 / 2 = 3 in either direction.
double polygonArea(const QList<QPointF> &pts)
{
    double s = 0.0;
    for (qsizetype i = 0; i < pts.size(); ++i) {
        const QPointF &p = pts[i];
        const QPointF &q = pts[(i + 1) % pts.size()];
        s += p.x() * q.y() - q.x() * p.y();
    }
    return std::abs(s) / 2.0;
}

// z-component of the doubled area of triangle t, signed: positive faces +z.
double facingZ(const Soup &soup, std::size_t t)
{
    return glm::cross(soup[3 * t + 1] - soup[3 * t], soup[3 * t + 2] - soup[3 * t]).z;
}

// Runs counter-clockwise from (r, 0) and turns by 360/n degrees at each corner, which the vertical
// edge cases rely on: 60 for a hexagon, 15 for a 24-gon.
QList<QPointF> regularPolygon(int n, double r = 1.0)
{
    QList<QPointF> pts;
    for (int i = 0; i < n; ++i)
        pts.append({r * std::cos(2 * M_PI * i / n), r * std::sin(2 * M_PI * i / n)});
    return pts;
}

const QList<QPointF> kSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// Counter-clockwise, with its one reflex corner at index 1, the point (1, 1).
const QList<QPointF> kLShape{{2, 1}, {1, 1}, {1, 2}, {0, 2}, {0, 0}, {2, 0}};

void expectSoup(const Soup &actual, std::size_t offset, const Soup &expected)
{
    // A failed ASSERT leaves only this helper, not the calling test; it keeps the loop from
    // reading past the end of actual.
    ASSERT_GE(actual.size(), offset + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[offset + i], expected[i]) << "vertex " << offset + i;
}

} // namespace

TEST(ExtrusionMesh, UnitSquareGivesWallsThenTopThenBottom)
{
    const Soup mesh = EM::build(kSquare, 0, 2, true);
    ASSERT_EQ(mesh.size(), 36u);
    expectSoup(mesh, 0, {{0, 0, 0}, {1, 0, 0}, {1, 0, 2}, {0, 0, 0}, {1, 0, 2}, {0, 0, 2}});
    // The top cap starts at 4 walls * 6 = 24 and the bottom cap 6 vertices later. The bottom
    // repeats the top's triangles with the second and third vertex swapped, which turns them to
    // face down.
    expectSoup(mesh, 24, {{0, 1, 2}, {0, 0, 2}, {1, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}});
    expectSoup(mesh, 30, {{0, 1, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});

    const Soup edges = EM::buildEdges(kSquare, 0, 2, true);
    // Each of the 4 sides gives a top and a bottom segment, 16 vertices in all; the 4 verticals
    // add 8 and start at offset 16.
    ASSERT_EQ(edges.size(), 24u);
    expectSoup(edges, 0, {{0, 0, 2}, {1, 0, 2}, {0, 0, 0}, {1, 0, 0}});
    expectSoup(edges, 16, {{0, 0, 0}, {0, 0, 2}, {1, 0, 0}, {1, 0, 2}});
}

TEST(ExtrusionMesh, ClockwiseOutlineIsReversedForTrianglesOnly)
{
    const QList<QPointF> clockwise{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    const Soup mesh = EM::build(clockwise, 0, 2, true);
    ASSERT_EQ(mesh.size(), 36u);
    // Reversed, the outline starts at its last point (1, 0), so the first wall runs from there to
    // (1, 1). The edges below still start with the given side, (0, 0) to (0, 1).
    expectSoup(mesh, 0, {{1, 0, 0}, {1, 1, 0}, {1, 1, 2}});
    EXPECT_TRUE(isClosedAndConsistent(mesh));
    EXPECT_NEAR(signedVolume(mesh), 2.0, 1e-12);

    const Soup edges = EM::buildEdges(clockwise, 0, 2, true);
    expectSoup(edges, 0, {{0, 0, 2}, {0, 1, 2}});
}

TEST(ExtrusionMesh, CapsOfConcaveAndDegenerateOutlines)
{
    // Top-cap triangles are written in triple order, so the cap can be read
    // back as triples of outline points.
    struct Case
    {
        const char *name;
        QList<QPointF> outline;
        std::size_t wallVertices;
        std::vector<std::array<int, 3>> triples;
    };
    // Walls take 6 vertices per outline point, even where a repeated point makes a side of zero
    // length: 5 points give 30. Caps likewise keep n - 2 triangles when some or all have no area.
    const std::vector<Case> cases{
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, 18, {{0, 1, 2}}},
        {"L-shape with notch", kLShape, 36, {{5, 0, 1}, {1, 2, 3}, {1, 3, 4}, {1, 4, 5}}},
        {"repeated point falls back to a fan",
         {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}},
         30,
         {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
        {"collinear points fan", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 30, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Soup mesh = EM::build(c.outline, 0, 1, true);
        // Each triple occurs in both caps, hence 2 * 3 vertices. For the L, 36 + 6 * 4 = 60.
        ASSERT_EQ(mesh.size(), c.wallVertices + 6 * c.triples.size());
        for (std::size_t t = 0; t < c.triples.size(); ++t)
            for (int k = 0; k < 3; ++k) {
                const QPointF &p = c.outline[c.triples[t][std::size_t(k)]];
                EXPECT_EQ(mesh[c.wallVertices + 3 * t + std::size_t(k)], glm::dvec3(p.x(), p.y(), 1.0));
            }
    }
}

TEST(ExtrusionMesh, ClosedOutlinesGiveClosedOutwardPrisms)
{
    const QList<QPointF> star = [] {
        QList<QPointF> pts;
        for (int i = 0; i < 10; ++i) {
            // Alternating radii make every odd point a reflex corner.
            const double r = i % 2 ? 0.4 : 1.0;
            pts.append({r * std::cos(M_PI * i / 5), r * std::sin(M_PI * i / 5)});
        }
        return pts;
    }();
    QList<QPointF> reversedL = kLShape;
    std::reverse(reversedL.begin(), reversedL.end());
    const QList<QPointF> comb{{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};

    const std::vector<std::pair<const char *, QList<QPointF>>> outlines{
        {"square", kSquare}, {"L", kLShape}, {"L clockwise", reversedL}, {"star", star},
        {"comb", comb},      {"24-gon", regularPolygon(24)}};
    for (const auto &[name, outline] : outlines) {
        SCOPED_TRACE(name);
        const double area = polygonArea(outline);
        const Soup up = EM::build(outline, 1.5, 2.0, true);
        EXPECT_TRUE(isClosedAndConsistent(up));
        EXPECT_NEAR(signedVolume(up), 2.0 * area, 1e-9);

        // Caps cover exactly the outline: no overlap and no notch filled.
        const std::size_t walls = 6 * std::size_t(outline.size());
        // walls counts vertices, so walls / 3 is the index of the first cap triangle. For the
        // square that is 24 / 3 = 8: triangles 8 and 9 are the top, 10 and 11 the bottom.
        const std::size_t capTriangles = std::size_t(outline.size()) - 2;
        double top = 0.0;
        for (std::size_t t = 0; t < capTriangles; ++t) {
            const double z = facingZ(up, walls / 3 + t);
            EXPECT_GT(z, 0.0);
            // facingZ is twice the area. As every triangle must face up, overlaps cannot cancel
            // out in the sum.
            top += z / 2.0;
            EXPECT_LT(facingZ(up, walls / 3 + capTriangles + t), 0.0);
        }
        EXPECT_NEAR(top, area, 1e-9);

        // A negative height extrudes downwards without changing the winding, so the mesh stays
        // closed but is inside out and its volume is negative. Vertex 2 is on the far end of the
        // first wall, at 1.5 - 2.0 = -0.5.
        const Soup down = EM::build(outline, 1.5, -2.0, true);
        EXPECT_TRUE(isClosedAndConsistent(down));
        EXPECT_NEAR(signedVolume(down), -2.0 * area, 1e-9);
        EXPECT_EQ(down[2].z, -0.5);
    }
}

TEST(ExtrusionMesh, VerticalEdgesAtTurnsSharperThanTwentyDegrees)
{
    const double turn10 = 10.0 * M_PI / 180.0;
    struct Case
    {
        const char *name;
        QList<QPointF> outline;
        bool closed;
        std::size_t horizontal;
        std::vector<int> verticalAt;
    };
    // The ends of an open line get a vertical edge whatever the angle. Neither copy of a repeated
    // point gets one, though the outline turns there, while its zero-length side still counts as
    // horizontal. A closed pair has one side, not a second one running back.
    const std::vector<Case> cases{
        {"open 90° turn", {{0, 0}, {1, 0}, {1, 1}}, false, 2, {0, 1, 2}},
        {"open 10° turn", {{0, 0}, {1, 0}, {1 + std::cos(turn10), std::sin(turn10)}}, false, 2, {0, 2}},
        {"hexagon", regularPolygon(6), true, 6, {0, 1, 2, 3, 4, 5}},
        {"24-gon", regularPolygon(24), true, 24, {}},
        {"repeated point", {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 5, {0, 3, 4}},
        {"closed pair", {{0, 0}, {3, 0}}, true, 1, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Soup edges = EM::buildEdges(c.outline, -1, 3, c.closed);
        // A side adds two segments and a vertical one: the open 90° turn gives 4 * 2 + 2 * 3 = 14
        // vertices.
        ASSERT_EQ(edges.size(), 4 * c.horizontal + 2 * c.verticalAt.size());
        for (std::size_t i = 0; i < c.verticalAt.size(); ++i) {
            const QPointF &p = c.outline[c.verticalAt[i]];
            // Verticals follow in outline order, each from the base at -1 up to -1 + 3 = 2.
            EXPECT_EQ(edges[4 * c.horizontal + 2 * i], glm::dvec3(p.x(), p.y(), -1));
            EXPECT_EQ(edges[4 * c.horizontal + 2 * i + 1], glm::dvec3(p.x(), p.y(), 2));
        }
    }
}

TEST(ExtrusionMesh, DegenerateInput)
{
    const QList<QPointF> onePoint{{1, 1}};
    EXPECT_TRUE(EM::build({}, 0, 1, true).empty());
    EXPECT_TRUE(EM::build(onePoint, 0, 1, true).empty());
    EXPECT_TRUE(EM::buildEdges(onePoint, 0, 1, false).empty());
    EXPECT_TRUE(EM::build(kSquare, 3, 0.0, true).empty());
    // Negative zero compares equal to zero, so it must count as no height too.
    EXPECT_TRUE(EM::buildEdges(kSquare, 3, -0.0, true).empty());

    // Two points: one wall, no caps, whether closed or not.
    const QList<QPointF> pair{{0, 0}, {3, 0}};
    EXPECT_EQ(EM::build(pair, 0, 1, true).size(), 6u);
    EXPECT_EQ(EM::build(pair, 0, 1, false).size(), 6u);
    // An open polyline gets walls only, facing right of the walking direction.
    const Soup open = EM::build({{0, 0}, {1, 0}, {1, 1}}, 0, 1, false);
    ASSERT_EQ(open.size(), 12u);
    // The first side runs along +x, so its right is -y. This is also the outward side of a
    // counter-clockwise outline.
    EXPECT_LT(glm::cross(open[1] - open[0], open[2] - open[0]).y, 0.0);

    // Non-finite coordinates neither hang nor crash the ear clipping.
    const Soup odd = EM::build({{0, 0}, {NAN, 0}, {1, INFINITY}, {0, 1}}, 0, 1, true);
    // Only the size is compared, since NaN is unequal even to itself: 4 walls of 6 vertices, and
    // two caps of 2 triangles each.
    EXPECT_EQ(odd.size(), 24u + 12u);
}

TEST(ExtrusionMesh, ConcurrentCallsMatchSequentialOnes)
{
    QList<QList<QPointF>> outlines;
    // Gives 64 outlines: odd i a polygon of i corners and radius i, even i the L, so that
    // neighbouring calls differ in size and shape.
    for (int i = 3; i < 67; ++i)
        outlines.append(i % 2 ? regularPolygon(i, i) : kLShape);
    auto run = [](const QList<QPointF> &o) { return std::make_pair(EM::build(o, 0, 5, true), EM::buildEdges(o, 0, 5, true)); };
    // blockingMapped waits for all calls and keeps the input order, so result i belongs to outline
    // i. The comparison is exact: the same input must give identical coordinates on any thread.
    const auto parallel = QtConcurrent::blockingMapped<QList<std::pair<Soup, Soup>>>(outlines, run);
    ASSERT_EQ(parallel.size(), outlines.size());
    for (qsizetype i = 0; i < outlines.size(); ++i)
        EXPECT_EQ(parallel[i], run(outlines[i]));
}
