// Hidden-line line art of triangle meshes seen along a view direction.
#include "scene/data/geometry/MeshLineArt.h"
#include "scene/data/geometry/ProjectedOccluder.h"
#include "tests/scene/data/TriangleSoupFixtures.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrent>

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <random>

using namespace VRO::MeshLineArt;
using namespace VRO::testing;

namespace {

constexpr double kPi = std::numbers::pi;
// The view looks down the z axis, so a greater z is nearer to the viewer and hides what lies below
// it.
const glm::dvec3 kDown(0, 0, -1);

// Each segment adds one side quad and a triangle in each cap, with the bottom one wound the other
// way so that it faces down. The last segment ends at the angle 2 pi, whose computed sine is not
// exactly 0, so the points at the seam can differ in their last bits from the first ones.
Soup cylinder(double r, double h, int segments)
{
    Soup s;
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2 * kPi * i / segments, a1 = 2 * kPi * (i + 1) / segments;
        const glm::dvec3 b0(r * std::cos(a0), r * std::sin(a0), 0), b1(r * std::cos(a1), r * std::sin(a1), 0);
        const glm::dvec3 up(0, 0, h);
        addQuad(s, b0, b1, b1 + up, b0 + up);
        addTri(s, glm::dvec3(0, 0, 0), b1, b0);
        addTri(s, up, b0 + up, b1 + up);
    }
    return s;
}

// Latitude-longitude sphere with outward faces; an even ring count puts a
// ring of vertices on the equator.
Soup sphere(glm::dvec3 c, double r, int rings, int segments)
{
    auto at = [&](int i, int j) {
        const double t = kPi * i / rings, p = 2 * kPi * j / segments;
        return c + r * glm::dvec3(std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t));
    };
    Soup s;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const glm::dvec3 a = at(i, j), b = at(i + 1, j), cc = at(i + 1, j + 1), d = at(i, j + 1);
            // In the last ring b and cc both fall on the south pole, and in the first ring a and d
            // both fall on the north pole. Leaving out those triangles keeps faces without area
            // out of the ball.
            if (i != rings - 1)
                addTri(s, a, b, cc);
            if (i != 0)
                addTri(s, a, cc, d);
        }
    return s;
}

Soup translated(Soup s, glm::dvec3 by)
{
    for (glm::dvec3& p : s)
        p += by;
    return s;
}

// A kind without segments has no entry: at() then throws, while [] on the returned map gives 0.
std::map<EdgeClass, double> lengthByKind(const QList<Segment>& segments)
{
    std::map<EdgeClass, double> m;
    for (const Segment& s : segments)
        m[s.kind] += glm::length(s.b - s.a);
    return m;
}

int countKind(const QList<Segment>& segments, EdgeClass kind)
{
    return int(std::count_if(segments.begin(), segments.end(), [&](const Segment& s) { return s.kind == kind; }));
}

// Accepts the ends in either order, so callers do not depend on the direction in which an edge was
// traced.
bool sameLine(const Segment& s, glm::dvec3 a, glm::dvec3 b, double tol = 1e-9)
{
    auto near = [&](glm::dvec3 p, glm::dvec3 q) { return glm::length(p - q) <= tol; };
    return (near(s.a, a) && near(s.b, b)) || (near(s.a, b) && near(s.b, a));
}

// Compares exactly and in order, with no tolerance, so two builds match only if they did the same
// arithmetic and gave their segments in the same sequence.
bool sameSegments(const QList<Segment>& x, const QList<Segment>& y)
{
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i)
        if (x[i].a != y[i].a || x[i].b != y[i].b || x[i].kind != y[i].kind || x[i].angleDeg != y[i].angleDeg
            || x[i].weight != y[i].weight)
            return false;
    return true;
}

// Each of the n chords is 2 r sin(pi / n) long. For r = 500 and n = 48 that is 48 * 65.403 =
// 3139.35, a little under the circle's 3141.59.
double polygonPerimeter(double r, int n)
{
    return 2.0 * n * r * std::sin(kPi / n);
}

// With keepHidden the covered pieces stay in the result under the kind Hidden; without it they are
// dropped.
Options occluding(bool keepHidden = false)
{
    Options o;
    o.removeHidden = true;
    o.keepHidden = keepHidden;
    return o;
}

} // namespace

