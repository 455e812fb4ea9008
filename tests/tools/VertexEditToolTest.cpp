/*
 * Drives a vertex editing tool with synthetic mouse and key events and checks the shapes, the undo
 * steps and the tool's public state that result. A fixture builds two open polylines and selects
 * both, and the cases then press, move and release at scene points chosen against their
 * coordinates. Table cases hand their gesture to expectStep, which gets the name of the expected
 * undo step, or null where no step may appear. Typed numbers go into a drag already under way and
 * hold the edit open past the release until it is confirmed or cancelled. Cases share one document
 * and one tool, so each must leave both ready for the next.
 */
#include "tools/VertexEditTool.h"

#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/PolylineObject.h"

#include "tests/tools/ToolTestSupport.h"

#include <QMouseEvent>

#include <functional>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Sends one event with p as both the widget and the scene position, so a pixel equals a scene unit
// here, and returns whether the tool took it. The button defaults to left, even for moves.
bool at(VertexEditTool &tool, QEvent::Type type, QPointF p, Document *doc, Qt::MouseButton b = Qt::LeftButton)
{
    // A double click has its own handler in the tool, so its event is built here instead of going
    // through mouse().
    if (type == QEvent::MouseButtonDblClick) {
        QMouseEvent e(type, p, p, b, b, {});
        return tool.mouseDoubleClickEvent(&e, p, doc);
    }
    return mouse(tool, type, b, p, p, doc);
}

class VertexEditToolTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        // Typed displacements are read in the scene's unit, so it is fixed first: the typed cases
        // below rely on one typed unit being 10 scene units.
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        setUpStep([&] {
            a = doc.addObject<PolylineObject>();
            a->setPoints({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
            b = doc.addObject<PolylineObject>();
            b->setPoints({{0, 200, 0}, {100, 200, 0}, {200, 300, 0}});
        });
        // Ids are kept beside the pointers because the table tests undo edits and then look the
        // shapes up afresh, rather than relying on a and b.
        aId = a->id();
        bId = b->id();
        tool.activate(&doc);
        tool.setSelection({a, b});
    }

    // Reads the points from the document at the moment of the call, so it reflects edits and
    // undos.
    std::vector<glm::dvec3> pointsOf(const UniqueId &id) { return byId<PolylineObject>(id)->points(); }

    PolylineObject *a = nullptr;
    PolylineObject *b = nullptr;
    UniqueId aId, bId;
    VertexEditTool tool;
};

} // namespace

