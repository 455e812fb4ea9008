/*
 * Checks a gradient description on its way from JSON text to a GradientSpec, back to text, and on
 * to a QBrush. Input that cannot be read falls back to defaults piece by piece instead of failing,
 * and a spec without stops paints nothing. The last test moves the linear axis by angle and by
 * handles; both change the same start and end points, so each step there depends on the state left
 * by the one before.
 */
#include "scene/data/drawing/GradientSpec.h"

#include <gtest/gtest.h>

#include <QBrush>
#include <QGradient>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using VRO::GradientSpec;

namespace {

void expectNoStopsLinear(const GradientSpec &g)
{
    EXPECT_EQ(g.type, GradientSpec::Linear);
    EXPECT_EQ(g.spread, GradientSpec::Pad);
    EXPECT_TRUE(g.stops.isEmpty());
    EXPECT_EQ(g.startX, 0.0);
    EXPECT_EQ(g.endX, 1.0);
    EXPECT_EQ(g.toBrush().style(), Qt::NoBrush);
}

} // namespace

TEST(GradientSpec, UnreadableTextGivesDefaultsWithoutStops)
{
    // An array at the root, stops that are not an array and a stop without a colour all end in the
    // same defaults.
    for (const char *text : {"", "   ", "not json", "[1,2,3]", "{\"stops\": 5}", "{\"stops\": [[0.5]]}"})
        expectNoStopsLinear(GradientSpec::fromJson(QString::fromUtf8(text)));
}

TEST(GradientSpec, ReadsTypeSpreadAndCoordinates)
{
    // The unknown type falls back to linear, and the four numbers are then read as start x, start
    // y, end x, end y.
    GradientSpec g = GradientSpec::fromJson(QStringLiteral(R"({"type":"Radial","spread":"repeat","coords":[0.1,0.2,0.3,0.4]})"));
    EXPECT_EQ(g.type, GradientSpec::Linear); // case-sensitive
    EXPECT_EQ(g.spread, GradientSpec::Repeat);
    EXPECT_EQ(g.startX, 0.1);
    EXPECT_EQ(g.endY, 0.4);

    // Radial numbers are centre x, centre y, radius, focal x, focal y. The focal point is taken
    // only as a pair, so the lone 0.9 is ignored.
    g = GradientSpec::fromJson(QStringLiteral(R"({"type":"radial","spread":"reflect","coords":[0.2,0.3,0.4,0.9]})"));
    EXPECT_EQ(g.type, GradientSpec::Radial);
    EXPECT_EQ(g.spread, GradientSpec::Reflect);
    EXPECT_EQ(g.radius, 0.4);
    EXPECT_EQ(g.focalX, 0.2); // four numbers: focal point on the centre
    EXPECT_EQ(g.focalY, 0.3);

    g = GradientSpec::fromJson(QStringLiteral(R"({"type":"radial","coords":[0.2,0.3,0.4,0.7,"x"]})"));
    EXPECT_EQ(g.focalX, 0.7);
    EXPECT_EQ(g.focalY, 0.0); // not a number reads as 0

    // Two numbers are too few for a circle, so none is used: the centre stays at 0.5 and does not
    // become 0.2.
    g = GradientSpec::fromJson(QStringLiteral(R"({"type":"radial","coords":[0.2,0.3]})"));
    EXPECT_EQ(g.centreX, 0.5);
    EXPECT_EQ(g.radius, 0.5);
}

