#include "scene/data/geometry/MeshBoolean.h"

#include "scene/data/geometry/ExtrusionMesh.h"
#include "tests/scene/data/TriangleSoupFixtures.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <array>
#include <tuple>

namespace MB = VRO::MeshBoolean;
using VRO::testing::signedVolume;
using VRO::testing::Soup;
using MB::Op;

namespace {

Soup box(glm::dvec3 lo, glm::dvec3 hi)
{
    const glm::dvec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                             {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    Soup s;
    for (const auto &q : quads)
        for (int k : {q[0], q[1], q[2], q[0], q[2], q[3]})
            s.push_back(c[k]);
    return s;
}

Soup unitCube() { return box({0, 0, 0}, {1, 1, 1}); }

// A box whose faces are each an n × n grid of quads: 12·n² triangles. Large
// operands are classified through a grid of small trees, so these exercise
// that path with results known exactly.
Soup finelyMeshedBox(glm::dvec3 lo, glm::dvec3 hi, int n)
{
    Soup s;
    const Soup coarse = box(lo, hi);
    for (std::size_t f = 0; f < coarse.size(); f += 6) {
        const glm::dvec3 o = coarse[f], u = (coarse[f + 1] - o) / double(n), v = (coarse[f + 5] - o) / double(n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const glm::dvec3 a = o + double(i) * u + double(j) * v;
                s.insert(s.end(), {a, a + u, a + u + v, a, a + u + v, a + v});
            }
    }
    return s;
}

// Latitude-longitude sphere, faces outward.
Soup sphere(glm::dvec3 centre, double r, int stacks, int slices)
{
    auto at = [&](int i, int j) {
        const double theta = M_PI * i / stacks, phi = 2 * M_PI * j / slices;
        return centre + r * glm::dvec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    };
    Soup s;
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const glm::dvec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            if (i != 0)
                s.insert(s.end(), {a, b, d});
            if (i != stacks - 1)
                s.insert(s.end(), {b, c, d});
        }
    return s;
}

Soup cylinder(double radius, int sides, double base, double height)
{
    QList<QPointF> outline;
    for (int i = 0; i < sides; ++i)
        outline.append({radius * std::cos(2 * M_PI * i / sides), radius * std::sin(2 * M_PI * i / sides)});
    return VRO::ExtrusionMesh::build(outline, base, height, true);
}

double area(const Soup &s)
{
    double a = 0.0;
    for (std::size_t i = 0; i + 2 < s.size(); i += 3)
        a += glm::length(glm::cross(s[i + 1] - s[i], s[i + 2] - s[i])) / 2.0;
    return a;
}

// Total length of edges that no triangle walks back: zero for a closed,
// consistently wound surface. Edges are first cut at every vertex lying on
// them, so pieces split on one side of an edge only still pair up.
double openEdgeLength(const Soup &s)
{
    constexpr double kEps = 1e-7;
    auto q = [](double v) { return std::llround(v / kEps); };
    using Key = std::tuple<long long, long long, long long>;
    auto key = [&](const glm::dvec3 &p) { return Key{q(p.x), q(p.y), q(p.z)}; };

    std::map<Key, glm::dvec3> vertices;
    for (const glm::dvec3 &p : s)
        vertices.emplace(key(p), p);

    std::map<std::pair<Key, Key>, int> balance;
    std::map<std::pair<Key, Key>, double> lengths;
    for (std::size_t t = 0; t + 2 < s.size(); t += 3)
        for (int e = 0; e < 3; ++e) {
            const glm::dvec3 a = s[t + e], b = s[t + (e + 1) % 3];
            const double len = glm::length(b - a);
            if (len < kEps)
                continue;
            const glm::dvec3 dir = (b - a) / len;
            std::vector<std::pair<double, glm::dvec3>> cuts{{0.0, a}, {len, b}};
            for (const auto &[k, v] : vertices) {
                const double along = glm::dot(v - a, dir);
                if (along > kEps && along < len - kEps && glm::length(v - (a + along * dir)) < kEps)
                    cuts.push_back({along, v});
            }
            std::sort(cuts.begin(), cuts.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
            for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
                Key from = key(cuts[i].second), to = key(cuts[i + 1].second);
                if (from == to)
                    continue;
                const int sign = from < to ? 1 : -1;
                const auto edge = from < to ? std::make_pair(from, to) : std::make_pair(to, from);
                balance[edge] += sign;
                lengths[edge] = cuts[i + 1].first - cuts[i].first;
            }
        }
    double open = 0.0;
    for (const auto &[edge, b] : balance)
        open += std::abs(b) * lengths[edge];
    return open;
}

bool allFinite(const Soup &s)
{
    return std::all_of(s.begin(), s.end(), [](const glm::dvec3 &p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
    });
}

void expectSolid(const MB::Result &r, double volume, double tolerance = 1e-9)
{
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.triangles.size() % 3, 0u);
    EXPECT_NEAR(signedVolume(r.triangles), volume, tolerance);
    EXPECT_LT(openEdgeLength(r.triangles), 1e-6);
}

} // namespace