TEST(HiddenLine, BoxSeenFromAboveIsItsOutline)
{
    const glm::dvec3 lo(100, 200, 0), hi(1100, 700, 300);
    const Soup soup = box(lo, hi);
    const glm::dvec3 t0(lo.x, lo.y, hi.z), t1(hi.x, lo.y, hi.z), t2(hi.x, hi.y, hi.z), t3(lo.x, hi.y, hi.z);
    const std::pair<glm::dvec3, glm::dvec3> outline[4] = {{t0, t1}, {t1, t2}, {t2, t3}, {t3, t0}};

    // The same four lines must come out by each route: testing edges against the faces above them,
    // dropping faces that point away, or both. Smooth silhouettes must not change them either, as
    // a box has sharp edges only.
    Options cull;
    cull.cullBackFacing = true;
    Options both = occluding();
    both.cullBackFacing = true;
    Options smooth = occluding();
    smooth.smoothSilhouettes = true;
    const std::pair<const char*, Options> variants[] = {
        {"hidden removed", occluding()}, {"back faces culled", cull}, {"both", both}, {"smooth silhouettes", smooth}};
    for (const auto& [name, options] : variants) {
        SCOPED_TRACE(name);
        const QList<Segment> art = build(soup, kDown, options);
        ASSERT_EQ(art.size(), 4);
        for (const auto& [a, b] : outline) {
            const auto hit = std::find_if(art.begin(), art.end(), [&, a = a, b = b](const Segment& s) { return sameLine(s, a, b); });
            ASSERT_NE(hit, art.end());
            EXPECT_EQ(hit->kind, EdgeClass::Contour);
            EXPECT_FLOAT_EQ(float(hit->angleDeg), 90.0f);
            EXPECT_EQ(hit->weight, 1.0);
        }
    }

    // Without occlusion or culling every sharp edge is drawn whole.
    const QList<Segment> all = build(soup, kDown, Options{});
    // The diagonals that split the box's sides into triangles lie between coplanar faces and draw
    // nothing, which leaves the twelve real edges.
    EXPECT_EQ(all.size(), 12);
    EXPECT_EQ(countKind(all, EdgeClass::Contour), 12);

    // Kept hidden pieces: the four uprights and the bottom, each one piece.
    const QList<Segment> kept = build(soup, kDown, occluding(true));
    EXPECT_EQ(countKind(kept, EdgeClass::Contour), 4);
    // Seen from above, the uprights shrink to points under the outline's corners, and they must
    // count as hidden, not as visible. Their 4 * 300 and the bottom's 2 * (1000 + 500) make 4200.
    EXPECT_EQ(countKind(kept, EdgeClass::Hidden), 8);
    const auto lengths = lengthByKind(kept);
    EXPECT_NEAR(lengths.at(EdgeClass::Contour), 3000.0, 1e-9);
    EXPECT_NEAR(lengths.at(EdgeClass::Hidden), 4 * 300.0 + 3000.0, 1e-9);
}

TEST(HiddenLine, BoxesOverlappingAndTouching)
{
    // A tall box over the corner of a short one hides half of two of the
    // short box's top edges.
    const QList<Segment> overlap = build(join(box({0, 0, 0}, {2, 2, 1}), box({1, 1, 0}, {3, 3, 2})), kDown, occluding());
    EXPECT_EQ(overlap.size(), 8);
    EXPECT_EQ(countKind(overlap, EdgeClass::Contour), 8);
    // The tall box shows its whole top, 4 * 2 = 8. The short one shows two whole edges and two
    // halves, 2 + 2 + 1 + 1 = 6, so eight pieces in all.
    EXPECT_NEAR(lengthByKind(overlap)[EdgeClass::Contour], 8.0 + 6.0, 1e-9);
    const auto has = [&](glm::dvec3 a, glm::dvec3 b) {
        return std::any_of(overlap.begin(), overlap.end(), [&](const Segment& s) { return sameLine(s, a, b); });
    };
    // The edge at y = 2 runs to x = 2 on the short box but is cut at x = 1, where the tall box
    // begins. The next check is its mirror image.
    EXPECT_TRUE(has({0, 2, 1}, {1, 2, 1}));
    EXPECT_TRUE(has({2, 0, 1}, {2, 1, 1}));
    EXPECT_TRUE(has({1, 1, 2}, {3, 1, 2}));

    // Touching boxes: the outline of both and the shared top edge, which four
    // faces use and so is drawn as a silhouette.
    const QList<Segment> touching = build(join(box({0, 0, 0}, {1, 1, 1}), box({1, 0, 0}, {2, 1, 1})), kDown, occluding());
    // Three outer edges of each box make up the outline of the 2 by 1 rectangle, and their lengths
    // add up to 6. They stay separate segments even where two of them continue each other.
    EXPECT_EQ(countKind(touching, EdgeClass::Contour), 6);
    EXPECT_EQ(countKind(touching, EdgeClass::Silhouette), 1);
    EXPECT_EQ(touching.size(), 7);
    EXPECT_NEAR(lengthByKind(touching)[EdgeClass::Contour], 6.0, 1e-9);
    const auto shared = std::find_if(touching.begin(), touching.end(),
                                     [](const Segment& s) { return s.kind == EdgeClass::Silhouette; });
    ASSERT_NE(shared, touching.end());
    EXPECT_TRUE(sameLine(*shared, {1, 0, 1}, {1, 1, 1}));
}

