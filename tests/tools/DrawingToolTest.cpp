/*
 * Drives a bare drawing tool through a real canvas and checks which points the base hands to its
 * subclass, and when. Mouse events, sent through the view or built by hand, take the tool from
 * Idle to Pressed to Placing, and a recorder keeps the points and cancellations it is told of.
 * Tests of typed values, readouts and hints mostly set the tool's public fields directly and read
 * the result back. The length unit is a process-wide setting, so tests that change it put
 * millimetres back. In these tests 1 mm is 10 scene units, y grows downwards, and bearings run
 * clockwise from straight up.
 */
#include "tools/DrawingTool.h"

#include "scene/data/document/SceneUnits.h"

#include "tests/tools/DrawingCanvasSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace VRO;
using namespace VRO::drawtest;

namespace {

// Records what the base hands over; finishes after `finishAfter` points.
class PointRecorder : public DrawingTool
{
public:
    // Runs inside the base's own event handling. Finishing from here means the base must cope with
    // its state returning to Idle while it is still placing a point.
    void onPointPlaced(const QPointF &point, Document *) override
    {
        placed << point;
        if (finishAfter > 0 && placed.size() >= finishAfter)
            finishDrawing();
    }
    void onDrawingCancelled() override { ++cancels; }

    QList<QPointF> placed;
    // Zero leaves the drawing open, so tests that don't set it can place as many points as they
    // like.
    int finishAfter = 0;
    int cancels = 0;
};

// Uses a plain recorder on a canvas. The tool is declared after the canvas and so is destroyed
// first, which is why TearDown has to detach it: otherwise the view would still hold a pointer to
// a dead tool.
class DrawingToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The unit is shared by the whole process, and the expected texts and typed lengths below
        // depend on it.
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        tool.activate(&t.doc);
        t.view->setActiveTool(&tool);
    }
    void TearDown() override { t.view->setActiveTool(nullptr); }

    test::CanvasDoc t;
    PointRecorder tool;
};

} // namespace

