// The 2D/3D frame's 3D warm-up: one frame of the 3D view, then one call back.
#include "app/UnifiedViewport.h"
#include "view3d/Viewport3D.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>

#include <memory>

using VRO::UnifiedViewport;
using VRO::Viewport3D;

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// Lets the event loop turn a few times.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
}

} // namespace

TEST(UnifiedViewportWarmup, CallsBackOnceAndNeverFromWithinTheCall)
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
        {"3D view hidden behind the plan", true, false, false},
        {"3D view shown", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UnifiedViewport frame(nullptr, c.with3DView ? new Viewport3D() : nullptr);
        frame.resize(320, 240);
        if (c.show3D)
            frame.showMode3D(true);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        settle();
        ASSERT_EQ(frame.mode() == UnifiedViewport::Mode3D, c.show3D);

        std::unique_ptr<PaintCounter> counter;
        if (frame.viewport3D())
            counter = std::make_unique<PaintCounter>(frame.viewport3D());
        int calls = 0;
        int paintsAtCall = -1;
        frame.warmup3D([&] {
            ++calls;
            paintsAtCall = counter ? counter->paints : 0;
        });
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(VRO::test::waitUntil([&] { return calls > 0; }));
        settle();
        EXPECT_EQ(calls, 1);
        if (c.waitsForFrame)
            EXPECT_GE(paintsAtCall, 1);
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
    frame.warmup3D([&] { ++second; });
    frame.warmup3D({});
    ASSERT_TRUE(VRO::test::waitUntil([&] { return first > 0 && second > 0; }));
    settle();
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
            frame.showMode2D();
        EXPECT_EQ(calls, 0);
        ASSERT_TRUE(VRO::test::waitUntil([&] { return calls > 0; }));
        settle();
        EXPECT_EQ(calls, 1);
    }
}

TEST(UnifiedViewportWarmup, AFrameThatGoesFirstDropsTheCallback)
{
    for (bool with3D : {false, true}) {
        SCOPED_TRACE(with3D);
        int calls = 0;
        {
            auto frame = std::make_unique<UnifiedViewport>(nullptr, with3D ? new Viewport3D() : nullptr);
            if (with3D)
                frame->showMode3D(true);
            frame->show();
            frame->warmup3D([&] { ++calls; });
        }
        settle();
        EXPECT_EQ(calls, 0);
    }
}
