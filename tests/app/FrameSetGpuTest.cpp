// The window's views on their own: the primary frames made in a bare
// window, a split made through the host's own factories, and no wiring.
#include "app/FrameSet.h"

#include "app/Canvas2DPanel.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "canvas/SelectionModel.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QWidget>

using namespace VRO;

TEST(FrameSet, ThePrimaryFramesStandAroundOneDesignCanvasAndOnePaperCanvas)
{
    FrameSet unbuilt;
    EXPECT_EQ(unbuilt.activeCanvas(false), nullptr);
    EXPECT_TRUE(unbuilt.all3D().isEmpty());

    QWidget window;
    FrameSet frames;
    frames.makeCanvases(&window);
    ASSERT_TRUE(frames.designCanvas());
    ASSERT_TRUE(frames.paperCanvas());
    EXPECT_EQ(frames.designPanel()->canvasView(), frames.designCanvas());
    EXPECT_EQ(frames.paperPanel()->canvasView(), frames.paperCanvas());
    EXPECT_EQ(frames.designPanel()->objectName(), QStringLiteral("design-canvas"));
    EXPECT_EQ(frames.paperPanel()->objectName(), QStringLiteral("paper-canvas"));
    EXPECT_FALSE(frames.designCanvas()->paperworkMode);
    EXPECT_TRUE(frames.paperCanvas()->paperworkMode);
    // Before the frames, tools still find a canvas.
    EXPECT_EQ(frames.activeCanvas(false), frames.designCanvas());
    EXPECT_EQ(frames.primary3D(), nullptr);

    frames.makePrimary3D();
    ASSERT_TRUE(frames.primary3D());
    EXPECT_EQ(frames.primaryFrame(), nullptr);
    frames.makeFrames(&window);
    ASSERT_TRUE(frames.primaryFrame());
    ASSERT_TRUE(frames.splitHost());
    EXPECT_EQ(frames.primary3D()->objectName(), QStringLiteral("design-3d-view"));
    EXPECT_EQ(frames.primary3D()->sceneSource(), frames.designCanvas());
    EXPECT_EQ(frames.primaryFrame()->canvasPanel(), frames.designPanel());
    EXPECT_EQ(frames.primaryFrame()->viewport3D(), frames.primary3D());
    EXPECT_EQ(frames.splitHost()->frames(), QList<UnifiedViewport *>{frames.primaryFrame()});
    EXPECT_EQ(frames.all3D(), QList<Viewport3D *>{frames.primary3D()});
    EXPECT_EQ(frames.designCanvases(), QList<Canvas2DView *>{frames.designCanvas()});
    ASSERT_TRUE(frames.sharedSelection());
    EXPECT_EQ(frames.sharedSelection()->parent(), &window);
}

TEST(FrameSet, F4TurnsTheActiveFrameBetweenItsPlanAndItsThreeDView)
{
    QWidget window;
    FrameSet frames;
    frames.makeCanvases(&window);
    frames.makePrimary3D();
    frames.makeFrames(&window);
    frames.makeToggle3D(&window);
    QAction *toggle = frames.toggle3D();
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(window.actions().contains(toggle));
    EXPECT_EQ(toggle->objectName(), QStringLiteral("toggle-2d-3d-view"));
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(toggle->shortcutContext(), Qt::WindowShortcut);

    frames.splitHost()->setCreate3DCallback([](UnifiedViewport *frame) {
        auto *view = new Viewport3D(frame);
        view->setSceneSource(frame->canvasPanel()->canvasView());
        return view;
    });
    frames.splitHost()->setLayout(ViewportSplitHost::TwoH);
    ASSERT_EQ(frames.splitHost()->frames().size(), 2);
    UnifiedViewport *second = frames.splitHost()->frames().at(1);
    frames.splitHost()->setActiveFrame(second);
    const UnifiedViewport::Mode primaryBefore = frames.primaryFrame()->mode();
    const UnifiedViewport::Mode before = second->mode();
    toggle->trigger();
    EXPECT_NE(second->mode(), before);
    EXPECT_EQ(frames.primaryFrame()->mode(), primaryBefore);
    toggle->trigger();
    EXPECT_EQ(second->mode(), before);
}

TEST(FrameSet, ToolsGoToThePaperInPaperworkElseToTheActiveDesignFrame)
{
    QWidget window;
    FrameSet frames;
    frames.makeCanvases(&window);
    frames.makePrimary3D();
    frames.makeFrames(&window);
    ViewportSplitHost *host = frames.splitHost();
    host->setCreate3DCallback([](UnifiedViewport *frame) {
        auto *view = new Viewport3D(frame);
        view->setSceneSource(frame->canvasPanel()->canvasView());
        return view;
    });
    host->setLayout(ViewportSplitHost::TwoH);
    ASSERT_EQ(host->frames().size(), 2);
    UnifiedViewport *second = host->frames().at(1);
    ASSERT_TRUE(second->canvasPanel());
    Canvas2DView *secondCanvas = second->canvasPanel()->canvasView();
    ASSERT_TRUE(secondCanvas);

    struct Row
    {
        const char *name;
        UnifiedViewport *active;
        bool paperwork;
        Canvas2DPanel *panel;
        Canvas2DView *canvas;
    };
    const Row rows[] = {
        {"design, primary frame", frames.primaryFrame(), false, frames.designPanel(), frames.designCanvas()},
        {"design, second frame", second, false, second->canvasPanel(), secondCanvas},
        {"paperwork, primary frame", frames.primaryFrame(), true, frames.paperPanel(), frames.paperCanvas()},
        {"paperwork, second frame", second, true, frames.paperPanel(), frames.paperCanvas()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        host->setActiveFrame(row.active);
        EXPECT_EQ(frames.activeCanvasPanel(row.paperwork), row.panel);
        EXPECT_EQ(frames.activeCanvas(row.paperwork), row.canvas);
    }
    EXPECT_EQ(frames.designCanvases(), (QList<Canvas2DView *>{frames.designCanvas(), secondCanvas}));

    // A secondary frame's 3D view counts once it is made, after the primary one.
    Viewport3D *second3D = second->ensureView3D();
    ASSERT_TRUE(second3D);
    EXPECT_EQ(frames.all3D(), (QList<Viewport3D *>{frames.primary3D(), second3D}));
}
