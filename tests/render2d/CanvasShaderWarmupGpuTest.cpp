#include "render2d/CanvasShaderWarmup.h"
#include "render2d/CanvasSurface.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <memory>

using VRO::CanvasShaderWarmup;
using VRO::CanvasSurface;

namespace {

// The generated scene of fills, strokes, blends and text the surface tests
// draw, as the canvas's own context draws it.
QImage drawScene()
{
    CanvasSurface surface;
    surface.enableSceneTest();
    surface.resize(320, 240);
    return surface.grabFramebuffer();
}

} // namespace

TEST(CanvasShaderWarmupGpu, EachSampleCountDrawsEveryPipelineBeforeAndAfterAResolveOnItsOwnThreadAndEnds)
{
    struct Case
    {
        const char *name;
        QList<int> samples;
    };
    const Case cases[] = {
        {"single-sampled target", {1}},
        {"the canvas's two targets", {1, 4}},
        {"no sample count", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasShaderWarmup warmup(c.samples);
        ASSERT_TRUE(VRO::test::waitUntil([&] { return warmup.finished(); }, 60000));
        EXPECT_EQ(warmup.draws(), CanvasShaderWarmup::kDraws * CanvasShaderWarmup::kRounds * int(c.samples.size()));
    }
}

TEST(CanvasShaderWarmupGpu, ACanvasDrawsTheSamePictureAfterAWarmUp)
{
    const QImage before = drawScene();
    ASSERT_FALSE(before.isNull());
    {
        CanvasShaderWarmup warmup({1, 4});
        ASSERT_TRUE(VRO::test::waitUntil([&] { return warmup.finished(); }, 60000));
        ASSERT_EQ(warmup.draws(), 2 * CanvasShaderWarmup::kDraws * CanvasShaderWarmup::kRounds);
    }
    const QImage after = drawScene();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before) << "the warm-up's threads changed what the canvas draws";
}

TEST(CanvasShaderWarmupGpu, DestroyedAtOnceItStopsAndWaitsForItsThreads)
{
    // A window closed during the start: the destructor returns with every
    // thread it started, and every thread of its contexts, ended.
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    // The driver's own lasting threads are there before counting.
    ASSERT_FALSE(drawScene().isNull());
    const qsizetype before = threads();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto warmup = std::make_unique<CanvasShaderWarmup>(QList<int>{1, 4});
        EXPECT_GT(threads(), before) << "it works on threads of its own";
        warmup.reset();
        EXPECT_EQ(threads(), before);
    }
    // And the driver still draws from this thread afterwards.
    EXPECT_FALSE(drawScene().isNull());
}