TEST(MeshBoolean, OverlappingBoxesGiveClosedSolidsOfTheRightVolume)
{
    struct Case
    {
        const char *name;
        Soup b;
        double overlap; // volume shared with the unit cube
        double volumeB;
    };
    const std::vector<Case> cases{
        {"corner overlap", box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5}), 0.125, 1.0},
        {"generic offset", box({0.3, 0.6, 0.2}, {1.3, 1.6, 1.2}), 0.7 * 0.4 * 0.8, 1.0},
        {"notch through one face", box({0.25, 0.25, 0.5}, {0.75, 0.75, 2}), 0.5 * 0.5 * 0.5, 0.5 * 0.5 * 1.5},
        {"bar through the middle", box({-1, 0.4, 0.4}, {2, 0.6, 0.6}), 0.2 * 0.2, 3 * 0.2 * 0.2},
        {"contained", box({0.2, 0.2, 0.2}, {0.7, 0.7, 0.7}), 0.125, 0.125},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("union");
            expectSolid(MB::apply(Op::Union, unitCube(), c.b), 1.0 + c.volumeB - c.overlap);
        }
        {
            SCOPED_TRACE("difference");
            expectSolid(MB::apply(Op::Difference, unitCube(), c.b), 1.0 - c.overlap);
        }
        {
            SCOPED_TRACE("intersection");
            expectSolid(MB::apply(Op::Intersection, unitCube(), c.b), c.overlap);
        }
    }
}

TEST(MeshBoolean, TouchingAndDisjointBoxes)
{
    // Touching along a whole face: one 2 × 1 × 1 box, no inner or doubled face.
    const MB::Result joined = MB::apply(Op::Union, unitCube(), box({1, 0, 0}, {2, 1, 1}));
    expectSolid(joined, 2.0);
    EXPECT_NEAR(area(joined.triangles), 10.0, 1e-9);
    for (std::size_t i = 0; i < joined.triangles.size(); i += 3) {
        const bool onSeam = joined.triangles[i].x == 1 && joined.triangles[i + 1].x == 1 && joined.triangles[i + 2].x == 1;
        EXPECT_FALSE(onSeam);
    }
    EXPECT_FALSE(MB::apply(Op::Intersection, unitCube(), box({1, 0, 0}, {2, 1, 1})).ok);
    expectSolid(MB::apply(Op::Difference, unitCube(), box({1, 0, 0}, {2, 1, 1})), 1.0);

    const Soup far = box({3, 0, 0}, {4, 2, 1});
    const MB::Result both = MB::apply(Op::Union, unitCube(), far);
    expectSolid(both, 3.0);
    EXPECT_NEAR(area(both.triangles), 6.0 + 10.0, 1e-9);
    const MB::Result apart = MB::apply(Op::Intersection, unitCube(), far);
    EXPECT_FALSE(apart.ok);
    EXPECT_TRUE(apart.triangles.empty());
    expectSolid(MB::apply(Op::Difference, unitCube(), far), 1.0);

    // Removing a box that contains the subject leaves nothing.
    const MB::Result gone = MB::apply(Op::Difference, unitCube(), box({-1, -1, -1}, {2, 2, 2}));
    EXPECT_FALSE(gone.ok);
    EXPECT_TRUE(gone.triangles.empty());
}

