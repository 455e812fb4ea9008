/*
 * Runs the move tool through real mouse and key events on a canvas and checks where the rectangle
 * ends up and which undo steps appear. Each gesture starts at scene point (70, 70), the centre of
 * a 40 by 40 rectangle at (50, 50). The undo names are saved once selection and tool are set, so
 * any difference comes from the gesture. A finished move adds a single "Move" step, while a
 * cancelled one leaves location and history as they were.
 */
#include "CanvasTestSupport.h"
#include "canvas/CanvasParts.h"
#include "canvas/SelectionSet.h"
#include "scene/data/document/SceneUnits.h"
#include "tools/MoveNudgeTool.h"

#include <QSignalSpy>
#include <functional>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace VRO;
using namespace VRO::test;

namespace {

// A bare tool that carries just a name, standing in as a window action. The text is set before
// buildTooltip() runs so that the name is already there for it.
class NamedTool : public Tool
{
public:
    explicit NamedTool(const QString &name)
    {
        setText(name);
        buildTooltip();
    }
};

} // namespace

TEST(CanvasMoveTool, DraggingLiftsThenWritesOneMoveStep)
{
    CanvasDoc t;
    RectangleObject *a = t.rect(QRectF(50, 50, 40, 40));
    t.view->setSelectedObjects({a});
    MoveNudgeTool tool;
    t.view->setActiveTool(&tool);
    const QStringList stack = t.doc.undoStackNames();

    const QPoint start = px(*t.view, QPointF(70, 70));
    send(*t.view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // Qt reports a move with no causing button, so the held left button appears only in the
    // second, buttons argument. That is what marks this as a drag.
    send(*t.view, QEvent::MouseMove, start + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(tool.transforming);
    // While the drag lasts the selection is lifted and the object's own location stays at its old
    // value; the release writes it.
    EXPECT_TRUE(t.view->owners().selection.lifted());
    EXPECT_EQ(a->location(), glm::dvec3(50, 50, 0)) << "attributes wait for the release";
    send(*t.view, QEvent::MouseButtonRelease, start + QPoint(30, 20), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(t.view->owners().selection.lifted());
    const glm::dvec3 moved = a->location();
    // Pixels become scene units through the zoom: 30 px is 30 units at zoom 1 and would be 15 at
    // zoom 2.
    EXPECT_NEAR(moved.x - 50, 30 / t.view->camera.zoom, 1e-6);
    // Only the size of the vertical move is compared, so this test does not fix the direction of
    // the y axis.
    EXPECT_NEAR(std::abs(moved.y - 50), 20 / t.view->camera.zoom, 1e-6);
    QStringList expected = stack;
    expected << QStringLiteral("Move");
    EXPECT_EQ(t.doc.undoStackNames(), expected);
    t.view->setActiveTool(nullptr);
}

// The select tool is bound to Escape and Q; only Q may become an action
// shortcut, or Escape would never reach a gesture's cancel.
TEST(CanvasMoveTool, EscapeCancelsADragWhileTheSelectToolIsBound)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    CanvasDoc t;
    layout->addWidget(t.view.get());
    NamedTool select(QStringLiteral("Select"));
    window.addAction(&select);
    QSignalSpy triggered(&select, &QAction::triggered);
    window.show();
    // Qt fires window shortcuts only in the active window. Without activation and focus, the zero
    // trigger count below could hold without proving anything.
    QApplication::setActiveWindow(&window);
    t.view->setFocus();

    RectangleObject *a = t.rect(QRectF(50, 50, 40, 40));
    t.view->setSelectedObjects({a});
    MoveNudgeTool tool;
    t.view->setActiveTool(&tool);
    const QStringList stack = t.doc.undoStackNames();
    const QPoint start = px(*t.view, QPointF(70, 70));
    send(*t.view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(*t.view, QEvent::MouseMove, start + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    // Makes sure a drag is really under way, otherwise Escape would have nothing to cancel and the
    // later checks would pass anyway.
    ASSERT_TRUE(tool.transforming);

    QTest::keyClick(t.view.get(), Qt::Key_Escape);
    EXPECT_FALSE(tool.transforming);
    EXPECT_EQ(triggered.count(), 0);
    EXPECT_EQ(a->location(), glm::dvec3(50, 50, 0));
    EXPECT_EQ(t.doc.undoStackNames(), stack);
    t.view->setActiveTool(nullptr);
    // The layout made the window the view's parent. Undoing both leaves the view with t alone
    // before the locals are destroyed.
    layout->removeWidget(t.view.get());
    t.view->setParent(nullptr);
}

TEST(CanvasMoveTool, ClicksTypedDistancesAndTheRightButtonThroughTheCanvas)
{
    // Typed distances are read in the current unit, so it is fixed here. The expected values imply
    // 10 scene units per millimetre: 100 becomes 1000.
    SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    struct Case
    {
        const char *name;
        std::function<void(Canvas2DView &, QPoint)> gesture;
        // Offset from the starting corner (50, 50), not an absolute position.
        glm::dvec3 moved;
        bool step;
    };
    const Case cases[] = {
        {"click, then click 60 px on",
         [](Canvas2DView &v, QPoint at) {
             send(v, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
             send(v, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
             // No button is held here: the first click picked the object up, it follows the
             // pointer, and the second click sets it down.
             send(v, QEvent::MouseMove, at + QPoint(60, 0), Qt::NoButton, Qt::NoButton);
             send(v, QEvent::MouseButtonPress, at + QPoint(60, 0), Qt::LeftButton, Qt::LeftButton);
             send(v, QEvent::MouseButtonRelease, at + QPoint(60, 0), Qt::LeftButton, Qt::NoButton);
         },
         {60, 0, 0},
         true},
        {"typed 100,50 and Enter",
         [](Canvas2DView &v, QPoint) {
             // No mouse event is sent, so the typed text alone starts the move. A positive typed y
             // lowers the scene y, hence 50 gives -500.
             QTest::keyClicks(&v, QStringLiteral("100,50"));
             QTest::keyClick(&v, Qt::Key_Return);
         },
         {1000, -500, 0},
         true},
        {"right button mid-drag",
         [](Canvas2DView &v, QPoint at) {
             send(v, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
             send(v, QEvent::MouseMove, at + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
             // Both buttons are listed because the left one is still down. The right press ends
             // the drag by itself, with no release sent.
             send(v, QEvent::MouseButtonPress, at + QPoint(40, 0), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
         },
         {0, 0, 0},
         false},
    };
    for (const Case &c : cases) {
        CanvasDoc t;
        RectangleObject *a = t.rect(QRectF(50, 50, 40, 40));
        t.view->setSelectedObjects({a});
        MoveNudgeTool tool;
        t.view->setActiveTool(&tool);
        const QStringList stack = t.doc.undoStackNames();
        c.gesture(*t.view, px(*t.view, QPointF(70, 70)));
        EXPECT_FALSE(tool.transforming) << c.name;
        const glm::dvec3 moved = a->location() - glm::dvec3(50, 50, 0);
        // The 60 px case expects exactly 60 units, which holds only at zoom 1.
        ASSERT_EQ(t.view->camera.zoom, 1.0) << "one pixel is one scene unit";
        EXPECT_NEAR(moved.x, c.moved.x, 1e-6) << c.name;
        EXPECT_NEAR(moved.y, c.moved.y, 1e-6) << c.name;
        QStringList expected = stack;
        if (c.step)
            expected << QStringLiteral("Move");
        EXPECT_EQ(t.doc.undoStackNames(), expected) << c.name;
        t.view->setActiveTool(nullptr);
    }
}
