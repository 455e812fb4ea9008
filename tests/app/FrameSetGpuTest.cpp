// The window's views on their own: the primary frames made in a bare
// window, a split made through the host's own factories, and no wiring.
#include "app/FrameSet.h"

#include "app/Canvas2DPanel.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "canvas/SelectionModel.h"
#include "platform/turns/TurnQueue.h"
#include "scene/data/document/Document.h"
#include "tools/SelectTool.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QWidget>

using namespace VRO;

namespace {

// The primary frames made in a bare window.
struct Framed
{
    // The steps build on each other: the 3D view is linked to the design canvas, and the primary
    // frame then joins that canvas's panel with the 3D view.
    Framed()
    {
        frames.makeCanvases(&window);
        frames.makePrimary3D();
        frames.makeFrames(&window);
    }
    QWidget window;
    // Declared after the window, so it is destroyed first, while the widgets made under the window
    // still exist.
    FrameSet frames;
};

} // namespace

TEST(FrameSet, ThePrimaryFramesStandAroundOneDesignCanvasAndOnePaperCanvas)
{
    // A set on which nothing has been made yet must answer with null and empty lists, not fail.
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
    // Making the 3D view does not make a frame yet; that is left to makeFrames().
    EXPECT_EQ(frames.primaryFrame(), nullptr);
    frames.makeFrames(&window);
    ASSERT_TRUE(frames.primaryFrame());
    ASSERT_TRUE(frames.splitHost());
    EXPECT_EQ(frames.primary3D()->objectName(), QStringLiteral("design-3d-view"));
    EXPECT_EQ(frames.primary3D()->link().canvas(), frames.designCanvas());
    EXPECT_EQ(frames.primaryFrame()->canvasPanel(), frames.designPanel());
    EXPECT_EQ(frames.primaryFrame()->viewport3D(), frames.primary3D());
    EXPECT_EQ(frames.splitHost()->frames(), QList<UnifiedViewport *>{frames.primaryFrame()});
    EXPECT_EQ(frames.all3D(), QList<Viewport3D *>{frames.primary3D()});
    EXPECT_EQ(frames.designCanvases(), QList<Canvas2DView *>{frames.designCanvas()});
    ASSERT_TRUE(frames.sharedSelection());
    // The window is the parent, so the shared selection is deleted with it.
    EXPECT_EQ(frames.sharedSelection()->parent(), &window);
}