// The first press is undecided until the pointer has moved more than 6 px in a straight line from
// it. Past that it is a drag and places its point during the move; up to that it is a click and
// places on release. Either way the point is where the button went down, not where the pointer has
// got to.
TEST_F(DrawingToolTest, PressDraggedOverSixPixelsPlacesThePressPointAtOnce)
{
    struct Case
    {
        const char *name;
        QPoint moveTo;
        bool drag;
    };
    const Case cases[] = {
        {"exactly 6 px is a click", {106, 100}, false},
        {"7 px is a drag", {107, 100}, true},
        {"diagonal 4,4 (5.66 px) is a click", {104, 104}, false},
        {"diagonal 5,5 (7.07 px) is a drag", {105, 105}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the recorder and cancelling the tool doesn't empty it, so each case
        // clears it first.
        tool.placed.clear();
        press(*t.view, {100, 100});
        EXPECT_EQ(tool.state, int(DrawingTool::Pressed));
        dragTo(*t.view, c.moveTo);
        if (c.drag) {
            ASSERT_EQ(tool.placed.size(), 1);
            EXPECT_EQ(tool.placed.first(), QPointF(100, 100));
            EXPECT_EQ(tool.state, int(DrawingTool::Placing));
            // Tells a drag in progress from a placing tool whose button is up. The release reads
            // it to decide whether a second point may follow.
            EXPECT_TRUE(tool.dragPlacing);
        } else {
            EXPECT_TRUE(tool.placed.isEmpty());
            EXPECT_EQ(tool.state, int(DrawingTool::Pressed));
            // A click places its point on release, at the press point.
            release(*t.view, c.moveTo);
            ASSERT_EQ(tool.placed.size(), 1);
            EXPECT_EQ(tool.placed.first(), QPointF(100, 100));
            EXPECT_EQ(tool.state, int(DrawingTool::Placing));
            EXPECT_FALSE(tool.dragPlacing);
        }
        EXPECT_EQ(tool.previewLine().p1(), QPointF(100, 100)) << "the rubber band starts at the first point";
        // The drag case sent no release, so this is what returns the tool to Idle for the next
        // case's press.
        tool.cancel();
    }
}

// A drag can draw a whole segment, with its first point at the press and its second at the
// release. The second is placed only if the button was held long enough, so a hasty click that
// slipped a few pixels doesn't leave a tiny segment.
TEST_F(DrawingToolTest, ReleasingADragPlacesTheSecondPointOnlyAfterTheHoldTime)
{
    struct Case
    {
        const char *name;
        bool held;
    };
    const Case cases[] = {{"released after 250 ms", true}, {"released at once", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.placed.clear();
        press(*t.view, {10, 10});
        dragTo(*t.view, {60, 10});
        // The 50 px move is well over the threshold, so the press point (10, 10) is already placed
        // here.
        ASSERT_EQ(tool.placed.size(), 1);
        // Both branches set the time since the press on purpose. Restarting the timer makes the
        // quick case quick even on a slow machine, where the events above might have used up the
        // hold time.
        if (c.held)
            QTest::qWait(250);
        else
            tool.pressTimer.start(); // the release follows the press within a few ms
        // Moves on from (60, 10), so that the second point can be told apart from the place where
        // the drag was recognised.
        dragTo(*t.view, {80, 40});
        release(*t.view, {80, 40});
        EXPECT_FALSE(tool.dragPlacing);
        EXPECT_EQ(tool.state, int(DrawingTool::Placing));
        if (c.held) {
            ASSERT_EQ(tool.placed.size(), 2);
            EXPECT_EQ(tool.placed.at(1), QPointF(80, 40));
            // The anchor follows the latest point, so the next segment starts from there.
            EXPECT_EQ(tool.anchor, QPointF(80, 40));
        } else {
            EXPECT_EQ(tool.placed.size(), 1) << "a quick release places nothing";
            EXPECT_EQ(tool.anchor, QPointF(10, 10));
            // The next click places the second point, on its press.
            press(*t.view, {30, 70});
            // Checked before the release: once the tool is placing, a point lands on the press,
            // unlike the first point of a drawing, which waits to see whether the press becomes a
            // drag.
            ASSERT_EQ(tool.placed.size(), 2);
            EXPECT_EQ(tool.placed.at(1), QPointF(30, 70));
            release(*t.view, {30, 70});
            EXPECT_EQ(tool.placed.size(), 2) << "a release without a drag places nothing more";
        }
        tool.cancel();
    }
}

TEST_F(DrawingToolTest, TypedLengthAndBearingPreviewAndPlace)
{
    // The release of this click places (100, 100), which becomes the anchor for the typed values.
    click(*t.view, {100, 100});
    hover(*t.view, {100, 50});
    typeKeys(*t.view, QStringLiteral("2500,90"));
    EXPECT_TRUE(tool.typedEntryActive());
    // The cursor is remembered as it was when typing began. Fields left empty are filled from it,
    // so later moves must not change it.
    EXPECT_EQ(tool.typedCursor, QPointF(100, 50));
    // 2500 mm is 25000 scene units and bearing 90 points right, so the end lies at x = 100 + 25000
    // with y unchanged.
    EXPECT_EQ(tool.current, QPointF(100 + 25000, 100));
    EXPECT_EQ(tool.previewText(), QStringLiteral("→ L 2500 mm\n  ∠ 90 °"));
    // Moving the mouse while typing leaves the typed end alone.
    hover(*t.view, {300, 200});
    EXPECT_EQ(tool.current, QPointF(100 + 25000, 100));
    QTest::keyClick(t.view.get(), Qt::Key_Return);
    ASSERT_EQ(tool.placed.size(), 2);
    EXPECT_NEAR(tool.placed.at(1).x(), 25100, 1e-9);
    EXPECT_NEAR(tool.placed.at(1).y(), 100, 1e-9);
    EXPECT_FALSE(tool.typedEntryActive());
    EXPECT_EQ(tool.state, int(DrawingTool::Placing));
    EXPECT_EQ(tool.previewLine().p1(), tool.placed.at(1)) << "the rubber band continues from the typed point";
}

// Each empty or unreadable field falls back to the cursor's own value. With "100" the length is
// 1000 units along (0.6, 0.8), giving (600, 800). With ",180" the 500 units of the cursor point
// straight down, giving (0, 500).
TEST_F(DrawingToolTest, TypedFieldsLeftEmptyKeepWhatTheCursorShowed)
{
    struct Case
    {
        const char *name;
        QString typed;
        QPointF expected;
    };
    // Anchor (0, 0); the cursor when typing began is (300, 400): length 5000
    // su (500 mm) at the bearing of (3, 4).
    const Case cases[] = {
        {"length only keeps the bearing", QStringLiteral("100"), QPointF(600, 800)},
        {"bearing only keeps the length", QStringLiteral(",180"), QPointF(0, 500)},
        {"negative length points back", QStringLiteral("-100,90"), QPointF(-1000, 0)},
        {"unparsable length is ignored", QStringLiteral("5' 6\"x"), QPointF(300, 400)},
        {"bearing 0 is up the canvas", QStringLiteral("10,0"), QPointF(0, -100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are set by hand in place of clicks and keys, so that only the arithmetic of
        // the typed end is under test.
        tool.state = DrawingTool::Placing;
        tool.anchor = QPointF(0, 0);
        tool.typedCursor = QPointF(300, 400);
        tool.typedText = c.typed;
        const QPointF end = tool.typedEnd(tool.typedCursor);
        EXPECT_NEAR(end.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(end.y(), c.expected.y(), 1e-9);
        tool.clearTypedValue();
    }
}

TEST_F(DrawingToolTest, ReadoutGivesLengthAndBearing)
{
    struct Case
    {
        const char *name;
        QPointF to;
        const char *readout;
    };
    // The hair left of up is a bearing just under 360, which plain rounding to one decimal would
    // show as 360.0; the expected text is 0.0.
    const Case cases[] = {
        {"straight up", {0, -10000}, "1000 mm  ∠ 0.0°"},
        {"right", {25000, 0}, "2500 mm  ∠ 90.0°"},
        {"straight down", {0, 10000}, "1000 mm  ∠ 180.0°"},
        {"left", {-500, 0}, "50 mm  ∠ 270.0°"},
        {"up-right", {1000, -1000}, "141 mm  ∠ 45.0°"},
        {"a hair left of up rounds to 0.0", {-1e-4, -10000}, "1000 mm  ∠ 0.0°"},
        {"on the anchor", {0, 0}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.state = DrawingTool::Placing;
        tool.anchor = QPointF(0, 0);
        tool.current = c.to;
        EXPECT_EQ(tool.previewText(), QString::fromUtf8(c.readout));
    }
    // The anchor is still (0, 0) from the loop. While pressed, the band is drawn but the readout
    // stays empty, and once idle there is no band either.
    tool.state = DrawingTool::Pressed;
    tool.current = QPointF(0, -10000);
    EXPECT_TRUE(tool.creationReadoutText().isEmpty()) << "only a placing tool reads out";
    EXPECT_EQ(tool.previewLine(), QLineF(QPointF(0, 0), QPointF(0, -10000))) << "the band shows while pressed";
    tool.state = DrawingTool::Idle;
    EXPECT_TRUE(tool.previewLine().isNull());
}

TEST_F(DrawingToolTest, BearingAndLengthHelpers)
{
    struct Bearing
    {
        double dx, dy, deg;
    };
    // Screen axes: dy = -1 is up. (-1, -1) is therefore up and left, 45 degrees short of a full
    // turn, or 315.
    const Bearing bearings[] = {
        {0, -1, 0}, {1, 0, 90}, {0, 1, 180}, {-1, 0, 270}, {-1, -1, 315},
        // -1e-300 degrees plus 360 rounds to 360, which wraps to 0.
        {-1e-300, -1, 0},
    };
    for (const Bearing &b : bearings)
        EXPECT_NEAR(DrawingTool::bearingDegFromVector(b.dx, b.dy), b.deg, 1e-9) << b.dx << "," << b.dy;
    struct Length
    {
        SceneUnits::Unit unit;
        double su;
        const char *text;
    };
    // 25004 units are 2500.4 mm, which loses its fraction, while 12345 units are 123.45 cm and
    // keep two decimals. 16764 units are 1676.4 mm, exactly 66 inches, hence 5' 6".
    const Length lengths[] = {
        {SceneUnits::Millimetres, 25000, "2500 mm"},
        {SceneUnits::Millimetres, 25004, "2500 mm"},
        {SceneUnits::Metres, 25000, "2.50 m"},
        {SceneUnits::Centimetres, 12345, "123.45 cm"},
        {SceneUnits::FeetInches, 16764, "5' 6\""},
    };
    for (const Length &l : lengths) {
        SceneUnits::instance()->setUnit(l.unit);
        EXPECT_EQ(DrawingTool::formatLength(l.su), QString::fromUtf8(l.text));
    }
    // The unit outlives this test, so the last one tried, feet and inches, must not stay set.
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
}

// The echo repeats the typed text rather than a parsed value. The comma brings up the bearing line
// even before a bearing is typed, an underscore marks an empty field, and spaces around a field
// are dropped. In feet and inches no unit is added, as the typed marks already say it.
TEST_F(DrawingToolTest, TypedEchoShowsEveryFieldTyped)
{
    struct Case
    {
        SceneUnits::Unit unit;
        QString typed;
        const char *echo;
    };
    const Case cases[] = {
        {SceneUnits::Millimetres, QStringLiteral("2500,"), "→ L 2500 mm\n  ∠ _ °"},
        {SceneUnits::Millimetres, QStringLiteral("2500"), "→ L 2500 mm"},
        {SceneUnits::Millimetres, QStringLiteral(""), "→ L _ mm"},
        {SceneUnits::Metres, QStringLiteral(" 2.5 , 45 "), "→ L 2.5 m\n  ∠ 45 °"},
        {SceneUnits::FeetInches, QStringLiteral("5' 6\""), "→ L 5' 6\""},
    };
    for (const Case &c : cases) {
        SceneUnits::instance()->setUnit(c.unit);
        tool.typedText = c.typed;
        EXPECT_EQ(tool.typedEchoText(), QString::fromUtf8(c.echo)) << c.typed.toStdString();
    }
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    tool.typedText.clear();
}

TEST_F(DrawingToolTest, CancelAndKeysByState)
{
    // Escape while idle is left to the canvas; a right click is taken.
    EXPECT_FALSE(sendKey(tool, Qt::Key_Escape));
    rightClick(*t.view, {10, 10});
    EXPECT_EQ(tool.cancels, 0);
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));

    struct Case
    {
        const char *name;
        std::function<void()> cancel;
    };
    // Four ways out that must have the same effect: back to Idle, one cancellation reported, and
    // the typed text and drag flag cleared.
    const Case cases[] = {
        {"Escape", [&] { EXPECT_TRUE(sendKey(tool, Qt::Key_Escape)); }},
        {"right click", [&] { rightClick(*t.view, {40, 40}); }},
        {"cancelGesture", [&] { tool.cancelGesture(&t.doc); }},
        {"deactivate", [&] { tool.deactivate(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.activate(&t.doc);
        // Zeroed after activating, so that the count covers just this case's own cancelling.
        tool.cancels = 0;
        click(*t.view, {10, 10});
        // Leaves a half-typed value pending. A single Escape has to drop it together with the
        // drawing, not just the text first.
        typeKeys(*t.view, QStringLiteral("12"));
        ASSERT_EQ(tool.state, int(DrawingTool::Placing));
        c.cancel();
        EXPECT_EQ(tool.state, int(DrawingTool::Idle));
        EXPECT_EQ(tool.cancels, 1);
        EXPECT_FALSE(tool.typedEntryActive());
        EXPECT_FALSE(tool.dragPlacing);
    }
    // The last case deactivated the tool, so it has to be activated again before the clicks below.
    tool.activate(&t.doc);
    // Finishing is not cancelling.
    tool.finishAfter = 2;
    tool.cancels = 0;
    click(*t.view, {10, 10});
    // The second point is placed on the press, and the recorder finishes there. The release then
    // reaches an idle tool and must neither cancel nor start anything.
    click(*t.view, {50, 10});
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    EXPECT_EQ(tool.cancels, 0);
    // A key other than Escape is not taken unless placing.
    QKeyEvent digit(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    EXPECT_FALSE(tool.keyPressEvent(&digit, &t.doc));
    EXPECT_FALSE(tool.typedEntryActive());
}

// The first click places (0, 0) on its release. Every later press places at once, and a
// double-click event counts as such a press, so the same spot is placed twice: the base doesn't
// drop repeated points.
TEST_F(DrawingToolTest, DoubleClickCountsAsOnePress)
{
    click(*t.view, {0, 0});
    hover(*t.view, {50, 0});
    doubleClick(*t.view, {50, 0});
    // Press, release, double-click, release: the press and the double-click
    // each place a point.
    ASSERT_EQ(tool.placed.size(), 3);
    EXPECT_EQ(tool.placed.at(1), QPointF(50, 0));
    EXPECT_EQ(tool.placed.at(2), QPointF(50, 0));
}

// The hints change with the state: idle offers click and drag, pressed adds a way to cancel, and
// placing swaps in the next point and typed values.
TEST_F(DrawingToolTest, HintsFollowTheState)
{
    QList<InputHint> hints = tool.inputHints({});
    ASSERT_EQ(hints.size(), 1);
    EXPECT_EQ(hints.first().label, QStringLiteral("Place point"));
    EXPECT_EQ(hints.first().chords.size(), 2) << "click and drag";

    press(*t.view, {0, 0});
    hints = tool.inputHints({});
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(hints.at(1).label, QStringLiteral("Cancel"));

    release(*t.view, {0, 0});
    hints = tool.inputHints({});
    // A lower bound, so further hints may follow; the first three and their order are fixed.
    ASSERT_GE(hints.size(), 3);
    EXPECT_EQ(hints.at(0).label, QStringLiteral("Next point"));
    EXPECT_EQ(hints.at(0).chords.size(), 1) << "no drag chord once placing";
    EXPECT_EQ(hints.at(1).label, QStringLiteral("Cancel"));
    EXPECT_EQ(hints.at(2).label, QStringLiteral("Type value"));
    // Qt sends a widget moves without a held button only when mouse tracking is on, and the rubber
    // band depends on those moves.
    EXPECT_TRUE(tool.needsMouseTracking());
}

// Converting a double outside the range of int is undefined in C++, so the press position has to
// be clamped before it is stored in whole pixels.
TEST_F(DrawingToolTest, PressPixelsRoundHalfAwayFromZeroAndClamp)
{
    struct Case
    {
        QPointF at;
        QPoint expected;
    };
    const Case cases[] = {
        {{2.5, -2.5}, {3, -3}},
        {{-0.49, 0.49}, {0, 0}},
        {{1e30, -1e30}, {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}},
    };
    for (const Case &c : cases) {
        tool.cancel();
        // Built by hand because the shared helpers take whole pixels and so can't carry 2.5 or
        // 1e30.
        QMouseEvent event(QEvent::MouseButtonPress, c.at, c.at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        EXPECT_TRUE(tool.mousePressEvent(&event, QPointF(), &t.doc));
        EXPECT_EQ(tool.pressPos, c.expected);
    }
    // A move far beyond the clamped press is still a drag, without overflow.
    QMouseEvent move(QEvent::MouseMove, QPointF(-1e30, 1e30), QPointF(), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // The last press was clamped to the largest x and smallest y. This move is at the opposite
    // corner, about 2^32 away on each axis, more than a 32-bit int holds, so the distance must be
    // worked out in a wider type.
    EXPECT_TRUE(tool.mouseMoveEvent(&move, QPointF(5, 5), &t.doc));
    EXPECT_EQ(tool.state, int(DrawingTool::Placing));
}

// Typed text can describe numbers that a double can't hold. 308 nines are just under 1e308 mm and
// still finite, but ten times that in scene units is infinite, so the length falls back to the
// cursor's 1000 units.
TEST_F(DrawingToolTest, HostileTypedValuesNeverPlaceANonFinitePoint)
{
    struct Case
    {
        const char *name;
        QString typed;
        bool places;
        QPointF end;
    };
    // Anchor (0, 0), cursor (0, -1000) when typing began.
    const Case cases[] = {
        {"308 digits overflow once in su: the length is ignored", QString(308, QLatin1Char('9')), true,
         {0, -1000}},
        {"a 400-digit bearing keeps the cursor bearing", QStringLiteral("1,") + QString(400, QLatin1Char('9')), true, {0, -10}},
        {"a lone minus", QStringLiteral("-"), true, {0, -1000}},
        {"a lone point and comma", QStringLiteral(".,"), true, {0, -1000}},
        {"feet marks outside feet and inches", QStringLiteral("5' 6\""), true, {0, -1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.placed.clear();
        tool.state = DrawingTool::Placing;
        tool.anchor = QPointF(0, 0);
        tool.current = QPointF(0, -1000);
        tool.typedCursor = tool.current;
        tool.typedText = c.typed;
        // Normally part of typing through the canvas; set by hand because the text was assigned
        // directly.
        tool.typedEntryArmed = true;
        tool.commitTypedValue(&t.doc);
        ASSERT_EQ(tool.placed.size(), c.places ? 1 : 0);
        if (c.places) {
            EXPECT_NEAR(tool.placed.first().x(), c.end.x(), 1e-6);
            EXPECT_NEAR(tool.placed.first().y(), c.end.y(), 1e-6);
        }
        tool.cancel();
    }

    // A subclass whose typed end overflows places nothing; the value stays.
    class Overflowing : public PointRecorder
    {
    public:
        // Forces the one result that the parser's own fallbacks keep out, so the check made on
        // committing can be tested by itself.
        QPointF typedEnd(const QPointF &) const override { return {std::numeric_limits<double>::infinity(), 0}; }
    } overflow;
    overflow.state = DrawingTool::Placing;
    overflow.typedText = QStringLiteral("1");
    overflow.commitTypedValue(&t.doc);
    EXPECT_TRUE(overflow.placed.isEmpty());
    EXPECT_EQ(overflow.typedText, QStringLiteral("1"));
    overflow.current = {std::nan(""), 0};
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The typed end is infinite and the current point is NaN. The press is still taken, but
    // nothing is placed, not even the finite (1, 1) that came with the event.
    EXPECT_TRUE(overflow.mousePressEvent(&press, QPointF(1, 1), &t.doc));
    EXPECT_TRUE(overflow.placed.isEmpty());
}