TEST(HiddenLine, SeenThroughAHole)
{
    const Soup plate = translated(frame(3, 1), {0, 0, 1});
    const Soup underHole = box({-0.25, -0.25, 0}, {0.25, 0.25, 0.5});
    // Lies wholly below the plate's solid part, which spans x from 0.5 to 1.5, so none of its
    // edges may appear. Its top is at the same height as the other box's, so it is the count of 4
    // and the length of 2, not the height check, that would show it leaking through.
    const Soup underPlate = box({1.0, -0.2, 0}, {1.4, 0.2, 0.5});
    const QList<Segment> art = build(join(join(plate, underHole), underPlate), kDown, occluding());
    // The frame's rims (boundary edges) and the top of the box under the hole.
    EXPECT_EQ(countKind(art, EdgeClass::Silhouette), 8);
    EXPECT_EQ(countKind(art, EdgeClass::Contour), 4);
    EXPECT_EQ(art.size(), 12);
    const auto lengths = lengthByKind(art);
    EXPECT_NEAR(lengths.at(EdgeClass::Silhouette), 12.0 + 4.0, 1e-9);
    EXPECT_NEAR(lengths.at(EdgeClass::Contour), 2.0, 1e-9);
    for (const Segment& s : art) {
        if (s.kind == EdgeClass::Contour) {
            EXPECT_EQ(s.a.z, 0.5);
        }
    }
}

TEST(HiddenLine, CylinderFromAboveIsItsTopRim)
{
    const int n = 48;
    Options cull;
    cull.cullBackFacing = true;
    for (const Options& o : {occluding(), cull}) {
        const QList<Segment> art = build(cylinder(500, 800, n), kDown, o);
        // Neither the spokes of the cap nor the uprights may show, so the count is exactly one
        // segment for each side of the polygon.
        EXPECT_EQ(art.size(), n);
        EXPECT_EQ(countKind(art, EdgeClass::Contour), n);
        for (const Segment& s : art) {
            EXPECT_NEAR(s.a.z, 800.0, 1e-9);
            EXPECT_NEAR(s.b.z, 800.0, 1e-9);
        }
        EXPECT_NEAR(lengthByKind(art)[EdgeClass::Contour], polygonPerimeter(500, n), 1e-6);
    }
}

TEST(HiddenLine, SphereSilhouettes)
{
    const double r = 1000.0;
    const Soup ball = sphere({0, 0, 0}, r, 24, 48);
    Options o;
    // Both builds of the ball run with this spacing at 0, and both expect nothing but silhouettes.
    o.bendLineSpacingDeg = 0.0;
    // Faceted: the equator ring, where the faces turn from front to back.
    const QList<Segment> faceted = build(ball, kDown, o);
    // With 24 rings the equator is a ring of edges between an upper face that points to the viewer
    // and a lower one that points away, one edge for each of the 48 segments.
    EXPECT_EQ(faceted.size(), 48);
    for (const Segment& s : faceted) {
        EXPECT_EQ(s.kind, EdgeClass::Silhouette);
        EXPECT_NEAR(s.a.z, 0.0, 1e-9);
        EXPECT_NEAR(s.b.z, 0.0, 1e-9);
        EXPECT_GE(s.weight, 0.35);
        EXPECT_LE(s.weight, 1.0);
    }
    EXPECT_NEAR(lengthByKind(faceted)[EdgeClass::Silhouette], polygonPerimeter(r, 48), 1e-6);

    // Smooth: interpolated inside faces from vertex normals, along the great
    // circle across the (tilted) view direction.
    const glm::dvec3 tilted = glm::normalize(glm::dvec3(0.2, 0.3, -1.0));
    o.smoothSilhouettes = true;
    const QList<Segment> smooth = build(ball, tilted, o);
    ASSERT_FALSE(smooth.isEmpty());
    double length = 0.0;
    for (const Segment& s : smooth) {
        EXPECT_EQ(s.kind, EdgeClass::Silhouette);
        EXPECT_EQ(s.weight, 1.0);
        // The outline of a ball lies in the plane through its centre across the view, where the
        // dot product is 0. Points interpolated inside flat faces miss that plane and the radius
        // slightly, hence the margins of 20 and 10 on a radius of 1000.
        EXPECT_LT(std::abs(glm::dot(s.a, tilted)), 0.02 * r);
        EXPECT_NEAR(glm::length(s.a), r, 0.01 * r);
        length += glm::length(s.b - s.a);
    }
    EXPECT_NEAR(length, 2 * kPi * r, 0.02 * 2 * kPi * r);
}

