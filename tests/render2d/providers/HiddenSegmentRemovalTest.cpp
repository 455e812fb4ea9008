#include "render2d/providers/HiddenSegmentRemoval.h"
#include "render2d/providers/MeshPartClassification.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;

namespace {

using Geometry = Renderable2D::ProjectedGeometry;
using Segment = Geometry::Segment;

Segment seg(float x0, float y0, float z0, float x1, float y1, float z1)
{
    Segment s;
    s.x0 = x0;
    s.y0 = y0;
    s.z0 = z0;
    s.x1 = x1;
    s.y1 = y1;
    s.z1 = z1;
    s.width = 0.605f;
    s.color = QColor(1, 2, 3);
    s.primary = true;
    return s;
}

// The square (0, 0)–(1000, 1000) at height z, two triangles.
Geometry squareAt(float z)
{
    Geometry g;
    g.faceVertices = {{0, 0, z}, {1000, 0, z}, {1000, 1000, z}, {0, 1000, z}};
    g.faceIndices = {0, 1, 2, 0, 2, 3};
    return g;
}

struct Piece
{
    float x0, y0, x1, y1;
};

} // namespace

TEST(HiddenSegmentRemoval, SegmentsLoseExactlyTheStretchesUnderFaces)
{
    struct Case
    {
        const char *name;
        Segment segment;
        QList<Piece> kept;
    };
    const Case cases[] = {
        {"on the face", seg(0, 0, 10, 1000, 0, 10), {{0, 0, 1000, 0}}},
        {"within the tolerance", seg(100, 100, 9.9995f, 900, 900, 9.9995f), {{100, 100, 900, 900}}},
        {"below", seg(100, 100, 9, 900, 900, 9), {}},
        {"above", seg(100, 100, 11, 900, 900, 11), {{100, 100, 900, 900}}},
        {"outside", seg(2000, 0, 0, 3000, 0, 0), {{2000, 0, 3000, 0}}},
        {"through the middle", seg(-500, 500, 0, 1500, 500, 0), {{-500, 500, 0, 500}, {1000, 500, 1500, 500}}},
        {"zero length hidden", seg(500, 500, 0, 500, 500, 0), {}},
        {"zero length visible", seg(500, 500, 20, 500, 500, 20), {{500, 500, 500, 500}}},
    };
    for (const Case &c : cases) {
        Geometry g = squareAt(10);
        g.segments = {c.segment};
        removeHiddenSegments(g);
        ASSERT_EQ(g.segments.size(), c.kept.size()) << c.name;
        for (qsizetype i = 0; i < c.kept.size(); ++i) {
            const Segment &s = g.segments[i];
            EXPECT_NEAR(s.x0, c.kept[i].x0, 1e-3) << c.name;
            EXPECT_NEAR(s.y0, c.kept[i].y0, 1e-3) << c.name;
            EXPECT_NEAR(s.x1, c.kept[i].x1, 1e-3) << c.name;
            EXPECT_NEAR(s.y1, c.kept[i].y1, 1e-3) << c.name;
            EXPECT_EQ(s.color, QColor(1, 2, 3));
            EXPECT_FLOAT_EQ(s.width, 0.605f);
            EXPECT_TRUE(s.primary);
        }
        EXPECT_EQ(g.faceIndices.size(), 6) << c.name;
    }
}

TEST(HiddenSegmentRemoval, PieceCountFollowsLengthWithinItsBounds)
{
    // A face covering one piece (k of n) hides exactly that piece: the
    // pieces are 1/n of the segment whatever its length.
    struct Case
    {
        float length;
        int pieces;
    };
    const Case cases[] = {{1200, 12}, {2000, 20}, {200000, 1024}, {5, 12}};
    for (const Case &c : cases) {
        Geometry g;
        const float step = c.length / c.pieces;
        const int k = c.pieces / 2;
        const float a = (k + 0.05f) * step, b = (k + 0.95f) * step;
        g.faceVertices = {{a, -10, 5}, {b, -10, 5}, {b, 10, 5}, {a, 10, 5}};
        g.faceIndices = {0, 1, 2, 0, 2, 3};
        g.segments = {seg(0, 0, 0, c.length, 0, 0)};
        removeHiddenSegments(g);
        ASSERT_EQ(g.segments.size(), 2) << c.length;
        EXPECT_NEAR(g.segments[0].x1, k * step, 1e-3 * step) << c.length;
        EXPECT_NEAR(g.segments[1].x0, (k + 1) * step, 1e-3 * step) << c.length;
        EXPECT_FLOAT_EQ(g.segments[1].x1, c.length);
    }
}

