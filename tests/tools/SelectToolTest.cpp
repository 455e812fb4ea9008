/*
 * Covers SelectTool's own moves and its handles on polylines, lines, dimensions and leaders, with
 * input sent straight to the tool in place of the canvas. A press on a handle, or armMove for
 * whole objects, arms a gesture; drags open a transaction and preview the change; the release or
 * the confirmation of a typed value turns it into one undo step. Escape, a right click, a changed
 * selection, deactivation or a removal from outside gives the document back. Handles belong to the
 * selection, so several tables of cases clear it between rounds.
 */
#include "tools/SelectTool.h"

#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/Annotation.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"

#include "tests/tools/ToolTestSupport.h"

#include <QMouseEvent>
#include <QSignalSpy>

#include <functional>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Sends the double click alone, without the press and release that Qt delivers ahead of a real
// one, so the tool has to start its gesture from this event.
bool doubleClick(Tool &tool, QPointF world, Document *doc)
{
    QMouseEvent event(QEvent::MouseButtonDblClick, world, world, Qt::LeftButton, Qt::LeftButton, {});
    return tool.mouseDoubleClickEvent(&event, world, doc);
}

// One world unit per pixel, so pixels and world points coincide.
bool press(SelectTool &tool, QPointF at, Document *doc, Qt::MouseButton button = Qt::LeftButton)
{
    return mouse(tool, QEvent::MouseButtonPress, button, at, at, doc);
}

// Moves with the left button held; a hover is sent separately with no button, and the tool tells
// the two apart by that.
bool drag(SelectTool &tool, QPointF at, Document *doc, Qt::KeyboardModifiers modifiers = {})
{
    return mouse(tool, QEvent::MouseMove, Qt::LeftButton, at, at, doc, modifiers);
}

bool release(SelectTool &tool, QPointF at, Document *doc, Qt::KeyboardModifiers modifiers = {})
{
    return mouse(tool, QEvent::MouseButtonRelease, Qt::LeftButton, at, at, doc, modifiers);
}

class SelectToolTest : public ToolTestBase
{
protected:
    void SetUp() override
    {
        // The units are a process-wide setting and decide how typed lengths are read: in
        // millimetres a typed 50 becomes 500 scene units.
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
        tool.activate(&doc);
    }

    PolylineObject *polyline(const std::vector<glm::dvec3> &points, bool closed = false)
    {
        PolylineObject *p = nullptr;
        setUpStep([&] {
            p = doc.addObject<PolylineObject>();
            p->setPoints(points);
            p->setClosed(closed);
        });
        return p;
    }

    void select(const QList<DocumentObject *> &objects) { tool.setSelection(objects); }

    // The select tool's own move press, as the canvas makes it after its
    // own selection.
    void armMove(QPointF at, Qt::KeyboardModifiers modifiers = {})
    {
        // Pointer and snapped point are the same here, so the move carries no grab offset. Arming
        // changes nothing yet; the move starts with a drag that is long enough.
        QMouseEvent event(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, modifiers);
        tool.beginMovePress(&event, at, at);
    }

    SelectTool tool;
};

} // namespace

TEST_F(SelectToolTest, IdentityAndSnapValues)
{
    EXPECT_EQ(tool.text(), QStringLiteral("Select"));
    EXPECT_EQ(tool.iconPath(), QStringLiteral(":/icons/tools/design/Select.svg"));
    EXPECT_EQ(tool.surface(), Tool::SurfaceBoth);
    EXPECT_TRUE(tool.needsMouseTracking());
    EXPECT_FALSE(tool.snapEnabled);
    // Labels and values are parallel lists: the index of a label picks its value, and 25 cm is
    // 2500 scene units at 10 per millimetre.
    EXPECT_EQ(tool.snapValueList().at(tool.snapValueLabels().indexOf(QStringLiteral("25 cm"))), 2500.0);
}

