/*
 * Drives RotateTool with synthetic mouse, key and typed input on a document holding one rectangle,
 * and checks its phase, its guides and readout, and the rotation it writes. A mouse rotation takes
 * three clicks: the first sets the pivot, the second the reference direction, and the third
 * commits what the moves in between previewed. A typed angle needs no clicks. expectStep gets the
 * gesture with the name of the undo step it should leave, or null for none. World angles grow
 * clockwise on screen, while typed values and the readout count counter-clockwise.
 */
#include "tools/RotateTool.h"

#include "scene/data/document/SceneUnits.h"

#include "tests/tools/ToolTestSupport.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kPi = std::numbers::pi;

// Presses and releases at one point, used as both screen and world position. The result is that of
// the press alone, so true does not say that the release was consumed.
bool click(RotateTool &tool, QPointF at, Document *doc, Qt::KeyboardModifiers modifiers = {},
           Qt::MouseButton button = Qt::LeftButton)
{
    const bool pressed = mouse(tool, QEvent::MouseButtonPress, button, at, at, doc, modifiers);
    mouse(tool, QEvent::MouseButtonRelease, button, at, at, doc, modifiers);
    return pressed;
}

// World y points down the screen, so polar(90) is (0, 1000) but for a rounding remainder in x.
// That is why angles derived from it are compared with a tolerance.
QPointF polar(double degrees, double r = 1000.0)
{
    return r * QPointF(std::cos(degrees * kPi / 180.0), std::sin(degrees * kPi / 180.0));
}

class RotateToolTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        setUpStep([&] { a = rect({0, 0, 0}); });
        id = a->id();
        stack = doc.undoStackNames();
        tool.activate(&doc);
        tool.setSelection({a});
    }

    // Looks the rectangle up by id on each call, so the tests hold no pointer across an undo.
    RectangleObject *current() { return byId<RectangleObject>(id); }

    RectangleObject *a = nullptr;
    UniqueId id;
    QStringList stack;
    RotateTool tool;
};

} // namespace

