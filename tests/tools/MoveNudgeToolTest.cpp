/*
 * Feeds mouse and key events straight to the move tool and checks its gesture state, its readouts,
 * the object's location and the undo stack. A press leads from Idle to Pressed; travel or a rest
 * turns it into Dragging, and a release without them into Placing, where a second click commits.
 * Typing a distance goes from Idle to Placing at once. Mouse events carry both a pixel and a world
 * position: pixels decide whether a drag starts, world points decide the distance. A world unit is
 * a tenth of a millimetre, and the readout counts y against the world's y axis.
 */
#include "tools/MoveNudgeTool.h"

#include "scene/data/document/SceneUnits.h"

#include "tests/tools/ToolTestSupport.h"

#include <QSignalSpy>
#include <QTest>

using namespace VRO;
using namespace VRO::testing;

namespace {

class MoveNudgeToolTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        // Readouts and typed distances depend on the display unit, which is shared by the whole
        // process, so it is fixed here for each test.
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        setUpStep([&] { a = rect({0, 0, 0}); });
        // Taken after the rectangle was added, so later comparisons show just the steps made by
        // the tool.
        stack = doc.undoStackNames();
        tool.setSelection({a});
    }

    // The stack from SetUp plus one label. Comparing with it proves exactly one new step, not
    // merely that such a step exists.
    QStringList withStep(const char *label) const
    {
        QStringList out = stack;
        out << QString::fromLatin1(label);
        return out;
    }

    RectangleObject *a = nullptr;
    QStringList stack;
    MoveNudgeTool tool;
};

} // namespace

TEST_F(MoveNudgeToolTest, IdentityAndFixedAnswers)
{
    EXPECT_EQ(tool.text(), QStringLiteral("Move"));
    EXPECT_EQ(tool.iconPath(), QStringLiteral(":/icons/tools/drawing/MoveNudge.svg"));
    EXPECT_EQ(tool.toolTip(), QStringLiteral("Move  (W)"));
    EXPECT_EQ(tool.surface(), Tool::SurfaceBoth);
    EXPECT_EQ(tool.snapValueList().size(), tool.snapValueLabels().size());
    // Values and labels are parallel lists matched by index; 25 cm is 250 mm, or 2500 world units.
    EXPECT_EQ(tool.snapValueList().at(tool.snapValueLabels().indexOf(QStringLiteral("25 cm"))), 2500.0);
}

TEST_F(MoveNudgeToolTest, ClickThenClickMovesByTheDistance)
{
    EXPECT_TRUE(mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {10, 10}, {100, 100}, &doc));
    // One pixel of travel between press and release still counts as a click, so the tool waits for
    // a second point.
    EXPECT_TRUE(mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {11, 10}, {100, 100}, &doc));
    EXPECT_EQ(tool.gestureState, MoveNudgeTool::Placing);
    EXPECT_FALSE(tool.transforming) << "a click alone opens no gesture";
    mouse(tool, QEvent::MouseMove, Qt::NoButton, {60, 10}, {700, 400}, &doc);
    EXPECT_EQ(tool.previewLine(), QLineF(QPointF(100, 100), QPointF(700, 400)));
    // From (100, 100) to (700, 400) is +600 and +300 units: 60.0 mm in x, and -30.0 mm in y
    // because the readout turns the sign.
    EXPECT_EQ(tool.previewText(), QStringLiteral("+60.0 mm\n-30.0 mm"));
    // In the click-click form the object stays put until the second click; just the preview
    // follows the pointer.
    EXPECT_EQ(a->location(), glm::dvec3(0, 0, 0));
    mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {60, 10}, {700, 400}, &doc);
    EXPECT_EQ(a->location(), glm::dvec3(600, 300, 0));
    EXPECT_EQ(tool.gestureState, MoveNudgeTool::Idle);
    EXPECT_EQ(doc.undoStackNames(), withStep("Move"));
}

TEST_F(MoveNudgeToolTest, DragStartsPastSixPixelsOrAfter199Ms)
{
    struct Case
    {
        const char *name;
        QPointF pixel;
        int waitMs;
        int state;
    };
    // The pointer moves 50 world units in each case, so the state depends on the pixel distance or
    // on the time since the press, not on the world distance.
    const Case cases[] = {
        {"6 px is still a press", {6, 0}, 0, MoveNudgeTool::Pressed},
        {"7 px drags", {7, 0}, 0, MoveNudgeTool::Dragging},
        {"1 px after a rest drags", {1, 0}, 230, MoveNudgeTool::Dragging},
    };
    for (const Case &c : cases) {
        mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {0, 0}, {0, 0}, &doc);
        // Waits in real time; 230 ms leaves some room above the 199 ms limit.
        if (c.waitMs)
            QTest::qWait(c.waitMs);
        mouse(tool, QEvent::MouseMove, Qt::LeftButton, c.pixel, {50, 0}, &doc);
        EXPECT_EQ(tool.gestureState, c.state) << c.name;
        EXPECT_EQ(tool.transforming, c.state == MoveNudgeTool::Dragging) << c.name;
        // Returns to Idle, so the press of the next case opens a new gesture.
        tool.cancelGesture(&doc);
    }
}

