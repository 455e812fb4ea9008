// Welding on a grid: the rounding of coordinates to cells and the dense
// numbering of cells, checked against plain forms of both.
#include "scene/data/geometry/WeldGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <tuple>
#include <vector>

using namespace VRO::weld;

namespace {

std::int64_t plainQuantise(double c, double step)
{
    if (!std::isfinite(c))
        return 0;
    return std::llround(std::clamp(c / step, -9.0e18, 9.0e18));
}

} // namespace

TEST(WeldGrid, CellsRoundHalfAwayFromZeroAsLlroundDoes)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double below = std::nextafter(0.5, 0.0);
    const double values[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, below, -below, 1e-300, -1e-300,
                             // Either side of 2^52, where halves stop being representable.
                             4503599627370495.5, -4503599627370495.5, 4503599627370497.0, 9007199254740993.0,
                             123456.75, -98765.4321, 0.30000000000000004, 7.0e15 + 0.5, 8.9e18, -8.9e18,
                             // Clamped, and overflowing the division by a small step.
                             9.1e18, -1.0e19, 1.0e300, -1.0e300};
    for (const double step : {1.0, 0.1, 1e-4, 3.0, 1e-12}) {
        for (const double v : values) {
            SCOPED_TRACE(testing::Message() << v << " / " << step);
            EXPECT_EQ(quantise(v, step), plainQuantise(v, step));
        }
    }
    for (const double v : {inf, -inf, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(quantise(v, 1.0), 0);
}

TEST(WeldGrid, CellsNumberInOrderOfFirstUseWhileTheTableGrows)
{
    // Far more distinct cells than the table starts with room for, each
    // new one followed by a repeat of an earlier one.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-5000.0, 5000.0);
    std::vector<glm::dvec3> points;
    for (int i = 0; i < 90000; ++i) {
        points.push_back({coordinate(random), coordinate(random), coordinate(random)});
        points.push_back(points[std::size_t(random()) % points.size()]);
    }
    points.push_back({std::numeric_limits<double>::quiet_NaN(), 0, 0});

    const double step = 0.5;
    std::map<std::tuple<std::int64_t, std::int64_t, std::int64_t>, std::uint32_t> plain;
    std::vector<std::uint32_t> expected;
    std::vector<bool> expectedNew;
    for (const glm::dvec3 &p : points) {
        const auto key = std::make_tuple(plainQuantise(p.x, step), plainQuantise(p.y, step), plainQuantise(p.z, step));
        const auto [it, inserted] = plain.emplace(key, std::uint32_t(plain.size()));
        expected.push_back(it->second);
        expectedNew.push_back(inserted);
    }

    DenseIndex<Key, KeyHash> grid(points.size());
    std::vector<std::uint32_t> numbers;
    std::vector<bool> fresh;
    weldPoints(points, step, grid, [&](std::size_t i, std::uint32_t index, bool inserted) {
        EXPECT_EQ(i, numbers.size());
        numbers.push_back(index);
        fresh.push_back(inserted);
    });
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(fresh, expectedNew);
    ASSERT_EQ(grid.keys().size(), plain.size());
    for (const auto &[key, index] : plain)
        EXPECT_EQ(grid.keys()[index], (Key{std::get<0>(key), std::get<1>(key), std::get<2>(key)}));
}
