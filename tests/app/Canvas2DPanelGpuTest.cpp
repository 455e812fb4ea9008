// The 2D canvas with its rulers, and the framing calls that have nothing to
// frame.
#include "app/Canvas2DPanel.h"
#include "canvas/Canvas2DView.h"
#include "tools/MoveNudgeTool.h"
#include "ui/palette/RulerWidget.h"

#include "FrameTestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace VRO;

TEST(Canvas2DPanel, TheCanvasFillsWhatTheRulersLeave)
{
    Canvas2DPanel panel;
    panel.resize(500, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    Canvas2DView *canvas = panel.canvasView();
    ASSERT_NE(canvas, nullptr);
    // The layout settles only after the panel is shown. With rulers 20 thick, 500 by 400 leaves
    // the canvas 480 by 380.
    ASSERT_TRUE(test::waitUntil([&] { return canvas->width() == 480; }));
    const QRect inPanel(canvas->mapTo(&panel, QPoint(0, 0)), canvas->size());
    EXPECT_EQ(inPanel, QRect(20, 20, 480, 380));
    EXPECT_EQ(panel.horizontalRuler()->orientation(), Qt::Horizontal);
    EXPECT_EQ(panel.verticalRuler()->orientation(), Qt::Vertical);
    // Each ruler starts where the canvas does, at 20 along its own axis, which leaves the 20 by 20
    // corner to neither.
    EXPECT_EQ(panel.horizontalRuler()->mapTo(&panel, QPoint(0, 0)), QPoint(20, 0));
    EXPECT_EQ(panel.verticalRuler()->mapTo(&panel, QPoint(0, 0)), QPoint(0, 20));
    EXPECT_EQ(panel.snapEngine(), &canvas->snapEngine);
    // Each painted frame is reported.
    QSignalSpy painted(&panel, &Canvas2DPanel::framePainted);
    panel.repaintViewport();
    EXPECT_TRUE(painted.wait(5000));
}

TEST(Canvas2DPanel, FramingNothingLeavesTheCamera)
{
    test::FrameDocument content;
    Canvas2DPanel panel;
    content.bind(panel.canvasView());
    panel.resize(500, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Places the camera away from the content's centre, so that the framing at the end has to move
    // it.
    panel.applyCameraState(QPointF(123, 45), 0.3, 0.0);
    const CanvasCamera before = panel.canvasView()->camera;
    EXPECT_FALSE(panel.frameSelection()) << "nothing selected";
    // One rectangle has no width and the other no height; neither gives a finite zoom to fit, so
    // the camera must stay exactly as it was.
    panel.frameWorldRect(QRectF(0, 0, 0, 500), 10);
    panel.frameWorldRect(QRectF(0, 0, 500, 0), 10);
    EXPECT_EQ(panel.canvasView()->camera.center, before.center);
    EXPECT_EQ(panel.canvasView()->camera.zoom, before.zoom);
    // With content, framing moves it.
    EXPECT_TRUE(panel.frameContent());
    EXPECT_NE(panel.canvasView()->camera.center, before.center);
}

// The window reaches the panel through signal connections by name too.
TEST(Canvas2DPanel, TheDocumentAndTheToolArriveAsSlots)
{
    test::FrameDocument content;
    Canvas2DPanel panel;
    ASSERT_NE(panel.canvasView(), nullptr);
    // invokeMethod finds the slot by its name and argument types at run time and returns false
    // when none matches, so a renamed slot fails here though it still compiles. On the same thread
    // the call is direct, and its effect can be checked at once.
    ASSERT_TRUE(QMetaObject::invokeMethod(&panel, "setDocument", Q_ARG(VRO::Document *, &content.doc)));
    EXPECT_EQ(panel.canvasView()->document, &content.doc);
    MoveNudgeTool tool;
    ASSERT_TRUE(QMetaObject::invokeMethod(&panel, "setActiveTool", Q_ARG(VRO::Tool *, &tool)));
    EXPECT_EQ(panel.canvasView()->activeTool, &tool);
    // Null takes the tool away again, before the tool, declared after the panel, is destroyed
    // ahead of it.
    ASSERT_TRUE(QMetaObject::invokeMethod(&panel, "setActiveTool", Q_ARG(VRO::Tool *, nullptr)));
    EXPECT_EQ(panel.canvasView()->activeTool, nullptr);
}
