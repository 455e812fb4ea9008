#include "render2d/InkContrast.h"

#include <gtest/gtest.h>

#include <QColor>

using VRO::InkContrast::lineArt;
using VRO::InkContrast::ratio;

// A model's edge colour chosen for shading (pale rose on the light plan, a
// dark grey on the dark one) reads at 3:1 at least, keeps its hue, and moves
// no further than it has to; edges that already read stay as they are.
TEST(InkContrastLineArt, PaleEdgesReachThreeToOneKeepingTheirHue)
{
    const QColor paper(0xFA, 0xFB, 0xFC), white(Qt::white), darkPlan(0x1E, 0x20, 0x24), black(Qt::black);
    const struct
    {
        const char *label;
        QColor ink, background;
        bool changes;
    } cases[] = {
        {"rose edges on the light plan", QColor(0xE7, 0xA8, 0xB8), paper, true},
        {"rose faces on white paper", QColor(0xB9, 0x86, 0x93), white, false},
        {"pale rose faces on white paper", QColor(0xD8, 0xA8, 0xB4), white, true},
        {"light grey on white", QColor(0xD0, 0xD0, 0xD0), white, true},
        {"white on white", white, white, true},
        {"dark grey on the dark plan", QColor(0x40, 0x40, 0x48), darkPlan, true},
        {"black on black", black, black, true},
        {"rose edges on the dark plan", QColor(0xE7, 0xA8, 0xB8), darkPlan, false},
        {"black on white", black, white, false},
        {"red on white", QColor(Qt::red), white, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QColor drawn = lineArt(c.ink, c.background);
        EXPECT_GE(ratio(drawn, c.background), 3.0) << drawn.name().toStdString();
        // Still so once it is a pixel of eight bits a channel.
        EXPECT_GE(ratio(QColor(drawn.rgb()), c.background), 3.0) << drawn.name().toStdString();
        EXPECT_EQ(drawn != c.ink, c.changes) << drawn.name().toStdString();
        EXPECT_EQ(drawn.alpha(), c.ink.alpha());
        if (c.changes && c.ink.hslSaturation() > 0) {
            EXPECT_NEAR(drawn.hslHue(), c.ink.hslHue(), 2);
            // As little as reaches the floor: a shade closer to the ink falls short.
            const QColor hsl = drawn.toHsl();
            const float back = hsl.lightnessF() + (c.ink.lightnessF() > hsl.lightnessF() ? 0.03f : -0.03f);
            const QColor closer = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), back);
            EXPECT_LT(ratio(closer, c.background), 3.0) << closer.name().toStdString();
        }
    }
}

TEST(InkContrastLineArt, UnknownBackgroundOrInvalidInkStaysAsItIs)
{
    const QColor pale(0xE7, 0xA8, 0xB8, 0x80);
    EXPECT_EQ(lineArt(pale, QColor()), pale);
    EXPECT_FALSE(lineArt(QColor(), QColor(Qt::white)).isValid());
}