TEST_F(VertexEditToolTest, EveryGestureIsOneNamedStepOnAnySelectedShape)
{
    struct Case
    {
        const char *name;
        const char *step;
        std::function<void()> gesture;
        bool onB;
        std::vector<glm::dvec3> points;
    };
    const Case cases[] = {
        {"vertex of the second shape", "Edit Vertex",
         [&] {
             // The press lands one unit off the vertex at (100, 200). The vertex moves by the
             // pointer's travel, (30, -20), and ends at (130, 180) rather than under the pointer
             // at (131, 179).
             at(tool, QEvent::MouseButtonPress, {101, 199}, &doc);
             at(tool, QEvent::MouseMove, {131, 179}, &doc);
             at(tool, QEvent::MouseButtonRelease, {131, 179}, &doc);
         },
         true, {{0, 200, 0}, {130, 180, 0}, {200, 300, 0}}},
        {"edge 10 px along stays on its normal", "Offset Edge",
         [&] {
             // The grabbed edge runs along x from (0, 0) to (100, 0), so its normal is y. Travel
             // of (10, 40) has 10 along the edge, which is still dropped, and both ends move by
             // (0, 40).
             at(tool, QEvent::MouseButtonPress, {50, 0}, &doc);
             at(tool, QEvent::MouseMove, {60, 40}, &doc);
             at(tool, QEvent::MouseButtonRelease, {60, 40}, &doc);
         },
         false, {{0, 40, 0}, {100, 40, 0}, {100, 100, 0}}},
        {"edge 10.5 px along follows the pointer", "Offset Edge",
         [&] {
             // Half a pixel more along the edge passes the limit, and the full travel (10.5, 40)
             // applies to both ends. The third point belongs to the next edge and stays put.
             at(tool, QEvent::MouseButtonPress, {50, 0}, &doc);
             at(tool, QEvent::MouseMove, {60.5, 40}, &doc);
             at(tool, QEvent::MouseButtonRelease, {60.5, 40}, &doc);
         },
         false, {{10.5, 40, 0}, {110.5, 40, 0}, {100, 100, 0}}},
        {"typed displacement waits for Enter", "Edit Vertex",
         [&] {
             at(tool, QEvent::MouseButtonPress, {100, 100}, &doc);
             at(tool, QEvent::MouseMove, {150, 150}, &doc);
             // The typed pair replaces the dragged distance of (50, 50). Typed y points up while
             // scene y grows downwards, so 1,2 becomes (10, -20) and the vertex goes from (100,
             // 100) to (110, 80).
             typeText(tool, QStringLiteral("1,2"), &doc);
             at(tool, QEvent::MouseButtonRelease, {150, 150}, &doc);
             EXPECT_TRUE(tool.awaitingTypedConfirm);
             EXPECT_TRUE(key(tool, Qt::Key_Return, &doc));
         },
         false, {{0, 0, 0}, {100, 0, 0}, {110, 80, 0}}},
        {"a left click confirms the typed displacement", "Edit Vertex",
         [&] {
             at(tool, QEvent::MouseButtonPress, {100, 0}, &doc);
             at(tool, QEvent::MouseMove, {120, 10}, &doc);
             typeText(tool, QStringLiteral("5,5"), &doc);
             at(tool, QEvent::MouseButtonRelease, {120, 10}, &doc);
             // This press is far from every handle, yet it is taken because it serves as the
             // confirmation. The position plays no part: the vertex lands at (150, -50), which is
             // the typed 5,5 from (100, 0).
             EXPECT_TRUE(at(tool, QEvent::MouseButtonPress, {300, 300}, &doc));
             EXPECT_FALSE(tool.awaitingTypedConfirm);
         },
         false, {{0, 0, 0}, {150, -50, 0}, {100, 100, 0}}},
        {"a typed edge displacement leaves the normal", "Offset Edge",
         [&] {
             at(tool, QEvent::MouseButtonPress, {50, 0}, &doc);
             at(tool, QEvent::MouseMove, {52, 20}, &doc);
             typeText(tool, QStringLiteral("0,3"), &doc);
             // The drag itself, with only 2 along the edge, was held to the normal. Typing lifts
             // that restriction, so both typed components count.
             EXPECT_FALSE(tool.edgeOffsetPerpendicular);
             EXPECT_EQ(tool.edgeOffset, QPointF(0, -30));
             EXPECT_TRUE(key(tool, Qt::Key_Return, &doc));
         },
         false, {{0, -30, 0}, {100, -30, 0}, {100, 100, 0}}},
        {"double click on an edge inserts", "Insert Vertex",
         [&] { EXPECT_TRUE(at(tool, QEvent::MouseButtonDblClick, {30, 0}, &doc)); }, false,
         {{0, 0, 0}, {30, 0, 0}, {100, 0, 0}, {100, 100, 0}}},
        {"Delete removes the current vertex", "Remove Vertex",
         [&] {
             // A press and release without a move makes the vertex current, which is what Delete
             // acts on. This click must not add a step of its own.
             at(tool, QEvent::MouseButtonPress, {100, 0}, &doc);
             at(tool, QEvent::MouseButtonRelease, {100, 0}, &doc);
             EXPECT_TRUE(key(tool, Qt::Key_Delete, &doc));
         },
         false, {{0, 0, 0}, {100, 100, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The previous pass ended with an undo, so the selection is rebuilt from the shapes the
        // document holds now.
        tool.setSelection({byId<PolylineObject>(aId), byId<PolylineObject>(bId)});
        expectStep(c.step, c.gesture);
        EXPECT_EQ(tool.gesture, VertexEditTool::Idle) << "a new press is needed for the next edit";
        EXPECT_EQ(pointsOf(c.onB ? bId : aId), c.points);
        // Restores the starting points for the next case. Without it, the edge moved to y = 40
        // would no longer lie under a press at (50, 0).
        doc.undo();
    }
}

TEST_F(VertexEditToolTest, NothingChangesForCancelsAndVertexDoubleClicks)
{
    struct Case
    {
        const char *name;
        std::function<void()> gesture;
    };
    const Case cases[] = {
        {"Escape mid-drag",
         [&] {
             at(tool, QEvent::MouseButtonPress, {100, 0}, &doc);
             at(tool, QEvent::MouseMove, {170, 30}, &doc);
             EXPECT_TRUE(key(tool, Qt::Key_Escape, &doc));
         }},
        {"right click mid-drag",
         [&] {
             at(tool, QEvent::MouseButtonPress, {50, 0}, &doc);
             at(tool, QEvent::MouseMove, {80, 90}, &doc);
             EXPECT_TRUE(at(tool, QEvent::MouseButtonPress, {80, 90}, &doc, Qt::RightButton));
         }},
        {"double click on a vertex", [&] { EXPECT_TRUE(at(tool, QEvent::MouseButtonDblClick, {100, 0}, &doc)); }},
        {"press away from every handle",
         [&] { EXPECT_FALSE(at(tool, QEvent::MouseButtonPress, {500, 500}, &doc)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A null name means the gesture must leave no step. With nothing changed there is also
        // nothing to undo between cases.
        expectStep(nullptr, c.gesture);
        EXPECT_EQ(tool.gesture, VertexEditTool::Idle);
    }
}

TEST_F(VertexEditToolTest, EqualDistancesGoToTheLaterShape)
{
    // b's first vertex coincides with a point of a made equal to it.
    setUpStep([&] { a->setPoints({{0, 0, 0}, {0, 200, 0}}); });
    tool.setSelection({a, b});
    SceneObject2D *object = nullptr;
    int handle = -1;
    // The point matches a vertex of both shapes at distance zero, so only the order of the
    // selection can decide. In a the handle would be 1, in b it is 0.
    ASSERT_TRUE(tool.hitTestVertex({0, 200}, &object, &handle));
    EXPECT_EQ(object, b);
    EXPECT_EQ(handle, 0);
}

TEST_F(VertexEditToolTest, ReadoutsFollowTheDragAndStayWhereThePointerLeftThem)
{
    tool.setSnapEnabled(true);
    tool.setSnapIncrement(10);

    at(tool, QEvent::MouseButtonPress, {100, 0}, &doc);
    EXPECT_EQ(tool.previewText(), QString()) << "no readout before the drag begins";
    // Travel of (34, 3) snaps per axis to multiples of 10, giving (30, 0). The readout shows this
    // snapped value, but its position is 18 pixels right of and below the raw pointer.
    at(tool, QEvent::MouseMove, {134, 3}, &doc);
    EXPECT_EQ(tool.previewText(), TransformTool::moveReadout(30, 0));
    EXPECT_EQ(pointsOf(aId)[1], glm::dvec3(130, 0, 0));
    EXPECT_EQ(tool.previewTextPos(), QPointF(134 + 18, 3 + 18));

    typeText(tool, QStringLiteral("5"), &doc);
    EXPECT_EQ(tool.previewText(), tool.typedAxisEchoText());
    // Shows that the echo of the typed text really differs from the drag readout, so the check
    // before it cannot pass on an unchanged text.
    EXPECT_NE(tool.previewText(), TransformTool::moveReadout(30, 0));
    // The release keeps the typed edit open; the readout stays beside the
    // last point the pointer moved to.
    at(tool, QEvent::MouseButtonRelease, {160, 40}, &doc);
    EXPECT_TRUE(tool.awaitingTypedConfirm);
    EXPECT_EQ(tool.previewTextPos(), QPointF(134 + 18, 3 + 18));
    EXPECT_TRUE(key(tool, Qt::Key_Escape, &doc));
    EXPECT_EQ(pointsOf(aId)[1], glm::dvec3(100, 0, 0));

    // An edge dragged across its line reads the offset along its normal.
    at(tool, QEvent::MouseButtonPress, {50, 0}, &doc);
    // Travel is (2, 44): the 2 along the edge is dropped and the 44 across it snaps to 40.
    at(tool, QEvent::MouseMove, {52, 44}, &doc);
    EXPECT_TRUE(tool.edgeOffsetPerpendicular);
    EXPECT_EQ(tool.edgeOffset, QPointF(0, 40));
    EXPECT_EQ(tool.previewText(), TransformTool::moveReadout(0, 40));
    EXPECT_TRUE(at(tool, QEvent::MouseButtonPress, {52, 44}, &doc, Qt::RightButton));
    EXPECT_EQ(tool.previewText(), QString());
}

TEST_F(VertexEditToolTest, HandlesGrowWhenHoveredAndTheCurrentVertexIsRinged)
{
    tool.setSelection({a});
    const auto inside = [&](QPointF p) { return tool.previewPath(1.0).contains(p); };
    // Handle sizes are divided by the scale, so a scale of zero has to give an empty path.
    EXPECT_TRUE(tool.previewPath(0.0).isEmpty());
    // a's vertex squares have a half-size of 4 pixels, edge diamonds 3.5.
    EXPECT_TRUE(inside({3.5, 3.5}));
    EXPECT_FALSE(inside({4.5, 4.5}));
    EXPECT_TRUE(inside({50, 3.2}));
    EXPECT_FALSE(inside({50, 3.8}));
    // At scale 2 the half-size of 4 pixels is 2 scene units, so the points spanning 0 to 100 give
    // a box from -2 to 102.
    EXPECT_EQ(tool.previewPath(2.0).boundingRect(), QRectF(-2, -2, 104, 104)) << "sizes are pixels over the scale";

    at(tool, QEvent::MouseMove, {1, 1}, &doc);
    EXPECT_EQ(tool.hoverKind, VertexEditTool::HoverVertex);
    EXPECT_TRUE(inside({5.5, 5.5}));
    at(tool, QEvent::MouseMove, {50, 1}, &doc);
    EXPECT_EQ(tool.hoverKind, VertexEditTool::HoverEdge);
    // Only one handle is enlarged at a time: moving on to the edge brings the first vertex back to
    // its normal size.
    EXPECT_FALSE(inside({5.5, 5.5}));
    EXPECT_TRUE(inside({50, 4.8}));

    // The pressed vertex becomes current: a ring of radius 7 around it.
    at(tool, QEvent::MouseMove, {100, 100}, &doc);
    at(tool, QEvent::MouseButtonPress, {100, 100}, &doc);
    at(tool, QEvent::MouseButtonRelease, {100, 100}, &doc);
    EXPECT_EQ(tool.currentVertexIndex, 2);
    // The ring reaches 100 + 7 = 107 on the far side, while the plain square at the origin reaches
    // -4, hence a width of 111.
    EXPECT_EQ(tool.previewPath(1.0).boundingRect(), QRectF(-4, -4, 111, 111));
    EXPECT_TRUE(key(tool, Qt::Key_Escape, &doc));
    EXPECT_EQ(tool.currentVertexObject, nullptr);
    // The first Escape was used up clearing the current vertex. With nothing left to cancel, the
    // key is reported as not handled.
    EXPECT_FALSE(key(tool, Qt::Key_Escape, &doc));
}

TEST_F(VertexEditToolTest, AnEditEndsWithoutAStepOnlyWhenItsShapeLeavesOrTheToolStops)
{
    UniqueId otherId;
    setUpStep([&] {
        auto *other = doc.addObject<PolylineObject>();
        other->setPoints({{500, 500, 0}, {600, 500, 0}});
        otherId = other->id();
    });
    struct Case
    {
        const char *name;
        std::function<void()> interruption;
        // True if the drag must survive the interruption and still end in a step.
        bool continues;
    };
    const Case cases[] = {
        {"the selection still holds the shape",
         [&] { tool.setSelection({byId<PolylineObject>(bId), byId<PolylineObject>(aId)}); }, true},
        {"the selection drops the shape", [&] { tool.setSelection({byId<PolylineObject>(bId)}); }, false},
        {"another object is removed", [&] { doc.removeObject(otherId); }, false},
        {"the tool is deactivated", [&] { tool.deactivate(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Activated on each pass so that no case depends on the state in which another left the
        // tool.
        tool.activate(&doc);
        tool.setSelection({byId<PolylineObject>(aId), byId<PolylineObject>(bId)});
        // The removal changes the document itself, so the steps are
        // compared rather than the whole document.
        QStringList steps = doc.undoStackNames();
        // Hovering first gives the later HoverNone check something to clear. Hover is dropped even
        // when the drag goes on.
        at(tool, QEvent::MouseMove, {100, 0}, &doc);
        ASSERT_EQ(tool.hoverKind, VertexEditTool::HoverVertex);
        at(tool, QEvent::MouseButtonPress, {100, 0}, &doc);
        at(tool, QEvent::MouseMove, {120, 10}, &doc);
        ASSERT_TRUE(doc.hasActiveTransaction());
        // Removing the unrelated shape ends the drag too, although the edited shape stays in the
        // document and the selection.
        c.interruption();
        EXPECT_EQ(tool.gesture, c.continues ? int(VertexEditTool::VertexDrag) : int(VertexEditTool::Idle));
        EXPECT_EQ(tool.hoverKind, VertexEditTool::HoverNone);
        EXPECT_EQ(doc.hasActiveTransaction(), c.continues);
        // The rest of the gesture is still delivered, as it would be by a user holding the button.
        // After an ended edit it must neither resume the drag nor open a transaction.
        at(tool, QEvent::MouseMove, {130, 10}, &doc);
        at(tool, QEvent::MouseButtonRelease, {130, 10}, &doc);
        EXPECT_FALSE(doc.hasActiveTransaction());
        if (c.continues)
            steps << QStringLiteral("Edit Vertex");
        EXPECT_EQ(doc.undoStackNames(), steps);
        EXPECT_EQ(pointsOf(aId)[1], c.continues ? glm::dvec3(130, 10, 0) : glm::dvec3(100, 0, 0));
        if (c.continues)
            doc.undo();
    }
}

TEST_F(VertexEditToolTest, AShapeThatRefusesAnInsertionOrRemovalKeepsNoStep)
{
    RectangleObject *r = nullptr;
    setUpStep([&] {
        r = doc.addObject<RectangleObject>();
        r->setCorner1({1000, 0, 0});
        r->setCorner2({1100, 100, 0});
    });
    tool.setSelection({r});
    // The double click hits the middle of the rectangle's edge and is taken by the tool, but the
    // refused insertion must leave nothing on the undo stack.
    expectStep(nullptr, [&] { EXPECT_TRUE(at(tool, QEvent::MouseButtonDblClick, {1050, 0}, &doc)); });
    expectStep(nullptr, [&] {
        at(tool, QEvent::MouseButtonPress, {1000, 0}, &doc);
        at(tool, QEvent::MouseButtonRelease, {1000, 0}, &doc);
        // A failed ASSERT leaves only this lambda, not the whole test.
        ASSERT_EQ(tool.currentVertexObject, r);
        EXPECT_FALSE(tool.currentVertexRemovable);
        // Delete counts as handled even though the corner cannot be removed, and afterwards no
        // vertex is current.
        EXPECT_TRUE(key(tool, Qt::Key_Delete, &doc));
    });
    EXPECT_EQ(tool.currentVertexObject, nullptr);
    EXPECT_FALSE(doc.hasActiveTransaction());
}