TEST_F(RotateToolTest, PointerAnglesSnapAndStayWithinAHalfTurn)
{
    struct Case
    {
        const char *name;
        bool snap;
        double pointerDeg; // world, clockwise on screen
        double appliedDeg;
        const char *readout;
    };
    // With a 15 degree increment 22 / 15 is 1.47 and rounds to 1, giving 15, and -37 / 15 is -2.47
    // and rounds to -2, giving -30. Unsnapped, 190 wraps to 190 - 360 = -170. The readout is the
    // negated applied angle with one decimal.
    const Case cases[] = {
        {"22 at a 15 snap", true, 22, 15, "-15.0°"},
        {"-37 at a 15 snap", true, -37, -30, "+30.0°"},
        {"12.34 unsnapped", false, 12.34, 12.34, "-12.3°"},
        {"190 is -170", false, 190, -170, "+170.0°"},
        {"-200 is 160", false, -200, 160, "-160.0°"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.setSnapEnabled(c.snap);
        tool.setSnapIncrement(15);
        tool.setSelection({current()});
        expectStep("Rotate", [&] {
            EXPECT_TRUE(click(tool, {0, 0}, &doc));
            EXPECT_TRUE(click(tool, {1000, 0}, &doc));
            ASSERT_EQ(tool.phase, RotateTool::Rotating);
            mouse(tool, QEvent::MouseMove, Qt::NoButton, {}, polar(c.pointerDeg), &doc);
            EXPECT_EQ(tool.previewText(), QString::fromUtf8(c.readout));
            EXPECT_TRUE(click(tool, polar(c.pointerDeg), &doc));
        });
        EXPECT_NEAR(current()->rotation().z, c.appliedDeg * kPi / 180.0, 1e-9);
        // Back to an unturned rectangle, because the expected angles are absolute.
        doc.undo();
    }
}

TEST_F(RotateToolTest, TypedAngleTurnsCounterClockwiseAboutTheBoundsCentre)
{
    struct Case
    {
        const char *name;
        std::function<void()> entry;
    };
    const Case cases[] = {
        {"typed keys start the rotation",
         [&] {
             EXPECT_TRUE(typeText(tool, QStringLiteral("45"), &doc));
             EXPECT_EQ(tool.phase, RotateTool::Rotating);
             EXPECT_TRUE(tool.typedEntryActive());
         }},
        // The rectangle is lifted while it turns, so the commit alone must
        // write the rotation.
        {"a typed text committed while idle", [&] { tool.setTypedValueText(QStringLiteral("45")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.setSelection({current()});
        // No pivot is clicked here, so the turn must go about the centre of the bounds. A turn
        // about the rectangle's corner would move this centre.
        const QPointF centre = current()->worldBounds().center();
        expectStep("Rotate", [&] {
            c.entry();
            tool.commitTypedValue(&doc);
        });
        EXPECT_EQ(tool.phase, RotateTool::Idle);
        EXPECT_FALSE(tool.typedEntryActive());
        EXPECT_NEAR(current()->rotation().z, -kPi / 4, 1e-12) << "world angles run clockwise on screen";
        const QPointF after = current()->worldBounds().center();
        EXPECT_NEAR(after.x(), centre.x(), 1e-9);
        EXPECT_NEAR(after.y(), centre.y(), 1e-9);
        doc.undo();
    }
}

TEST_F(RotateToolTest, GesturesThatLeaveNoStep)
{
    struct Case
    {
        const char *name;
        std::function<void()> gesture;
        int phase;
    };
    const Case cases[] = {
        {"reference click on the pivot",
         [&] {
             // The second click lies 0.0005 from the pivot, too near to give a direction: it is
             // consumed, but the tool goes on waiting for a reference.
             click(tool, {10, 10}, &doc);
             EXPECT_TRUE(click(tool, {10.0005, 10}, &doc));
         },
         RotateTool::PivotSet},
        {"typed digit erased again",
         [&] {
             // The first Backspace may close the entry or leave it open and empty; either is
             // accepted, as long as the rotation started by typing is gone at the end.
             typeText(tool, QStringLiteral("3"), &doc);
             EXPECT_TRUE(key(tool, Qt::Key_Backspace, &doc));
             if (tool.typedEntryActive()) {
                 EXPECT_TRUE(key(tool, Qt::Key_Backspace, &doc));
             }
             EXPECT_FALSE(tool.typedEntryActive());
         },
         RotateTool::Idle},
        {"Escape while rotating",
         [&] {
             click(tool, {0, 0}, &doc);
             click(tool, {100, 0}, &doc);
             mouse(tool, QEvent::MouseMove, Qt::NoButton, {}, {0, 100}, &doc);
             EXPECT_TRUE(key(tool, Qt::Key_Escape, &doc));
         },
         RotateTool::Idle},
        {"right click while idle is still taken",
         [&] { EXPECT_TRUE(click(tool, {0, 0}, &doc, {}, Qt::RightButton)); }, RotateTool::Idle},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectStep(nullptr, c.gesture);
        EXPECT_EQ(tool.phase, c.phase);
        // The case that ends in PivotSet would otherwise hand its pivot to the next one.
        tool.cancelOperation(&doc);
    }
}

TEST_F(RotateToolTest, AltOnTheReferenceClickRotatesACopy)
{
    const auto before = doc.objects().size();
    expectStep("Rotate Copy", [&] {
        click(tool, {0, 0}, &doc);
        click(tool, {1000, 0}, &doc, Qt::AltModifier);
        mouse(tool, QEvent::MouseMove, Qt::NoButton, {}, polar(90), &doc, Qt::AltModifier);
        click(tool, polar(90), &doc, Qt::AltModifier);
    });
    EXPECT_EQ(doc.objects().size(), before + 1);
    // current() goes by the original id, so it is the original that turned, and the added object
    // has an id of its own.
    EXPECT_NEAR(current()->rotation().z, kPi / 2, 1e-9);
}

// previewPath takes the scale in pixels per world unit. At 2.0 the 10-pixel arms of the cross are
// 5 units long, so with the pointer at (300, 400) the bounds run from -5 to 300 across and from -5
// to 400 down, which is 305 by 405.
TEST_F(RotateToolTest, GuidesFollowThePhasesAndReleasesChangeNothing)
{
    QPointF anchor;
    EXPECT_FALSE(tool.axisGuidePivot(&anchor));
    EXPECT_TRUE(tool.previewPath(1.0).isEmpty());
    EXPECT_FALSE(mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {}, {5, 5}, &doc));

    expectStep("Rotate", [&] {
        EXPECT_TRUE(mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {}, {0, 0}, &doc));
        // Dragging before the release does not matter.
        EXPECT_TRUE(mouse(tool, QEvent::MouseMove, Qt::LeftButton, {}, {300, 400}, &doc));
        EXPECT_TRUE(mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {}, {300, 400}, &doc));
        EXPECT_EQ(tool.phase, RotateTool::PivotSet);
        EXPECT_FALSE(tool.axisGuidePivot(nullptr));
        ASSERT_TRUE(tool.axisGuidePivot(&anchor));
        EXPECT_EQ(anchor, QPointF(0, 0));
        // The pivot cross (10 pixels each way) and a line to the pointer.
        EXPECT_EQ(tool.previewPath(2.0).boundingRect(), QRectF(-5, -5, 305, 405));
        EXPECT_EQ(tool.previewText(), QString());

        EXPECT_TRUE(click(tool, {1000, 0}, &doc));
        ASSERT_EQ(tool.phase, RotateTool::Rotating);
        mouse(tool, QEvent::MouseMove, Qt::NoButton, {}, polar(90), &doc);
        EXPECT_NEAR(tool.angle, 90, 1e-9);
        // A release while rotating is consumed without committing; the commit belongs to the next
        // press.
        EXPECT_TRUE(mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {}, polar(90), &doc));
        EXPECT_EQ(tool.phase, RotateTool::Rotating);
        EXPECT_NEAR(tool.angle, 90, 1e-9);
        // Reference and current rays of 60 pixels joined by the arc between them.
        const QRectF guide = tool.previewPath(1.0).boundingRect();
        // At one pixel per unit the rays end at (60, 0) and (0, 60), while the pivot cross still
        // reaches 10 to the left and above.
        EXPECT_NEAR(guide.left(), -10, 1e-9);
        EXPECT_NEAR(guide.top(), -10, 1e-9);
        EXPECT_NEAR(guide.right(), 60, 1e-9);
        EXPECT_NEAR(guide.bottom(), 60, 1e-9);
        EXPECT_EQ(tool.previewText(), QStringLiteral("-90.0°"));
        const QPointF pointer = polar(90);
        EXPECT_EQ(tool.previewTextPos(), pointer + QPointF(18, 18));
        EXPECT_TRUE(click(tool, polar(90), &doc));
    });
    EXPECT_EQ(tool.phase, RotateTool::Idle);
    EXPECT_FALSE(tool.axisGuidePivot(&anchor));
    EXPECT_NEAR(current()->rotation().z, kPi / 2, 1e-9);
}
