// How the benches end when the window lacks what they time, or when frames
// do not come: each bench ends its own process, so every case runs in a
// child process and reads its exit code and standard error.
#include "canvas/Canvas2DView.h"
#include "devtools/bench/BenchWindow.h"
#include "devtools/bench/FrameTimeBench.h"
#include "devtools/bench/TransformBench.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "tests/support/WaitUntil.h"
#include "view3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainterPath>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

using namespace VRO;

namespace {

// A window record that opens anything and has none of the views.
struct BareWindow
{
    QWidget widget;
    Document document{nullptr};
    BenchWindow record;

    BareWindow()
    {
        record.widget = &widget;
        record.document = [this] { return &document; };
        record.openFile = [](const QString &) { return true; };
        record.lastOpenStoreMs = [] { return qint64(0); };
        record.lastOpenViewMs = [] { return qint64(0); };
        record.canvasView = []() -> Canvas2DView * { return nullptr; };
        record.viewport3D = []() -> Viewport3D * { return nullptr; };
        record.raise3DDock = [] {};
    }
};

// Runs the event loop until the bench has ended the process; returning
// means it never did.
[[noreturn]] void awaitBenchEnd(int boundMs)
{
    test::waitUntil([] { return false; }, boundMs);
    std::_Exit(99);
}

template <class Options>
[[noreturn]] void benchWithout2DCanvas(void (*start)(const BenchWindow &, const Options &))
{
    BareWindow window;
    Options options;
    options.csvPath = QStringLiteral("unused.csv");
    options.docPath = QStringLiteral("unused.VRO");
    start(window.record, options);
    awaitBenchEnd(10000);
}

// A canvas that is never shown paints no frame: every frame the transform
// bench waits for (two warm-up, one per repeat, three to verify) times out.
[[noreturn]] void transformBenchWithUnpaintedCanvas(const QString &csv)
{
    BareWindow window;
    Canvas2DView canvas;
    window.record.canvasView = [&canvas] { return &canvas; };
    PerfTransformOptions options;
    options.csvPath = csv;
    options.docPath = QStringLiteral("unused.VRO");
    options.repeats = 1;
    startPerfTransform(window.record, options);
    awaitBenchEnd(120000);
}

// Stands in for the canvas: the 3D view only needs its renderer.
struct RecordSource : QObject
{
    Scene2DRenderer renderer;
    RecordSource()
    {
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        QPainterPath path;
        path.addRect(QRectF(0, 0, 1000, 1000));
        r->setWorldPath(path);
        r->fillKind = Renderable2D::FillSolid;
        r->fillColor = Qt::red;
        renderer.touch(id);
    }
};

constexpr int kHiddenMs = 1500;

// After the bench's second frame (or its third) the 3D view is
// hidden for kHiddenMs, so the frame the bench requests next stays in flight over several watchdog periods: the
// watchdog must leave it alone, or it would restart the interval under it
// and record a shorter frame than the one that was waited for.
[[noreturn]] void view3DBenchWithAFrameHeldBack(const QString &csv)
{
    BareWindow window;
    RecordSource source;
    Viewport3D viewport;
    viewport.resize(320, 240);
    viewport.setSceneSource(&source);
    viewport.show();
    if (!QTest::qWaitForWindowExposed(&viewport) || !viewport.quickWindow())
        std::_Exit(98);
    // The frames of showing the view come first; the count starts with the bench.
    test::waitPast(1000);
    // The bench turns the camera after each of its frames, so its frames are
    // told from those the open's settling draws (any number of them) by the
    // camera: the second turn seen comes with the bench's second frame at
    // the latest.
    int turns = 0;
    double lastYaw = viewport.yaw();
    QObject::connect(
        viewport.quickWindow(), &QQuickWindow::afterRendering, &viewport,
        [&] {
            if (viewport.yaw() == lastYaw || turns >= 2)
                return;
            lastYaw = viewport.yaw();
            if (++turns != 2)
                return;
            viewport.hide();
            QTimer::singleShot(kHiddenMs, &viewport, [&viewport] { viewport.show(); });
        },
        Qt::QueuedConnection);
    window.record.viewport3D = [&viewport] { return &viewport; };
    PerfBenchOptions options;
    options.csvPath = csv;
    options.docPath = QStringLiteral("held.VRO");
    options.view3d = true;
    options.warmupFrames = 0;
    // Frames to spare after the second: the hide is queued from the render
    // thread, and a busy machine may draw the third before it lands; the
    // fourth is held then.
    options.maxFrames = 5;
    options.seconds = 60;
    // The bench's open changes nothing in this view, and its settling waits
    // for a frame nobody asks for: the test asks until the bench has begun.
    QTimer nudge;
    QObject::connect(&nudge, &QTimer::timeout, &viewport, [&] {
        if (turns == 0)
            viewport.quickWindow()->update();
        else
            nudge.stop();
    });
    nudge.start(250);
    startPerfBench(window.record, options);
    awaitBenchEnd(60000);
}

// The threadsafe death test runs the test body again in its child, so the
// child takes the parent's folder from the environment.
QString sharedFolder(const QTemporaryDir &dir, const char *key)
{
    if (!qEnvironmentVariableIsSet(key))
        qputenv(key, dir.path().toLocal8Bit());
    return qEnvironmentVariable(key);
}

} // namespace

TEST(BenchEndings, BothBenchesEndWith70WhenTheWindowHasNo2DCanvas)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(benchWithout2DCanvas(&startPerfBench), ::testing::ExitedWithCode(70), "perf-bench: no 2D canvas view\n");
    EXPECT_EXIT(benchWithout2DCanvas(&startPerfTransform), ::testing::ExitedWithCode(70),
                "perf-transform: no 2D canvas view\n");
}

TEST(BenchEndings, TheTransformBenchCountsTheFramesThatWereNotPainted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString csv = sharedFolder(dir, "VRO_BENCH_ENDINGS_TRANSFORM") + QStringLiteral("/transform.csv");
    EXPECT_EXIT(transformBenchWithUnpaintedCanvas(csv), ::testing::ExitedWithCode(0),
                "perf-transform: 6 frame\\(s\\) not painted within 5000 ms; their figures repeat the frame before");
    // The row is still written: the count is a warning, not a failure.
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count('\n'), 2);
}

TEST(BenchEndings, TheWatchdogLeavesA3DFrameInFlightAlone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString csv = sharedFolder(dir, "VRO_BENCH_ENDINGS_3D") + QStringLiteral("/held.csv");
    EXPECT_EXIT(view3DBenchWithAFrameHeldBack(csv), ::testing::ExitedWithCode(0), "");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    const QList<QByteArray> row = lines.at(1).split(',');
    ASSERT_EQ(row.size(), 55);
    EXPECT_EQ(row.at(0), "held");
    EXPECT_EQ(row.at(1), "view3d");
    EXPECT_EQ(row.at(5), "5");
    // A lower bound only: the held frame spans the time the view was hidden
    // less what passed before its request; a watchdog acting under it would
    // have cut it to about 250 ms.
    EXPECT_GT(row.at(4).toDouble(), kHiddenMs - 500) << lines.at(1).constData();
}
