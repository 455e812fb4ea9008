/*
 * Checks the square, bar and wheel colour pickers by setting colours in code and by sending mouse
 * events at positions computed from the rectangles and radii they report. The signals are counted
 * with QSignalSpy: a gesture has to open with editingStarted and close with editingFinished, while
 * colorChanged reports changes in between. The part hit by the press stays in charge for the whole
 * drag, and positions outside it are clamped. One further test compares the painted square picker
 * with reference images in each theme.
 */
#include "widgets/editors/ColorPicker.h"
#include "widgets/editors/ColorWheelPicker.h"
#include "widgets/editors/HsvColorPicker.h"

#include "widgets/theme/ThemeManager.h"

#include "ui/UiTestSupport.h"

#include <QSignalSpy>
#include <QStyle>
#include <QTest>

using namespace VRO;

namespace {

class ColorPickerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Called for its effect: the theme singleton exists before the picker is first shown.
        ThemeManager::instance();
        picker.resize(200, 150);
        picker.show();
    }
    ColorSquarePicker picker;
};

} // namespace

// A grey has no hue of its own, and QColor reports -1 for it. The picker keeps the last real hue
// instead, so after blue a grey still reads 240 and raising the saturation returns to blue.
TEST_F(ColorPickerTest, GreysKeepTheHueOnShow)
{
    const struct
    {
        QColor before;
        int hue;
    } cases[] = {{QColor(255, 0, 0), 0}, {QColor(0, 0, 255), 240}, {QColor(0, 255, 0), 120}};
    for (const auto &c : cases) {
        picker.setColor(c.before);
        picker.setColor(QColor(128, 128, 128));
        EXPECT_EQ(picker.hue(), c.hue);
        EXPECT_EQ(picker.saturation(), 0);
        EXPECT_EQ(picker.value(), 128);
    }
    picker.setColor(QColor(0, 255, 0, 40));
    // An invalid colour resets everything, unlike a grey: the hue 120 and alpha 40 set just before
    // are replaced by 0 and 255.
    picker.setColor(QColor());
    EXPECT_EQ(picker.hue(), 0);
    EXPECT_EQ(picker.saturation(), 0);
    EXPECT_EQ(picker.value(), 0);
    EXPECT_EQ(picker.alpha(), 255);
    EXPECT_EQ(picker.color(), QColor::fromHsv(0, 0, 0));
}

TEST_F(ColorPickerTest, ExactColourSurvivesAlphaButNotHueSaturationValue)
{
    // In HSV this colour has a hue of about 210.67 and a saturation of about 201.3, which whole
    // numbers only approximate. The picker therefore has to keep the RGB colour itself, and an
    // alpha change must not disturb it.
    const QColor exact(12, 34, 57);
    picker.setColor(exact);
    EXPECT_EQ(picker.color(), exact);
    picker.setAlpha(100, false);
    QColor expected = exact;
    expected.setAlpha(100);
    EXPECT_EQ(picker.color(), expected);
    picker.setHsv(picker.hue(), picker.saturation(), picker.value() + 1, false);
    // Changing the value drops the kept RGB colour. QColor's equality also compares the colour
    // model, so the result has to be an HSV colour, still with alpha 100.
    EXPECT_EQ(picker.color(), QColor::fromHsv(picker.hue(), picker.saturation(), picker.value(), 100));
}

