#include "scene/data/geometry/WholeNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using namespace VRO;

// Values read from files become whole numbers without undefined behaviour:
// what is not a number gives the fallback, what lies beyond the range its
// nearer end, at the integer type's own limits too.
TEST(WholeNumber, NonFiniteAndFarValuesGiveTheFallbackOrTheNearerBound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double value;
        Rounding rounding;
        int expected;
    } ints[] = {
        {nan, Rounding::Down, -7},      {inf, Rounding::Up, -7},         {-inf, Rounding::Nearest, -7},
        {1e300, Rounding::Down, 100},   {-1e300, Rounding::Up, -100},    {2.5, Rounding::Down, 2},
        {2.5, Rounding::Up, 3},         {2.5, Rounding::Nearest, 3},     {-2.5, Rounding::TowardZero, -2},
        {-2.5, Rounding::Down, -3},     {99.2, Rounding::Up, 100},       {100.5, Rounding::Down, 100},
        {-100.5, Rounding::Up, -100},   {-0.0, Rounding::Nearest, 0},
    };
    for (const auto &c : ints)
        EXPECT_EQ(wholeNumber<int>(c.value, c.rounding, -100, 100, -7), c.expected) << c.value;

    // The full 64-bit range: its maximum as a double is 2^63, one past it.
    constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(wholeNumber<std::int64_t>(9.3e18, Rounding::Down, lo, hi, 0), hi);
    EXPECT_EQ(wholeNumber<std::int64_t>(-9.3e18, Rounding::Down, lo, hi, 0), lo);
    EXPECT_EQ(wholeNumber<std::int64_t>(9223372036854774784.0, Rounding::Down, lo, hi, 0), 9223372036854774784LL);
    EXPECT_EQ(wholeNumber<unsigned>(-3.0, Rounding::Down, 0u, 10u, 5u), 0u);
    EXPECT_EQ(wholeNumber<unsigned>(1e10, Rounding::Down, 0u, 4000000000u, 5u), 4000000000u);
}
