/*
 * Checks the ruler from its number helpers up to the widget itself. The first tests cover the free
 * functions that choose decimals, tick positions and label texts; the later ones read painted
 * pixels, drag guides out with hand-made mouse events and count repaints. The widget works on a
 * Canvas2DView: its camera decides what the ruler shows, and a drag creates its guide in the
 * view's guides, where the tests look for the outcome.
 */
#include "ui/palette/RulerWidget.h"

#include "canvas/Canvas2DView.h"
#include "canvas/CanvasGuides.h"
#include "widgets/theme/ThemeManager.h"

#include "../../support/EventCounter.h"
#include "../../support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <memory>

using namespace VRO;

TEST(Ruler, LabelDecimalsFollowTheStep)
{
    struct Case
    {
        double step;
        SceneUnits::Unit unit;
        int want;
    };
    // A step that would round up to the next coarser one is treated as that one: 0.9995 needs no
    // decimals but 0.9994 needs one, and 0.09995 needs one but 0.0999 needs two. Millimetres stop
    // at one decimal, so 0.05 gives 1 there and 2 in inches.
    const Case cases[] = {
        {0.5, SceneUnits::Millimetres, 1},  {0.05, SceneUnits::Millimetres, 1}, {0.05, SceneUnits::Inches, 2},
        {0.05, SceneUnits::Feet, 2},        {0.1, SceneUnits::Feet, 1},         {0.09995, SceneUnits::Metres, 1},
        {0.0999, SceneUnits::Metres, 2},    {0.9995, SceneUnits::Millimetres, 0}, {0.9994, SceneUnits::Centimetres, 1},
        {1.0, SceneUnits::Inches, 0},       {500.0, SceneUnits::Millimetres, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rulerLabelDecimals(c.step, c.unit), c.want) << c.step << " in unit " << int(c.unit);
}

TEST(Ruler, TicksStartAtOrBeforeAndIncludeTheEnd)
{
    struct Case
    {
        double start, end, step;
        QList<double> want;
    };
    // Ticks are multiples of the step, and the first is rounded down, not towards zero: -15 by 10
    // starts at -20. A range that holds no multiple still gets the one before it, as 3 to 4 by 10
    // gives 0. A step of zero or less gives an empty list.
    const Case cases[] = {
        {12, 40, 10, {10, 20, 30, 40}},
        {-15, 5, 10, {-20, -10, 0}},
        {0, 0, 5, {0}},
        {3, 4, 10, {0}},
        {0, 10, 0, {}},
        {0, 10, -1, {}},
        {0, 1e12, 1e-3, {}}, // absurd counts are refused, not allocated
    };
    for (const Case &c : cases)
        EXPECT_EQ(rulerTicks(c.start, c.end, c.step), c.want) << c.start << ".." << c.end << " by " << c.step;
}

// What the user reads is plan Y up, as Object Attributes and scripts show it:
// the left ruler reads the world's y negated, the top ruler x as it is.
TEST(Ruler, LabelsReadPlanYUp)
{
    struct Case
    {
        double value;
        Qt::Orientation orientation;
        SceneUnits::Unit unit;
        int decimals;
        const char *want;
    };
    // The world has 10 units to the millimetre, so 93500 is 9.35 m and 2721650 is 272165 mm.
    // Negating zero for the left ruler gives a negative zero, which must not be printed as "-0 m".
    const Case cases[] = {
        {93500, Qt::Vertical, SceneUnits::Metres, 2, "-9.35 m"},
        {-93500, Qt::Vertical, SceneUnits::Metres, 2, "9.35 m"},
        {93500, Qt::Horizontal, SceneUnits::Metres, 2, "9.35 m"},
        {-2721650, Qt::Vertical, SceneUnits::Millimetres, 0, "272165 mm"},
        {0.0, Qt::Vertical, SceneUnits::Metres, 0, "0 m"},
        {-0.0, Qt::Horizontal, SceneUnits::Metres, 0, "0 m"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rulerLabel(c.value, c.orientation, c.unit, c.decimals), QString::fromLatin1(c.want))
            << c.value << (c.orientation == Qt::Vertical ? " on the left ruler" : " on the top ruler");
}

// The left ruler's turned labels stand beside its ticks: a tick drawn across
// a label reads as a leading digit ("0 m" as "10 m").
TEST(Ruler, LeftLabelsKeepClearOfTheTicks)
{
    Canvas2DView view;
    view.camera.viewportSize = QSizeF(400, 300);
    view.camera.zoom = 0.01; // about 1.5 m either side of the origin
    RulerWidget side(Qt::Vertical, &view);
    side.resize(20, 300);
    // Without an alpha channel the pixels read back as opaque, so they can be compared directly
    // with the palette's rgb values.
    const QImage image = side.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    const QRgb background = palette.panel.rgb();
    const QRgb ink = palette.foreground.rgb();
    const int w = image.width();
    // The bands below are counted in pixels from the right edge, so any other width would make
    // them meaningless.
    ASSERT_EQ(w, 20);

    int tickRows = 0;
    int labelPixels = 0;
    // In a width of 20 the tick band is x 12 to 15 and the label band x 0 to 10. A row of the tick
    // band has to be all background or all ink: a stray part of a letter marks some of the four
    // pixels and fails as an incomplete tick.
    for (int y = 0; y < image.height(); ++y) {
        // The major ticks run from w - 8; only they may mark that band.
        bool marked = false;
        bool wholeTick = true;
        for (int x = w - 8; x < w - 4; ++x) {
            marked = marked || image.pixel(x, y) != background;
            wholeTick = wholeTick && image.pixel(x, y) == ink;
        }
        if (marked) {
            EXPECT_TRUE(wholeTick) << "something other than a tick marks row " << y << " of the tick band";
            tickRows += wholeTick ? 1 : 0;
        }
        for (int x = 0; x < w - 9; ++x)
            labelPixels += image.pixel(x, y) != background ? 1 : 0;
    }
    // Without these lower limits an empty ruler would pass the row check above.
    EXPECT_GE(tickRows, 3) << "major ticks drawn";
    EXPECT_GT(labelPixels, 20) << "labels drawn beside the ticks";
}

TEST(Ruler, GuidesDragOutOnlyInPaperworkMode)
{
    Canvas2DView view;
    view.resize(400, 300);
    view.camera.viewportSize = QSizeF(400, 300);
    RulerWidget ruler(Qt::Horizontal, &view);
    EXPECT_EQ(ruler.height(), 20);
    // The events carry this global point over the canvas, while their local position stays at (5,
    // 5) on the ruler. The guide's place must follow the global one.
    QPoint global = view.mapToGlobal(QPoint(30, 40));
    auto send = [&](QEvent::Type type, Qt::MouseButton button) {
        // A move is delivered to an untracked widget only with a button held.
        const Qt::MouseButtons held = type == QEvent::MouseMove ? Qt::MouseButtons(Qt::LeftButton)
                                      : type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(5, 5), QPointF(global), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&ruler, &event);
    };

    // Outside paperwork mode a whole press, move and release has to leave neither a guide in the
    // making nor a finished one.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_FALSE(view.guides().creating());
    send(QEvent::MouseMove, Qt::NoButton);
    send(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_TRUE(view.guides().all().isEmpty());
    EXPECT_EQ(ruler.cursor().shape(), Qt::ArrowCursor);

    view.paperworkMode = true;
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    EXPECT_TRUE(ruler.isDragging());
    EXPECT_TRUE(view.guides().creating());
    EXPECT_EQ(view.guides().createOrientation(), Qt::Horizontal);
    EXPECT_EQ(ruler.cursor().shape(), Qt::SplitVCursor);
    send(QEvent::MouseMove, Qt::NoButton);
    // A horizontal guide lies at one world y, so only that half of the converted point counts.
    const QPointF world = view.camera.screenToWorld(QPointF(30, 40));
    EXPECT_NEAR(view.guides().createPosition(), world.y(), 1e-6);
    send(QEvent::MouseButtonRelease, Qt::RightButton); // does not end it
    EXPECT_TRUE(ruler.isDragging());
    EXPECT_TRUE(view.guides().all().isEmpty());
    send(QEvent::MouseButtonRelease, Qt::LeftButton);
    EXPECT_FALSE(ruler.isDragging());
    EXPECT_FALSE(view.guides().creating());
    ASSERT_EQ(view.guides().all().size(), 1);
    EXPECT_EQ(view.guides().all()[0].orientation, Qt::Horizontal);
    EXPECT_NEAR(view.guides().all()[0].position, world.y(), 1e-6);
    EXPECT_EQ(ruler.cursor().shape(), Qt::ArrowCursor);

    // The vertical ruler pulls vertical guides; a release off the canvas keeps none.
    RulerWidget side(Qt::Vertical, &view);
    EXPECT_EQ(side.width(), 20);
    global = view.mapToGlobal(QPoint(60, 70));
    // Built by hand because the helper above sends to the horizontal ruler.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&side, &press);
    EXPECT_EQ(view.guides().createOrientation(), Qt::Vertical);
    EXPECT_EQ(side.cursor().shape(), Qt::SplitHCursor);
    // Left of the canvas, at x -50: the drag ends, but the number of guides stays at 1.
    global = view.mapToGlobal(QPoint(-50, 70));
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(global), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&side, &release);
    EXPECT_FALSE(view.guides().creating());
    EXPECT_EQ(view.guides().all().size(), 1);

    // Painting over a real view does not fail for either orientation.
    side.resize(20, 300);
    ruler.resize(400, 20);
    EXPECT_FALSE(ruler.grab().isNull());
    EXPECT_FALSE(side.grab().isNull());
}

TEST(Ruler, RepaintsWhenTheViewTheThemeOrTheUnitChanges)
{
    Canvas2DView view;
    view.camera.viewportSize = QSizeF(400, 300);
    RulerWidget ruler(Qt::Horizontal, &view);
    ruler.resize(400, 20);
    ruler.show();
    // A widget that isn't on screen gets no paint events, so counting makes sense only after this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ruler));
    VRO::test::EventCounter counter(QEvent::Paint);
    ruler.installEventFilter(&counter);
    // Lets the paints still waiting from showing the window run out before the first case.
    QCoreApplication::processEvents();

    const std::string_view original = ThemeManager::instance().palette().name;
    const struct
    {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"view", [&] { emit view.viewTransformChanged(); }},
        {"theme",
         [&] {
             // Takes the first theme with another name, so that the switch is a real change
             // whichever theme is set.
             for (const UiTheme::Palette &theme : UiTheme::k_themes)
                 if (theme.name != original) {
                     ThemeManager::instance().setTheme(theme.name);
                     break;
                 }
         }},
        {"unit", [] { emit SceneUnits::instance()->changed(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        counter.count = 0;
        c.change();
        // A repaint may arrive through the event loop later, so the count is awaited for up to two
        // seconds.
        EXPECT_TRUE(VRO::test::waitUntil([&] { return counter.count > 0; }, 2000));
    }
    // Later tests in the same process share the theme manager.
    ThemeManager::instance().setTheme(original);
}