TEST(GradientSpec, ReadsStopsClampedColouredAndStablySorted)
{
    // Six entries give five stops, since [0.5] has no colour. Alpha comes last in the text, so 80
    // in "#ff000080" is alpha 128, unlike QColor's own #AARRGGBB. Unreadable colours turn black
    // but keep their stop, and the two stops at 0.2 keep their written order, green before blue.
    const GradientSpec g = GradientSpec::fromJson(QStringLiteral(
        R"({"stops":[[0.8,"#ff000080"],[0.2,"00ff00"],[0.2,"#0000FF"],[-0.5,"#f00"],[7,"#zzzzzz"],[0.5]]})"));
    ASSERT_EQ(g.stops.size(), 5);
    EXPECT_EQ(g.stops[0].position, 0.0);
    EXPECT_EQ(g.stops[0].colour, QColor(0, 0, 0)); // #f00 is not accepted
    EXPECT_EQ(g.stops[1].position, 0.2);
    EXPECT_EQ(g.stops[1].colour, QColor(0, 255, 0));
    EXPECT_EQ(g.stops[2].position, 0.2);
    EXPECT_EQ(g.stops[2].colour, QColor(0, 0, 255));
    EXPECT_EQ(g.stops[3].position, 0.8);
    EXPECT_EQ(g.stops[3].colour, QColor(255, 0, 0, 128));
    EXPECT_EQ(g.stops[4].position, 1.0);
    EXPECT_EQ(g.stops[4].colour, QColor(0, 0, 0));
}

TEST(GradientSpec, WritesCompactJsonThatReadsBack)
{
    GradientSpec g = GradientSpec::makeDefault(QColor(0, 0, 255), QColor(255, 16, 0, 10));
    const QString text = g.toJson();
    EXPECT_EQ(text, QStringLiteral(R"({"coords":[0,0.5,1,0.5],"spread":"pad","stops":[[0,"#0000ffff"],[1,"#ff10000a"]],"type":"linear"})"));

    g.type = GradientSpec::Radial;
    g.spread = GradientSpec::Reflect;
    g.centreX = 0.25;
    g.focalY = 0.75;
    const GradientSpec back = GradientSpec::fromJson(g.toJson());
    EXPECT_EQ(back.type, GradientSpec::Radial);
    EXPECT_EQ(back.spread, GradientSpec::Reflect);
    EXPECT_EQ(back.centreX, 0.25);
    EXPECT_EQ(back.focalY, 0.75);
    ASSERT_EQ(back.stops.size(), 2);
    EXPECT_EQ(back.stops[1].colour, QColor(255, 16, 0, 10));
    const QJsonObject obj = QJsonDocument::fromJson(g.toJson().toUtf8()).object();
    // All five numbers must be written: with four, reading would put the focal point back on the
    // centre and lose focalY.
    EXPECT_EQ(obj.value(QLatin1String("coords")).toArray().size(), 5);
}

TEST(GradientSpec, BrushMixesNeighboursInLinearLight)
{
    GradientSpec g = GradientSpec::makeDefault(Qt::black, Qt::white);
    QBrush brush = g.toBrush();
    ASSERT_EQ(brush.style(), Qt::LinearGradientPattern);
    const QGradient *qg = brush.gradient();
    EXPECT_EQ(qg->coordinateMode(), QGradient::ObjectBoundingMode);
    const QGradientStops stops = qg->stops();
    ASSERT_EQ(stops.size(), 9);
    // Seven stops are added between the two ends, at eighths. Halfway, linear light 0.5 encodes to
    // sRGB 188, where mixing the stored values would give about 128.
    const int greys[] = {0, 99, 137, 165, 188, 207, 225, 240, 255};
    for (int i = 0; i < 9; ++i) {
        EXPECT_DOUBLE_EQ(stops[i].first, i / 8.0);
        EXPECT_EQ(stops[i].second, QColor(greys[i], greys[i], greys[i])) << i;
    }

    // Alpha mixes directly.
    g = GradientSpec::makeDefault(QColor(0, 0, 0, 0), QColor(0, 0, 0, 255));
    EXPECT_EQ(g.toBrush().gradient()->stops().at(4).second.alpha(), 128);

    // Equal colours or (nearly) equal positions get no intermediate stops.
    g = GradientSpec::makeDefault(Qt::red, Qt::red);
    EXPECT_EQ(g.toBrush().gradient()->stops().size(), 2);
    g = GradientSpec::makeDefault(Qt::red, Qt::blue);
    g.stops[1].position = 5e-7;
    EXPECT_EQ(g.toBrush().gradient()->stops().size(), 2);

    g = GradientSpec::makeDefault(Qt::red, Qt::blue);
    g.type = GradientSpec::Radial;
    g.spread = GradientSpec::Repeat;
    brush = g.toBrush();
    EXPECT_EQ(brush.style(), Qt::RadialGradientPattern);
    EXPECT_EQ(brush.gradient()->spread(), QGradient::RepeatSpread);
}

TEST(GradientSpec, AngleAndHandlesFollowTheAxisThroughTheCentre)
{
    GradientSpec g;
    EXPECT_EQ(g.angleDegrees(), 0.0);
    double a = -1, b = -1;
    g.linearHandles(a, b);
    EXPECT_NEAR(a, 0.0, 1e-12);
    EXPECT_NEAR(b, 1.0, 1e-12);

    g.setAngleDegrees(90);
    EXPECT_NEAR(g.startX, 0.5, 1e-12);
    EXPECT_NEAR(g.startY, 0.0, 1e-12);
    EXPECT_NEAR(g.endX, 0.5, 1e-12);
    EXPECT_NEAR(g.endY, 1.0, 1e-12);
    EXPECT_NEAR(g.angleDegrees(), 90.0, 1e-9);

    g.setLinearHandles(0.25, 0.5);
    EXPECT_NEAR(g.startY, 0.25, 1e-12);
    EXPECT_NEAR(g.endY, 0.5, 1e-12);
    EXPECT_NEAR(g.angleDegrees(), 90.0, 1e-9);
    // Turning keeps the handles at 0.25 and 0.5, but the axis now runs from right to left, so the
    // start lies at 1 - 0.25 = 0.75.
    g.setAngleDegrees(180);
    g.linearHandles(a, b);
    EXPECT_NEAR(a, 0.25, 1e-12);
    EXPECT_NEAR(b, 0.5, 1e-12);
    EXPECT_NEAR(g.startX, 0.75, 1e-12);

    g.startX = g.endX = 0.3;
    g.startY = g.endY = 0.3;
    EXPECT_EQ(g.angleDegrees(), 0.0); // a degenerate axis has angle 0
}