TEST_F(ColorPickerTest, SettersClampAndEmitOnlyWhenAsked)
{
    QSignalSpy changed(&picker, &ColorPicker::colorChanged);
    picker.setColor(Qt::red);
    picker.setShowAlpha(true);
    picker.setHsv(10, 20, 30, false);
    picker.setAlpha(5, false);
    EXPECT_EQ(changed.count(), 0);
    // Each part is clamped to its own range: 400 to 359, -5 to 0 and 300 to 255. The repeated call
    // clamps to the same three numbers, so it changes nothing and emits nothing.
    picker.setHsv(400, -5, 300, true);
    EXPECT_EQ(picker.hue(), 359);
    EXPECT_EQ(picker.saturation(), 0);
    EXPECT_EQ(picker.value(), 255);
    EXPECT_EQ(changed.count(), 1);
    picker.setHsv(400, -5, 300, true);
    EXPECT_EQ(changed.count(), 1);
    // The alpha was 5, so clamping 999 to 255 is a change, and so is going on to 0. That makes
    // three signals in all.
    picker.setAlpha(999, true);
    EXPECT_EQ(picker.alpha(), 255);
    picker.setAlpha(-1, true);
    EXPECT_EQ(picker.alpha(), 0);
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(ColorPickerTest, GestureIsBracketedAndZonesAreHitAsPlaced)
{
    picker.setColor(Qt::red);
    QSignalSpy started(&picker, &ColorPicker::editingStarted);
    QSignalSpy finished(&picker, &ColorPicker::editingFinished);
    QSignalSpy changed(&picker, &ColorPicker::colorChanged);
    const QRectF hue = picker.hueRect();
    const QRectF square = picker.squareRect();
    ASSERT_DOUBLE_EQ(hue.x() - (square.x() + square.width()), 6.0);

    // In the gap, more than 2 px from the bar: saturation/value, clamped to the square.
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(int(hue.x()) - 4, 40));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(picker.saturation(), 255);
    // The pointer leaves the square to the lower left, and the clamped position gives the corner
    // with saturation 0 and value 0.
    QTest::mouseMove(&picker, QPoint(int(square.x()) - 30, 1000));
    EXPECT_EQ(picker.saturation(), 0);
    EXPECT_EQ(picker.value(), 0);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(picker.isEditing());

    // Within 2 px of the bar: hue; past its bottom the hue is 359, not 0.
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(int(hue.x()) - 1, 10));
    QTest::mouseMove(&picker, QPoint(int(hue.x()) + 3, 5000));
    EXPECT_EQ(picker.hue(), 359);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(started.count(), 2);
    EXPECT_EQ(finished.count(), 2);
    EXPECT_GE(changed.count(), 3);
}

TEST_F(ColorPickerTest, AlphaBarReservesRoomAndDragsAlpha)
{
    const int m = picker.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &picker);
    // The bar is 0.55 times the icon size plus 4, but at least 8 px high, with a 6 px gap. An icon
    // size of 16 gives 20 * 0.55 = 11, so 17 px are reserved; a size of 10 gives 7.7, which is
    // raised to 8 and reserves 14.
    const double reserve = (m + 4) * 0.55 > 8 ? std::max((m + 4) * 0.55, 8.0) + 6 : 14;
    const QSize before = picker.sizeHint();
    const double squareBefore = picker.squareRect().height();
    picker.setShowAlpha(true);
    EXPECT_EQ(picker.sizeHint().height() - before.height(), int(reserve));
    if (m == 16) {
        EXPECT_EQ(int(reserve), 17);
    }
    EXPECT_DOUBLE_EQ(squareBefore - picker.squareRect().height(), reserve);
    picker.setColor(QColor(0, 128, 255));
    const QRectF alpha = picker.alphaRect();
    // The press is just above the bar and still hits it. Its left end means alpha 0, and the RGB
    // part is kept although the colour is now fully transparent.
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(int(alpha.x()), int(alpha.y()) - 1));
    EXPECT_EQ(picker.alpha(), 0);
    EXPECT_EQ(picker.color(), QColor(0, 128, 255, 0));
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(0, 0));
}

TEST(ColorPickerImage, SaturationValueField)
{
    // Saturation runs from left to right and value from top to bottom, with both ends exact. In a
    // 3 by 3 image the middle pixel is at half of 255, and 127.5 is rounded up to 128.
    const QImage image = makeSvImage(0, 3, 3);
    EXPECT_EQ(image.pixel(0, 0), QColor::fromHsv(0, 0, 255).rgb());
    EXPECT_EQ(image.pixel(2, 0), QColor::fromHsv(0, 255, 255).rgb());
    EXPECT_EQ(image.pixel(1, 1), QColor::fromHsv(0, 128, 128).rgb());
    EXPECT_EQ(image.pixel(2, 2), QColor::fromHsv(0, 255, 0).rgb());
    // A single pixel has no span to spread the range over, so it takes full saturation and full
    // value.
    const QImage single = makeSvImage(200, 1, 1);
    EXPECT_EQ(single.pixel(0, 0), QColor::fromHsv(200, 255, 255).rgb());
}

