/*
 * Checks how SelectTool drags rig connection points and the ends of soft-goods runs, starting from
 * a fixture hung on a truss. A press arms a gesture, a move past the threshold opens a transaction
 * and re-rigs or resizes live, and the release makes one undo step of it, or none if nothing
 * moved. Escape, a right press or a changed selection restores the rigging. Screen travel and
 * world position are passed to the tool separately, so a test can vary one without the other.
 * Results are read back from the document by id.
 */
#include "tools/SelectTool.h"

#include "ops/RiggingOps.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SoftGoodsObject.h"

#include "tests/tools/ToolTestSupport.h"

#include <QMouseEvent>

using namespace VRO;
using namespace VRO::testing;

namespace {

class SelectToolRigTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        setUpStep([&] {
            truss = makeTruss(&doc, QStringLiteral("Square"), 10000, {0, 0, 5000});
            fixture = makeFixture(&doc);
            ASSERT_TRUE(Ops::hang(&doc, fixture, snapOn(truss, 0.5), true));
        });
        trussId = truss->id();
        fixtureId = fixture->id();
        tool.activate(&doc);
        tool.setSelection({fixture});
    }

    // Reads the fixture's one connection point afresh from the document. Without a point it
    // returns a default vector after the failed check, since front() on an empty vector is
    // undefined.
    glm::dvec3 rigPoint()
    {
        const RigConnectable *rigged = asRigConnectable(doc.objectById(fixtureId));
        const std::vector<RigConnectionPoint> points = rigged->rigConnectionPoints();
        EXPECT_EQ(points.size(), 1u);
        return points.empty() ? glm::dvec3() : points.front().position;
    }

    // A press on the fixture's body, as the canvas makes it; the pointer
    // then travels `pixels` on screen while its world point goes to `to`.
    void bodyDrag(QPointF pixels, QPointF to, bool releaseToo = true)
    {
        // The press lies (100, 100) off the connection point, and the tool keeps that offset:
        // dragging to (x + 3100, y + 100) puts the point at (x + 3000, y). The screen press is at
        // (0, 0), so the pixels argument is the travel itself.
        const glm::dvec3 p = rigPoint();
        const QPointF from(p.x + 100, p.y + 100);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton, Qt::LeftButton, {});
        tool.beginMovePress(&press, from, from);
        mouse(tool, QEvent::MouseMove, Qt::LeftButton, pixels, to, &doc);
        // Without the release the gesture stays open, and the caller has to end it.
        if (releaseToo)
            mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, pixels, to, &doc);
    }

    // A drape run from (0, -20000) to (10000, -20000), clear of the truss.
    SoftGoodsObject *addRun()
    {
        SoftGoodsObject *run = nullptr;
        setUpStep([&] {
            run = doc.addObject<SoftGoodsObject>();
            run->buildChildren(&doc);
            run->setRunEnds({0, -20000}, {10000, -20000});
        });
        return run;
    }

    // Counts the hanging connections of the whole document. SetUp makes one, so 1 means that the
    // fixture is still hung and 0 that it is free.
    int hangingCount() { return int(connectionsOfType(doc, QStringLiteral("hanging")).size()); }

    RigMemberObject *truss = nullptr;
    LightingDevice *fixture = nullptr;
    UniqueId trussId, fixtureId;
    SelectTool tool;
};

} // namespace

TEST_F(SelectToolRigTest, BodyPressReRigsPastSixPixels)
{
    const glm::dvec3 before = rigPoint();
    // The world point goes 3000 away while the pointer travels 5 pixels, so the threshold is
    // measured on the screen and not in world units.
    expectStep(nullptr, [&] { bodyDrag({5, 0}, {before.x + 3000, before.y}); });
    EXPECT_EQ(rigPoint(), before);
    EXPECT_EQ(tool.gesture, SelectTool::Idle);

    // 3000 along the chord: the point keeps its offset from the pointer.
    expectStep("Move Connection Point", [&] { bodyDrag({6, 0}, {before.x + 3100, before.y + 100}); });
    EXPECT_NEAR(rigPoint().x, before.x + 3000, 1e-6);
    EXPECT_NEAR(rigPoint().y, before.y, 1e-6);
    EXPECT_EQ(hangingCount(), 1);
}

// Letting a hung fixture go in free space removes its hanging connection
// inside the tool's own final call: the gesture must still end in one
// complete, undoable step.
TEST_F(SelectToolRigTest, ReleaseInFreeSpaceIsOneUndoableStep)
{
    ASSERT_EQ(hangingCount(), 1);
    expectStep("Move Connection Point", [&] {
        bodyDrag({40, 0}, {5000, 40000});
        // The transaction has to be closed by the time the release returns, although removing the
        // connection is part of that same call.
        EXPECT_FALSE(doc.hasActiveTransaction());
    });
    EXPECT_EQ(hangingCount(), 0);
    EXPECT_EQ(tool.gesture, SelectTool::Idle);
    doc.undo();
    EXPECT_EQ(hangingCount(), 1);
}

