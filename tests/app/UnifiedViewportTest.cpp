// The 2D/3D frame's 3D warm-up: the 3D view drawn beside the page shown until
// it has drawn the whole drawing (at most 1.5 s), then one call back.
#include "app/Canvas2DPanel.h"
#include "app/UnifiedViewport.h"
#include "view3d/Viewport3D.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QElapsedTimer>
#include <QQuickView>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>

#include <memory>

using VRO::Canvas2DPanel;
using VRO::UnifiedViewport;
using VRO::Viewport3D;

namespace {

// Lets the event loop turn a few times.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
}

} // namespace

// Counts the frames a 3D view's Qt Quick window presents.
struct SwapCounter
{
    explicit SwapCounter(Viewport3D *view)
    {
        if (QQuickView *window = view ? view->quickWindow() : nullptr)
            QObject::connect(window, &QQuickWindow::frameSwapped, &context, [this] { ++swaps; });
    }
    QObject context;
    int swaps = 0;
};

TEST(UnifiedViewportWarmup, CallsBackOnceAfterAFrameOrAtOnceWithoutA3DView)
{
    struct Case
    {
        const char *name;
        bool with3DView;
        bool show3D;
        bool waitsForFrame;
    };
    const Case cases[] = {
        {"frame without a 3D view", false, false, false},
        // The page shown at start: the warm-up shows the 3D view itself.
        {"3D view hidden behind the plan", true, false, true},
        {"3D view shown", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UnifiedViewport frame(new Canvas2DPanel(), c.with3DView ? new Viewport3D() : nullptr);
        frame.resize(320, 240);
        if (c.show3D)
            frame.showMode3D(true);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        settle();
        ASSERT_EQ(frame.mode() == UnifiedViewport::View3D, c.show3D);
        if (c.with3DView) {
            ASSERT_EQ(frame.viewport3D()->isVisible(), c.show3D);
        }

        int calls = 0;
        int swapsAtCall = -1;
        std::unique_ptr<SwapCounter> counter;
        QElapsedTimer clock;
        clock.start();
        frame.warmup3D([&] {
            ++calls;
            swapsAtCall = counter ? counter->swaps : 0;
        });
        if (!c.waitsForFrame) {
            EXPECT_EQ(calls, 1) << "nothing to wait for: at once";
            continue;
        }
        EXPECT_EQ(calls, 0);
        // The warm-up shows the 3D view, once its scene is compiled, without
        // changing the mode.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return frame.viewport3D()->isVisible() || calls > 0; }));
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(frame.mode() == UnifiedViewport::View3D, c.show3D);
        counter = std::make_unique<SwapCounter>(frame.viewport3D());
        ASSERT_TRUE(VRO::test::waitUntil([&] { return calls > 0; }));
        EXPECT_TRUE(VRO::test::waitPast(1600));
        EXPECT_EQ(calls, 1);
        EXPECT_GE(swapsAtCall, 1) << "called back after a presented frame, after " << clock.elapsed() << " ms";
        // The page shown before comes back.
        EXPECT_EQ(frame.viewport3D()->isVisible(), c.show3D);
    }
}

TEST(UnifiedViewportWarmup, EachWarmupCallsBackOnce)
{
    UnifiedViewport frame(nullptr, new Viewport3D());
    frame.resize(320, 240);
    frame.showMode3D(true);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    int first = 0;
    int second = 0;
    frame.warmup3D([&] { ++first; });
    // Only the first warm-up of a frame waits.
    frame.warmup3D([&] { ++second; });
    EXPECT_EQ(second, 1);
    frame.warmup3D({});
    ASSERT_TRUE(VRO::test::waitUntil([&] { return first > 0; }));
    EXPECT_TRUE(VRO::test::waitPast(1600));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(UnifiedViewportWarmup, AViewThatGoesWhileWaitedForStillCallsBack)
{
    struct Case
    {
        const char *name;
        bool destroy; // else hidden
    };
    const Case cases[] = {{"view destroyed", true}, {"view hidden", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UnifiedViewport frame(nullptr, new Viewport3D());
        frame.resize(320, 240);
        frame.showMode3D(true);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        settle();
        int calls = 0;
        frame.warmup3D([&] { ++calls; });
        // Gone before the event loop could paint it.
        if (c.destroy)
            delete frame.viewport3D();
        else
            frame.viewport3D()->hide();
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(VRO::test::waitUntil([&] { return calls > 0; }));
        EXPECT_TRUE(VRO::test::waitPast(1600));
        EXPECT_EQ(calls, 1);
    }
}

TEST(UnifiedViewportWarmup, WithoutAFrameTheTimeOutCallsBack)
{
    // Never shown: the 3D view presents nothing.
    UnifiedViewport frame(nullptr, new Viewport3D());
    int calls = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 at = -1;
    frame.warmup3D([&] {
        ++calls;
        at = clock.elapsed();
    });
    ASSERT_TRUE(VRO::test::waitUntil([&] { return calls > 0; }, 10000));
    EXPECT_GE(at, 1500);
    EXPECT_TRUE(VRO::test::waitPast(200));
    EXPECT_EQ(calls, 1);
}

TEST(UnifiedViewportWarmup, AFrameThatGoesFirstDropsTheCallback)
{
    int calls = 0;
    {
        auto frame = std::make_unique<UnifiedViewport>(nullptr, new Viewport3D());
        frame->showMode3D(true);
        frame->show();
        frame->warmup3D([&] { ++calls; });
    }
    EXPECT_TRUE(VRO::test::waitPast(1600));
    EXPECT_EQ(calls, 0);
}

namespace {

// The pixels of a widget its nearest native parent shows: a native window
// is clipped by the one it lies in.
int shownPixels(QWidget *widget)
{
    QWidget *clip = widget->nativeParentWidget();
    if (!clip)
        return 0;
    const QRect on(widget->mapTo(clip, QPoint(0, 0)), widget->size());
    const QRect seen = on.intersected(clip->rect());
    return seen.isEmpty() ? 0 : seen.width() * seen.height();
}

// A frame shown in its plan, its 3D view hidden behind it.
class UnifiedViewportWarmupOverPlan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.resize(320, 240);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        settle();
        ASSERT_NE(stack, nullptr);
    }
    Canvas2DPanel *panel = new Canvas2DPanel();
    UnifiedViewport frame{panel, new Viewport3D()};
    Viewport3D *view = frame.viewport3D();
    QStackedWidget *stack = qobject_cast<QStackedWidget *>(view->parentWidget());
};

} // namespace

TEST_F(UnifiedViewportWarmupOverPlan, DrawsAtThePageSizeWhileThePlanStaysInFront)
{
    const QRect page = stack->contentsRect();

    int calls = 0;
    frame.warmup3D([&] { ++calls; });
    // Each frame the warm-up draws: the plan in front, the view at the page's
    // size with at most a pixel of it shown.
    struct Seen
    {
        int frames = 0;
        bool planCovered = false;
        int mostPixelsShown = 0;
        QSize otherSize;
    } seen;
    QObject context;
    bool watching = false;
    const auto look = [&] {
        if (calls > 0)
            return;
        ++seen.frames;
        seen.planCovered = seen.planCovered || !panel->isVisible() || stack->currentWidget() != panel;
        seen.mostPixelsShown = std::max(seen.mostPixelsShown, shownPixels(view));
        if (view->quickWindow()->size() != page.size())
            seen.otherSize = view->quickWindow()->size();
    };
    ASSERT_TRUE(VRO::test::waitUntil([&] {
        if (!watching && view->quickWindow()) {
            watching = true;
            QObject::connect(view->quickWindow(), &QQuickWindow::frameSwapped, &context, look);
        }
        return calls > 0;
    }));
    EXPECT_GE(seen.frames, 1) << "called back before the view drew";
    EXPECT_FALSE(seen.planCovered);
    EXPECT_LE(seen.mostPixelsShown, 1);
    EXPECT_FALSE(seen.otherSize.isValid()) << seen.otherSize.width() << "x" << seen.otherSize.height();
    // Back in its page's place, hidden, the plan shown.
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(view->geometry(), page);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(frame.mode(), UnifiedViewport::View2D);

    // The first switch draws the whole drawing in its first frame.
    frame.showMode3D(false);
    EXPECT_EQ(view->geometry(), page);
    SwapCounter counter(view);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return counter.swaps > 0; }));
    EXPECT_FALSE(view->contentHeld());
}

TEST_F(UnifiedViewportWarmupOverPlan, ASwitchTo3DDuringTheWarmupGivesTheViewItsPage)
{
    int calls = 0;
    frame.warmup3D([&] { ++calls; });
    ASSERT_TRUE(VRO::test::waitUntil([&] { return view->isVisible() || calls > 0; }));
    ASSERT_EQ(calls, 0) << "the warm-up ended before the view was shown";
    frame.showMode3D(false);
    EXPECT_EQ(view->geometry(), stack->contentsRect());
    EXPECT_EQ(shownPixels(view), stack->contentsRect().width() * stack->contentsRect().height());
    ASSERT_TRUE(VRO::test::waitUntil([&] { return calls > 0; }));
    EXPECT_TRUE(view->isVisible()) << "the warm-up's end hid the view the user switched to";
    EXPECT_EQ(view->geometry(), stack->contentsRect());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(frame.mode(), UnifiedViewport::View3D);
}