TEST(ColorPickerGrab, MatchesReferenceInBothThemes)
{
    for (const UiTheme::Palette &p : UiTheme::k_themes) {
        ThemeManager::instance().setTheme(p.name);
        ColorSquarePicker picker;
        picker.setShowAlpha(true);
        picker.setColor(QColor(40, 160, 90, 180));
        picker.resize(180, 160);
        picker.show();
        EXPECT_TRUE(matchesReference(&picker, QStringLiteral("colour-square-") + QString::fromLatin1(p.name.data())));
    }
    // The theme manager is shared by the whole process, so the theme is put back for tests that
    // run later.
    ThemeManager::instance().setTheme("Light");
}

TEST(HsvColorPickerTest, BarsMapPositionsAndGapsStartNoGesture)
{
    ThemeManager::instance();
    HsvColorPicker picker;
    picker.resize(214, 80);
    picker.show();
    picker.setColor(QColor::fromHsv(100, 50, 60));
    QSignalSpy started(&picker, &ColorPicker::editingStarted);
    QSignalSpy changed(&picker, &ColorPicker::colorChanged);
    const QRectF hue = picker.barRect(HsvColorPicker::Hue);
    const QRectF saturation = picker.barRect(HsvColorPicker::Saturation);
    EXPECT_DOUBLE_EQ(hue.height(), 20.0);
    // Bars 20 px high at a distance of 26 px leave 6 px between them. Half of that gap counts
    // towards the bar above and half towards the one below.
    EXPECT_DOUBLE_EQ(saturation.top() - hue.top(), 26.0);

    // The top row lies more than 3 px above the first bar: no band.
    ASSERT_GT(hue.top() - 3, 0.0);
    EXPECT_EQ(picker.channelAt(QPointF(50, 0)), HsvColorPicker::None);
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(50, 0));
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(50, 0));
    EXPECT_EQ(picker.channelAt(QPointF(50, hue.bottom() + 3)), HsvColorPicker::Hue);

    // The top 3 px of margin above the saturation bar still count as the bar.
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(7 + 200, int(saturation.top()) - 2));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(picker.saturation(), 255);
    // The pointer crosses the height of another bar on its way down, but the drag stays with
    // saturation, so hue and value keep 100 and 60.
    QTest::mouseMove(&picker, QPoint(-40, 300));
    EXPECT_EQ(picker.saturation(), 0);
    EXPECT_EQ(picker.hue(), 100);
    EXPECT_EQ(picker.value(), 60);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(0, 0));
    // The left margin at x = 0 belongs to the bar as well, so a press slightly beside its end
    // still takes hold.
    EXPECT_EQ(picker.channelAt(QPointF(0, picker.barRect(HsvColorPicker::Value).center().y())),
              HsvColorPicker::Value);
}

TEST(ColorWheelPickerTest, HueWrapsAtThreeOClockAndOutsidePressesIgnored)
{
    ThemeManager::instance();
    ColorWheelPicker picker;
    picker.resize(201, 201);
    picker.show();
    const QPointF c = picker.centre();
    EXPECT_EQ(c, QPointF(100, 100));
    const double ring = (picker.innerRadius() + picker.outerRadius()) / 2;
    QSignalSpy started(&picker, &ColorPicker::editingStarted);

    // Just above three o'clock is a small hue; just below wraps to 359.
    QTest::mousePress(&picker, Qt::LeftButton, {}, (c + QPointF(ring, -1)).toPoint());
    EXPECT_EQ(picker.hue(), 1);
    QTest::mouseMove(&picker, (c + QPointF(ring, 1)).toPoint());
    EXPECT_EQ(picker.hue(), 359);
    QTest::mouseMove(&picker, (c + QPointF(-ring, 0)).toPoint());
    EXPECT_EQ(picker.hue(), 180);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(started.count(), 1);

    // Corners lie outside the ring and the square.
    QTest::mousePress(&picker, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(started.count(), 1);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(1, 1));

    const QRectF square = picker.squareRect();
    QTest::mousePress(&picker, Qt::LeftButton, {}, square.topLeft().toPoint() + QPoint(1, 1));
    // The square's top left corner is saturation 0 and value 255. The press lies about a pixel
    // inside it, so a few units of tolerance are allowed.
    EXPECT_GE(picker.value(), 250);
    EXPECT_LE(picker.saturation(), 5);
    QTest::mouseRelease(&picker, Qt::LeftButton, {}, QPoint(0, 0));
    EXPECT_EQ(started.count(), 2);
}
