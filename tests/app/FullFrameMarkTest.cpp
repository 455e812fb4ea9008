// The 3D view's full-frame mark against a fake view: written once, only for
// a frame after everything the view was busy with and every change reached
// it, and only once the view is shown in 3D.

#include "app/FullFrameMark.h"

#include "../support/StdStreamCapture.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <vector>

using VRO::FullFrameMark;

namespace {

struct FakeView
{
    bool busy = false;
    int frameRequests = 0;

    FullFrameMark::Port port()
    {
        return {[this] { return busy; }, [this] { ++frameRequests; }};
    }
};

constexpr const char *kMark = "startup: 3D full frame";

} // namespace

TEST(FullFrameMark, WrittenOnceForTheFirstWholeFrameAfterEveryChange)
{
    struct Case
    {
        const char *name;
        // Steps: s shown in 3D, h hidden, c change, y synchronised, f frame
        // drawn, b busy, i idle. '|' expects no mark so far, '!' the mark.
        const char *steps;
    };
    const Case cases[] = {
        {"a frame before the view is shown in 3D", "yf|sf!"},
        {"a change not yet synchronised", "scf|yf!"},
        {"synchronised before the change", "sycf|yf!"},
        {"busy frames", "sbyf|yf|iyf!"},
        {"put away before its full frame", "sh yf|s yf!"},
        {"later frames and changes", "syf!cyf!syf!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeView view;
        FullFrameMark mark(QStringLiteral("startup"), view.port());
        // At each check: where it stands, the marks printed so far, and whether it says it wrote one.
        struct Seen
        {
            qsizetype at;
            bool wanted;
            qsizetype printed;
            bool written;
        };
        std::vector<Seen> seen;
        {
            // Failures would be captured with the log: they are reported after.
            StdStreamCapture out(stdout);
            for (const char *step = c.steps; *step; ++step) {
                switch (*step) {
                case 's': mark.shownIn3D(); break;
                case 'h': mark.hidden(); break;
                case 'c': mark.changed(); break;
                case 'y': mark.synchronized(); break;
                case 'f': mark.frameDrawn(); break;
                case 'b': view.busy = true; break;
                case 'i': view.busy = false; break;
                case '|':
                case '!':
                    seen.push_back({step - c.steps, *step == '!', out.peek().count(kMark), mark.isWritten()});
                    break;
                default: break;
                }
            }
        }
        for (const Seen &check : seen) {
            EXPECT_EQ(check.printed, check.wanted ? 1 : 0) << "at step " << check.at;
            EXPECT_EQ(check.written, check.wanted) << "at step " << check.at;
        }
    }
}

TEST(FullFrameMark, AViewThatStopsBeingBusyWithoutDrawingIsAskedForAFrame)
{
    FakeView view;
    FullFrameMark mark(QStringLiteral("startup"), view.port());
    bool asked = false;
    QByteArray beforeFrame;
    QByteArray afterFrame;
    {
        StdStreamCapture out(stdout);
        view.busy = true;
        mark.shownIn3D();
        mark.synchronized();
        mark.frameDrawn();
        view.busy = false;
        // Work that ends without a change still gets its frame.
        asked = VRO::test::waitUntil([&] { return view.frameRequests > 0; }, 5000);
        beforeFrame = out.peek();
        mark.synchronized();
        mark.frameDrawn();
        afterFrame = out.peek();
    }
    ASSERT_TRUE(asked);
    EXPECT_FALSE(beforeFrame.contains(kMark)) << "the request is not the frame";
    EXPECT_EQ(afterFrame.count(kMark), 1);
    EXPECT_TRUE(afterFrame.contains("after shown in 3D"));
}
