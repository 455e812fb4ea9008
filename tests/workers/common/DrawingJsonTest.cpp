/*
 * Compares the JSON fragments written for drawings with their exact expected text: numbers,
 * strings, colours and lists. Most tests walk a table of inputs and outputs, and formatNumber() is
 * also checked by reading its text back. Two things carry state between calls: the running count
 * of numbers written as null, and the caller's variables that the list writers keep updating.
 */
#include "workers/common/DrawingJson.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

using namespace VRO::worker;

TEST(DrawingJson, NumbersFollowTenSignificantDigitsAndNeverLeaveJson)
{
    // Ten significant digits with trailing zeros dropped: 123456789012 rounds to 1.234567890e+11
    // and is written 1.23456789e+11. Exponents start at 1e10 upwards and below 0.0001. Near the
    // limit, 1.7976931345e308 would round up to 1.797693135e+308, which no double can hold, so
    // more digits are kept; 1.7976931344e308 rounds down and stays short.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {1e21, "1e+21"},
        {1.5e-7, "1.5e-07"},
        {1e10, "1e+10"},
        {1234567.891, "1234567.891"},
        {0.1 + 0.2, "0.3"},
        {1e308, "1e+308"},
        // Ten digits would round these above the largest double.
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
        {1.7976931345e308, "1.7976931345e+308"},
        {1.7976931344e308, "1.797693134e+308"},
        {6.283185307179586, "6.283185307"},
        {-2.25, "-2.25"},
        {123456789012.0, "1.23456789e+11"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
    };
    for (const auto &c : cases) {
        // The count is never reset here, so only the difference across one call means anything.
        const uint64_t nullsBefore = nonFiniteNumbersWritten();
        const std::string text = formatNumber(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        // Every null is counted, so the document can say values are missing.
        EXPECT_EQ(nonFiniteNumbersWritten() - nullsBefore, std::isfinite(c.value) ? 0u : 1u) << c.value;
        if (!std::isfinite(c.value))
            continue;
        // Digits may be lost, so the value is not compared; it only has to be readable and finite.
        // Text rounded above the largest double would give an out-of-range error here.
        double back = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_TRUE(ec == std::errc() && std::isfinite(back)) << text;
    }
}

TEST(DrawingJson, StringsEscapeQuotesBackslashesAndControlBytesOnly)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {nullptr, "\"\""},
        {"", "\"\""},
        {"a\"b\\c\nd\re\tf", "\"a\\\"b\\\\c\\nd\\re\\tf\""},
        {"\x01", "\"\\u0001\""},
        {"\x1b[0m", "\"\\u001b[0m\""},
        {"\b\f", "\"\\u0008\\u000c\""},
        {"\x7f", "\"\x7f\""},
        {"50\xc2\xb0", "\"50\xc2\xb0\""},
        {"a/b", "\"a/b\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(appendJsonString(c.in), c.out) << (c.in ? c.in : "(null)");
}

namespace {
// The raw alpha holds the type in its top byte and the value in its lowest: type 3 with alpha 200
// gives 0x030000C8.
Dwg_Color color(int16_t index, uint32_t rgb = 0, uint8_t alphaType = 0, uint8_t alpha = 0)
{
    Dwg_Color c;
    c.index = index;
    c.rgb = rgb;
    c.alpha_type = alphaType;
    c.alpha = alpha;
    c.alpha_raw = (uint32_t(alphaType) << 24) | alpha;
    return c;
}
} // namespace

TEST(DrawingJson, ColourForms)
{
    // Index 256 wins over an RGB value; otherwise a nonzero RGB value wins over the index, with
    // its top byte ignored: 0xC2102030 gives 16, 32, 48. For alpha types 3 and 0xC2, 200 is
    // written as 255 - 200 = 55, and a result of 0 leaves the member out. Type 2 writes 25 as 25
    // and leaves out 255. Types 0 and 1 write no alpha.
    const struct {
        Dwg_Color c;
        const char *json;
    } cases[] = {
        {color(256, 0xC2112233), "\"L\""},
        {color(0), "\"K\""},
        {color(7), "\"W\""},
        {color(7, 0xC2102030), "{\"r\":16,\"g\":32,\"b\":48}"},
        {color(257, 0x00A0B0C0), "{\"r\":160,\"g\":176,\"b\":192}"},
        {color(1), "{\"r\":255,\"g\":0,\"b\":0}"},
        {color(-3), "{\"r\":0,\"g\":0,\"b\":0}"},
        {color(-3, 0xC2010203), "{\"r\":1,\"g\":2,\"b\":3}"},
        {color(300), "\"W\""},
        // Colours with their own alpha byte store its complement.
        {color(1, 0, 3, 0), "{\"r\":255,\"g\":0,\"b\":0,\"a\":255}"},
        {color(1, 0, 3, 200), "{\"r\":255,\"g\":0,\"b\":0,\"a\":55}"},
        {color(1, 0, 0xC2, 200), "{\"r\":255,\"g\":0,\"b\":0,\"a\":55}"},
        {color(1, 0, 3, 255), "{\"r\":255,\"g\":0,\"b\":0}"},
        {color(1, 0, 0, 100), "{\"r\":255,\"g\":0,\"b\":0}"},
        {color(1, 0, 1, 100), "{\"r\":255,\"g\":0,\"b\":0}"},
        // DXF transparency stores the opacity itself: 90 % transparent is 25.
        {color(1, 0, 2, 25), "{\"r\":255,\"g\":0,\"b\":0,\"a\":25}"},
        {color(2, 0, 2, 255), "{\"r\":255,\"g\":255,\"b\":0}"},
    };
    // The cast makes the type print as a number; a stream would show a uint8_t as a character.
    for (const auto &c : cases)
        EXPECT_EQ(writeColor(c.c), c.json) << c.c.index << " type " << int(c.c.alpha_type);
}

TEST(DrawingJson, ColourOrEmptyLeavesInheritedColoursOut)
{
    // Indexes 0 and 256, which writeColor() writes as "K" and "L", give no text at all here.
    EXPECT_EQ(writeColorOrEmpty(color(0)), "");
    EXPECT_EQ(writeColorOrEmpty(color(256)), "");
    EXPECT_EQ(writeColorOrEmpty(color(7)), "\"W\"");
    EXPECT_EQ(writeColorOrEmpty(color(5)), "{\"r\":0,\"g\":0,\"b\":255}");
}

TEST(DrawingJson, PaletteTableAndComputedHues)
{
    // Indexes outside the palette give black. The hues fit 15 degrees for every ten indexes from
    // 10 on, with fractions cut off: index 20 is at 15 degrees, a quarter of the way from red to
    // yellow, and 255 * 0.25 = 63.75 gives green 63.
    const struct {
        int index;
        int r, g, b;
    } cases[] = {
        {-1, 0, 0, 0},       {0, 0, 0, 0},         {1, 255, 0, 0},       {2, 255, 255, 0},
        {3, 0, 255, 0},      {4, 0, 255, 255},     {5, 0, 0, 255},       {6, 255, 0, 255},
        {7, 255, 255, 255},  {8, 65, 65, 65},      {9, 128, 128, 128},   {10, 255, 0, 0},
        {11, 255, 50, 50},   {18, 191, 191, 191},  {19, 127, 127, 127},  {20, 255, 63, 0},
        {80, 63, 255, 0},    {140, 0, 191, 255},   {250, 51, 51, 51},    {254, 255, 255, 255},
        {255, 0, 0, 0},      {256, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // The start value 1 occurs in no expected colour, so an output that aciToRgb() leaves
        // untouched is noticed even where black is expected.
        uint8_t r = 1, g = 1, b = 1;
        aciToRgb(c.index, r, g, b);
        EXPECT_EQ(r, c.r) << c.index;
        EXPECT_EQ(g, c.g) << c.index;
        EXPECT_EQ(b, c.b) << c.index;
    }
}

TEST(DrawingJson, ListWritersPlaceSeparatorsAndCount)
{
    bool first = true;
    std::string text;
    int count = 0;
    // The returned callable writes through to these three variables, so they must outlive it. The
    // flag keeps the comma away from the first number, and the count is of pairs, not of numbers.
    const auto add = appendPointPair(first, text, count);
    add(1, 2);
    add(3.5, -4);
    add(0.1, 1e21);
    EXPECT_EQ(text, "1,2,3.5,-4,0.1,1e+21");
    EXPECT_EQ(count, 3);

    int items = 0;
    std::string list;
    // No flag is passed here, yet the first item still gets no comma. Each item is put in brackets
    // as it stands, without formatting.
    const auto item = appendArrayItem(items, list);
    item("1,2");
    item("3,4");
    EXPECT_EQ(list, "[1,2],[3,4]");
    EXPECT_EQ(items, 2);
}