TEST(HiddenLine, SilhouetteWeight)
{
    // Two faces hinged at 90 degrees along the x axis, both smooth by the
    // options: face A's normal is +z, face B's is +y, so the view direction's
    // z and y components are the two faces' dot products.
    Soup hinge;
    addTri(hinge, {0, 0, 0}, {1, 0, 0}, {0.5, 1, 0});
    addTri(hinge, {1, 0, 0}, {0, 0, 0}, {0.5, 0, 1});
    struct Case
    {
        double alpha, beta;
        bool uniform;
        double weight;
    };
    // In each case alpha is negative and beta positive, so face A points to the viewer and face B
    // away, and the shared edge is a silhouette whatever its weight. The last case repeats the
    // second with the uniform option, which lifts 0.35003 to 1.0.
    const Case cases[] = {
        {-0.02, 0.01, false, 1.0},      // faces differ little: full weight
        {-0.5, 0.001, false, 0.35003},  // one face nearly edge-on
        {-0.5, 0.5, false, 1.0},
        {-0.1, 0.02, false, 0.907895},  // in the blend
        {-0.5, 0.001, true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha << " " << c.beta);
        Options o;
        // A limit of 180 degrees makes even this right-angled hinge smooth; the edge then counts
        // as a silhouette and not as a sharp contour.
        o.smoothAngleRad = kPi;
        o.bendLineSpacingDeg = 0.0;
        o.uniformSilhouetteWeight = c.uniform;
        // The x component fills the vector up to length 1, so y and z stay exactly beta and alpha.
        // For -0.5 and 0.5 it is the root of 0.5, about 0.7071.
        const glm::dvec3 dir(std::sqrt(1 - c.alpha * c.alpha - c.beta * c.beta), c.beta, c.alpha);
        const QList<Segment> art = build(hinge, dir, o);
        const auto it = std::find_if(art.begin(), art.end(),
                                     [](const Segment& s) { return sameLine(s, {0, 0, 0}, {1, 0, 0}); });
        ASSERT_NE(it, art.end());
        EXPECT_EQ(it->kind, EdgeClass::Silhouette);
        EXPECT_EQ(it->angleDeg, 0.0);
        EXPECT_NEAR(it->weight, c.weight, 1e-5);
    }
}

TEST(HiddenLine, SampleCountsSetPieceBoundaries)
{
    // A line along x under a plate that covers x >= 0.305 L: the visible piece
    // ends at the first hidden sample's sub-interval, i / n.
    struct Case
    {
        double length;
        int minSamples, maxSamples;
        double visibleEnd; // fraction of the line; 0 when none is visible
    };
    // The expected ends fit one sample in the middle of each sub-interval. With 50 samples, number
    // 14 sits at 0.29 and is visible, number 15 at 0.31 and is hidden, so the cut is at 15 / 50.
    // With a single sample at 0.5 the whole line counts as hidden. Where the two limits contradict
    // each other, the minimum wins: 12 samples, not 4.
    const Case cases[] = {
        {5000, 12, 1024, 15.0 / 50},     // 50 samples at spacing 100
        {50, 12, 1024, 4.0 / 12},        // at least minSamples
        {1e6, 12, 1024, 312.0 / 1024},   // at most maxSamples
        {50, 0, 1024, 0.0},              // minSamples 0 counts as one sample
        {1e6, 12, 4, 4.0 / 12},          // maxSamples below minSamples
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.minSamples << " " << c.maxSamples);
        const double L = c.length;
        Soup soup;
        addTri(soup, {0, 0, 0}, {L, 0, 0}, {0, 0, -0.01 * L}); // edge-on: hides nothing
        // The plate runs on to 2 L, past the end of the line, so visibility changes just once
        // along it.
        addQuad(soup, {0.305 * L, -L, L}, {2 * L, -L, L}, {2 * L, L, L}, {0.305 * L, L, L});
        Options o = occluding(true);
        o.minSamples = c.minSamples;
        o.maxSamples = c.maxSamples;
        QList<Segment> pieces;
        // Keeps only pieces that lie on the tested line; the other edges of the thin triangle and
        // the rims of the plate have an end off it.
        for (const Segment& s : build(soup, kDown, o))
            if (s.a.y == 0 && s.a.z == 0 && s.b.y == 0 && s.b.z == 0)
                pieces.append(s);
        if (c.visibleEnd == 0.0) {
            ASSERT_EQ(pieces.size(), 1);
            EXPECT_EQ(pieces[0].kind, EdgeClass::Hidden);
            continue;
        }
        ASSERT_EQ(pieces.size(), 2);
        EXPECT_EQ(pieces[0].kind, EdgeClass::Silhouette);
        EXPECT_EQ(pieces[1].kind, EdgeClass::Hidden);
        EXPECT_NEAR(pieces[0].b.x, c.visibleEnd * L, 1e-9 * L);
        // The cut point must be the very same value on both sides, so no gap or overlap appears
        // between the visible and the hidden piece.
        EXPECT_EQ(pieces[0].b, pieces[1].a);
        EXPECT_NEAR(std::min(pieces[0].a.x, pieces[1].b.x), 0.0, 1e-9 * L);
        EXPECT_NEAR(std::max(pieces[0].a.x, pieces[1].b.x), L, 1e-9 * L);
    }
}

