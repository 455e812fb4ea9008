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

// The stretches of plan the outline covers on the line y = at (or x = at),
// merged, from the segments that run along it.
QList<std::pair<float, float>> coverAlong(const QList<Segment> &outline, bool horizontal, float at)
{
    QList<std::pair<float, float>> spans;
    for (const Segment &s : outline) {
        const float u0 = horizontal ? s.y0 : s.x0, u1 = horizontal ? s.y1 : s.x1;
        if (std::abs(u0 - at) > 0.01f || std::abs(u1 - at) > 0.01f)
            continue;
        const float a = horizontal ? s.x0 : s.y0, b = horizontal ? s.x1 : s.y1;
        spans.append({std::min(a, b), std::max(a, b)});
    }
    std::sort(spans.begin(), spans.end());
    QList<std::pair<float, float>> merged;
    for (const auto &span : spans) {
        if (!merged.isEmpty() && span.first <= merged.last().second + 0.01f)
            merged.last().second = std::max(merged.last().second, span.second);
        else
            merged.append(span);
    }
    return merged;
}

// Every outline segment's two ends lie on one of the given lines.
bool onlyAlong(const QList<Segment> &outline, const QList<std::pair<bool, float>> &lines)
{
    return std::all_of(outline.cbegin(), outline.cend(), [&](const Segment &s) {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const std::pair<bool, float> &l) {
            const float u0 = l.first ? s.y0 : s.x0, u1 = l.first ? s.y1 : s.x1;
            return std::abs(u0 - l.second) <= 0.01f && std::abs(u1 - l.second) <= 0.01f;
        });
    });
}

Geometry squares(const QList<QRectF> &rects, float z)
{
    Geometry g;
    for (const QRectF &r : rects) {
        const quint32 b = quint32(g.faceVertices.size());
        const float x0 = float(r.left()), x1 = float(r.right()), y0 = float(r.top()), y1 = float(r.bottom());
        g.faceVertices.append({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}});
        g.faceIndices.append({b, b + 1, b + 2, b, b + 2, b + 3});
    }
    return g;
}

} // namespace

TEST(SymbolOutline, TheOutlineIsTheOuterEdgeOfTheTopViewOverEveryFace)
{
    const QColor ink(0xB4, 0x83, 0x8F);
    Geometry g = bulgingBody();
    // The body's own line art: the widest ring under the band, a line under the top.
    g.segments = {seg(-2000, -2000, 300, 2000, -2000, 300), seg(-1000, 0, 100, 1000, 0, 100)};
    EXPECT_TRUE(appendSymbolOutline(g, ink));
    // The ring gives way to the outline over it; the inner line stays as it was.
    ASSERT_GT(g.segments.size(), 1);
    EXPECT_EQ(g.segments[0].y0, 0.0f);
    EXPECT_EQ(g.segments[0].z0, 100.0f);
    EXPECT_FLOAT_EQ(g.segments[0].width, 0.605f);
    const QList<Segment> outline = g.segments.mid(1);
    for (const Segment &s : outline) {
        EXPECT_EQ(s.z0, 600.0f);
        EXPECT_EQ(s.z1, 600.0f);
        EXPECT_FLOAT_EQ(s.width, kSymbolOutlineInkPx);
        EXPECT_EQ(s.color, ink);
        EXPECT_TRUE(s.primary);
    }
    // All four sides, whole, and nothing inside.
    const QList<std::pair<float, float>> whole = {{-2000.0f, 2000.0f}};
    EXPECT_EQ(coverAlong(outline, true, -2000), whole);
    EXPECT_EQ(coverAlong(outline, true, 2000), whole);
    EXPECT_EQ(coverAlong(outline, false, -2000), whole);
    EXPECT_EQ(coverAlong(outline, false, 2000), whole);
    EXPECT_TRUE(onlyAlong(outline, {{true, -2000}, {true, 2000}, {false, -2000}, {false, 2000}}));
    EXPECT_EQ(g.faceIndices, bulgingBody().faceIndices);

    struct Case
    {
        const char *name;
        QList<QRectF> faces;
        QList<std::pair<bool, float>> lines;
    };
    const Case cases[] = {
        // Parts overlapping: only their union's edge.
        {"two overlapping parts", {QRectF(0, 0, 1000, 1000), QRectF(500, 0, 1000, 1000)},
         {{true, 0}, {true, 1000}, {false, 0}, {false, 1500}}},
        // A frame around an opening: the opening's edge is an edge of the top view too.
        {"a frame", {QRectF(0, 0, 1000, 300), QRectF(0, 700, 1000, 300), QRectF(0, 300, 300, 400),
                     QRectF(700, 300, 300, 400)},
         {{true, 0}, {true, 1000}, {false, 0}, {false, 1000}, {true, 300}, {true, 700}, {false, 300}, {false, 700}}},
    };
    // Lines of the art across the edge, off the faces and along the edge:
    // only the stretch along the edge gives way to the outline.
    Geometry out = squares({QRectF(0, 0, 1000, 1000)}, 5);
    out.segments = {seg(500, 500, 5, 1500, 500, 5), seg(-400, 100, 5, -100, 100, 5), seg(0, 200, 5, 0, 800, 5)};
    EXPECT_TRUE(appendSymbolOutline(out, ink));
    ASSERT_GE(out.segments.size(), 3);
    EXPECT_EQ(out.segments[0].x0, 500.0f);
    EXPECT_EQ(out.segments[0].x1, 1500.0f);
    EXPECT_EQ(out.segments[1].x0, -400.0f);
    EXPECT_EQ(out.segments[1].x1, -100.0f);
    EXPECT_FLOAT_EQ(out.segments[1].width, 0.605f);
    EXPECT_FLOAT_EQ(out.segments[2].width, kSymbolOutlineInkPx);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Geometry r = squares(c.faces, 5);
        EXPECT_TRUE(appendSymbolOutline(r, ink));
        EXPECT_FALSE(r.segments.isEmpty());
        EXPECT_TRUE(onlyAlong(r.segments, c.lines));
    }
    Geometry frame = squares(cases[1].faces, 5);
    appendSymbolOutline(frame, ink);
    // The opening's edges run whole from corner to corner, though they cross
    // the bars' edges halfway.
    for (const auto &[horizontal, at] : {std::pair{true, 300.0f}, std::pair{false, 700.0f}}) {
        const QList<std::pair<float, float>> spans = coverAlong(frame.segments, horizontal, at);
        ASSERT_EQ(spans.size(), 1);
        EXPECT_NEAR(spans[0].first, 300, 0.1);
        EXPECT_NEAR(spans[0].second, 700, 0.1);
    }
}

