// The window's readiness on its own: idle and painted marks, the held
// warm-up and the one ready(), against a fake window port.

#include "app/ReadyMarkers.h"

#include "../support/StdStreamCapture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <memory>

using VRO::ReadyMarkers;

namespace {

struct FakeWindow
{
    bool canvas = true;
    bool visible = true;
    bool with3D = true;
    bool in3D = false;
    int canvasRepaints = 0;
    int view3DRepaints = 0;
    int windowRepaints = 0;
    std::function<void()> pendingWarmup;
    int warmups = 0;
    // The canvas's holds, releases and repaints in order.
    QStringList canvasLog;

    ReadyMarkers::Port port()
    {
        return {[this] { return canvas; },
                [this] {
                    ++canvasRepaints;
                    canvasLog << QStringLiteral("repaint");
                },
                [this] { ++windowRepaints; },
                [this] { return visible; },
                [this] { return with3D; },
                [this](std::function<void()> done) {
                    ++warmups;
                    pendingWarmup = std::move(done);
                },
                [this](bool hold) { canvasLog << (hold ? QStringLiteral("hold") : QStringLiteral("release")); },
                [this] { return in3D; },
                [this] { ++view3DRepaints; }};
    }
};

// Runs the posted turns and zero timers queued so far.
void drainTurns()
{
    ASSERT_TRUE(VRO::test::waitPast(0));
}

qsizetype countOf(const QByteArray &log, const char *what)
{
    return log.count(what);
}

} // namespace

TEST(ReadyMarkers, PaintedMarksWaitForAFrameAfterTheirIdleMarkAndComeOnce)
{
    struct Case
    {
        const char *name;
        bool canvas;
    };
    for (const Case &c : {Case{"canvas frames", true}, Case{"window frames", false}}) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        window.canvas = c.canvas;
        window.visible = false;
        ReadyMarkers marks(window.port());
        QSignalSpy painted(&marks, &ReadyMarkers::painted);
        StdStreamCapture out(stdout);
        marks.trace(QStringLiteral("file-open"), true);
        // A frame on its way before the idle turn shows older work.
        if (c.canvas)
            marks.canvasFramePainted();
        else
            marks.windowPainted();
        drainTurns();
        EXPECT_EQ(countOf(out.peek(), "file-open: ready (idle)"), 1);
        EXPECT_EQ(countOf(out.peek(), "file-open: ready (painted)"), 0);
        EXPECT_EQ(painted.count(), 0);
        // The idle turn asks the canvas for the frame that reports; without
        // a canvas the window is asked, and asked again while marks wait.
        EXPECT_EQ(window.canvasRepaints, c.canvas ? 1 : 0);
        EXPECT_EQ(window.windowRepaints, c.canvas ? 0 : 2);
        for (int frame = 0; frame < 3; ++frame) {
            if (c.canvas)
                marks.canvasFramePainted();
            else
                marks.windowPainted();
            drainTurns();
        }
        const QByteArray log = out.take();
        EXPECT_EQ(countOf(log, "file-open: ready (painted)"), 1) << log.toStdString();
        // Told once, with the mark's name, as the log tells it.
        ASSERT_EQ(painted.count(), 1);
        EXPECT_EQ(painted.first().first().toString(), QStringLiteral("file-open"));
        EXPECT_LT(log.indexOf("file-open: ready (idle)"), log.indexOf("file-open: ready (painted)"));
        EXPECT_TRUE(log.contains("queue drained +"));
        EXPECT_TRUE(log.contains("first frame +"));
        EXPECT_FALSE(marks.isReadySignalled());
    }
}

TEST(ReadyMarkers, AnIdleOnlyMarkAsksForNoFrameAndIsNeverPainted)
{
    FakeWindow window;
    ReadyMarkers marks(window.port());
    StdStreamCapture out(stdout);
    marks.trace(QStringLiteral("file-save"), false);
    drainTurns();
    marks.canvasFramePainted();
    marks.windowPainted();
    drainTurns();
    const QByteArray log = out.take();
    EXPECT_EQ(countOf(log, "file-save: ready (idle)"), 1);
    EXPECT_EQ(countOf(log, "file-save: ready (painted)"), 0);
    EXPECT_EQ(window.canvasRepaints, 0);
}

