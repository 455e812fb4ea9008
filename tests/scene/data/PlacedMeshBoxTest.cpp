/*
 * Checks that placedMeshPlanBox returns, to the last bit, the plan box that a plain walk over the
 * transformed points gives. pointByPoint is that reference walk, tiedCloud builds points whose
 * extremes are hard to tell apart, and placement builds the matrices. The tests intern a copy of
 * their points, ask for the box and compare through expectSameBits. The first two ask twice with
 * the same list, so that an answer drawn from kept data is compared as well.
 */
#include "scene/data/geometry/PlacedMeshBox.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/vec4.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using namespace VRO;

namespace {

// Every point transformed, as a part's plan box was always measured.
QRectF pointByPoint(const std::vector<glm::dvec3> &points, const glm::dvec3 &pivot, const glm::dmat4 &world)
{
    // There is no first point to seed the limits from, so an empty list gets a zero box; the "no
    // points" case holds the tested function to that.
    if (points.empty())
        return QRectF(0.0, 0.0, 0.0, 0.0);
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
        const glm::dvec4 p = world * glm::dvec4(points[i] - pivot, 1.0);
        if (i == 0) {
            minX = maxX = p.x;
            minY = maxY = p.y;
        }
        // std::min and std::max keep their first argument when the comparison is false. So a NaN
        // in a later point is skipped, a NaN in the first point stays to the end, and of 0.0 and
        // -0.0 the one met first wins. Swapping the arguments would change all three.
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

// Bit for bit, not within QRectF's fuzz.
void expectSameBits(const QRectF &got, const QRectF &want)
{
    // memcmp tells 0.0 from -0.0, which == would not. NaN has many bit patterns, so two NaNs count
    // as equal whatever their bits.
    const double g[4] = {got.x(), got.y(), got.width(), got.height()};
    const double w[4] = {want.x(), want.y(), want.width(), want.height()};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(std::memcmp(&g[i], &w[i], sizeof(double)) == 0 || (std::isnan(g[i]) && std::isnan(w[i])))
            << "term " << i << ": " << g[i] << " against " << w[i];
}

// A cloud with many near ties at its edges: points a few units in the last
// place apart, repeated points and both zeros, as welded meshes have.
std::vector<glm::dvec3> tiedCloud(unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> spread(-250.0, 250.0);
    std::vector<glm::dvec3> points;
    for (int i = 0; i < 400; ++i)
        points.emplace_back(spread(random), spread(random), spread(random));
    // k % 5 puts the edge zero to four representable steps below 300, so several points share each
    // value and the rest differ only in the last place.
    for (int k = 0; k < 24; ++k) {
        double edge = 300.0;
        for (int step = 0; step < k % 5; ++step)
            edge = std::nextafter(edge, 0.0);
        points.emplace_back(edge, spread(random), spread(random));
        points.emplace_back(-edge, edge, spread(random));
        points.emplace_back(spread(random), -edge, edge);
        points.emplace_back(edge, edge, -edge);
    }
    // Points closer to an edge than the placement's rounding: which one
    // bounds the box depends on the translation.
    std::uniform_real_distribution<double> hair(0.0, 2e-10);
    for (int k = 0; k < 64; ++k) {
        points.emplace_back(310.0 + hair(random), hair(random), hair(random));
        points.emplace_back(-310.0 - hair(random), hair(random), hair(random));
        points.emplace_back(hair(random), 310.0 + hair(random), hair(random));
        points.emplace_back(hair(random), -310.0 - hair(random), hair(random));
    }
    points.emplace_back(0.0, -0.0, 0.0);
    points.emplace_back(-0.0, 0.0, -0.0);
    points.push_back(points[7]);
    // Mixes the edge points among the others, since the order decides which of two equal extremes
    // is met first.
    std::shuffle(points.begin(), points.end(), random);
    return points;
}

// GLM multiplies each step on the right, so a point is scaled first, then turned about x, y and z,
// and moved last. Angles are in radians. The pivot is not in the matrix; it is taken off the point
// beforehand.
glm::dmat4 placement(glm::dvec3 move, glm::dvec3 turn, glm::dvec3 scale)
{
    glm::dmat4 m = glm::translate(glm::dmat4(1.0), move);
    m = glm::rotate(m, turn.z, glm::dvec3(0, 0, 1));
    m = glm::rotate(m, turn.y, glm::dvec3(0, 1, 0));
    m = glm::rotate(m, turn.x, glm::dvec3(1, 0, 0));
    return glm::scale(m, scale);
}

} // namespace

// Parts of one type share their points: the box of each placement, kept or
// not, is exactly what transforming every point gives.
TEST(PlacedMeshBoxTest, EqualsThePointByPointBoxUnderTurnsScalesAndMirrors)
{
    // As a double, a quarter turn has a cosine near 6e-17 rather than zero, so the other
    // coordinate still leaks into the sums.
    const double quarter = 1.5707963267948966;
    struct Case
    {
        const char *name;
        glm::dvec3 turn, scale, pivot;
    };
    const Case cases[] = {
        {"unturned", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}},
        {"a quarter", {0, 0, quarter}, {1, 1, 1}, {5, -5, 0}},
        {"a half", {0, 0, 2 * quarter}, {1, 1, 1}, {0, 0, 0}},
        {"odd angle", {0, 0, 0.3}, {1, 1, 1}, {1.25, 0, -3}},
        {"tilted and panned", {0.7, -0.4, 2.9}, {1, 1, 1}, {0, 12, 40}},
        {"hung upside down", {2 * quarter, 0, 0.1}, {1, 1, 1}, {0, 0, 0}},
        {"stretched", {0, 0.2, 0.5}, {3, 0.25, 7}, {0, 0, 0}},
        {"tiny", {0, 0, 1.1}, {1e-6, 1e-6, 1e-6}, {0, 0, 0}},
        {"huge", {0.1, 0, 0.2}, {1e5, 1e5, 1e5}, {0, 0, 0}},
        {"mirrored in x", {0, 0, 0.4}, {-1, 1, 1}, {2, 0, 0}},
        {"mirrored twice", {0.3, 0, 0}, {-1, -1, 1}, {0, 0, 0}},
        {"flattened", {0, 0, 0.6}, {1, 1, 0}, {0, 0, 0}},
    };
    // At 7e8 neighbouring doubles are about 1.2e-7 apart, so tiedCloud's offsets of up to 2e-10
    // vanish in the sum, while with no move they survive.
    const glm::dvec3 moves[] = {
        {0, 0, 0}, {1234.5, -6789.25, 400}, {-1e5, 3e4, 0}, {3e3, -7e3, 0}, {5e4, 9e4, 0}, {0.1, 0.2, 0.3}, {7e8, -9e8, 1}, {2e9, 1, 0},
    };
    for (unsigned seed : {1u, 2u}) {
        const std::vector<glm::dvec3> points = tiedCloud(seed);
        const shared_points::List mesh = shared_points::intern(std::vector<glm::dvec3>(points));
        for (const Case &c : cases)
            for (const glm::dvec3 &move : moves) {
                SCOPED_TRACE(testing::Message() << c.name << " at " << move.x << "," << move.y << " seed " << seed);
                const glm::dmat4 world = placement(move, c.turn, c.scale);
                // Twice: as first measured, and from what was kept.
                expectSameBits(placedMeshPlanBox(mesh, c.pivot, world), pointByPoint(points, c.pivot, world));
                expectSameBits(placedMeshPlanBox(mesh, c.pivot, world), pointByPoint(points, c.pivot, world));
            }
        // Turns of every kind, where rounding picks the edge point.
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> angle(-3.2, 3.2);
        for (int turn = 0; turn < 150; ++turn) {
            const glm::dvec3 angles(angle(random), angle(random), angle(random));
            for (const glm::dvec3 &move : moves) {
                SCOPED_TRACE(testing::Message() << "turn " << turn << " at " << move.x << " seed " << seed);
                const glm::dmat4 world = placement(move, angles, {1, 1, 1});
                expectSameBits(placedMeshPlanBox(mesh, {}, world), pointByPoint(points, {}, world));
            }
        }
    }
}