TEST(FrameSet, F4TurnsTheActiveFrameBetweenItsPlanAndItsThreeDView)
{
    Framed framed;
    QWidget &window = framed.window;
    FrameSet &frames = framed.frames;
    frames.makeToggle3D(&window);
    QAction *toggle = frames.toggle3D();
    ASSERT_TRUE(toggle);
    // The shortcut works through a widget the action belongs to, so creating the action is not
    // enough; it has to be added to the window.
    EXPECT_TRUE(window.actions().contains(toggle));
    EXPECT_EQ(toggle->objectName(), QStringLiteral("toggle-2d-3d-view"));
    EXPECT_EQ(toggle->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_EQ(toggle->shortcutContext(), Qt::WindowShortcut);

    // The host asks this callback for the 3D view of a secondary frame. The view is a child of its
    // frame and draws from that frame's own canvas, not from the primary one.
    frames.splitHost()->setCreate3DCallback([](UnifiedViewport *frame) {
        auto *view = new Viewport3D(frame);
        view->setSceneSource(frame->canvasPanel()->canvasView());
        return view;
    });
    frames.splitHost()->setLayout(ViewportSplitHost::TwoH);
    ASSERT_EQ(frames.splitHost()->frames().size(), 2);
    UnifiedViewport *second = frames.splitHost()->frames().at(1);
    frames.splitHost()->setActiveFrame(second);
    // Both modes are noted before the trigger, to show that F4 turns the active second frame and
    // leaves the primary one alone.
    const UnifiedViewport::Mode primaryBefore = frames.primaryFrame()->mode();
    const UnifiedViewport::Mode before = second->mode();
    toggle->trigger();
    EXPECT_NE(second->mode(), before);
    EXPECT_EQ(frames.primaryFrame()->mode(), primaryBefore);
    // A second trigger must bring back the first mode, so the action is a true toggle.
    toggle->trigger();
    EXPECT_EQ(second->mode(), before);
}

TEST(FrameSet, ToolsGoToThePaperInPaperworkElseToTheActiveDesignFrame)
{
    Framed framed;
    FrameSet &frames = framed.frames;
    ViewportSplitHost *host = frames.splitHost();
    // Set before the layout changes, so the host already has the factory when the second frame
    // comes into being.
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
    // In the design the active frame decides which canvas the tools get. In paperwork it has no
    // say: both frames lead to the one paper panel and canvas.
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
    // The primary canvas comes first and the split's canvas after it. The last row left the second
    // frame active, so the order does not follow the active frame.
    EXPECT_EQ(frames.designCanvases(), (QList<Canvas2DView *>{frames.designCanvas(), secondCanvas}));

    // A secondary frame's 3D view counts once it is made, after the primary one.
    Viewport3D *second3D = second->ensureView3D();
    ASSERT_TRUE(second3D);
    EXPECT_EQ(frames.all3D(), (QList<Viewport3D *>{frames.primary3D(), second3D}));
}

namespace {

// Frames made in a bare window over a document the fake port answers for.
struct KeptViews
{
    KeptViews()
    {
        frames.makeCanvases(&window);
        frames.makePrimary3D();
        frames.makeFrames(&window);
        frames.splitHost()->setCreate3DCallback([](UnifiedViewport *frame) {
            auto *view = new Viewport3D(frame);
            view->setSceneSource(frame->canvasPanel()->canvasView());
            return view;
        });
        // The lambdas read the members at each call, so a test can set `active` and `bound` to
        // null after construction and the frames see it. `shownCodes` records the layout codes
        // reported back.
        frames.setDocuments({[this] { return active; }, [this] { return bound; }, [this] { return bindings; },
                             [this](int code) { shownCodes << code; }});
    }

    // Goes after the views that show it.
    Document document;
    // Members are destroyed in reverse order, so the frames go first, then the window and its
    // views, and the document last.
    QWidget window;
    FrameSet frames;
    Document *active = &document;
    Document *bound = &document;
    quint64 bindings = 1;
    QList<int> shownCodes;
};

} // namespace

TEST(FrameSet, TheSplitAndEachFrameGoIntoTheDocumentAndComeBackFromIt)
{
    KeptViews kept;
    // Quad makes four frames, so the capture has to fill the document's frame slots 0 to 3.
    kept.frames.splitHost()->setLayout(ViewportSplitHost::Quad);
    kept.frames.captureViewStates();
    EXPECT_EQ(kept.document.splitLayout(), int(ViewportSplitHost::Quad));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(kept.document.frameView(i).valid) << i;

    // A stored second frame, with a center and a zoom that can be recognised after the restore.
    Document::FrameView second;
    second.valid = true;
    second.cx = 12.5;
    second.zoom = 3.0;
    struct Row
    {
        const char *name;
        int stored;
        bool secondKept;
        ViewportSplitHost::Layout layout;
        int shownCode;
    };
    // Code 1 depends on the second frame: with it stored the split is TwoH and 1 is reported,
    // without it the layout is Single and 0 is reported. Codes outside the known range, such as 7
    // and -4, also give Single but are reported unchanged.
    const Row rows[] = {
        {"one view", 0, false, ViewportSplitHost::Single, 0},
        {"two side by side, second frame kept", 1, true, ViewportSplitHost::TwoH, 1},
        {"an older file's 1 without a second frame", 1, false, ViewportSplitHost::Single, 0},
        {"two stacked", 2, false, ViewportSplitHost::TwoV, 2},
        {"four", 3, false, ViewportSplitHost::Quad, 3},
        {"out of range above", 7, false, ViewportSplitHost::Single, 7},
        {"negative", -4, false, ViewportSplitHost::Single, -4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new set for each row, so neither a layout nor a reported code carries over from the
        // row before.
        KeptViews back;
        back.document.setSplitLayout(row.stored);
        if (row.secondKept)
            back.document.setFrameView(1, second);
        back.frames.restoreViewState();
        EXPECT_EQ(back.frames.splitHost()->layout(), row.layout);
        EXPECT_EQ(back.shownCodes, QList<int>{row.shownCode});
        if (row.secondKept) {
            // Reads the view back from the live frame, which shows that the stored values reached
            // the canvas and not just the document.
            const Document::FrameView shown
                = back.frames.splitHost()->frames().at(1)->captureFrameView(Document::FrameView());
            EXPECT_DOUBLE_EQ(shown.cx, second.cx);
            EXPECT_DOUBLE_EQ(shown.zoom, second.zoom);
        }
    }

    // Without a document or a frame nothing is read or written.
    KeptViews none;
    none.active = nullptr;
    none.bound = nullptr;
    none.frames.restoreViewState();
    none.frames.captureViewStates();
    // With no document behind the port this call has nothing to apply, even for a valid frame and
    // index.
    none.frames.applyViewState(none.frames.primaryFrame(), 0);
    EXPECT_TRUE(none.shownCodes.isEmpty());
    // The frame slots run from 0 to 3, so -1 and 4 are the first indexes outside on either side.
    for (int index : {-1, 4})
        none.frames.applyViewState(none.frames.primaryFrame(), index);
    KeptViews some;
    // Here the document exists, so it is the null frame, and then the index, that has to stop the
    // call.
    some.frames.applyViewState(nullptr, 0);
    for (int index : {-1, 4, 99})
        some.frames.applyViewState(some.frames.primaryFrame(), index);
    EXPECT_EQ(some.frames.splitHost()->layout(), ViewportSplitHost::Single);
}

TEST(FrameSet, ADocumentBoundInPaperworkRestoresItsFramesWhenTheDesignShowsAgain)
{
    KeptViews kept;
    kept.document.setSplitLayout(3);
    // The argument says that paperwork is showing. The restore is put off: the layout stays Single
    // and no code is reported until designShown().
    kept.frames.documentBound(true);
    EXPECT_TRUE(kept.frames.isRestorePending());
    EXPECT_EQ(kept.frames.splitHost()->layout(), ViewportSplitHost::Single);
    EXPECT_TRUE(kept.shownCodes.isEmpty());
    // Carries out the waiting restore and clears the flag, so stored code 3 becomes Quad now.
    kept.frames.designShown();
    EXPECT_FALSE(kept.frames.isRestorePending());
    EXPECT_EQ(kept.frames.splitHost()->layout(), ViewportSplitHost::Quad);
    EXPECT_EQ(kept.shownCodes, QList<int>{3});
    // Shown again, the design keeps what the user made of it since.
    kept.frames.splitHost()->setLayout(ViewportSplitHost::TwoV);
    // Nothing is pending any more, so this call must not restore. If it did, the stored code 3
    // would turn the user's TwoV back into Quad.
    kept.frames.designShown();
    EXPECT_EQ(kept.frames.splitHost()->layout(), ViewportSplitHost::TwoV);

    // Bound in the design, the frames come back at once.
    KeptViews design;
    design.document.setSplitLayout(2);
    design.frames.documentBound(false);
    EXPECT_FALSE(design.frames.isRestorePending());
    EXPECT_EQ(design.frames.splitHost()->layout(), ViewportSplitHost::TwoV);
}

TEST(FrameSet, EveryThreeDViewTakesTheToolAndTheKeyboardGoesToAShownPlan)
{
    KeptViews kept;
    kept.frames.splitHost()->setLayout(ViewportSplitHost::TwoH);
    UnifiedViewport *second = kept.frames.splitHost()->frames().at(1);
    // A secondary 3D view exists once it is asked for. Without this call all3D() would hold the
    // primary view alone and the loops below would prove less.
    ASSERT_TRUE(second->ensureView3D());
    SelectTool tool;
    kept.frames.set3DTool(&tool);
    for (Viewport3D *view : kept.frames.all3D())
        EXPECT_EQ(view->activeTool(), &tool);
    // Null takes the tool away again from the primary and the secondary view alike. It also comes
    // before `tool` goes out of scope, so no view is left pointing at it.
    kept.frames.set3DTool(nullptr);
    for (Viewport3D *view : kept.frames.all3D())
        EXPECT_EQ(view->activeTool(), nullptr);

    EXPECT_EQ(kept.frames.workFrame(), kept.frames.splitHost()->activeFrame());
    // Without frames there is no work frame, and asking for the focus must simply do nothing.
    FrameSet unmade;
    EXPECT_EQ(unmade.workFrame(), nullptr);
    unmade.focusShownCanvas(false);
}

// A stored 3D view shown before the window shows makes its scene's window in
// the view's first rebuild, which waits in the turn queue behind the work
// left for later before it (an open's): made at once after that work, the
// window and the step that built the views were one long step.
TEST(FrameSet, AStoredThreeDViewMakesItsSceneBehindTheWorkLeftBeforeIt)
{
    Framed framed;
    QWidget &window = framed.window;
    FrameSet &frames = framed.frames;
    Viewport3D *view = frames.primary3D();
    bool earlierRan = false;
    bool sceneBeforeEarlier = false;
    // Posted before the view is shown, so it stands ahead of the view's rebuild in the queue. It
    // records whether the scene's window already existed when its turn came.
    turns::post(&window, [&] {
        earlierRan = true;
        sceneBeforeEarlier = view->quickWindow() != nullptr;
    });
    Document::FrameView stored = Document::defaultFrameView(1);
    // The test needs a stored state that shows 3D; a plan view would not exercise the scene's
    // making at all.
    ASSERT_TRUE(stored.is3D);
    frames.primaryFrame()->applyFrameView(stored);
    EXPECT_EQ(frames.primaryFrame()->mode(), UnifiedViewport::View3D);
    // Checked before the queue runs: the frame has already switched to 3D, but its scene must not
    // have been made in the same step.
    EXPECT_EQ(view->quickWindow(), nullptr) << "made in the step that showed the view";
    // Runs the waiting work here, so the three checks below see the order in which it happened:
    // first the posted step without a scene, then the scene.
    turns::drain();
    EXPECT_TRUE(earlierRan);
    EXPECT_FALSE(sceneBeforeEarlier) << "made ahead of the work left before it";
    EXPECT_NE(view->quickWindow(), nullptr) << "not made by the turn queue's work";
}