TEST(HiddenLine, FrontFaces)
{
    Soup soup;
    addTri(soup, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}); // faces up: front
    addTri(soup, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}); // faces down
    addTri(soup, {0, 0, 0}, {1, 0, 0}, {0, 0, 1}); // edge-on
    addTri(soup, {5, 5, 5}, {5, 5, 5}, {6, 5, 5}); // degenerate
    // Its normal is (0, -1, 1), so the dot product with the view direction is -1, and a negative
    // value means front.
    addTri(soup, {2, 0, 3}, {3, 0, 3}, {2, 1, 4}); // tilted up: front
    soup.push_back({9, 9, 9});                     // trailing
    const Soup front = frontFaces(soup, kDown);
    // Two triangles of the five survive, with their corners copied unchanged and in input order:
    // the first, from index 0, and the last, from index 12.
    ASSERT_EQ(front.size(), 6u);
    EXPECT_TRUE(std::equal(front.begin(), front.begin() + 3, soup.begin()));
    EXPECT_TRUE(std::equal(front.begin() + 3, front.end(), soup.begin() + 12));

    // Seven points hold two whole triangles and one point left over. Only the first triangle faces
    // up, so three points remain.
    Soup seven;
    addTri(seven, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    addTri(seven, {0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    seven.push_back({0, 0, 0});
    EXPECT_EQ(frontFaces(seven, kDown).size(), 3u);
    EXPECT_TRUE(frontFaces({}, kDown).empty());
}

TEST(HiddenLine, ProjectedOccluderQueries)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Soup square; // unit square at depth 1, split along its diagonal
    addQuad(square, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1});
    Soup withBadTriangle = square;
    // None of this may reach the bounds or the grid: an infinite corner would stretch them without
    // end, and the lone point at 100 would widen them. Both soups must therefore give the same
    // bounds, a single column and the same answers.
    addTri(withBadTriangle, {inf, 0, 0}, {0, nan, 0}, {5, 5, 5});
    withBadTriangle.push_back({100, 100, 100}); // trailing point

    struct Query
    {
        double x, y, depth;
        bool hidden;
    };
    // A point is hidden when a face over it lies higher than its depth plus the tolerance of 0.1.
    // At 0.95 the limit is 1.05, above the face at 1, so the point is visible; at 0.85 it is 0.95,
    // so the point is hidden. The bounds have no such margin: x = -1e-12 is already outside.
    const Query queries[] = {
        {0.25, 0.75, 0.0, true},
        {0.5, 0.5, 0.0, true},     // on the shared diagonal: no crack
        {1.0, 1.0, 0.0, true},     // on the corner
        {0.3, 0.7, 1.0, false},    // on the face itself
        {0.3, 0.7, 0.95, false},   // within the depth tolerance
        {0.3, 0.7, 0.85, true},
        {0.3, 0.7, 2.0, false},    // in front
        {1.5, 0.5, 0.0, false},    // outside the bounds
        {-1e-12, 0.5, 0.0, false},
        {nan, 0.5, 0.0, false},
        {0.5, nan, 0.0, false},
        {0.5, 0.5, nan, false},
    };
    for (const Soup* soup : std::initializer_list<const Soup*>{&square, &withBadTriangle}) {
        const ProjectedOccluder occluder(*soup, 0.1);
        EXPECT_EQ(occluder.columns, 1);
        EXPECT_EQ(occluder.boundsMin, glm::dvec2(0, 0));
        EXPECT_EQ(occluder.boundsMax, glm::dvec2(1, 1));
        EXPECT_EQ(occluder.triangles.size() % 3, 0u);
        for (const Query& q : queries)
            EXPECT_EQ(occluder.occluded(q.x, q.y, q.depth), q.hidden) << q.x << " " << q.y << " " << q.depth;
    }

    // Without triangles there are no cells to look up, yet the cell size is 1 and not 0, and a
    // query far below still gets a plain no.
    const ProjectedOccluder empty(Soup{}, 0.0);
    EXPECT_TRUE(empty.cells.empty());
    EXPECT_EQ(empty.cellSize, glm::dvec2(1, 1));
    EXPECT_EQ(empty.boundsMin, glm::dvec2(0, 0));
    EXPECT_FALSE(empty.occluded(0, 0, -1e9));

    Soup edgeOn; // degenerate in plan
    // Both triangles fall onto a line when seen from above. They cover no area, so they hide
    // nothing, not even a point on that line far below them.
    addTri(edgeOn, {0, 0, 0}, {1, 0, 1}, {2, 0, 2});
    addTri(edgeOn, {0, 0, 5}, {1, 0, 5}, {1, 0, 5});
    EXPECT_FALSE(ProjectedOccluder(edgeOn, 0.0).occluded(0.5, 0, -10));
}