TEST(ReadyMarkers, ReadyComesOnceAfterTheFirstShownFrameAndTheWarmUp)
{
    struct Case
    {
        const char *name;
        bool canvas;
        bool with3D;
    };
    for (const Case &c : {Case{"canvas, 3D", true, true}, Case{"canvas, no 3D", true, false},
                          Case{"window frames, 3D", false, true}, Case{"window frames, no 3D", false, false}}) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        window.canvas = c.canvas;
        window.with3D = c.with3D;
        window.visible = false;
        ReadyMarkers marks(window.port());
        QSignalSpy ready(&marks, &ReadyMarkers::ready);
        const auto frame = [&] {
            if (c.canvas)
                marks.canvasFramePainted();
            else
                marks.windowPainted();
            drainTurns();
        };
        // A hidden window's frames do not count.
        frame();
        EXPECT_EQ(ready.count(), 0);
        EXPECT_FALSE(marks.isReadySignalled());
        window.visible = true;
        frame();
        EXPECT_TRUE(marks.isReadySignalled());
        EXPECT_EQ(window.warmups, c.with3D ? 1 : 0);
        EXPECT_EQ(ready.count(), c.with3D ? 0 : 1);
        if (c.with3D) {
            ASSERT_TRUE(window.pendingWarmup);
            window.pendingWarmup();
        }
        frame();
        frame();
        EXPECT_EQ(ready.count(), 1);
        EXPECT_EQ(window.warmups, c.with3D ? 1 : 0);
    }
}

// A 3D view's pending callbacks still run when it is destroyed, so the
// warm-up may call back after the window and its marks went.
TEST(ReadyMarkers, AWarmUpCallingBackAfterTheMarksWentTouchesNothing)
{
    FakeWindow window;
    auto marks = std::make_unique<ReadyMarkers>(window.port());
    int readies = 0;
    QObject::connect(marks.get(), &ReadyMarkers::ready, [&] { ++readies; });
    marks->canvasFramePainted();
    drainTurns();
    ASSERT_TRUE(window.pendingWarmup);
    marks.reset();
    window.pendingWarmup();
    drainTurns();
    EXPECT_EQ(readies, 0);
}

TEST(ReadyMarkers, AHeldWarmUpWaitsForThePaintedMarkOfItsNameOrItsTimeOut)
{
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "its mark painted" : "no mark");
        FakeWindow window;
        ReadyMarkers marks(window.port());
        StdStreamCapture out(stdout);
        marks.holdWarmupUntilPainted(QStringLiteral("startup"));
        // Another name's painted mark leaves the hold.
        marks.trace(QStringLiteral("file-open"), true);
        if (marked)
            marks.trace(QStringLiteral("startup"), true);
        drainTurns();
        marks.canvasFramePainted();
        drainTurns();
        EXPECT_TRUE(marks.isReadySignalled());
        if (marked) {
            EXPECT_EQ(window.warmups, 1);
            EXPECT_TRUE(out.peek().contains("startup: ready (painted)"));
        } else {
            EXPECT_TRUE(out.peek().contains("file-open: ready (painted)"));
            EXPECT_EQ(window.warmups, 0);
            // The hold ends on its own.
            EXPECT_TRUE(VRO::test::waitUntil([&] { return window.warmups == 1; }, ReadyMarkers::kWarmupHoldMs * 4));
        }
        ASSERT_TRUE(window.pendingWarmup);
        QSignalSpy ready(&marks, &ReadyMarkers::ready);
        window.pendingWarmup();
        EXPECT_EQ(ready.count(), 1);
        // The hold's own time-out after an earlier release warms up nothing more.
        if (marked)
            EXPECT_TRUE(VRO::test::waitPast(ReadyMarkers::kWarmupHoldMs + ReadyMarkers::kWarmupHoldMs / 10,
                                            2 * ReadyMarkers::kWarmupHoldMs));
        EXPECT_EQ(window.warmups, 1);
    }
}

