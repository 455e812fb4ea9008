/*
 * Drives the select tool with raw mouse events and checks both its gesture state and what ends up
 * in the document. Each case builds its own canvas, selects objects, activates the tool, and sends
 * a press, one or more moves and then a release or Escape. A gesture that completes leaves one
 * named undo step; one that is too short or cancelled leaves the stack as it was. Distances are
 * given in screen pixels, so expected positions are converted through the camera.
 */
#include "CanvasTestSupport.h"
#include "tools/SelectTool.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace VRO;
using namespace VRO::test;

namespace {

// Sends a single move, so the whole travel must pass the drag threshold in one event. The move
// carries no button of its own but reports the left one as held.
void dragBy(Canvas2DView &view, QPoint from, QPoint travel)
{
    send(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(view, QEvent::MouseMove, from + travel, Qt::NoButton, Qt::LeftButton);
    send(view, QEvent::MouseButtonRelease, from + travel, Qt::LeftButton, Qt::NoButton);
}

} // namespace

TEST(CanvasSelectTool, PressOnTheSelectionMovesOnlyPastSixPixels)
{
    struct Case
    {
        const char *name;
        QPoint travel;
        bool moves;
    };
    // The threshold is the straight distance and 6 itself counts as a move: (3, 4) is 5 px long
    // and stays put, although its parts add up to 7.
    const Case cases[] = {
        {"5 px", {5, 0}, false},
        {"3-4-5 px", {3, 4}, false},
        {"6 px", {6, 0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        // With snapping on, the end point could jump to nearby geometry and the result would no
        // longer depend on the travel alone.
        t.view->snapEngine.enabled = false;
        RectangleObject *a = t.rect(QRectF(50, 50, 40, 40));
        t.view->setSelectedObjects({a});
        SelectTool select;
        select.activate(&t.doc);
        t.view->setActiveTool(&select);
        const QStringList stack = t.doc.undoStackNames();
        dragBy(*t.view, px(*t.view, QPointF(70, 70)), c.travel);
        QStringList expected = stack;
        if (c.moves)
            expected << QStringLiteral("Move");
        EXPECT_EQ(t.doc.undoStackNames(), expected);
        EXPECT_FALSE(t.doc.hasActiveTransaction());
        EXPECT_EQ(a->location() != glm::dvec3(50, 50, 0), c.moves);
        // The tool is declared after the canvas and so destroyed first; it is taken off the view
        // before that happens.
        t.view->setActiveTool(nullptr);
    }
}

TEST(CanvasSelectTool, DraggingALineEndReshapesAndEscapeRestores)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "escape" : "release");
        CanvasDoc t;
        t.view->snapEngine.enabled = false;
        LineObject *line = t.line(QPointF(100, 100), QPointF(300, 100));
        t.view->setSelectedObjects({line});
        SelectTool select;
        select.activate(&t.doc);
        t.view->setActiveTool(&select);
        const QStringList stack = t.doc.undoStackNames();
        const QPoint end = px(*t.view, QPointF(300, 100));
        // The press is 3 px beside the end and the move goes to 43 px, a travel of 40. The end is
        // expected 40 px further, not 43, so the offset of the grab must not be added to the line.
        send(*t.view, QEvent::MouseButtonPress, end + QPoint(3, 0), Qt::LeftButton, Qt::LeftButton);
        ASSERT_EQ(select.gesture, SelectTool::VertexPressed) << "the end handle is hit within 8 px";
        send(*t.view, QEvent::MouseMove, end + QPoint(43, 0), Qt::NoButton, Qt::LeftButton);
        ASSERT_EQ(select.gesture, SelectTool::VertexDrag);
        QStringList expected = stack;
        if (escape) {
            // Escape comes while the button is still down and no release follows, so the restore
            // has to be done by the key alone.
            QTest::keyClick(t.view.get(), Qt::Key_Escape);
        } else {
            send(*t.view, QEvent::MouseButtonRelease, end + QPoint(43, 0), Qt::LeftButton, Qt::NoButton);
            expected << QStringLiteral("Edit Vertex");
        }
        EXPECT_EQ(t.doc.undoStackNames(), expected);
        const glm::dvec3 e = line->endPoint();
        // The end point is stored in the line's own coordinates and must be mapped to the plan
        // before it can be compared.
        const QPointF world = line->localToWorldPlan(QPointF(e.x, e.y));
        EXPECT_NEAR(world.x(), escape ? 300.0 : 300.0 + 40.0 / t.view->camera.zoom, 1e-6);
        t.view->setActiveTool(nullptr);
    }
}

// A press that snaps to a corner grabs the object there; the canvas snaps
// the release's own pointer, yet the object lands where the drag showed it.
// The move that passes the drag threshold already carries the grabbed
// point, so even a drag of one move goes by the pointer's own travel.
TEST(CanvasSelectTool, ASnappedGrabLandsWhereTheDragShowedIt)
{
    struct Case
    {
        const char *name;
        bool stepBefore;
    };
    for (const Case c : {Case{"two moves", true}, Case{"one move past the threshold", false}}) {
        SCOPED_TRACE(c.name);
        CanvasDoc t;
        t.view->snapEngine.enabled = true;
        // Two selected, so the corners are no vertex handles.
        RectangleObject *a = t.rect(QRectF(50, 50, 40, 40));
        RectangleObject *b = t.rect(QRectF(300, 200, 40, 40));
        t.view->setSelectedObjects({a, b});
        SelectTool select;
        select.activate(&t.doc);
        t.view->setActiveTool(&select);
        const glm::dvec3 before = a->location();
        const QPoint from = px(*t.view, QPointF(52, 52));
        send(*t.view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        ASSERT_EQ(select.moveState, SelectTool::Armed);
        ASSERT_NE(select.moveGrabOffset, QPointF()) << "the press snaps to the corner beside it";
        // With the extra step the pointer passes through (90, 60) first; without it, the first
        // move both crosses the threshold and sets the final position.
        const QPoint to = from + QPoint(100, 60);
        if (c.stepBefore)
            send(*t.view, QEvent::MouseMove, to - QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
        send(*t.view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        // Read before the release, while the tool still holds the drag's state, to compare what
        // was shown with what gets stored.
        const QPointF shown = select.pointerPoint - select.moveAnchor;
        // Nothing to snap to around the pointer's end.
        EXPECT_EQ(shown, t.view->camera.screenToWorld(QPointF(to)) - t.view->camera.screenToWorld(QPointF(from)));
        send(*t.view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        // value() gives an empty string when the stack is empty, so a missing step fails the
        // comparison instead of reading out of range.
        EXPECT_EQ(t.doc.undoStackNames().value(t.doc.undoStackNames().size() - 1), QStringLiteral("Move"));
        EXPECT_EQ(a->location(), before + glm::dvec3(shown.x(), shown.y(), 0));
        t.view->setActiveTool(nullptr);
    }
}