TEST(HiddenLine, OccluderGridSize)
{
    struct Case
    {
        int triangles;
        int grid;
    };
    // The grid has as many columns and rows as the whole part of the square root of the triangle
    // count, up to 128: 3 gives 1, 4 gives 2, and 20000 would give 141 but is held at 128.
    for (const Case c : {Case{1, 1}, Case{3, 1}, Case{4, 2}, Case{10000, 100}, Case{20000, 128}}) {
        Soup soup;
        for (int t = 0; t < c.triangles; ++t)
            addTri(soup, {t, 0, 0}, {t + 1.0, 0, 0}, {t, 1, 0});
        const ProjectedOccluder occluder(soup, 0.0);
        EXPECT_EQ(occluder.columns, c.grid);
        EXPECT_EQ(occluder.rows, c.grid);
        EXPECT_EQ(occluder.cells.size(), std::size_t(c.grid) * c.grid);
        // The triangles stand side by side along x, one unit each, so the bounds are as wide as
        // their count. For 20000 a cell is 20000 / 128 = 156.25 wide.
        EXPECT_DOUBLE_EQ(occluder.cellSize.x, double(c.triangles) / c.grid);
        // Both points lie in the last triangle's unit square. The first is 0.25 along and 0.2 up,
        // a sum below 1 and so inside; the second, 0.75 and 0.8, lies beyond the slanted edge.
        EXPECT_TRUE(occluder.occluded(c.triangles - 0.75, 0.2, -1));
        EXPECT_FALSE(occluder.occluded(c.triangles - 0.25, 0.8, -1));
    }
}

TEST(HiddenLine, DegenerateInputGivesNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // From the top: no points, too few for a triangle, triangles without area, corners that are
    // not numbers, corners so large that their differences overflow to infinity, and a triangle
    // too small to count.
    const Soup soups[] = {
        {},
        {{1, 2, 3}, {4, 5, 6}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{nan, nan, nan}, {nan, 0, 0}, {0, nan, 0}},
        {{inf, 0, 0}, {0, -inf, 0}, {0, 0, inf}, {1e308, 0, 0}, {-1e308, 1e308, 0}, {0, 0, 1e308}},
        {{0, 0, 0}, {1e-13, 0, 0}, {0, 1e-13, 0}},
    };
    Options everything = occluding(true);
    everything.smoothSilhouettes = true;
    everything.cullBackFacing = true;
    for (const Options& o : {Options{}, occluding(true), everything}) {
        for (const Soup& s : soups) {
            EXPECT_TRUE(build(s, kDown, o).isEmpty());
            // A view direction of zero length gives no side to look from, and that too must end in
            // an empty result.
            EXPECT_TRUE(build(s, glm::dvec3(0.0), o).isEmpty());
        }
    }
    EXPECT_TRUE(buildFromTopology(Topology{}, kDown, occluding()).isEmpty());
}

TEST(HiddenLine, MessyMeshes)
{
    const Soup cube = box({0, 0, 0}, {10, 10, 10});
    const QList<Segment> expected = build(cube, kDown, occluding(true));

    // Trailing points and degenerate triangles change nothing.
    Soup messy = cube;
    // Both lie along the cube's top edge at y = 0. Taken as faces they would add users to that
    // edge, and an edge with more than two faces can change its kind, as the touching boxes show.
    addTri(messy, {0, 0, 10}, {10, 0, 10}, {0, 0, 10});
    addTri(messy, {0, 0, 10}, {5, 0, 10}, {10, 0, 10});
    // One or two points left over make the size no multiple of three. They are placed high above
    // the cube, at z = 99.
    for (int trailing : {1, 2}) {
        Soup s = messy;
        for (int i = 0; i < trailing; ++i)
            s.push_back({3.0 * i, 7, 99});
        EXPECT_TRUE(sameSegments(build(s, kDown, occluding(true)), expected)) << trailing;
    }

    // A triangle with non-finite corners neither draws nor breaks occlusion.
    Soup bad = cube;
    addTri(bad, {std::numeric_limits<double>::infinity(), 0, 0}, {0, 1, 0}, {1, 0, 0});
    EXPECT_TRUE(sameSegments(build(bad, kDown, occluding(true)), expected));

    // Three fins on one edge: the shared edge is drawn once.
    Soup fins;
    addTri(fins, {0, 0, 0}, {10, 0, 0}, {5, 10, 0});
    addTri(fins, {10, 0, 0}, {0, 0, 0}, {5, -10, 2});
    addTri(fins, {0, 0, 0}, {10, 0, 0}, {5, 0, 10});
    const QList<Segment> finArt = build(fins, kDown, Options{});
    // Three triangles have nine edges. The shared one is used three times but drawn once, so 9 - 2
    // = 7 remain.
    EXPECT_EQ(finArt.size(), 7);
    EXPECT_EQ(std::count_if(finArt.begin(), finArt.end(),
                            [](const Segment& s) { return sameLine(s, {0, 0, 0}, {10, 0, 0}); }),
              1);
}