TEST(SymbolOutline, DamagedFacesAddNoOutlineAndTheBudgetHolds)
{
    const QColor ink(Qt::black);
    Geometry noFaces;
    noFaces.segments = {seg(0, 0, 0, 10, 0, 0)};
    EXPECT_TRUE(appendSymbolOutline(noFaces, ink));
    EXPECT_EQ(noFaces.segments.size(), 1);

    const float q = std::nanf(""), inf = INFINITY;
    struct Case
    {
        const char *name;
        Geometry faces;
    };
    Geometry stray = squareAt(10);
    stray.faceIndices = {0, 99, 2, 1, 2}; // names no vertex, then no whole triangle
    Geometry edgeOn;
    edgeOn.faceVertices = {{0, 0, 0}, {1000, 0, 0}, {2000, 0, 500}};
    edgeOn.faceIndices = {0, 1, 2};
    Geometry nan;
    nan.faceVertices = {{0, 0, 0}, {q, 0, 0}, {0, 1000, 0}};
    nan.faceIndices = {0, 1, 2};
    Geometry infinite;
    infinite.faceVertices = {{0, 0, 0}, {inf, 0, 0}, {0, 1000, 0}};
    infinite.faceIndices = {0, 1, 2};
    const Case cases[] = {{"indices naming no vertex", stray},
                          {"a face seen edge-on", edgeOn},
                          {"a corner that is no number", nan},
                          {"a corner at infinity", infinite}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = c.faces;
        appendSymbolOutline(g, ink); // no crash, no hang
        EXPECT_TRUE(g.segments.isEmpty());
    }

    // Out of tests: the outline found so far, and the geometry's own lines kept.
    Geometry many;
    for (int i = 0; i < 200; ++i)
        many.faceVertices.append({{float(i * 2000), 0, 0}, {float(i * 2000 + 1000), 0, 0}, {float(i * 2000), 1000, 0}});
    for (quint32 i = 0; i < 600; ++i)
        many.faceIndices.append(i);
    many.segments = {seg(100, 100, 0, 200, 200, 0)};
    qsizetype previous = 0;
    bool partial = false;
    for (std::size_t budget : {std::size_t(100), std::size_t(1000), std::size_t(10000), std::size_t(100000)}) {
        SCOPED_TRACE(budget);
        Geometry g = many;
        const bool whole = appendSymbolOutline(g, ink, budget);
        ASSERT_FALSE(g.segments.isEmpty());
        EXPECT_EQ(g.segments.first().x1, 200.0f);
        EXPECT_GE(g.segments.size(), previous);
        EXPECT_EQ(whole, g.segments.size() == 1 + 3 * 200);
        partial = partial || (!whole && g.segments.size() > 1);
        previous = g.segments.size();
    }
    EXPECT_TRUE(partial);
    Geometry all = many;
    EXPECT_TRUE(appendSymbolOutline(all, ink));
    EXPECT_EQ(all.segments.size(), 1 + 3 * 200);
}
