// One, two or four view frames in splitters, and the active frame: the
// frame last clicked or focused, in its plan or in its 3D view.
#include "app/Canvas2DPanel.h"
#include "app/UnifiedViewport.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "render2d/Scene2DRenderer.h"
#include "tools/Tool.h"
#include "view3d/Viewport3D.h"

#include "FrameTestSupport.h"
#include "support/EventCounter.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QQuickView>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

#include <memory>

using namespace VRO;

namespace {

// A host around a primary frame, shown, with 3D and paper factories and a
// record of the callbacks.
struct HostFixture
{
    // The callbacks are set before any layout is chosen, because switching layouts is what makes
    // the secondary frames. The primary frame's plan is bound by hand: the host does not report
    // that frame through onDesignCanvasCreated.
    HostFixture()
    {
        auto *panel = new Canvas2DPanel();
        content.bind(panel->canvasView());
        primary = new UnifiedViewport(panel, nullptr);
        host = std::make_unique<ViewportSplitHost>(primary);
        host->onDesignCanvasCreated = [this](Canvas2DView *view) {
            bound << view;
            content.bind(view);
        };
        host->onFrameView = [this](UnifiedViewport *frame, int index) { created << qMakePair(frame, index); };
        host->setCreate3DCallback([this](UnifiedViewport *frame) { return content.make3D(frame); });
        host->setCreatePaperCallback([](UnifiedViewport *frame) { return new Canvas2DPanel(frame); });
        host->resize(900, 700);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }
    // The host goes first, while everything its callbacks capture is still alive. Left to the
    // implicit order, members are destroyed last to first, so `created` and `bound` would be gone
    // before the host.
    ~HostFixture() { host.reset(); }

    test::FrameDocument content;
    UnifiedViewport *primary = nullptr;
    std::unique_ptr<ViewportSplitHost> host;
    // `bound` and `created` each gain one entry per secondary frame, in frame order, so entry i -
    // 1 belongs to frame i.
    QList<Canvas2DView *> bound;
    QList<QPair<UnifiedViewport *, int>> created;
};

// Only direct children are searched, so the two inner splitters of a quad are not mistaken for the
// outer one. Null means no splitter is showing, as in the single layout.
QSplitter *outerSplitter(ViewportSplitHost *host)
{
    for (QSplitter *splitter : host->findChildren<QSplitter *>(Qt::FindDirectChildrenOnly))
        if (splitter->isVisible())
            return splitter;
    return nullptr;
}

// Equal halves, up to the odd pixel the handle leaves.
void expectEqualHalves(QSplitter *splitter)
{
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_NE(splitter, nullptr);
    const QList<int> sizes = splitter->sizes();
    ASSERT_EQ(sizes.size(), 2);
    // For example, 895 pixels left beside a handle split into 447 and 448.
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1) << sizes[0] << " " << sizes[1];
    EXPECT_FALSE(splitter->childrenCollapsible());
}

} // namespace

// One host goes through all four layouts in turn, so each case also checks the switch from the one
// before. Single comes last and has to take a quad down again.
TEST(ViewportSplitHost, LayoutsPlaceTheirFramesInEqualSplitters)
{
    struct Case
    {
        const char *name;
        ViewportSplitHost::Layout layout;
        int frames;
        // The direction of the outer splitter. A quad is Vertical here because it is two rows,
        // each split horizontally inside; for the single frame the value is not read.
        Qt::Orientation orientation;
    };
    const Case cases[] = {
        {"side by side", ViewportSplitHost::TwoH, 2, Qt::Horizontal},
        {"stacked", ViewportSplitHost::TwoV, 2, Qt::Vertical},
        {"quad", ViewportSplitHost::Quad, 4, Qt::Vertical},
        {"single", ViewportSplitHost::Single, 1, Qt::Horizontal},
    };
    HostFixture f;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        f.host->setLayout(c.layout);
        EXPECT_EQ(f.host->frameCountFor(c.layout), c.frames);
        ASSERT_EQ(f.host->frames().size(), c.frames);
        EXPECT_EQ(f.host->frames().first(), f.primary);
        // Sizes settle through the event loop, so the splitters are measured only once each frame
        // is visible and at least 100 pixels wide. In the 900 pixel host even a half is well above
        // that.
        ASSERT_TRUE(test::waitUntil([&] {
            for (UnifiedViewport *frame : f.host->frames())
                if (!frame->isVisible() || frame->width() < 100)
                    return false;
            return true;
        }));
        QSplitter *outer = outerSplitter(f.host.get());
        if (c.frames == 1) {
            EXPECT_EQ(outer, nullptr);
            EXPECT_TRUE(test::waitUntil([&] { return f.primary->size() == f.host->size(); }));
            continue;
        }
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(outer->orientation(), c.orientation);
        expectEqualHalves(outer);
        // Frames fill a quad in reading order: 0 and 1 in the upper row, 2 and 3 in the lower.
        if (c.layout == ViewportSplitHost::Quad) {
            auto *upper = qobject_cast<QSplitter *>(outer->widget(0));
            auto *lower = qobject_cast<QSplitter *>(outer->widget(1));
            ASSERT_NE(upper, nullptr);
            ASSERT_NE(lower, nullptr);
            EXPECT_EQ(upper->orientation(), Qt::Horizontal);
            EXPECT_EQ(upper->widget(0), f.primary);
            EXPECT_EQ(upper->widget(1), f.host->frames()[1]);
            EXPECT_EQ(lower->widget(0), f.host->frames()[2]);
            EXPECT_EQ(lower->widget(1), f.host->frames()[3]);
            expectEqualHalves(upper);
            expectEqualHalves(lower);
        } else {
            EXPECT_EQ(outer->widget(0), f.primary);
            EXPECT_EQ(outer->widget(1), f.host->frames()[1]);
        }
        // Dragged to nothing, a frame keeps a size.
        const int total = outer->sizes()[0] + outer->sizes()[1];
        // Asks for a first pane of zero width or height. Since the children are not collapsible,
        // the splitter holds the pane at its minimum size instead.
        outer->setSizes({0, total});
        QApplication::processEvents();
        EXPECT_GT(outer->sizes()[0], 0);
    }
}