TEST_F(SelectToolTest, MoveStartsAtSixPixelsOfTravel)
{
    struct Case
    {
        const char *name;
        QPointF travel;
        const char *step;
    };
    // The travel is measured as a straight line: (3, 4) is 5 pixels long and stays below the
    // threshold of 6, though its parts add up to 7.
    const Case cases[] = {
        {"5 px straight", {5, 0}, nullptr},
        {"3-4-5 diagonal", {3, 4}, nullptr},
        {"6 px", {6, 0}, "Move"},
        {"far", {200, -40}, "Move"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RectangleObject *r = nullptr;
        setUpStep([&] { r = rect({1000, 1000, 0}); });
        const UniqueId id = r->id();
        select({r});
        expectStep(c.step, [&] {
            armMove({1050, 1050});
            EXPECT_TRUE(drag(tool, QPointF(1050, 1050) + c.travel, &doc));
            EXPECT_EQ(tool.transforming, c.step != nullptr);
            EXPECT_TRUE(release(tool, QPointF(1050, 1050) + c.travel, &doc));
        });
        // Once the move starts it covers the whole travel from the press, the first 6 pixels
        // included: (6, 0) takes the rectangle from x = 1000 to 1006.
        const glm::dvec3 expected = c.step ? glm::dvec3(1000 + c.travel.x(), 1000 + c.travel.y(), 0)
                                           : glm::dvec3(1000, 1000, 0);
        EXPECT_EQ(byId<RectangleObject>(id)->location(), expected);
        EXPECT_EQ(tool.moveState, SelectTool::MoveNone);
    }
}

TEST_F(SelectToolTest, EveryHandleGestureIsOneNamedStep)
{
    struct Case
    {
        const char *name;
        const char *step;
        std::function<SceneObject2D *()> make;
        std::function<void()> gesture;
        std::vector<glm::dvec3> points; // polyline points after the gesture
    };
    // A horizontal edge followed by a vertical one, so an offset of the first edge also shows that
    // the third point stays put.
    const std::vector<glm::dvec3> zigzag{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
    const Case cases[] = {
        {"vertex drag", "Edit Vertex", [&] { return polyline(zigzag); },
         [&] {
             EXPECT_TRUE(press(tool, {100, 0}, &doc));
             EXPECT_TRUE(drag(tool, {130, -20}, &doc));
             EXPECT_TRUE(release(tool, {130, -20}, &doc));
         },
         {{0, 0, 0}, {130, -20, 0}, {100, 100, 0}}},
        {"edge slid along its normal", "Offset Edge", [&] { return polyline(zigzag); },
         [&] {
             // 9 px along the edge and 30 across: the normal wins.
             EXPECT_TRUE(press(tool, {50, 0}, &doc));
             // The drag is (9, 30) from the press. Held to the normal, the 9 along the edge is
             // dropped and both ends of the edge move by (0, 30).
             EXPECT_TRUE(drag(tool, {59, 30}, &doc));
             EXPECT_TRUE(tool.edgeOffsetPerpendicular);
             EXPECT_TRUE(release(tool, {59, 30}, &doc));
         },
         {{0, 30, 0}, {100, 30, 0}, {100, 100, 0}}},
        {"edge dragged freely", "Offset Edge", [&] { return polyline(zigzag); },
         [&] {
             EXPECT_TRUE(press(tool, {50, 0}, &doc));
             // Here the drift along the edge is 11, more than the hold allows, so the full (11,
             // 30) is applied.
             EXPECT_TRUE(drag(tool, {61, 30}, &doc));
             EXPECT_FALSE(tool.edgeOffsetPerpendicular);
             EXPECT_TRUE(release(tool, {61, 30}, &doc));
         },
         {{11, 30, 0}, {111, 30, 0}, {100, 100, 0}}},
        {"double click inserts", "Insert Vertex", [&] { return polyline(zigzag); },
         [&] {
             // The insertion and the press on the new vertex are one gesture, so a drag could
             // follow directly; the release closes it as a single step.
             EXPECT_TRUE(doubleClick(tool, {40, 0}, &doc));
             EXPECT_EQ(tool.gesture, SelectTool::VertexPressed) << "the new vertex is under the pointer";
             EXPECT_TRUE(release(tool, {40, 0}, &doc));
         },
         {{0, 0, 0}, {40, 0, 0}, {100, 0, 0}, {100, 100, 0}}},
        {"Delete removes the current vertex", "Remove Vertex", [&] { return polyline(zigzag); },
         [&] {
             // A press and release without a drag makes the vertex current, and Delete acts on the
             // current vertex.
             EXPECT_TRUE(press(tool, {100, 0}, &doc));
             EXPECT_TRUE(release(tool, {100, 0}, &doc));
             EXPECT_TRUE(key(tool, Qt::Key_Delete, &doc));
         },
         {{0, 0, 0}, {100, 100, 0}}},
        {"typed vertex displacement confirmed by Enter", "Edit Vertex", [&] { return polyline(zigzag); },
         [&] {
             EXPECT_TRUE(press(tool, {100, 0}, &doc));
             EXPECT_TRUE(drag(tool, {120, 0}, &doc));
             // Typed values replace the dragged displacement, and a positive second value goes up
             // the screen: 25 mm is -250 in y, so the vertex goes from (100, 0) to (600, -250).
             // The release then no longer commits but waits for a confirmation.
             EXPECT_TRUE(typeText(tool, QStringLiteral("50,25"), &doc));
             EXPECT_TRUE(release(tool, {120, 0}, &doc));
             EXPECT_TRUE(tool.awaitingTypedConfirm);
             EXPECT_TRUE(key(tool, Qt::Key_Return, &doc));
         },
         {{0, 0, 0}, {600, -250, 0}, {100, 100, 0}}}, // 50 mm is 500 su
        {"typed edge displacement, not held to the normal", "Offset Edge", [&] { return polyline(zigzag); },
         [&] {
             EXPECT_TRUE(press(tool, {50, 0}, &doc));
             EXPECT_TRUE(drag(tool, {52, 30}, &doc));
             // The drag of (2, 30) is near enough to the normal to be held to it. Typing gives the
             // exact displacement (200, -100), which has a part along the edge, so the hold must
             // be let go or the 200 would be lost.
             EXPECT_TRUE(typeText(tool, QStringLiteral("20,10"), &doc));
             EXPECT_FALSE(tool.edgeOffsetPerpendicular);
             EXPECT_EQ(tool.edgeOffset, QPointF(200, -100));
             EXPECT_TRUE(release(tool, {52, 30}, &doc));
             EXPECT_TRUE(tool.awaitingTypedConfirm);
             EXPECT_TRUE(press(tool, {400, 400}, &doc)) << "the next left click confirms";
         },
         {{200, -100, 0}, {300, -100, 0}, {100, 100, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The shape is made before expectStep begins, so its creation is not taken for part of the
        // gesture.
        SceneObject2D *shape = c.make();
        const UniqueId id = shape->id();
        select({shape});
        expectStep(c.step, c.gesture);
        EXPECT_EQ(tool.gesture, SelectTool::Idle);
        EXPECT_EQ(byId<PolylineObject>(id)->points(), c.points);
        // The next shape has its points at the same coordinates; with the selection cleared, the
        // old handles cannot be hit in its place.
        select({});
    }
}

TEST_F(SelectToolTest, LineEndIsTheOtherEndsAxisAnchor)
{
    LineObject *line = nullptr;
    setUpStep([&] {
        line = doc.addObject<LineObject>();
        line->setStartPoint({0, 0, 0});
        line->setEndPoint({200, 0, 0});
    });
    select({line});
    ASSERT_TRUE(press(tool, {200, 0}, &doc));
    QPointF anchor, offset;
    ASSERT_TRUE(tool.reshapeAxisAnchor(&anchor, &offset));
    EXPECT_EQ(anchor, QPointF(0, 0));
    expectStep("Edit Vertex", [&] {
        EXPECT_TRUE(drag(tool, {250, 40}, &doc));
        EXPECT_TRUE(release(tool, {250, 40}, &doc));
    });
    const auto *moved = qobject_cast<LineObject *>(doc.objectById(line->id()));
    const glm::dvec3 end = moved->endPoint();
    // endPoint is in the line's own frame, so it is taken to world coordinates before it is
    // compared with the pointer.
    EXPECT_EQ(moved->localToWorldPlan(QPointF(end.x, end.y)), QPointF(250, 40));
}

TEST_F(SelectToolTest, RefusedEditsLeaveNoStep)
{
    struct Case
    {
        const char *name;
        std::vector<glm::dvec3> points;
        QPointF vertex;
    };
    const Case cases[] = {
        // Two points are the least a polyline keeps; a closed one keeps three.
        {"open polyline of two points", {{0, 0, 0}, {100, 0, 0}}, {100, 0}},
        {"closed triangle", {{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}, {100, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the triangle has three points, so this closes it and leaves the two-point polyline
        // open.
        PolylineObject *p = polyline(c.points, c.points.size() == 3);
        select({p});
        expectStep(nullptr, [&] {
            EXPECT_TRUE(press(tool, c.vertex, &doc));
            EXPECT_TRUE(release(tool, c.vertex, &doc));
            // The refused removal also drops the current vertex. That is why this Delete is
            // consumed and the next one is not.
            EXPECT_TRUE(key(tool, Qt::Key_Delete, &doc)) << "the key is consumed all the same";
        });
        EXPECT_FALSE(key(tool, Qt::Key_Delete, &doc)) << "the second Delete reaches the canvas";
        select({});
    }
}

TEST_F(SelectToolTest, CancellingMidDragRestoresExactly)
{
    struct Case
    {
        const char *name;
        // Start and cancel are separate so that the loop can check in between that the gesture
        // really is live.
        std::function<void()> start;
        std::function<bool()> cancel;
    };
    const Case cases[] = {
        {"vertex, Escape", [&] { press(tool, {100, 0}, &doc); drag(tool, {170, 33}, &doc); },
         [&] { return key(tool, Qt::Key_Escape, &doc); }},
        {"edge, right click", [&] { press(tool, {50, 0}, &doc); drag(tool, {80, 90}, &doc); },
         [&] { return press(tool, {80, 90}, &doc, Qt::RightButton); }},
        {"move, Escape", [&] { armMove({50, 0}); drag(tool, {300, 300}, &doc); },
         [&] { return key(tool, Qt::Key_Escape, &doc); }},
        {"Alt-copy move, right click", [&] {
             armMove({50, 0}, Qt::AltModifier);
             drag(tool, {300, 300}, &doc, Qt::AltModifier);
         },
         [&] { return press(tool, {300, 300}, &doc, Qt::RightButton); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PolylineObject *p = polyline({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
        select({p});
        expectStep(nullptr, [&] {
            c.start();
            EXPECT_TRUE(tool.transforming);
            EXPECT_TRUE(c.cancel());
        });
        EXPECT_EQ(tool.gesture, SelectTool::Idle);
        EXPECT_EQ(tool.moveState, SelectTool::MoveNone);
        select({});
    }
}

TEST_F(SelectToolTest, ReleasingAltMidDragEndsInOneClosedMove)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    const UniqueId id = r->id();
    const int objectsBefore = doc.objects().size();
    select({r});
    expectStep("Move", [&] {
        armMove({50, 50}, Qt::AltModifier);
        drag(tool, {150, 50}, &doc, Qt::AltModifier);
        // The name is built from a fixed label and a suffix that lasts as long as the copy is
        // active, so the same gesture can still end as a plain Move.
        ASSERT_EQ(tool.transformLabel + (tool.altCopyActive ? QStringLiteral(" Copy") : QString()),
                  QStringLiteral("Move Copy"));
        drag(tool, {250, 50}, &doc);
        EXPECT_TRUE(tool.transforming) << "letting Alt go keeps the gesture";
        EXPECT_TRUE(release(tool, {250, 50}, &doc));
    });
    // Letting Alt go took the copy out again, and the original carries the full travel from the
    // press, 250 - 50 = 200.
    EXPECT_EQ(doc.objects().size(), objectsBefore);
    EXPECT_EQ(byId<RectangleObject>(id)->location(), glm::dvec3(200, 0, 0));
}

TEST_F(SelectToolTest, OutsideRemovalAbandonsTheDrag)
{
    RectangleObject *a = nullptr;
    RectangleObject *b = nullptr;
    setUpStep([&] {
        a = rect({0, 0, 0});
        b = rect({500, 0, 0});
    });
    const UniqueId aId = a->id();
    select({a});
    armMove({50, 50});
    drag(tool, {250, 50}, &doc);
    ASSERT_TRUE(tool.transforming);
    ASSERT_TRUE(doc.hasActiveTransaction());
    // The removed rectangle is not part of the drag, yet the change comes from outside the tool
    // while its transaction is open. The tool has to react within this call: it ends the
    // transaction, and the dragged rectangle returns to the origin.
    doc.removeObject(b->id());
    EXPECT_FALSE(tool.transforming);
    EXPECT_EQ(tool.moveState, SelectTool::MoveNone);
    EXPECT_FALSE(doc.hasActiveTransaction());
    EXPECT_EQ(byId<RectangleObject>(aId)->location(), glm::dvec3(0, 0, 0));
    EXPECT_FALSE(release(tool, {250, 50}, &doc)) << "the release after an abandoned drag is the canvas's";
}

TEST_F(SelectToolTest, LargeSelectionsShowAndHitNoHandles)
{
    struct Case
    {
        int extra;
        bool handles;
    };
    // The dimension counts too: 299 rectangles make a selection of 300, the largest that still has
    // handles, and 300 make 301.
    for (const Case c : {Case{299, true}, Case{300, false}}) {
        SCOPED_TRACE(c.extra);
        QList<DocumentObject *> selection;
        DimensionLinearObject *dimension = nullptr;
        setUpStep([&] {
            dimension = doc.addObject<DimensionLinearObject>();
            selection << dimension;
            for (int i = 0; i < c.extra; ++i)
                selection << rect({10000.0 + i * 200, 0, 0});
        });
        select(selection);
        const QPointF handle = dimension->textHandleWorld();
        // Hit test, preview and press must agree: a handle that is drawn can be grabbed, and where
        // none is drawn the press is left to the canvas.
        EXPECT_EQ(tool.hitsCurrentTarget(handle), c.handles);
        EXPECT_EQ(tool.previewPath(1.0).isEmpty(), !c.handles);
        EXPECT_EQ(press(tool, handle, &doc), c.handles);
        release(tool, handle, &doc);
        select({});
    }
}

TEST_F(SelectToolTest, DimensionTextDragKeepsItsHeightOffset)
{
    DimensionLinearObject *dimension = nullptr;
    setUpStep([&] {
        dimension = doc.addObject<DimensionLinearObject>();
        dimension->setTextOffset({10, 20, 7});
    });
    const UniqueId id = dimension->id();
    select({dimension});
    const QPointF handle = dimension->textHandleWorld();
    expectStep("Move Dimension Text", [&] {
        EXPECT_TRUE(press(tool, handle, &doc));
        EXPECT_TRUE(drag(tool, handle + QPointF(30, -5), &doc));
        EXPECT_TRUE(release(tool, handle + QPointF(30, -5), &doc));
    });
    // The pointer has no height, so the drag changes x and y, 10 + 30 and 20 - 5, and the 7 in z
    // must survive.
    EXPECT_EQ(byId<DimensionLinearObject>(id)->textOffset(), glm::dvec3(40, 15, 7));
}

// The offset lives in the dimension's own frame: on a turned or scaled
// dimension the label must still follow the pointer.
TEST_F(SelectToolTest, DimensionTextDragFollowsThePointerOnATurnedDimension)
{
    const struct Case
    {
        const char *name;
        double turn;
        glm::dvec3 scale;
        // The world drag of (300, -50) is taken back through the turn and the scale before it is
        // added to (10, 20). A quarter turn makes it (-50, -300), which gives (-40, -280); a scale
        // of 2 makes it (150, -25), which gives (160, -5).
        glm::dvec3 expected;
    } cases[] = {
        {"plain", 0.0, {1, 1, 1}, {310, -30, 7}},
        {"turned a quarter", M_PI / 2.0, {1, 1, 1}, {-40, -280, 7}},
        {"scaled twice", 0.0, {2, 2, 1}, {160, -5, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DimensionLinearObject *dimension = nullptr;
        setUpStep([&] {
            dimension = doc.addObject<DimensionLinearObject>();
            dimension->setLocation({1000, 2000, 0});
            dimension->setRotation({0, 0, c.turn});
            dimension->setScale(c.scale);
            dimension->setTextOffset({10, 20, 7});
        });
        const UniqueId id = dimension->id();
        select({dimension});
        const QPointF handle = dimension->textHandleWorld();
        const QPointF to = handle + QPointF(300, -50);
        expectStep("Move Dimension Text", [&] {
            EXPECT_TRUE(press(tool, handle, &doc));
            EXPECT_TRUE(drag(tool, to, &doc));
            EXPECT_TRUE(release(tool, to, &doc));
        });
        const glm::dvec3 offset = byId<DimensionLinearObject>(id)->textOffset();
        EXPECT_NEAR(offset.x, c.expected.x, 1e-6);
        EXPECT_NEAR(offset.y, c.expected.y, 1e-6);
        EXPECT_EQ(offset.z, c.expected.z);
        select({});
    }

    // With its drawing built, the label itself ends under the pointer.
    DimensionLinearObject *built = nullptr;
    setUpStep([&] {
        built = doc.addObject<DimensionLinearObject>();
        built->setLocation({1000, 2000, 0});
        // A turn and unequal scales together show whether the two are undone in the right order;
        // with equal scales the order would make no difference.
        built->setRotation({0, 0, 0.6});
        built->setScale({1.5, 0.5, 1});
        built->setPoint1({-3000, 0, 0});
        built->setPoint2({3000, 0, 0});
        built->setLinePoint({0, 2000, 0});
        built->buildChildren(&doc);
    });
    select({built});
    const QPointF handle = built->textHandleWorld();
    const QPointF to = handle + QPointF(-700, 450);
    EXPECT_TRUE(press(tool, handle, &doc));
    EXPECT_TRUE(drag(tool, to, &doc));
    built->regenerateChildren(); // as its view provider does on the change
    EXPECT_TRUE(release(tool, to, &doc));
    EXPECT_NEAR(built->textHandleWorld().x(), to.x(), 1e-6);
    EXPECT_NEAR(built->textHandleWorld().y(), to.y(), 1e-6);
}

TEST_F(SelectToolTest, HoverReportsOnlyChanges)
{
    PolylineObject *p = polyline({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
    select({p});
    QSignalSpy changed(&tool, &Tool::previewChanged);
    struct Step
    {
        QPointF at;
        int kind;
        int emitted;
    };
    // The steps build on one another: the second stays on the vertex that the first one reached,
    // so nothing is emitted, while the other three change the hover kind.
    const Step steps[] = {
        {{100, 3}, SelectTool::HoverVertex, 1},
        {{100, 4}, SelectTool::HoverVertex, 0},
        {{50, 5}, SelectTool::HoverEdge, 1},
        {{50, 50}, SelectTool::HoverNone, 1},
    };
    for (const Step &s : steps) {
        // Drops the earlier signals, so that the count belongs to this move.
        changed.clear();
        EXPECT_FALSE(mouse(tool, QEvent::MouseMove, Qt::NoButton, s.at, s.at, &doc)) << "hover is never consumed";
        EXPECT_EQ(tool.hoverKind, s.kind);
        EXPECT_EQ(changed.count(), s.emitted);
    }
}

// The canvas hands a release its own snapped pointer, without the grab
// offset the moves carry: every gesture ends where its last move was.
TEST_F(SelectToolTest, AReleaseEndsWhereTheLastMoveWas)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({1000, 1000, 0}); });
    const UniqueId id = r->id();
    select({r});
    expectStep("Move", [&] {
        // Pressed 50 right and below the snapped corner it grabbed.
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(1050, 1050), QPointF(1050, 1050), Qt::LeftButton,
                          Qt::LeftButton, {});
        // The grabbed corner is (1000, 1000) and the pointer is 50 off it both ways. The last move
        // puts the corner at (1200, 1000); the release at (1250, 1050) still has those 50 in it
        // and would shift the result if it were used.
        tool.beginMovePress(&event, {1050, 1050}, {1000, 1000});
        EXPECT_TRUE(drag(tool, {1200, 1000}, &doc));
        EXPECT_TRUE(release(tool, {1250, 1050}, &doc));
    });
    EXPECT_EQ(byId<RectangleObject>(id)->location(), glm::dvec3(1200, 1000, 0));
}

TEST_F(SelectToolTest, ALeaderHandleReleaseKeepsTheLastMove)
{
    struct Case
    {
        const char *name;
        int handle;
    };
    // Object end (0, 0), bend handle (500, 0), tag end (1000, 0); the drag
    // goes 300 across and the release lands far from it.
    const QPointF handles[2] = {{0, 0}, {500, 0}};
    for (const Case c : {Case{"object end", 0}, Case{"bend", 1}}) {
        SCOPED_TRACE(c.name);
        Annotation *note = nullptr;
        setUpStep([&] {
            note = doc.addObject<Annotation>();
            note->setShape(2);
            note->setLeaderTarget({0, 0, 0});
        });
        const UniqueId id = note->id();
        const LeaderSpec before = note->leaderSpec();
        LeaderGeometry geometry;
        geometry.points = {{0, 0}, {1000, 0}};
        geometry.objectHandle = handles[0];
        geometry.bendHandle = handles[1];
        // The tool takes the handle positions from this cache, so they must be published before
        // the press.
        LeaderGeometryCache::publish(id, geometry);
        select({note});
        QList<QPointF> asked;
        // Records where the tool asks for an object to attach to and offers none, so the leader
        // end stays a free point.
        tool.taggableObjectAt = [&](const QPointF &at) -> DocumentObject * {
            asked << at;
            return nullptr;
        };
        const QPointF grabbed = handles[c.handle];
        expectStep("Move Leader", [&] {
            EXPECT_TRUE(press(tool, grabbed, &doc));
            EXPECT_TRUE(drag(tool, grabbed + QPointF(0, 300), &doc));
            EXPECT_TRUE(release(tool, {900, -400}, &doc));
        });
        // The callback refers to a list that ends with this round, so it must not stay on the
        // tool.
        tool.taggableObjectAt = nullptr;
        // Only the object end attaches, to what lies under its last point.
        EXPECT_EQ(asked, c.handle == 0 ? QList<QPointF>{QPointF(0, 300)} : QList<QPointF>{});
        const auto *after = byId<Annotation>(id);
        if (c.handle == 0) {
            // Moving the object end sets the target and leaves the shape of the leader, its
            // shoulder and bend, as it was.
            EXPECT_EQ(after->leaderTarget(), glm::dvec3(0, 300, 0));
            EXPECT_EQ(after->leaderSpec().shoulder, before.shoulder);
            EXPECT_EQ(after->leaderSpec().bend, before.bend);
        } else {
            // 500 short of the tag end, 300 across the leader's midpoint.
            EXPECT_EQ(after->leaderSpec().shoulder, 500.0);
            EXPECT_EQ(after->leaderSpec().bend, QPointF(0, 300));
            EXPECT_EQ(after->leaderTarget(), glm::dvec3(0, 0, 0));
        }
        // The cache is reached through static calls and is not tied to this test's document, so
        // the entry is taken out by hand.
        LeaderGeometryCache::forget(id);
        select({});
    }
}

TEST_F(SelectToolTest, HoverHintsNameWhatADragWouldDo)
{
    struct Case
    {
        const char *name;
        QPointF at;
        // A click on the vertex first makes it current, and that adds the removal hint; hovering
        // alone does not.
        bool pressVertexFirst;
        QStringList labels;
    };
    const Case cases[] = {
        {"vertex", {100, 0}, false, {QStringLiteral("Move vertex")}},
        {"removable current vertex", {100, 0}, true, {QStringLiteral("Move vertex"), QStringLiteral("Remove vertex")}},
        {"edge", {50, 0}, false, {QStringLiteral("Move edge"), QStringLiteral("Insert vertex")}},
        {"nothing", {50, 50}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Four points leave the vertex removable, since an open polyline has to keep two.
        PolylineObject *p = polyline({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}});
        select({p});
        if (c.pressVertexFirst) {
            press(tool, c.at, &doc);
            release(tool, c.at, &doc);
        }
        mouse(tool, QEvent::MouseMove, Qt::NoButton, c.at, c.at, &doc);
        QStringList labels;
        for (const InputHint &hint : tool.inputHints({}))
            labels << hint.label;
        EXPECT_EQ(labels, c.labels);
        select({});
    }
}

TEST_F(SelectToolTest, ASelectionChangeHandsDeleteBackToTheCanvas)
{
    struct Case
    {
        const char *name;
        bool addRectangle;
    };
    for (const Case c : {Case{"another object joins", true}, Case{"the same selection again", false}}) {
        SCOPED_TRACE(c.name);
        const std::vector<glm::dvec3> points{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}};
        PolylineObject *p = polyline(points);
        RectangleObject *r = nullptr;
        setUpStep([&] { r = rect({5000, 0, 0}); });
        const UniqueId id = p->id();
        select({p});
        press(tool, {100, 0}, &doc);
        release(tool, {100, 0}, &doc);
        ASSERT_NE(tool.currentVertexObject, nullptr);
        // Setting the very same selection again must also clear the current vertex, so that Delete
        // falls through to the canvas and no point is removed.
        select(c.addRectangle ? QList<DocumentObject *>{p, r} : QList<DocumentObject *>{p});
        expectStep(nullptr, [&] { EXPECT_FALSE(key(tool, Qt::Key_Delete, &doc)); });
        EXPECT_EQ(byId<PolylineObject>(id)->points(), points);
        select({});
    }
}

TEST_F(SelectToolTest, AHiddenLeaderOffersNoHandles)
{
    Annotation *note = nullptr;
    setUpStep([&] {
        note = doc.addObject<Annotation>();
        note->setShape(2);
    });
    LeaderGeometry geometry;
    geometry.points = {{0, 0}, {1000, 0}};
    geometry.objectHandle = {0, 0};
    geometry.bendHandle = {500, 0};
    // The shown round comes first and proves that (500, 0) really hits the bend handle, so the
    // misses in the hidden round are due to the flag.
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        geometry.hidden = hidden;
        LeaderGeometryCache::publish(note->id(), geometry);
        select({note});
        EXPECT_EQ(tool.hitsCurrentTarget({500, 0}), !hidden);
        EXPECT_EQ(tool.previewPath(1.0).contains(QPointF(500, 0)), !hidden);
    }
    LeaderGeometryCache::forget(note->id());
}

TEST_F(SelectToolTest, ATypedMoveWaitsForTheNextClick)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    const UniqueId id = r->id();
    select({r});
    expectStep("Move", [&] {
        armMove({50, 50});
        EXPECT_TRUE(drag(tool, {90, 50}, &doc));
        // Typing replaces the 40 dragged so far with 500 across. The release leaves the move open,
        // and the press at (300, 300) confirms the typed value; its own position plays no part.
        EXPECT_TRUE(typeText(tool, QStringLiteral("50,25"), &doc));
        EXPECT_TRUE(release(tool, {90, 50}, &doc));
        EXPECT_TRUE(tool.awaitingTypedConfirm);
        EXPECT_TRUE(tool.transforming) << "the move stays live after the release";
        EXPECT_TRUE(press(tool, {300, 300}, &doc));
    });
    // 50 mm across and 25 mm up the screen.
    EXPECT_EQ(byId<RectangleObject>(id)->location(), glm::dvec3(500, -250, 0));
    EXPECT_FALSE(tool.awaitingTypedConfirm);
}

TEST_F(SelectToolTest, WhatTheToolLeavesToTheCanvas)
{
    PolylineObject *p = polyline({{0, 0, 0}, {100, 0, 0}, {100, 100, 0}});
    select({p});
    EXPECT_FALSE(key(tool, Qt::Key_Escape, &doc)) << "nothing to cancel";
    press(tool, {100, 0}, &doc);
    release(tool, {100, 0}, &doc);
    ASSERT_NE(tool.currentVertexObject, nullptr);
    // Escape works in stages: with a current vertex it clears that and is consumed, and without
    // one it goes to the canvas.
    EXPECT_TRUE(key(tool, Qt::Key_Escape, &doc)) << "Escape first clears the current vertex";
    EXPECT_EQ(tool.currentVertexObject, nullptr);
    EXPECT_FALSE(key(tool, Qt::Key_Escape, &doc));
    EXPECT_FALSE(doubleClick(tool, {50, 50}, &doc)) << "a double click off every handle enters groups or texts";
    QPointF anchor, offset;
    ASSERT_TRUE(press(tool, {100, 100}, &doc));
    // An axis anchor needs one clear opposite end, as a line has; among three handles no single
    // one is the opposite.
    EXPECT_FALSE(tool.reshapeAxisAnchor(&anchor, &offset)) << "a vertex of three handles has no axis anchor";
    release(tool, {100, 100}, &doc);
}

TEST_F(SelectToolTest, OfEquallyNearHandlesTheLaterOneIsHit)
{
    DimensionLinearObject *first = nullptr;
    DimensionLinearObject *second = nullptr;
    setUpStep([&] {
        first = doc.addObject<DimensionLinearObject>();
        second = doc.addObject<DimensionLinearObject>();
    });
    // The rule is about ties, so both handles have to lie on the same point.
    ASSERT_EQ(first->textHandleWorld(), second->textHandleWorld());
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "in order");
        select(reversed ? QList<DocumentObject *>{second, first} : QList<DocumentObject *>{first, second});
        ASSERT_TRUE(press(tool, first->textHandleWorld(), &doc));
        // The later one is the later in the selection, not in the document: reversing the
        // selection makes the first dimension win.
        EXPECT_EQ(tool.textDimension, reversed ? first : second);
        release(tool, first->textHandleWorld(), &doc);
    }
}

// Each handle drag that edits attributes in a transaction of its own gives
// the document back as it was when it is cancelled or abandoned.
TEST_F(SelectToolTest, CancellingAHandleDragAbortsItsTransaction)
{
    enum Cancel { Escape, RightClick, OutsideRemoval, SelectionLeft, Deactivated };
    struct Case
    {
        const char *name;
        Cancel cancel;
    };
    const Case cases[] = {
        {"Escape", Escape},
        {"right click", RightClick},
        {"another object removed", OutsideRemoval},
        {"selection left the object", SelectionLeft},
        {"tool deactivated", Deactivated},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DimensionLinearObject *dimension = nullptr;
        Annotation *note = nullptr;
        RectangleObject *other = nullptr;
        setUpStep([&] {
            dimension = doc.addObject<DimensionLinearObject>();
            dimension->setTextOffset({10, 20, 7});
            note = doc.addObject<Annotation>();
            note->setShape(2);
            note->setLeaderTarget({0, 0, 0});
            other = rect({9000, 9000, 0});
        });
        LeaderGeometry geometry;
        geometry.points = {{0, 0}, {1000, 0}};
        geometry.objectHandle = {0, 0};
        geometry.bendHandle = {500, 0};
        LeaderGeometryCache::publish(note->id(), geometry);
        const LeaderSpec spec = note->leaderSpec();
        // Ids are kept because the rounds below look the objects up again after a cancelled
        // transaction.
        const UniqueId dimensionId = dimension->id(), noteId = note->id(), otherId = other->id();
        struct Handle
        {
            const char *name;
            QPointF at;
        };
        // The handle points are taken once, before any drag; they stay right for the later handles
        // only if each cancellation restored the objects.
        for (const Handle &h : {Handle{"dimension text", dimension->textHandleWorld()},
                                Handle{"leader bend", {500, 0}}, Handle{"leader object end", {0, 0}}}) {
            SCOPED_TRACE(h.name);
            select({byId<DimensionLinearObject>(dimensionId), byId<Annotation>(noteId)});
            ASSERT_TRUE(press(tool, h.at, &doc));
            ASSERT_TRUE(drag(tool, h.at + QPointF(40, 300), &doc));
            ASSERT_TRUE(doc.hasActiveTransaction());
            // The object called other can be removed once. If it is already gone, a rectangle is
            // added and removed at once, so that the tool still sees a removal from outside during
            // the drag.
            if (c.cancel == Escape)
                EXPECT_TRUE(key(tool, Qt::Key_Escape, &doc));
            else if (c.cancel == RightClick)
                EXPECT_TRUE(press(tool, h.at, &doc, Qt::RightButton));
            else if (c.cancel == SelectionLeft)
                select({byId<RectangleObject>(otherId)});
            else if (c.cancel == Deactivated)
                tool.deactivate();
            else if (doc.objectById(otherId))
                doc.removeObject(otherId);
            else
                doc.removeObject(doc.addObject<RectangleObject>()->id());
            // Activated again before the release, so that the release reaches a tool that is
            // active but has no gesture.
            if (c.cancel == Deactivated)
                tool.activate(&doc);
            EXPECT_FALSE(doc.hasActiveTransaction());
            EXPECT_EQ(tool.gesture, SelectTool::Idle);
            EXPECT_EQ(byId<DimensionLinearObject>(dimensionId)->textOffset(), glm::dvec3(10, 20, 7));
            const auto *after = byId<Annotation>(noteId);
            EXPECT_EQ(after->leaderTarget(), glm::dvec3(0, 0, 0));
            EXPECT_EQ(after->leaderSpec().shoulder, spec.shoulder);
            EXPECT_EQ(after->leaderSpec().bend, spec.bend);
            EXPECT_FALSE(release(tool, h.at + QPointF(40, 300), &doc)) << "the release is the canvas's";
        }
        LeaderGeometryCache::forget(noteId);
        select({});
    }
}

// Shapes that take no new vertex: the double click on an edge is still the
// tool's, and leaves neither a step nor a gesture behind.
TEST_F(SelectToolTest, ARefusedInsertionLeavesNoStep)
{
    struct Case
    {
        const char *name;
        std::function<SceneObject2D *()> make;
        QPointF onEdge;
    };
    const Case cases[] = {
        {"line", [&] {
             LineObject *line = doc.addObject<LineObject>();
             line->setStartPoint({0, 0, 0});
             line->setEndPoint({200, 0, 0});
             return static_cast<SceneObject2D *>(line);
         },
         {100, 0}},
        {"rectangle", [&] { return static_cast<SceneObject2D *>(rect({0, 0, 0})); }, {50, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject2D *shape = nullptr;
        setUpStep([&] { shape = c.make(); });
        select({shape});
        // The hover shows that the point does lie on an edge handle, so the missing step comes
        // from the refusal and not from a miss.
        mouse(tool, QEvent::MouseMove, Qt::NoButton, c.onEdge, c.onEdge, &doc);
        ASSERT_EQ(tool.hoverKind, SelectTool::HoverEdge);
        expectStep(nullptr, [&] { EXPECT_TRUE(doubleClick(tool, c.onEdge, &doc)); });
        EXPECT_FALSE(tool.transforming);
        EXPECT_EQ(tool.gesture, SelectTool::Idle);
        // The double click also clears the hover, which the move above had set.
        EXPECT_EQ(tool.hoverKind, SelectTool::HoverNone);
        select({});
    }
}