TEST_F(MoveNudgeToolTest, TypedDistancesMoveLiveAndEnterCommits)
{
    EXPECT_TRUE(typeText(tool, QStringLiteral("100,50"), &doc));
    EXPECT_EQ(tool.gestureState, MoveNudgeTool::Placing);
    EXPECT_TRUE(tool.transforming);
    // Typed values are millimetres with y pointing the other way: 100,50 becomes (1000, -500).
    EXPECT_EQ(tool.liveTransform, QTransform::fromTranslate(1000, -500));
    EXPECT_EQ(tool.previewText(), QStringLiteral("→ X 100 mm\n  Y 50 mm"));
    const QPainterPath marker = tool.previewPath(1.0);
    EXPECT_TRUE(marker.boundingRect().contains(tool.selectionCenter() + QPointF(1000, -500)));
    EXPECT_TRUE(key(tool, Qt::Key_Return, &doc));
    EXPECT_EQ(a->location(), glm::dvec3(1000, -500, 0));
    EXPECT_EQ(doc.undoStackNames(), withStep("Move"));
    EXPECT_EQ(tool.gestureState, MoveNudgeTool::Idle);
    EXPECT_TRUE(tool.typedText.isEmpty());

    // Escape restores; erasing what started the move ends it.
    typeText(tool, QStringLiteral("7"), &doc);
    EXPECT_TRUE(key(tool, Qt::Key_Escape, &doc));
    EXPECT_EQ(a->location(), glm::dvec3(1000, -500, 0));
    typeText(tool, QStringLiteral("7"), &doc);
    key(tool, Qt::Key_Backspace, &doc);
    key(tool, Qt::Key_Backspace, &doc);
    EXPECT_EQ(tool.gestureState, MoveNudgeTool::Idle);
    EXPECT_FALSE(tool.transforming);
    // Neither Escape nor the erased text left a step behind; the one Move is from the Return
    // above.
    EXPECT_EQ(doc.undoStackNames(), withStep("Move"));
    EXPECT_FALSE(key(tool, Qt::Key_X, &doc, {}, QStringLiteral("x"))) << "a letter in idle goes to the view";
}

TEST_F(MoveNudgeToolTest, TypingDuringADragKeepsTheMoveOpenForTheTypedDistance)
{
    mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {0, 0}, {0, 0}, &doc);
    mouse(tool, QEvent::MouseMove, Qt::LeftButton, {30, 0}, {3000, 0}, &doc);
    typeText(tool, QStringLiteral("20"), &doc);
    // A release normally ends a drag. With text typed, the tool goes on to Placing and keeps the
    // transform open until a click or Return.
    mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {40, 0}, {4000, 0}, &doc);
    EXPECT_EQ(tool.gestureState, MoveNudgeTool::Placing);
    EXPECT_TRUE(tool.transforming);
    mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {90, 0}, {9000, 0}, &doc);
    // 20 mm gives 200 units, although the pointer was last at 9000.
    EXPECT_EQ(a->location(), glm::dvec3(200, 0, 0)) << "the typed distance wins over the pointer";
    EXPECT_EQ(doc.undoStackNames(), withStep("Move"));
}

TEST_F(MoveNudgeToolTest, RightButtonAndEscapeCancelInEveryState)
{
    const DocumentSnapshot before = snapshotOf(doc);
    struct Case
    {
        const char *name;
        std::function<void()> reach;
        bool escapeTaken;
    };
    // The flag says whether Escape is taken. In idle it is not, while the right button is taken in
    // each of these states.
    const Case cases[] = {
        {"pressed", [&] { mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {0, 0}, {0, 0}, &doc); }, true},
        {"dragging",
         [&] {
             mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {0, 0}, {0, 0}, &doc);
             mouse(tool, QEvent::MouseMove, Qt::LeftButton, {30, 0}, {300, 0}, &doc);
         },
         true},
        {"placing by typing", [&] { typeText(tool, QStringLiteral("5"), &doc); }, true},
        {"idle", [] {}, false},
    };
    for (const Case &c : cases) {
        // Each state is reached twice, once for each way out. This works because both cancels
        // bring the tool back to Idle, where the next reach has to start.
        for (const bool useEscape : {false, true}) {
            c.reach();
            if (useEscape) {
                EXPECT_EQ(key(tool, Qt::Key_Escape, &doc), c.escapeTaken) << c.name;
            } else {
                EXPECT_TRUE(mouse(tool, QEvent::MouseButtonPress, Qt::RightButton, {1, 1}, {1, 1}, &doc)) << c.name;
            }
            EXPECT_EQ(tool.gestureState, MoveNudgeTool::Idle) << c.name;
            EXPECT_FALSE(tool.transforming) << c.name;
            EXPECT_TRUE(snapshotOf(doc) == before) << c.name;
            EXPECT_EQ(doc.undoStackNames(), stack) << c.name;
        }
    }
}

TEST_F(MoveNudgeToolTest, SelectionSwapPressAndMissingTargets)
{
    tool.beginSelectionSwapPress(nullptr, {5, 5});
    EXPECT_TRUE(tool.swapPress);
    mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {0, 0}, {5, 5}, &doc);
    // After a normal press this release would lead to Placing; the swap press ends in Idle, so
    // picking another object does not start a move.
    EXPECT_EQ(tool.gestureState, MoveNudgeTool::Idle) << "a click on a newly picked object ends there";
    EXPECT_TRUE(tool.previewLine().isNull());

    tool.setSelection({});
    // With nothing selected the tool refuses both the press and the digit, which leaves them to
    // the caller.
    EXPECT_FALSE(mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {0, 0}, {0, 0}, &doc));
    EXPECT_FALSE(key(tool, Qt::Key_5, &doc, {}, QStringLiteral("5")));
}