TEST(MeshBoolean, LargeOperandsGiveTheSameSolids)
{
    const Soup big = finelyMeshedBox({0, 0, 0}, {4, 4, 4}, 8);
    struct Case
    {
        const char *name;
        Soup b;
        double overlap;
        double volumeB;
    };
    const std::vector<Case> cases{
        {"generic offset", finelyMeshedBox({1.3, 2.6, 0.7}, {5.3, 6.6, 4.7}, 7), 2.7 * 1.4 * 3.3, 64.0},
        {"cavity", finelyMeshedBox({1, 1.5, 1}, {3, 3.5, 2.5}, 5), 2 * 2 * 1.5, 6.0},
        {"small box piercing the top", box({1.5, 1.5, 3}, {2.5, 2.5, 5}), 1.0, 2.0},
        {"disjoint", finelyMeshedBox({6, 0, 0}, {7, 1, 1}, 6), 0.0, 1.0},
        // Huge triangles whose middles lie far outside the finely meshed box.
        {"plate through it", box({-10, -1e6, 1.5}, {1e6, 10, 2.5}), 16.0, (1e6 + 10) * (1e6 + 10)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            SCOPED_TRACE("union");
            expectSolid(MB::apply(Op::Union, big, c.b), 64.0 + c.volumeB - c.overlap, 1e-8 * (64.0 + c.volumeB));
        }
        {
            SCOPED_TRACE("difference");
            expectSolid(MB::apply(Op::Difference, big, c.b), 64.0 - c.overlap, 1e-8);
        }
        if (c.overlap > 0) {
            SCOPED_TRACE("intersection");
            expectSolid(MB::apply(Op::Intersection, big, c.b), c.overlap, 1e-8);
        } else {
            EXPECT_FALSE(MB::apply(Op::Intersection, big, c.b).ok);
        }
    }

    // Touching along a face: the seam disappears and no face is doubled.
    const MB::Result joined = MB::apply(Op::Union, big, finelyMeshedBox({4, 0, 0}, {6, 4, 4}, 8));
    expectSolid(joined, 96.0, 1e-8);
    EXPECT_NEAR(area(joined.triangles), 2 * 16 + 4 * 24, 1e-8);
    // A subject swallowed whole leaves nothing.
    EXPECT_FALSE(MB::apply(Op::Difference, finelyMeshedBox({1, 1, 1}, {2, 2, 2}, 8), big).ok);
}

TEST(MeshBoolean, LargeOperandsKeepWholeTheFacesTheOtherSolidMisses)
{
    // Faces far larger than the grid's cells are cut at its lines on the way
    // to the cells' trees; where the other solid leaves a face alone, the
    // face must still come out as the very triangle it went in as.
    const Soup big = finelyMeshedBox({0, 0, 0}, {4, 4, 4}, 8);
    struct Case
    {
        const char *name;
        Soup b;
    };
    const std::vector<Case> cases{
        {"small box piercing the top", box({1.5, 1.5, 3}, {2.5, 2.5, 5})},
        {"slab across a corner", box({-3.3, -3.1, 2.2}, {1.7, 1.9, 7.9})},
        {"sphere over an edge", sphere({4, 2, 4}, 1.7, 12, 20)},
    };
    auto strictlyOutside = [](const glm::dvec3 *t, const Soup &solid) {
        glm::dvec3 lo(std::numeric_limits<double>::max()), hi(std::numeric_limits<double>::lowest());
        for (const glm::dvec3 &p : solid) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
        for (int axis = 0; axis < 3; ++axis)
            if (std::max({t[0][axis], t[1][axis], t[2][axis]}) < lo[axis] - 1e-3
                || std::min({t[0][axis], t[1][axis], t[2][axis]}) > hi[axis] + 1e-3)
                return true;
        return false;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MB::Result joined = MB::apply(Op::Union, big, c.b);
        ASSERT_TRUE(joined.ok);
        std::set<std::array<double, 9>> out;
        for (std::size_t i = 0; i < joined.triangles.size(); i += 3)
            out.insert({joined.triangles[i].x, joined.triangles[i].y, joined.triangles[i].z,
                        joined.triangles[i + 1].x, joined.triangles[i + 1].y, joined.triangles[i + 1].z,
                        joined.triangles[i + 2].x, joined.triangles[i + 2].y, joined.triangles[i + 2].z});
        int untouched = 0, whole = 0;
        for (const auto &[mesh, other] : {std::pair{&big, &c.b}, std::pair{&c.b, &big}})
            for (std::size_t i = 0; i < mesh->size(); i += 3) {
                const glm::dvec3 *t = &(*mesh)[i];
                if (!strictlyOutside(t, *other))
                    continue;
                ++untouched;
                whole += int(out.count({t[0].x, t[0].y, t[0].z, t[1].x, t[1].y, t[1].z, t[2].x, t[2].y, t[2].z}));
            }
        EXPECT_GT(untouched, 0);
        EXPECT_EQ(whole, untouched);
    }
}