// Going from four frames to two keeps the first two objects as they are and drops the rest. The
// setup puts a kept frame in 3D and makes a dropped frame active, so both the kept state and the
// fallback of the active frame show.
TEST(ViewportSplitHost, QuadToStackedKeepsTwoFramesAndDeletesTheOthersLater)
{
    HostFixture f;
    f.host->setLayout(ViewportSplitHost::Quad);
    // A copy of the list, so the old frames can still be compared after the host has changed its
    // own.
    const QList<UnifiedViewport *> quad = f.host->frames();
    ASSERT_EQ(quad.size(), 4);
    ASSERT_EQ(f.created.size(), 3);
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(f.created[i - 1].first, quad[i]);
        EXPECT_EQ(f.created[i - 1].second, i);
        EXPECT_EQ(f.bound[i - 1], quad[i]->canvasPanel()->canvasView());
    }
    quad[1]->showMode3D();
    ASSERT_EQ(quad[1]->mode(), UnifiedViewport::View3D);
    // Frame 3 is about to be dropped, so the change of layout must move the active frame to the
    // primary and signal that once.
    f.host->setActiveFrame(quad[3]);
    ASSERT_EQ(f.host->activeFrame(), quad[3]);
    ASSERT_EQ(f.host->activeFrameIndex(), 3);

    // QPointer turns null when its object is destroyed, which lets the test watch the deletion.
    // The raw quad[2] and quad[3] must not be used after it.
    QPointer<UnifiedViewport> third(quad[2]);
    QPointer<UnifiedViewport> fourth(quad[3]);
    QSignalSpy active(f.host.get(), &ViewportSplitHost::activeFrameChanged);
    f.host->setLayout(ViewportSplitHost::TwoV);
    EXPECT_EQ(f.host->frames(), (QList<UnifiedViewport *>{quad[0], quad[1]}));
    EXPECT_EQ(quad[1]->mode(), UnifiedViewport::View3D) << "a kept frame keeps its state";
    EXPECT_EQ(f.created.size(), 3) << "no frame made";
    EXPECT_EQ(active.size(), 1);
    EXPECT_EQ(f.host->activeFrame(), f.primary);
    // Hidden now, deleted on a later turn.
    ASSERT_TRUE(third && fourth);
    EXPECT_FALSE(third->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return !third && !fourth; }));
    ASSERT_TRUE(test::waitUntil([&] { return f.primary->height() > 100 && quad[1]->height() > 100; }));
    QSplitter *outer = outerSplitter(f.host.get());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->orientation(), Qt::Vertical);
    expectEqualHalves(outer);
    EXPECT_LT(f.primary->y(), quad[1]->y());
    // Frame 1 stayed in 3D, so its view is the one secondary 3D view.
    EXPECT_EQ(f.host->secondary3DViews(), QList<Viewport3D *>{quad[1]->viewport3D()});

    // The same layout again: nothing.
    f.host->setLayout(ViewportSplitHost::TwoV);
    EXPECT_EQ(f.created.size(), 3);
    EXPECT_EQ(active.size(), 1);
    EXPECT_EQ(f.host->frames().size(), 2);
}