TEST_F(SelectToolRigTest, EscapeMidDragRestoresTheRigging)
{
    const glm::dvec3 before = rigPoint();
    expectStep(nullptr, [&] {
        bodyDrag({40, 0}, {5000, 40000}, false);
        EXPECT_EQ(tool.gesture, SelectTool::RigPointDrag);
        EXPECT_TRUE(key(tool, Qt::Key_Escape, &doc));
    });
    EXPECT_EQ(rigPoint(), before);
    EXPECT_EQ(hangingCount(), 1);
    EXPECT_FALSE(tool.activeChordSnap()->has_value());
}

TEST_F(SelectToolRigTest, ChordSnapFollowsTheDrag)
{
    // Less the press offset of (100, 100), the point goes 2000 along the chord and stays exactly
    // on it.
    bodyDrag({40, 0}, {rigPoint().x + 2100, rigPoint().y + 100}, false);
    // activeChordSnap gives a pointer to an optional: the pointer must be valid before the
    // optional can be asked, and an empty optional means that no chord is engaged.
    ASSERT_NE(tool.activeChordSnap(), nullptr);
    ASSERT_TRUE(tool.activeChordSnap()->has_value());
    EXPECT_EQ((*tool.activeChordSnap())->memberId, trussId);
    mouse(tool, QEvent::MouseMove, Qt::LeftButton, {50, 0}, {3100, 40000}, &doc);
    EXPECT_FALSE(tool.activeChordSnap()->has_value()) << "free space disengages the snap";
    // Ends the open drag, so that no gesture outlives the test body.
    key(tool, Qt::Key_Escape, &doc);
}

// The release point is the canvas's own snap of the pointer; the point
// stays where the last move rigged it.
TEST_F(SelectToolRigTest, AReleaseAwayFromTheLastMoveKeepsItsRigging)
{
    const glm::dvec3 before = rigPoint();
    expectStep("Move Connection Point", [&] {
        bodyDrag({40, 0}, {before.x + 3100, before.y + 100}, false);
        // A drag that moves to this point and is released there unhangs the fixture. Given by the
        // release alone, the point must not count.
        EXPECT_TRUE(mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, {40, 0}, {5000, 40000}, &doc));
    });
    EXPECT_EQ(hangingCount(), 1);
    EXPECT_NEAR(rigPoint().x, before.x + 3000, 1e-6);
    EXPECT_NEAR(rigPoint().y, before.y, 1e-6);
}

TEST_F(SelectToolRigTest, HoverHintsNameTheRigHandles)
{
    SoftGoodsObject *run = addRun();
    struct Case
    {
        const char *name;
        DocumentObject *selected;
        QPointF at;
        QStringList labels;
    };
    const glm::dvec3 p = rigPoint();
    // The first two probes lie 2 units beside a handle, and (5000, -30000) is 10000 away from the
    // run.
    const Case cases[] = {
        {"rig point", fixture, {p.x + 2, p.y}, {QStringLiteral("Re-rig")}},
        {"soft-goods end", run, {10000, -20002}, {QStringLiteral("Resize")}},
        {"away from both", run, {5000, -30000}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tool.setSelection({c.selected});
        EXPECT_FALSE(mouse(tool, QEvent::MouseMove, Qt::NoButton, c.at, c.at, &doc));
        QStringList labels;
        // The hints depend on what is hovered, so they are read after the move.
        for (const InputHint &hint : tool.inputHints({}))
            labels << hint.label;
        EXPECT_EQ(labels, c.labels);
    }
}

TEST_F(SelectToolRigTest, SelectedRigPointsLeaveSoftGoodsRunsOut)
{
    SoftGoodsObject *run = addRun();
    // The run comes first in the selection but adds no points; the rest follow in selection order,
    // fixture before truss.
    tool.setSelection({run, fixture, truss});
    QList<std::pair<UniqueId, int>> expected;
    for (DocumentObject *object : {static_cast<DocumentObject *>(fixture), static_cast<DocumentObject *>(truss)})
        for (const RigConnectionPoint &point : asRigConnectable(object)->rigConnectionPoints())
            expected.append({point.objectId, point.index});
    // Keeps the comparison from passing on two empty lists; one point of the fixture and two of
    // the truss make three.
    ASSERT_GT(expected.size(), 1);
    QList<std::pair<UniqueId, int>> listed;
    for (const RigConnectionPoint &point : tool.selectedRigPoints())
        listed.append({point.objectId, point.index});
    EXPECT_EQ(listed, expected);
}

TEST_F(SelectToolRigTest, ASoftGoodsEndIsOneStepOnlyOnceItMoves)
{
    SoftGoodsObject *run = addRun();
    const UniqueId id = run->id();
    tool.setSelection({run});
    const QPointF end(10000, -20000);
    expectStep(nullptr, [&] {
        // Pressing the end arms the resize but records nothing until a move comes.
        EXPECT_TRUE(mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, end, end, &doc));
        EXPECT_EQ(tool.gesture, SelectTool::SoftGoodsPressed);
        EXPECT_TRUE(mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, end, end, &doc));
    });
    expectStep("Resize Soft Goods", [&] {
        EXPECT_TRUE(mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, end, end, &doc));
        EXPECT_TRUE(mouse(tool, QEvent::MouseMove, Qt::LeftButton, end, end + QPointF(0, -3000), &doc));
        // The release is back at the old end, yet the result is y = -20000 - 3000 = -23000.
        EXPECT_TRUE(mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, end, end, &doc));
    });
    const QList<QPointF> ends = byId<SoftGoodsObject>(id)->planEndpointsWorld();
    ASSERT_EQ(ends.size(), 2);
    EXPECT_NEAR(ends[1].x(), 10000, 1e-6);
    EXPECT_NEAR(ends[1].y(), -23000, 1e-6) << "the end stays where the last move put it";
    EXPECT_EQ(tool.gesture, SelectTool::Idle);
}