TEST(MeshBoolean, CurvedSolidsKeepTheVolumeIdentities)
{
    // Hundreds of distinct planes; the identities V(A ∪ B) + V(A ∩ B) =
    // V(A) + V(B) and V(A − B) = V(A) − V(A ∩ B) hold for exact solids. Where
    // slanted faces cross, cut points may differ by up to the plane
    // tolerance on either side of a seam, so closedness is checked on boxes.
    const Soup a = sphere({0, 0, 0}, 1.0, 16, 24);
    const std::vector<std::pair<const char *, Soup>> others{
        {"sphere", sphere({0.7, 0.2, 0.1}, 0.8, 12, 20)},
        {"cylinder", cylinder(0.4, 20, -2, 4)},
        {"box", box({0.2, -2, -2}, {3, 2, 2})},
    };
    const double va = signedVolume(a);
    for (const auto &[name, b] : others) {
        SCOPED_TRACE(name);
        const double vb = signedVolume(b);
        const MB::Result u = MB::apply(Op::Union, a, b);
        const MB::Result i = MB::apply(Op::Intersection, a, b);
        const MB::Result d = MB::apply(Op::Difference, a, b);
        ASSERT_TRUE(u.ok && i.ok && d.ok);
        const double vu = signedVolume(u.triangles), vi = signedVolume(i.triangles), vd = signedVolume(d.triangles);
        EXPECT_GT(vi, 0.0);
        EXPECT_LT(vi, std::min(va, vb));
        EXPECT_NEAR(vu + vi, va + vb, 1e-6);
        EXPECT_NEAR(vd, va - vi, 1e-6);
    }
}

TEST(MeshBoolean, DegenerateOperands)
{
    const Soup cube = unitCube();
    const Soup flat{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}};
    const Soup nonFinite{{0, 0, 0}, {1, 0, 0}, {0, std::numeric_limits<double>::infinity(), 0},
                         {0, 0, 0}, {std::nan(""), 1, 0}, {0, 1, 1}};
    const Soup twoPoints{{0, 0, 0}, {1, 1, 1}};
    for (Op op : {Op::Union, Op::Difference, Op::Intersection}) {
        SCOPED_TRACE(int(op));
        for (const Soup &bad : {Soup{}, flat, nonFinite, twoPoints}) {
            EXPECT_FALSE(MB::apply(op, cube, bad).ok);
            EXPECT_TRUE(MB::apply(op, bad, cube).triangles.empty());
        }
    }
    EXPECT_FALSE(MB::apply(static_cast<Op>(3), cube, box({0.5, 0.5, 0.5}, {2, 2, 2})).ok);

    // A trailing partial triangle and zero-area triangles are ignored.
    Soup messy = box({0.5, 0.5, 0.5}, {2, 2, 2});
    messy.insert(messy.begin() + 6, flat.begin(), flat.end());
    messy.push_back({9, 9, 9});
    const MB::Result clean = MB::apply(Op::Union, cube, box({0.5, 0.5, 0.5}, {2, 2, 2}));
    EXPECT_EQ(MB::apply(Op::Union, cube, messy).triangles, clean.triangles);

    // An open mesh gives some finite result, never a crash.
    Soup open = box({0.5, 0.5, 0.5}, {2, 2, 2});
    open.resize(open.size() - 6);
    for (Op op : {Op::Union, Op::Difference, Op::Intersection})
        EXPECT_TRUE(allFinite(MB::apply(op, cube, open).triangles));

    // Far from the origin the plane tolerance is smaller than the rounding of
    // a triangle against its own plane; the tree must still finish.
    const glm::dvec3 shift(1e13, -3e12, 7e12);
    const Soup farA = sphere(shift, 1e3, 6, 8);
    const Soup farB = sphere(shift + glm::dvec3(500, 200, 100), 1e3, 6, 8);
    EXPECT_TRUE(allFinite(MB::apply(Op::Union, farA, farB).triangles));
}

