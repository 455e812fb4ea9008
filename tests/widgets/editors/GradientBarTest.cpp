/*
 * Drives a gradient bar widget through its setters, mouse events and rendered pixels. The fixture
 * shows one bar per test, and most presses are aimed by turning a fraction into a pixel with the
 * bar's own mapping, so they follow its geometry. Signal spies check that setters stay silent
 * while drags report. The last test builds its own bar for each theme instead and ends by setting
 * the shared theme to Light.
 */
#include "widgets/editors/GradientBar.h"

#include "widgets/theme/ThemeManager.h"

#include "ui/UiTestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace VRO;

namespace {

class GradientBarTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The theme installs the application palette and style sheet when it starts.
        ThemeManager::instance();
        // With a margin of 6 pixels on each side, 212 leaves a strip of 200, so 0.25 falls on the
        // whole pixel 56 and the fractions below survive rounding.
        bar.resize(212, 40);
        bar.show();
    }
    QPoint at(double fraction) const { return QPoint(int(std::lround(bar.fractionToX(fraction))), 10); }

    GradientBar bar;
};

} // namespace

TEST_F(GradientBarTest, SettersClampAndEmitNothing)
{
    QSignalSpy started(&bar, &GradientBar::editingStarted);
    QSignalSpy handles(&bar, &GradientBar::linearHandlesChanged);
    QSignalSpy radius(&bar, &GradientBar::radiusChanged);
    bar.setLinear(-0.5, 1.5, Qt::red, Qt::blue, 0);
    EXPECT_EQ(bar.start(), 0.0);
    EXPECT_EQ(bar.end(), 1.0);
    bar.setLinear(0.8, 0.2, Qt::red, Qt::blue, 0);
    EXPECT_EQ(bar.start(), 0.8);
    EXPECT_EQ(bar.end(), 0.2);
    bar.setRadial(7, Qt::red, Qt::blue, 1);
    EXPECT_EQ(bar.radius(), 1.0);
    // NaN compares false with every number, so a plain pair of range checks would let it through;
    // it has to end as 0.
    bar.setRadial(std::nan(""), Qt::red, Qt::blue, 1);
    EXPECT_EQ(bar.radius(), 0.0);
    EXPECT_EQ(started.count() + handles.count() + radius.count(), 0);
}

TEST_F(GradientBarTest, PressPicksNearerHandleTiesToStart)
{
    bar.setLinear(0.25, 0.75, Qt::black, Qt::white, 0);
    QSignalSpy started(&bar, &GradientBar::editingStarted);
    QSignalSpy finished(&bar, &GradientBar::editingFinished);
    // 0.5 is 0.25 away from both handles, which makes this the tie; 0.9 below is 0.15 from the end
    // and 0.65 from the start.
    QTest::mousePress(&bar, Qt::LeftButton, {}, at(0.5));
    EXPECT_EQ(bar.draggedHandle(), GradientBar::StartHandle);
    EXPECT_EQ(started.count(), 1);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at(0.5));
    EXPECT_EQ(finished.count(), 1);
    QTest::mousePress(&bar, Qt::LeftButton, {}, at(0.9));
    EXPECT_EQ(bar.draggedHandle(), GradientBar::EndHandle);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at(0.9));
    EXPECT_EQ(started.count(), 2);
    EXPECT_EQ(finished.count(), 2);
}

TEST_F(GradientBarTest, HandlesKeepTheirGapWhileDragged)
{
    // The expected values hold a gap of 0.02: a start dragged past an end at 0.6 stops at 0.58.
    // Where the handles are already closer, as with 0.0 and 0.01, the start stays at 0 instead of
    // going negative.
    const struct
    {
        const char *label;
        double start, end;
        double pressAt, moveTo;
        double expectStart, expectEnd;
    } cases[] = {
        {"start past end", 0.2, 0.6, 0.2, 0.95, 0.58, 0.6},
        {"end to the far left", 0.3, 0.8, 0.8, -1.0, 0.3, 0.32},
        {"end set near the left edge", 0.0, 0.01, 0.0, 0.5, 0.0, 0.01},
        {"end beyond the right", 0.2, 0.4, 0.4, 3.0, 0.2, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        bar.setLinear(c.start, c.end, Qt::black, Qt::white, 0);
        QSignalSpy handles(&bar, &GradientBar::linearHandlesChanged);
        QTest::mousePress(&bar, Qt::LeftButton, {}, at(c.pressAt));
        // Computed by hand so that the target can lie outside the strip: -1.0 gives x = -194 and
        // 3.0 gives x = 606.
        QTest::mouseMove(&bar, QPoint(int(std::lround(6 + c.moveTo * (bar.width() - 12))), 10));
        // The release is at the far left, yet the values from the move must stand.
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(0, 10));
        EXPECT_NEAR(bar.start(), c.expectStart, 1e-9);
        EXPECT_NEAR(bar.end(), c.expectEnd, 1e-9);
        ASSERT_GE(handles.count(), 1);
        EXPECT_NEAR(handles.last().at(0).toDouble(), c.expectStart, 1e-9);
    }
}

TEST_F(GradientBarTest, RadialPressSetsRadiusAtOnce)
{
    bar.setRadial(0.5, Qt::black, Qt::white, 0);
    QSignalSpy radius(&bar, &GradientBar::radiusChanged);
    QTest::mousePress(&bar, Qt::LeftButton, {}, at(0.25));
    ASSERT_EQ(radius.count(), 1);
    EXPECT_NEAR(radius.at(0).at(0).toDouble(), 0.25, 1e-9);
    EXPECT_EQ(bar.draggedHandle(), GradientBar::RadiusHandle);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, at(0.25));
}

TEST_F(GradientBarTest, NarrowWidgetMapsThroughWidthOne)
{
    // Taking both margins from 10 would leave a width of -2; the strip is held at 1 and runs from
    // 6 to 7.
    bar.resize(10, 40);
    EXPECT_EQ(bar.stripRect().width(), 1.0);
    EXPECT_EQ(bar.xToFraction(6.5), 0.5);
    EXPECT_EQ(bar.xToFraction(100), 1.0);
    EXPECT_EQ(bar.fractionToX(1.0), 7.0);
}

TEST_F(GradientBarTest, UnknownSpreadPreviewsAsPad)
{
    bar.setLinear(0.3, 0.6, Qt::red, Qt::blue, 0);
    const QImage pad = bar.grab().toImage();
    bar.setLinear(0.3, 0.6, Qt::red, Qt::blue, 5);
    EXPECT_EQ(bar.grab().toImage(), pad);
    // A spread that must look different shows that the comparison above can fail.
    bar.setLinear(0.3, 0.6, Qt::red, Qt::blue, 1);
    EXPECT_NE(bar.grab().toImage(), pad);
}

TEST(GradientBarGrab, MatchesReferenceInBothThemes)
{
    for (const UiTheme::Palette &p : UiTheme::k_themes) {
        ThemeManager::instance().setTheme(p.name);
        GradientBar bar;
        bar.setLinear(0.2, 0.8, QColor(255, 120, 0), QColor(30, 60, 200, 120), 0);
        bar.resize(200, bar.sizeHint().height());
        bar.show();
        EXPECT_TRUE(matchesReference(&bar, QStringLiteral("gradient-bar-") + QString::fromLatin1(p.name.data())));
    }
    ThemeManager::instance().setTheme("Light");
}