TEST(ViewportSplitHost, AClickOrFocusActivatesItsFrameAndStillArrives)
{
    HostFixture f;
    f.host->setLayout(ViewportSplitHost::Quad);
    UnifiedViewport *frame2 = f.host->frames()[2];
    frame2->showMode3D();
    Viewport3D *view = frame2->viewport3D();
    ASSERT_NE(view, nullptr);
    // The 3D view draws in a Qt Quick window of its own, which has to be exposed before clicks are
    // sent to it.
    ASSERT_TRUE(test::waitUntil([&] { return view->quickWindow() && view->quickWindow()->isExposed(); }));
    QSignalSpy active(f.host.get(), &ViewportSplitHost::activeFrameChanged);

    test::EventCounter seen(QEvent::MouseButtonPress);
    view->quickWindow()->installEventFilter(&seen);
    // The host's own filter, installed again, is asked first.
    f.host->setActiveFrame(f.primary);
    QTest::mouseClick(view->quickWindow(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(f.host->activeFrame(), frame2);
    // The primary frame was active from the start, so setting it again above signalled nothing,
    // and this one signal belongs to the click.
    EXPECT_EQ(active.size(), 1);
    EXPECT_EQ(seen.count, 1) << "the click still reaches the 3D view";
    QTest::mouseClick(view->quickWindow(), Qt::LeftButton, {}, QPoint(80, 60));
    EXPECT_EQ(active.size(), 1) << "already active";

    // A click on another frame's plan, and focus into a third.
    UnifiedViewport *frame1 = f.host->frames()[1];
    QTest::mousePress(frame1->canvasPanel()->canvasView(), Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(frame1->canvasPanel()->canvasView(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(f.host->activeFrame(), frame1);
    // The focus event is made by hand and delivered at once, so the result does not hang on the
    // window system granting real focus.
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(f.primary->canvasPanel()->canvasView(), &focus);
    EXPECT_EQ(f.host->activeFrame(), f.primary);
    // The running total: the 3D click, the plan click on frame 1, and the focus into the primary
    // frame.
    EXPECT_EQ(active.size(), 3);
}

// An index outside 0 to 3 selects frame 0, and the signal follows the resulting frame rather than
// the number asked for. From frame 3, index 4 lands on 0 and is the third change; -1 then lands on
// 0 again and adds none.
TEST(ViewportSplitHost, AnActiveIndexOutsideTheFramesIsThePrimary)
{
    HostFixture f;
    f.host->setLayout(ViewportSplitHost::Quad);
    const QList<UnifiedViewport *> quad = f.host->frames();
    ASSERT_EQ(quad.size(), 4);
    QSignalSpy active(f.host.get(), &ViewportSplitHost::activeFrameChanged);
    struct Step
    {
        int index;
        int frame;
        int changes;
    };
    // Each step: the index asked for, the frame then active, the changes so far.
    const Step steps[] = {{2, 2, 1}, {2, 2, 1}, {3, 3, 2}, {4, 0, 3}, {-1, 0, 3}, {1, 1, 4}, {-7, 0, 5}, {0, 0, 5}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.index);
        f.host->setActiveFrame(step.index);
        EXPECT_EQ(f.host->activeFrame(), quad[step.frame]);
        EXPECT_EQ(f.host->activeFrameIndex(), step.frame);
        EXPECT_EQ(active.size(), step.changes);
    }
}

// The signal also fires when the active frame stays the same but switches between 2D and 3D, so a
// listener cannot take it to mean that another frame became active.
TEST(ViewportSplitHost, ModeChangesOfTheActiveFrameAreReported)
{
    HostFixture f;
    f.host->setLayout(ViewportSplitHost::TwoH);
    UnifiedViewport *second = f.host->frames()[1];
    // The primary frame needs its factory set directly, because the host's 3D callback is handed
    // to secondary frames only.
    f.primary->view3DFactory = [&](UnifiedViewport *frame) { return f.content.make3D(frame); };
    QSignalSpy active(f.host.get(), &ViewportSplitHost::activeFrameChanged);
    second->showMode3D();
    EXPECT_EQ(active.size(), 0) << "not the active frame";
    f.primary->showMode3D();
    EXPECT_EQ(active.size(), 1);
    f.primary->showMode2D();
    EXPECT_EQ(active.size(), 2);
}

TEST(ViewportSplitHost, FactoriesReachTheFramesTheyAreFor)
{
    HostFixture f;
    int made = 0;
    f.host->setCreate3DCallback([&](UnifiedViewport *frame) {
        ++made;
        return f.content.make3D(frame);
    });
    f.host->setLayout(ViewportSplitHost::TwoH);
    UnifiedViewport *second = f.host->frames()[1];
    second->showMode3D();
    EXPECT_EQ(made, 1) << "a frame made after the factory gets it";
    // A later factory reaches the existing secondary frames, not the primary.
    int later = 0;
    f.host->setCreate3DCallback([&](UnifiedViewport *frame) {
        ++later;
        return f.content.make3D(frame);
    });
    f.host->setLayout(ViewportSplitHost::Quad);
    // Frame 2 is made by the switch to quad, after the second factory was set, so it must use that
    // one.
    f.host->frames()[2]->showMode3D();
    EXPECT_EQ(later, 1);
    EXPECT_FALSE(bool(f.primary->view3DFactory));
    // Without a factory there is no 3D view to show, and the frame stays in 2D.
    f.primary->showMode3D();
    EXPECT_EQ(f.primary->mode(), UnifiedViewport::View2D);
    // The paper factory reaches every frame.
    for (UnifiedViewport *frame : f.host->frames())
        EXPECT_TRUE(bool(frame->paperCanvasFactory));
}

TEST(ViewportSplitHost, TheActiveSecondaryFrameTakesTheTool)
{
    HostFixture f;
    f.host->setLayout(ViewportSplitHost::TwoH);
    UnifiedViewport *second = f.host->frames()[1];
    Tool tool;
    // With the primary frame active the call returns false and leaves the secondary canvas alone;
    // it returns true only once the tool has been handed over.
    EXPECT_FALSE(f.host->applyActiveToolToSecondaryIfActive(&tool));
    EXPECT_NE(second->canvasPanel()->canvasView()->activeTool, &tool);
    f.host->setActiveFrame(second);
    EXPECT_TRUE(f.host->applyActiveToolToSecondaryIfActive(&tool));
    EXPECT_EQ(second->canvasPanel()->canvasView()->activeTool, &tool);
    // The tool is a local declared after the fixture, so it is destroyed first. Clearing it here
    // keeps the canvas from holding a pointer to a dead tool while the host is torn down.
    second->canvasPanel()->setActiveTool(nullptr);
}

TEST(ViewportSplitHost, PaperworkRebindingAndDestroyingTheSecondaryFrames)
{
    HostFixture f;
    f.host->setLayout(ViewportSplitHost::Quad);
    EXPECT_TRUE(f.host->secondaryPaperCanvases().isEmpty());
    // One frame starts in 3D to show that leaving paperwork brings every frame to 2D, not back to
    // the mode it had.
    f.host->frames()[3]->showMode3D();
    f.host->setAllFramesPaperwork(true);
    for (UnifiedViewport *frame : f.host->frames())
        EXPECT_EQ(frame->mode(), UnifiedViewport::Paperwork);
    // Three canvases for four frames: the primary's is left out, and the order is that of frames 1
    // to 3.
    const QList<Canvas2DView *> papers = f.host->secondaryPaperCanvases();
    ASSERT_EQ(papers.size(), 3);
    EXPECT_EQ(papers[0], f.host->frames()[1]->paperCanvasPanel()->canvasView());
    f.host->setAllFramesPaperwork(false);
    for (UnifiedViewport *frame : f.host->frames())
        EXPECT_EQ(frame->mode(), UnifiedViewport::View2D);

    // Emptied so that what follows counts only the rebinding, which must report the existing
    // frames again in the same order and with the same indices, 1 to 3.
    f.bound.clear();
    f.created.clear();
    f.host->rebindSecondaryFrames();
    ASSERT_EQ(f.created.size(), 3);
    EXPECT_EQ(f.bound, f.host->secondaryCanvases());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.created[i].second, i + 1);

    // Makes the active index 2, which no longer names a frame once the secondary ones are
    // destroyed.
    f.host->setActiveFrame(f.host->frames()[2]);
    QPointer<UnifiedViewport> gone(f.host->frames()[1]);
    // Afterwards layout() still says quad while frames() holds only the primary, so the number of
    // live frames has to be read from frames(), not worked out from the layout.
    f.host->destroySecondaryFrames();
    EXPECT_EQ(f.host->frames(), QList<UnifiedViewport *>{f.primary});
    EXPECT_EQ(f.host->layout(), ViewportSplitHost::Quad) << "the layout stays";
    EXPECT_EQ(f.host->activeFrame(), f.primary) << "an index past the frames is the primary frame";
    // As with a change of layout, the frame leaves the list at once, and the wait allows for its
    // deletion on a later turn of the event loop.
    EXPECT_TRUE(test::waitUntil([&] { return !gone; }));
}
