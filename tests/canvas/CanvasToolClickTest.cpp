/*
 * Sends real mouse events to a canvas view and checks who gets the press: the active tool, the
 * view's own click selection or a guide. Counting tools record the presses that reach them, while
 * selection, dragged guide and undo names show what the view did. Tools are attached by raw
 * pointer, so the tests detach them before they go out of scope.
 */
#include "CanvasTestSupport.h"

#include "canvas/CanvasGuides.h"
#include "canvas/CanvasParts.h"
#include "tools/DrawingTool.h"
#include "tools/MoveNudgeTool.h"
#include "tools/RotateTool.h"
#include "tools/SelectTool.h"
#include "tools/VertexEditTool.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::Counting;

namespace {

struct TwoShapes : CanvasDoc
{
    TwoShapes()
    {
        a = rect(QRectF(0, 0, 40, 40));
        b = rect(QRectF(100, 0, 40, 40));
    }

    void click(const DocumentObject *o, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Anything other than a, null included, clicks the middle of b. The points are document
        // coordinates, mapped through the camera so that they hit at whatever zoom the view has.
        const QPointF at = o == a ? QPointF(20, 20) : QPointF(120, 20);
        QTest::mouseClick(view.get(), Qt::LeftButton, modifiers, view->camera.worldToScreen(at).toPoint());
    }

    RectangleObject *a = nullptr;
    RectangleObject *b = nullptr;
};

} // namespace

TEST(CanvasToolClick, TheVertexEditToolKeepsPressesOnWhatItEdits)
{
    struct Case
    {
        const char *name;
        bool onSelected;
        bool typedOpen;
        bool selectsOther;
    };
    // Shape a is selected in every case. A click on b selects b and never reaches the tool, unless
    // a typed edit is open; then the tool gets the press and the selection stays.
    const Case cases[] = {
        {"an unselected shape is selected instead", false, false, true},
        {"the edited shape goes to the tool", true, false, false},
        {"an edit open for typing keeps the press", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TwoShapes t;
        Counting<VertexEditTool> tool;
        t.view->setActiveTool(&tool);
        t.view->setSelectedObjects({t.a});
        tool.awaitingTypedConfirm = c.typedOpen;
        t.click(c.onSelected ? t.a : t.b);
        EXPECT_EQ(t.view->selection.contains(t.b->id()), c.selectsOther);
        EXPECT_EQ(tool.presses, c.selectsOther ? 0 : 1);
        // Holds in the first case too, where the tool received no press.
        EXPECT_EQ(tool.viewScale, t.view->camera.zoom);
        // The tool is declared after the document and so destroyed before it; the view must let go
        // of it first.
        t.view->setActiveTool(nullptr);
    }
}

TEST(CanvasToolClick, ClickSelectionOnBehalfOfAToolStaysInsideAGroupEdit)
{
    struct Case
    {
        const char *name;
        // A factory rather than an instance, because the cases need different tool types and a
        // fresh tool each.
        std::function<std::unique_ptr<Tool>()> make;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {"rotate, plain click", [] { return std::make_unique<Counting<RotateTool>>(); }, Qt::NoModifier},
        {"rotate, Shift click", [] { return std::make_unique<Counting<RotateTool>>(); }, Qt::ShiftModifier},
        {"vertex edit, plain click", [] { return std::make_unique<Counting<VertexEditTool>>(); }, Qt::NoModifier},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TwoShapes t;
        auto *g = static_cast<SceneGroup *>(t.add(std::make_unique<SceneGroup>()));
        // Membership is recorded on both sides, the group's child link and the child's parent
        // link, before the view adopts the children and enters the edit.
        g->childrenLink().addLink(t.a);
        t.a->parentGroupLink().setLink(g);
        t.view->adoptGroupChildren({g});
        t.view->enterGroupEditMode(g);
        // If b were inside the edit's scope, the refused click below would prove nothing.
        ASSERT_TRUE(t.view->owners().editStack.outsideScope(t.b->id()));
        std::unique_ptr<Tool> tool = c.make();
        t.view->setActiveTool(tool.get());
        // Starts from an empty selection, so whatever is selected afterwards came from the clicks.
        t.view->setSelectedObjects({});
        t.click(t.b, c.modifiers);
        EXPECT_FALSE(t.view->selection.contains(t.b->id()));
        // Inside the edit the same click selects.
        t.click(t.a, c.modifiers);
        EXPECT_TRUE(t.view->selection.contains(t.a->id()));
        t.view->setActiveTool(nullptr);
    }
}

TEST(CanvasToolClick, GuidesAreGrabbedOnlyInSelectMode)
{
    struct Case
    {
        const char *name;
        bool drawing;
        // Index of the guide being dragged: 0 is the one guide added, -1 means none.
        int dragged;
        int presses;
    };
    const Case cases[] = {{"select mode grabs the guide", false, 0, 0}, {"a drawing tool draws", true, -1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        t.view->paperworkMode = true;
        t.view->guides().add({Qt::Vertical, 150.0});
        Counting<DrawingTool> tool;
        if (c.drawing)
            t.view->setActiveTool(&tool);
        // The press lands at x = 151, one unit beside the guide at 150, so the grab relies on a
        // tolerance and not on an exact hit.
        QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier,
                          t.view->camera.worldToScreen(QPointF(151, 40)).toPoint());
        EXPECT_EQ(t.view->guides().dragged(), c.dragged);
        EXPECT_EQ(tool.presses, c.presses);
        t.view->setActiveTool(nullptr);
    }
}

TEST(CanvasToolClick, AGuidePressWithoutAToolAsksForTheSelectToolFirst)
{
    CanvasDoc t;
    t.view->paperworkMode = true;
    t.view->guides().add({Qt::Horizontal, 40.0});
    SelectTool select;
    int requests = 0;
    // The lambda runs directly inside the emitting call, so the select tool is already active when
    // the view carries on with the press.
    QObject::connect(t.view.get(), &Canvas2DView::selectToolRequested, [&] {
        ++requests;
        t.view->setActiveTool(&select);
    });
    QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier,
                      t.view->camera.worldToScreen(QPointF(150, 42)).toPoint());
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(t.view->activeTool, &select);
    // The press that raised the request also grabs the guide; no second press is needed.
    EXPECT_EQ(t.view->guides().dragged(), 0);
    QTest::mouseRelease(t.view.get(), Qt::LeftButton, Qt::NoModifier,
                        t.view->camera.worldToScreen(QPointF(150, 60)).toPoint());
    EXPECT_EQ(t.view->guides().dragged(), -1);
    t.view->setActiveTool(nullptr);
}

