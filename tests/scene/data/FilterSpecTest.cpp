/*
 * Checks that a filter survives the trip between FilterSpec and its JSON text, which is an array
 * of objects with a type. Reading is lenient: text that can't be used gives None, and a bad value
 * leaves that field at its default.
 */
#include "scene/data/paperwork/FilterSpec.h"

#include <gtest/gtest.h>

using VRO::FilterSpec;

TEST(FilterSpec, NoneIsEmptyTextAndBack)
{
    EXPECT_TRUE(FilterSpec().toJson().isEmpty());
    // An object outside an array is not accepted, and type names are case sensitive, so "Blur" is
    // unknown.
    for (const char *text : {"", "  ", "{\"type\":\"blur\"}", "nonsense", "[]", "[{\"type\":\"Blur\"}]"})
        EXPECT_EQ(FilterSpec::fromJson(QString::fromUtf8(text)).type, FilterSpec::None) << text;
}

TEST(FilterSpec, FirstKnownElementWins)
{
    struct Case { const char *text; FilterSpec::Type type; };
    // Elements of unknown type, and ones that are not objects, are skipped and don't end the
    // search.
    const Case cases[] = {
        {R"([{"type":"dropShadow","dx":1},{"type":"blur","radius":3}])", FilterSpec::DropShadow},
        {R"([{"type":"blur","radius":3},{"type":"dropShadow","dx":1}])", FilterSpec::Blur},
        {R"([{"type":"glow"},5,{"type":"blur","radius":3}])", FilterSpec::Blur},
    };
    for (const Case &c : cases) {
        const FilterSpec f = FilterSpec::fromJson(QString::fromUtf8(c.text));
        EXPECT_EQ(f.type, c.type) << c.text;
        // Only the chosen element's values are read.
        EXPECT_EQ(f.dx, c.type == FilterSpec::DropShadow ? 1.0 : 6.0) << c.text;
        EXPECT_EQ(f.radius, c.type == FilterSpec::Blur ? 3.0 : 6.0) << c.text;
    }
}

TEST(FilterSpec, DropShadowKeepsDefaultsForBadValues)
{
    // Each value is judged on its own: the text "x" leaves dx at 6 while dy is still read as -2.
    // Colour names are refused, but hex digits are accepted without the leading # and are then
    // opaque.
    const FilterSpec f = FilterSpec::fromJson(QStringLiteral(R"([{"type":"dropShadow","dx":"x","dy":-2,"color":"red"}])"));
    EXPECT_EQ(f.dx, 6.0);
    EXPECT_EQ(f.dy, -2.0);
    EXPECT_EQ(f.blur, 12.0);
    EXPECT_EQ(f.colour, QColor(0, 0, 0, 160));
    EXPECT_EQ(FilterSpec::fromJson(QStringLiteral(R"([{"type":"dropShadow","color":"00ff00"}])")).colour, QColor(0, 255, 0));
}

TEST(FilterSpec, WritesAndReadsBack)
{
    FilterSpec shadow = FilterSpec::makeDefault(FilterSpec::DropShadow);
    // Alpha comes last in the colour, so 160 appears as the final a0. The text is compared whole,
    // which also fixes the order of the keys.
    EXPECT_EQ(shadow.toJson(), QStringLiteral(R"([{"blur":12,"color":"#000000a0","dx":6,"dy":6,"type":"dropShadow"}])"));
    shadow.dx = -3.5;
    // Four different components, so that a mix-up in their order would show.
    shadow.colour = QColor(1, 2, 3, 4);
    const FilterSpec back = FilterSpec::fromJson(shadow.toJson());
    EXPECT_EQ(back.type, FilterSpec::DropShadow);
    EXPECT_EQ(back.dx, -3.5);
    EXPECT_EQ(back.colour, QColor(1, 2, 3, 4));

    FilterSpec blur = FilterSpec::makeDefault(FilterSpec::Blur);
    blur.radius = 2.25;
    EXPECT_EQ(blur.toJson(), QStringLiteral(R"([{"radius":2.25,"type":"blur"}])"));
    EXPECT_EQ(FilterSpec::fromJson(blur.toJson()).radius, 2.25);
}