TEST(MeshBoolean, PlaneToleranceDecidesSplitting)
{
    // The second box's floor sits just below the cube's top face: within the
    // tolerance it counts as touching and its walls stay uncut at z = 1.
    auto wallCutAtTop = [](double sink) {
        const MB::Result r = MB::apply(Op::Union, unitCube(), box({0.5, 0.5, 1 - sink}, {1.5, 1.5, 2}));
        EXPECT_TRUE(r.ok);
        return std::any_of(r.triangles.begin(), r.triangles.end(),
                           [](const glm::dvec3 &p) { return p.x == 1.5 && std::abs(p.z - 1) < 1e-9; });
    };
    EXPECT_FALSE(wallCutAtTop(0.5e-4));
    EXPECT_TRUE(wallCutAtTop(2e-4));
}

TEST(MeshBoolean, FoldOverAList)
{
    EXPECT_FALSE(MB::apply(Op::Union, std::vector<Soup>{}).ok);

    Soup withDegenerate = unitCube();
    withDegenerate.insert(withDegenerate.end(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {5, 5, 5}});
    const MB::Result single = MB::apply(Op::Intersection, std::vector<Soup>{withDegenerate});
    EXPECT_TRUE(single.ok);
    EXPECT_EQ(single.triangles, withDegenerate);

    const std::vector<Soup> three{unitCube(), box({1, 0, 0}, {2, 1, 1}), box({0.5, 0.5, 0.5}, {1.5, 1.5, 1.5})};
    expectSolid(MB::apply(Op::Union, three), 2.0 + 1.0 - 0.25);
    expectSolid(MB::apply(Op::Difference, three), 1.0 - 0.125);

    // The second step empties the accumulator: the fold stops with the first
    // mesh, without looking further.
    const std::vector<Soup> emptied{unitCube(), box({-1, -1, -1}, {2, 2, 2}), Soup{{1, 2, 3}}};
    const MB::Result stopped = MB::apply(Op::Difference, emptied);
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.triangles, unitCube());
}

TEST(MeshBoolean, ConcurrentCallsMatchSequentialOnes)
{
    struct Job
    {
        Op op;
        Soup a;
        Soup b;
    };
    QList<Job> jobs;
    for (int i = 0; i < 24; ++i) {
        const double t = 0.05 * i;
        // Every other job is large enough for the grid of small trees.
        const int detail = i % 2 ? 3 : 1;
        jobs.append({static_cast<Op>(i % 3), sphere({0, 0, 0}, 1, 8 * detail, 12 * detail),
                     box({t, t - 0.5, 0.1}, {t + 1, t + 0.3, 2})});
    }
    auto run = [](const Job &j) { return MB::apply(j.op, j.a, j.b).triangles; };
    const auto parallel = QtConcurrent::blockingMapped<QList<Soup>>(jobs, run);
    ASSERT_EQ(parallel.size(), jobs.size());
    for (qsizetype i = 0; i < jobs.size(); ++i)
        EXPECT_EQ(parallel[i], run(jobs[i]));
}