// A truss has a connection point at each end: pressing one makes the other
// the axis anchor, and cancelling the drag restores the truss.
TEST_F(SelectToolRigTest, ATrussEndIsDraggedAlongTheOtherEnd)
{
    tool.setSelection({truss});
    const std::vector<RigConnectionPoint> points = asRigConnectable(truss)->rigConnectionPoints();
    ASSERT_EQ(points.size(), 2u);
    const QPointF end(points[1].position.x, points[1].position.y);
    // Column 3 of the matrix is the translation, so this compares the truss's position in the
    // world.
    const glm::dvec3 before = glm::dvec3(truss->worldMatrix()[3]);
    expectStep(nullptr, [&] {
        ASSERT_TRUE(mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, end, end, &doc));
        EXPECT_EQ(tool.gesture, SelectTool::RigPointPressed);
        QPointF anchor, offset;
        ASSERT_TRUE(tool.reshapeAxisAnchor(&anchor, &offset));
        EXPECT_EQ(anchor, QPointF(points[0].position.x, points[0].position.y));
        EXPECT_EQ(offset, QPointF());
        EXPECT_TRUE(mouse(tool, QEvent::MouseMove, Qt::LeftButton, end, end + QPointF(0, 3000), &doc));
        EXPECT_EQ(tool.gesture, SelectTool::RigPointDrag);
        EXPECT_TRUE(mouse(tool, QEvent::MouseButtonPress, Qt::RightButton, end, end, &doc));
    });
    EXPECT_EQ(glm::dvec3(byId<RigMemberObject>(trussId)->worldMatrix()[3]), before);
    EXPECT_EQ(hangingCount(), 1);
}

TEST_F(SelectToolRigTest, ASoftGoodsDragLeftOrCancelledRestoresTheRun)
{
    struct Case
    {
        const char *name;
        bool escape;
    };
    for (const Case c : {Case{"Escape", true}, Case{"selection left the run", false}}) {
        SCOPED_TRACE(c.name);
        // Each round uses a new run, so a failed restore in one case cannot spoil the next.
        SoftGoodsObject *run = addRun();
        const UniqueId id = run->id();
        tool.setSelection({run});
        const QPointF end(10000, -20000);
        expectStep(nullptr, [&] {
            ASSERT_TRUE(mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, end, end, &doc));
            ASSERT_TRUE(mouse(tool, QEvent::MouseMove, Qt::LeftButton, end, end + QPointF(0, -3000), &doc));
            // Shows that there is an open transaction to abort before the cancelling begins.
            ASSERT_TRUE(doc.hasActiveTransaction());
            if (c.escape)
                EXPECT_TRUE(key(tool, Qt::Key_Escape, &doc));
            else
                tool.setSelection({fixture});
        });
        EXPECT_EQ(tool.gesture, SelectTool::Idle);
        const QList<QPointF> ends = byId<SoftGoodsObject>(id)->planEndpointsWorld();
        ASSERT_EQ(ends.size(), 2);
        EXPECT_EQ(ends[1], end);
    }
}