// Damaged meshes and placements give what the point-by-point walk gives,
// never a box from a stale or partial keep.
TEST(PlacedMeshBoxTest, DamagedPointsAndPlacementsMatchTheWalk)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<glm::dvec3> cloud = tiedCloud(3);
    // Damages a copy, so one case cannot affect the next. The index matters: a NaN at 0 makes the
    // reference box NaN, one at 100 is skipped.
    auto with = [&](glm::dvec3 bad, size_t at) {
        std::vector<glm::dvec3> points = cloud;
        points[at] = bad;
        return points;
    };
    struct Case
    {
        const char *name;
        std::vector<glm::dvec3> points;
        glm::dmat4 world;
    };
    const glm::dmat4 turned = placement({10, 20, 0}, {0, 0, 0.5}, {1, 1, 1});
    glm::dmat4 nanTerm = turned;
    // Indexing is column, then row: [1][0] is what y adds to x, so x and width become NaN while y
    // and height stay finite.
    nanTerm[1][0] = nan;
    glm::dmat4 infMove = turned;
    // [3][1] is the move in y: every y becomes infinite, and the height, infinity minus infinity,
    // is NaN.
    infMove[3][1] = inf;
    glm::dmat4 nanMove = turned;
    nanMove[3][0] = nan;
    // In the far-out case 1e300 is finite, but times the scale of 1e10 it passes the largest
    // double, about 1.8e308, and becomes infinite during the transform.
    const Case cases[] = {
        {"no points", {}, turned},
        {"a few points", {{1, 2, 3}, {-4, 5, 6}, {7, -8, 9}}, turned},
        {"first point NaN", with({nan, 0, 0}, 0), turned},
        {"a point NaN", with({0, nan, 0}, 100), turned},
        {"a point infinite", with({inf, 0, 0}, 50), turned},
        {"a point far out", with({1e300, -1e300, 1e300}, 10), placement({0, 0, 0}, {0, 0, 0.5}, {1e10, 1, 1})},
        {"a NaN term", cloud, nanTerm},
        {"an infinite move", cloud, infMove},
        {"a NaN move", cloud, nanMove},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const shared_points::List mesh = shared_points::intern(std::vector<glm::dvec3>(c.points));
        expectSameBits(placedMeshPlanBox(mesh, {1, 1, 0}, c.world), pointByPoint(c.points, {1, 1, 0}, c.world));
        expectSameBits(placedMeshPlanBox(mesh, {1, 1, 0}, c.world), pointByPoint(c.points, {1, 1, 0}, c.world));
    }
}

// What was kept for points that are gone never serves other points.
TEST(PlacedMeshBoxTest, PointsReleasedAreMeasuredAnew)
{
    const glm::dmat4 world = placement({3, 4, 0}, {0, 0, 0.25}, {1, 1, 1});
    // The twenty clouds have equal point counts and one placement, so neither tells a new list
    // from a released one, even if it lands at the same address.
    for (unsigned seed = 10; seed < 30; ++seed) {
        const std::vector<glm::dvec3> points = tiedCloud(seed);
        shared_points::List mesh = shared_points::intern(std::vector<glm::dvec3>(points));
        expectSameBits(placedMeshPlanBox(mesh, {}, world), pointByPoint(points, {}, world));
        mesh.reset();
    }
}