TEST(HiddenLine, ConcurrentBuildsMatchSequential)
{
    struct Job
    {
        Soup soup;
        glm::dvec3 direction;
        Options options;
    };
    Options smooth = occluding(true);
    smooth.smoothSilhouettes = true;
    Options cull;
    cull.cullBackFacing = true;
    QList<Job> jobs;
    // The six rounds differ in size, tilt and mesh detail, so jobs running side by side do
    // different work, and data leaking from one build into another would change a result.
    for (int i = 0; i < 6; ++i) {
        jobs.append({sphere({0, 0, 0}, 100 + i, 12 + 2 * i, 24), glm::normalize(glm::dvec3(0.1 * i, 0.2, -1)), smooth});
        jobs.append({join(box({0, 0, 0}, {2, 2, 1}), box({1, 1, 0}, {3 + i, 3, 2})), kDown, occluding(i % 2 == 0)});
        jobs.append({cylinder(50, 80 + i, 16 + 4 * i), kDown, cull});
    }
    std::vector<QList<Segment>> expected;
    for (const Job& j : jobs)
        expected.push_back(build(j.soup, j.direction, j.options));
    QList<Job> repeated;
    for (int r = 0; r < 8; ++r)
        repeated.append(jobs);
    // blockingMapped returns results in input order, so result i belongs to job i % 18. The
    // comparison is exact, so any state shared between builds that affects the outcome fails here.
    const QList<QList<Segment>> got =
        QtConcurrent::blockingMapped(repeated, [](const Job& j) { return build(j.soup, j.direction, j.options); });
    ASSERT_EQ(got.size(), repeated.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        EXPECT_TRUE(sameSegments(got[i], expected[std::size_t(i % jobs.size())])) << i;

    // One occluder queried from many threads at once.
    const Soup front = frontFaces(sphere({0, 0, 0}, 100, 16, 32), kDown);
    // Looking straight down, x and y are already the plan position and z the depth, so the front
    // faces go in unchanged.
    Soup projected;
    for (const glm::dvec3& p : front)
        projected.emplace_back(p.x, p.y, p.z);
    const ProjectedOccluder occluder(projected, 0.1);
    QList<glm::dvec3> points;
    // The points swing out to 110 around a ball of radius 100, so some fall beside it, and their
    // depths spread from -100 to 100. No random source is involved, so each run asks the same
    // questions.
    for (int i = 0; i < 4000; ++i)
        points.append({std::sin(i * 0.37) * 110, std::cos(i * 0.91) * 110, std::sin(i * 1.3) * 100});
    QList<bool> serial;
    for (const glm::dvec3& p : points)
        serial.append(occluder.occluded(p.x, p.y, p.z));
    const QList<bool> parallel = QtConcurrent::blockingMapped(
        points, [&occluder](const glm::dvec3& p) { return occluder.occluded(p.x, p.y, p.z); });
    EXPECT_EQ(parallel, serial);
    // Guards against a comparison that proves nothing: equal lists mean little if nearly all the
    // answers are the same.
    EXPECT_GT(serial.count(true), 100);
    EXPECT_GT(serial.count(false), 100);
}

TEST(HiddenLine, OccluderOfManyLargeOverlappingTrianglesStaysWithinItsCellEntries)
{
    // Five thousand triangles over the whole square: a grid of 70 x 70 would
    // list each in every cell, 24.5 million entries.
    Soup soup;
    for (int t = 0; t < 5000; ++t)
        addTri(soup, {0, 0, t}, {1000, 0, t}, {0, 1000, t});
    const ProjectedOccluder occluder(soup, 0.0);
    std::size_t entries = 0;
    for (const std::vector<int>& cell : occluder.cells)
        entries += cell.size();
    // Thinning the grid is what keeps the lists within the limit. No triangle may be dropped for
    // it, so the query at (100, 100) below must still find all 5000 candidates.
    EXPECT_LE(entries, ProjectedOccluder::kMaxCellEntries);
    EXPECT_GT(occluder.columns, 1) << "coarser, not a single cell";
    EXPECT_EQ(occluder.candidates(100, 100), 5000u);
    EXPECT_EQ(occluder.candidates(2000, 100), 0u) << "outside the bounds";
    // The highest triangle lies at depth 4999: a point half a unit below is hidden by that one
    // alone, and one at 5000 is above them all.
    EXPECT_TRUE(occluder.occluded(100, 100, 4998.5));
    EXPECT_FALSE(occluder.occluded(100, 100, 5000));
    EXPECT_FALSE(occluder.occluded(900, 900, -1)) << "beyond the hypotenuse";
}

// A cell lists its triangles highest first and a query stops at the first
// that cannot reach above its point: it must answer as testing every
// triangle of the cell does, on stacks, slopes, slivers and a far triangle
// that makes the grid coarse, at corners, on edges and just past them, and
// at depths on either side of the faces' own.
TEST(HiddenLine, OccluderAnswersAsEveryTriangleOfTheCellWould)
{
    Soup soup;
    // Twelve equal squares give many triangles with the same top, so the order within a cell has
    // ties.
    for (int k = 0; k < 12; ++k)
        addQuad(soup, {0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5});
    for (int k = 0; k < 6; ++k)
        addQuad(soup, {0.1 * k, 0, k}, {0.1 * k + 0.5, 0, k}, {0.1 * k + 0.5, 1, k}, {0.1 * k, 1, k});
    addTri(soup, {0, 0, -3}, {1, 0, 7}, {0, 1, 2});
    // Falls from a million to minus a million inside the unit square, so its top says little about
    // its height at a given point.
    addTri(soup, {0.2, 0.2, 1e6}, {0.9, 0.3, -1e6}, {0.4, 0.8, 3});
    // A sliver: the third corner lies only 1e-11 off the line through the other two.
    addTri(soup, {0, 0, 4}, {1, 1, 6}, {0.5, 0.5 + 1e-11, 9});
    // Two of the depths are too small for a normal double, so a comparison that rounds them to 0
    // would answer differently.
    addTri(soup, {0.3, 0.3, 1e-310}, {0.6, 0.3, 0}, {0.3, 0.6, 5e-324});
    // A fixed seed repeats the same meshes and probes from run to run.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int k = 0; k < 300; ++k) {
        const glm::dvec3 a(unit(random), unit(random), 8 * unit(random) - 2);
        addTri(soup, a, a + glm::dvec3(0.3 * unit(random), 0.05 * unit(random), unit(random) - 0.5),
               a + glm::dvec3(0.05 * unit(random), 0.3 * unit(random), unit(random) - 0.5));
    }
    // Stretches the bounds to 41. About 341 triangles give 18 columns, each about 2.3 wide, so the
    // whole unit square shares a cell and its list is long enough for the order to matter.
    addTri(soup, {40, 40, 0}, {41, 40, 0}, {40, 41, 0});

    struct Probe
    {
        double x, y, z;
    };
    std::vector<Probe> probes;
    // Adds nine probes at one place. The last two are the nearest doubles below and above z; near
    // a height of a million the shifts by 1e-12 vanish in rounding, and only these two still fall
    // on either side of the face.
    const auto around = [&](double x, double y, double z) {
        for (const double dz : {0.0, -1e-12, 1e-12, -1e-6, 1e-6, -0.5, 0.5})
            probes.push_back({x, y, z + dz});
        probes.push_back({x, y, std::nextafter(z, -1e300)});
        probes.push_back({x, y, std::nextafter(z, 1e300)});
    };
    for (std::size_t t = 0; t + 2 < soup.size(); t += 3) {
        const glm::dvec3 &a = soup[t], &b = soup[t + 1], &c = soup[t + 2];
        for (const glm::dvec3 &p : {a, b, c, (a + b) * 0.5, (b + c) * 0.5, (a + b + c) / 3.0})
            around(p.x, p.y, p.z);
        // Just past an edge from its middle, by less and more than the
        // edge tolerance, and just past each corner, where a sloped face
        // reaches a little above its highest corner.
        const glm::dvec3 m = (a + b) * 0.5, out = m - (c - m);
        for (const double f : {1e-10, 1e-9, 1e-8})
            around(m.x + (out.x - m.x) * f, m.y + (out.y - m.y) * f, std::max({a.z, b.z, c.z}));
        const glm::dvec3 centre = (a + b + c) / 3.0;
        for (const glm::dvec3 &corner : {a, b, c})
            for (const double f : {1e-10, 1e-9, 2e-9}) {
                const glm::dvec3 past = corner + (corner - centre) * f;
                around(past.x, past.y, corner.z);
            }
    }
    for (int k = 0; k < 2000; ++k)
        probes.push_back({unit(random), unit(random), 8 * unit(random) - 2});

    for (const double tolerance : {0.0, 0.01}) {
        SCOPED_TRACE(tolerance);
        const ProjectedOccluder occluder(soup, tolerance);
        // With a single cell the test would not cover the lookup by position.
        ASSERT_GT(occluder.columns, 1);
        int hidden = 0;
        int stoppedEarly = 0;
        for (const Probe &p : probes) {
            const std::vector<int> *cell = occluder.cellAt(p.x, p.y);
            bool anyInCell = false;
            // The reference answer asks each triangle in the list without stopping. occludes takes
            // the limit with the tolerance already added, while occluded gets the bare depth and
            // adds the occluder's own. A place without a cell hides nothing.
            if (cell)
                for (const int t : *cell)
                    anyInCell = anyInCell || occluder.occludes(t, p.x, p.y, tolerance + p.z);
            ASSERT_EQ(occluder.occluded(p.x, p.y, p.z), anyInCell) << p.x << " " << p.y << " " << p.z;
            hidden += anyInCell;
            // The last triangle in the list has the lowest top. If even that top does not rise
            // above the limit, a query that stops early can leave out at least this one.
            stoppedEarly += cell && !cell->empty() && occluder.tops[std::size_t(cell->back())] <= tolerance + p.z;
        }
        // Hidden points, visible points and lists that can be cut short must each turn up more
        // than a thousand times; otherwise the agreement above would hold without testing the
        // early stop.
        EXPECT_GT(hidden, 1000);
        EXPECT_GT(int(probes.size()) - hidden, 1000);
        EXPECT_GT(stoppedEarly, 1000);
    }
}