TEST(ReadyMarkers, AHeldCanvasDrawsFirstForTheIdleTurnOfItsNameOrAfterItsTimeOut)
{
    for (const bool marked : {true, false}) {
        SCOPED_TRACE(marked ? "its idle turn comes" : "no idle turn of its name");
        FakeWindow window;
        ReadyMarkers marks(window.port());
        marks.holdCanvasUntilIdle(QStringLiteral("startup"));
        EXPECT_EQ(window.canvasLog, QStringList{QStringLiteral("hold")});
        // Another name's idle turn leaves the hold.
        marks.trace(QStringLiteral("file-open"), true);
        if (marked)
            marks.trace(QStringLiteral("startup"), true);
        drainTurns();
        if (marked) {
            EXPECT_EQ(window.canvasLog, (QStringList{QStringLiteral("hold"), QStringLiteral("repaint"),
                                                     QStringLiteral("release"), QStringLiteral("repaint")}));
        } else {
            EXPECT_EQ(window.canvasLog, (QStringList{QStringLiteral("hold"), QStringLiteral("repaint")}));
            // The hold ends on its own.
            EXPECT_TRUE(VRO::test::waitUntil([&] { return window.canvasLog.contains(QStringLiteral("release")); },
                                             ReadyMarkers::kCanvasHoldMs * 4));
        }
        // Its own time-out after an earlier release lets go of nothing more.
        EXPECT_TRUE(VRO::test::waitPast(ReadyMarkers::kCanvasHoldMs + ReadyMarkers::kCanvasHoldMs / 10));
        EXPECT_EQ(window.canvasLog.count(QStringLiteral("release")), 1);
        EXPECT_EQ(window.canvasLog.count(QStringLiteral("hold")), 1);
    }
}

TEST(ReadyMarkers, AHeldWarmUpStartsInATurnAfterTheFrameThatReleasedIt)
{
    FakeWindow window;
    ReadyMarkers marks(window.port());
    StdStreamCapture out(stdout);
    marks.holdWarmupUntilPainted(QStringLiteral("startup"));
    marks.trace(QStringLiteral("startup"), true);
    drainTurns();
    marks.canvasFramePainted();
    const QByteArray painted = out.peek();
    const int warmupsInTheFrame = window.warmups;
    drainTurns();
    const int warmupsAfter = window.warmups;
    out.take();
    EXPECT_TRUE(painted.contains("startup: ready (painted)"));
    // The 3D view's first frame is a long step of its own, not part of the plan's.
    EXPECT_EQ(warmupsInTheFrame, 0);
    EXPECT_EQ(warmupsAfter, 1);
}

TEST(ReadyMarkers, TheShownViewsFramesPaintTheStartAndMakeTheWindowReady)
{
    // A drawing opened in 3D hides the plan, whose canvas then draws no frame.
    struct Case
    {
        const char *name;
        bool in3D;
    };
    for (const Case &c : {Case{"shown in 3D", true}, Case{"plan shown", false}}) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        window.in3D = c.in3D;
        ReadyMarkers marks(window.port());
        QSignalSpy ready(&marks, &ReadyMarkers::ready);
        StdStreamCapture out(stdout);
        // A failure's text lands in the capture too, never the mark itself.
        const auto paintedMarks = [&] { return countOf(out.peek(), "startup: ready (painted)"); };
        const auto shownFrame = [&] {
            if (c.in3D)
                marks.view3DFramePainted();
            else
                marks.canvasFramePainted();
            drainTurns();
        };
        const auto hiddenFrame = [&] {
            if (c.in3D)
                marks.canvasFramePainted();
            else
                marks.view3DFramePainted();
            drainTurns();
        };
        marks.holdWarmupUntilPainted(QStringLiteral("startup"));
        marks.trace(QStringLiteral("startup"), true);
        // The idle turn asks the shown view for the frame that reports.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return window.view3DRepaints + window.canvasRepaints > 0; }));
        EXPECT_EQ(window.view3DRepaints, c.in3D ? 1 : 0);
        EXPECT_EQ(window.canvasRepaints, c.in3D ? 0 : 1);
        // The hidden view's frame shows nothing the user sees.
        hiddenFrame();
        EXPECT_EQ(paintedMarks(), 0);
        EXPECT_FALSE(marks.isReadySignalled());
        shownFrame();
        EXPECT_EQ(paintedMarks(), 1);
        EXPECT_TRUE(marks.isReadySignalled());
        if (c.in3D) {
            // The view the user sees has drawn: nothing more to warm up.
            EXPECT_TRUE(VRO::test::waitUntil([&] { return ready.count() == 1; }));
            EXPECT_EQ(window.warmups, 0);
        } else {
            ASSERT_TRUE(VRO::test::waitUntil([&] { return bool(window.pendingWarmup); }));
            EXPECT_EQ(window.warmups, 1);
            window.pendingWarmup();
        }
        shownFrame();
        hiddenFrame();
        EXPECT_EQ(paintedMarks(), 1);
        EXPECT_EQ(ready.count(), 1);
    }
}