TEST(HiddenSegmentRemoval, DamagedGeometryIsLeftAloneOrSkipped)
{
    Geometry noFaces;
    noFaces.segments = {seg(0, 0, 0, 10, 0, 0)};
    removeHiddenSegments(noFaces);
    EXPECT_EQ(noFaces.segments.size(), 1);

    Geometry stray = squareAt(10);
    stray.faceIndices = {0, 1, 2, 0, 2, 3, 1, 2}; // a trailing pair is no triangle
    stray.faceIndices.append({0, 99, 2});         // names no vertex
    stray.segments = {seg(900, 100, 0, 900, 100, 0), seg(-5, -5, 0, -6, -6, 0)};
    removeHiddenSegments(stray);
    EXPECT_EQ(stray.segments.size(), 1);

    Geometry nan = squareAt(10);
    const float q = std::nanf("");
    nan.segments = {seg(q, 0, 0, 10, 0, 0)};
    removeHiddenSegments(nan); // no crash, no hang
    EXPECT_LE(nan.segments.size(), 1);
}

TEST(HiddenSegmentRemoval, StackedFacesStopAtTheTestBudget)
{
    // Squares stacked on one spot, the way many placements of one model
    // land: every sample of every segment meets all of them.
    Geometry stack;
    for (int level = 0; level < 400; ++level) {
        const quint32 base = quint32(stack.faceVertices.size());
        const float z = float(level);
        stack.faceVertices.append({{0, 0, z}, {1000, 0, z}, {1000, 1000, z}, {0, 1000, z}});
        stack.faceIndices.append({base, base + 1, base + 2, base, base + 2, base + 3});
        stack.segments.append(seg(100, 100 + level, z, 900, 100 + level, z));
    }
    struct Row
    {
        const char *name;
        std::size_t budget;
        bool whole;
    };
    const Row rows[] = {{"the default budget", kMaxHiddenSegmentTests, true}, {"a budget of 100000 tests", 100000, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Geometry g = stack;
        EXPECT_EQ(removeHiddenSegments(g, row.budget), row.whole);
        if (row.whole) {
            // Only the top square's own segment is not under a face.
            ASSERT_EQ(g.segments.size(), 1);
            EXPECT_EQ(g.segments[0].z0, 399.0f);
            continue;
        }
        // What the budget did not reach is kept whole and in order.
        ASSERT_GE(g.segments.size(), 2);
        ASSERT_LT(g.segments.size(), stack.segments.size() + 1);
        const qsizetype tail = g.segments.size() - 1;
        EXPECT_EQ(g.segments[tail].y0, stack.segments.last().y0);
        EXPECT_EQ(g.segments[tail].x0, 100.0f);
        EXPECT_EQ(g.segments[tail].x1, 900.0f);
        EXPECT_EQ(g.faceIndices, stack.faceIndices);
    }
}

namespace {

// A square body seen from above whose widest ring (±2000, height 300) lies
// below its top (±1500, height 600): the sloped band between them covers the
// ring's inner side, as the upper half of a round head covers its equator.
Geometry bulgingBody()
{
    Geometry g;
    g.faceVertices = {{-2000, -2000, 300}, {2000, -2000, 300}, {2000, 2000, 300}, {-2000, 2000, 300},
                      {-1500, -1500, 600}, {1500, -1500, 600}, {1500, 1500, 600}, {-1500, 1500, 600}};
    g.faceIndices = {4, 5, 6, 4, 6, 7};
    for (quint32 i = 0; i < 4; ++i) {
        const quint32 j = (i + 1) % 4;
        g.faceIndices.append({i, j, 4 + j, i, 4 + j, 4 + i});
    }
    return g;
}

} // namespace

TEST(SymbolOutline, StretchesAlongTheOuterEdgeBecomeTheOutlineOverTheFaces)
{
    struct Lifted
    {
        float x0, x1, z0, z1;
        bool outline;
    };
    Segment detail = seg(-2000, -2000, 300, 2000, -2000, 300);
    detail.primary = false;
    struct Case
    {
        const char *name;
        Segment segment;
        QList<Lifted> pieces;
    };
    const Case cases[] = {
        {"the widest ring, below the top", seg(-2000, -2000, 300, 2000, -2000, 300), {{-2000, 2000, 600, 600, true}}},
        {"a detail line along the edge", detail, {{-2000, 2000, 600, 600, true}}},
        {"a line under the top", seg(-1000, 0, 100, 1000, 0, 100), {{-1000, 1000, 100, 100, false}}},
        {"a line running out of the body",
         seg(0, 0, 100, 4000, 0, 100),
         {{0, 2000, 100, 100, false}, {2000, 4000, 600, 600, true}}},
        {"a line off the body", seg(3000, 0, 50, 3000, 500, 50), {{3000, 3000, 600, 600, true}}},
        {"an edge above the top keeps its height",
         seg(-2000, 2000, 900, 2000, 2000, 900),
         {{-2000, 2000, 900, 900, true}}},
        {"a point", seg(0, 0, 10, 0, 0, 10), {{0, 0, 10, 10, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = bulgingBody();
        g.segments = {c.segment};
        EXPECT_TRUE(liftOuterOutline(g));
        ASSERT_EQ(g.segments.size(), c.pieces.size());
        for (qsizetype i = 0; i < c.pieces.size(); ++i) {
            const Segment &s = g.segments[i];
            const Lifted &e = c.pieces[i];
            EXPECT_NEAR(s.x0, e.x0, 1e-3);
            EXPECT_NEAR(s.x1, e.x1, 1e-3);
            EXPECT_FLOAT_EQ(s.z0, e.z0);
            EXPECT_FLOAT_EQ(s.z1, e.z1);
            EXPECT_EQ(s.color, QColor(1, 2, 3));
            EXPECT_FLOAT_EQ(s.width, e.outline ? kSymbolOutlineInkPx : c.segment.width);
            EXPECT_EQ(s.primary, e.outline || c.segment.primary);
        }
        EXPECT_EQ(g.faceIndices, bulgingBody().faceIndices);
    }
}

TEST(SymbolOutline, DamagedGeometryKeepsItsLinesAndTheBudgetHolds)
{
    const QList<Segment> rim = {seg(-2000, -2000, 300, 2000, -2000, 300)};
    Geometry noFaces;
    noFaces.segments = rim;
    EXPECT_TRUE(liftOuterOutline(noFaces));
    EXPECT_EQ(noFaces.segments[0].z0, 300.0f);

    Geometry stray = bulgingBody();
    stray.faceIndices = {0, 99, 2, 1, 2}; // names no vertex, then no whole triangle
    stray.segments = rim;
    EXPECT_TRUE(liftOuterOutline(stray));
    EXPECT_EQ(stray.segments.size(), 1);
    EXPECT_EQ(stray.segments[0].z0, 300.0f);

    const float q = std::nanf(""), inf = INFINITY;
    Geometry bad = bulgingBody();
    bad.segments = {seg(q, 0, 0, 10, 0, 0), seg(0, 0, 0, inf, 0, 0), rim[0]};
    EXPECT_TRUE(liftOuterOutline(bad));
    ASSERT_EQ(bad.segments.size(), 3);
    EXPECT_TRUE(std::isnan(bad.segments[0].x0));
    EXPECT_EQ(bad.segments[1].x1, inf);
    EXPECT_EQ(bad.segments[2].z0, 600.0f);

    // Out of tests: what was not reached stays as it was, in order.
    Geometry many = bulgingBody();
    for (int i = 0; i < 50; ++i)
        many.segments.append(rim[0]);
    EXPECT_FALSE(liftOuterOutline(many, 200));
    ASSERT_EQ(many.segments.size(), 50);
    EXPECT_EQ(many.segments.last().z0, 300.0f);
    EXPECT_FLOAT_EQ(many.segments.last().width, 0.605f);
}