TEST(CanvasToolClick, AMoveClickOnAnUnselectedShapeOnlySelectsIt)
{
    TwoShapes t;
    MoveNudgeTool tool;
    t.view->setActiveTool(&tool);
    t.view->setSelectedObjects({t.a});
    // Taken before the click, so the comparison at the end covers both the click and the later
    // mouse move.
    const QStringList stack = t.doc.undoStackNames();
    t.click(t.b);
    EXPECT_TRUE(t.view->selection.contains(t.b->id()));
    EXPECT_FALSE(t.view->selection.contains(t.a->id()));
    // The click replaced a with b, leaving a single target and not both shapes.
    EXPECT_EQ(tool.targets.size(), 1);
    EXPECT_EQ(tool.gestureState, MoveNudgeTool::Idle) << "no second click is awaited";
    EXPECT_TRUE(tool.previewLine().isNull()) << "no rubber band";
    EXPECT_FALSE(tool.transforming);

    // Moving on afterwards moves nothing.
    QMouseEvent move(QEvent::MouseMove, QPointF(t.view->camera.worldToScreen(QPointF(200, 80))),
                     QPointF(t.view->mapToGlobal(t.view->camera.worldToScreen(QPointF(200, 80)).toPoint())),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // Delivered synchronously with no button held, as a hover. Had the click at (120, 20) begun a
    // move, following the pointer to (200, 80) would shift b by (80, 60).
    QCoreApplication::sendEvent(t.view.get(), &move);
    EXPECT_EQ(t.b->location(), glm::dvec3(100, 0, 0));
    EXPECT_EQ(t.a->location(), glm::dvec3(0, 0, 0));
    EXPECT_EQ(t.doc.undoStackNames(), stack);
    t.view->setActiveTool(nullptr);
}
