#include "CanvasTestSupport.h"

#include "canvas/BandSelection.h"
#include "tools/DrawingTool.h"

#include "mesh/soup/MeshSoupCache.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tests/support/EventCounter.h"

#include "platform/rhi/Rhi.h"
#include "tests/support/WaitUntil.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;

namespace {

int pixelsOtherThan(const QImage &img, QColor background)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (QColor(img.pixel(x, y)) != background)
                ++n;
    return n;
}

QImage settledFrame(Canvas2DView &view)
{
    QImage img = view.grabFramebuffer();
    for (int i = 0; i < 50 && (view.renderer.moreFramesWanted || view.renderer.deferredTilesPending); ++i)
        img = view.grabFramebuffer();
    return img;
}

// The view on white in the first of two tabs, shown.
bool showInFirstOfTwoTabs(QTabWidget &tabs, Canvas2DView &view)
{
    view.backgroundColor = Qt::white;
    tabs.resize(480, 360);
    tabs.addTab(&view, QStringLiteral("plan"));
    tabs.addTab(new QWidget, QStringLiteral("other"));
    tabs.show();
    return QTest::qWaitForWindowExposed(&tabs);
}

} // namespace

// A view in an inactive tab gives up the kept image of its records, and the
// frame it draws when shown again, the image made anew and drawn whole,
// equals the one it showed before.
TEST(CanvasFrame, HiddenTabGivesUpItsKeptImageAndDrawsTheSameFrameAgain)
{
    QTabWidget tabs; // before the document: the view goes first and leaves its tab
    CanvasDoc t;
    for (int i = 0; i < 400; ++i) {
        if (i % 3)
            t.rect(QRectF((i % 20) * 18, (i / 20) * 14, 12, 9));
        else
            t.line(QPointF((i % 20) * 18, (i / 20) * 14), QPointF((i % 20) * 18 + 15, (i / 20) * 14 + 11));
    }
    ASSERT_TRUE(showInFirstOfTwoTabs(tabs, *t.view));
    const QImage before = settledFrame(*t.view);
    ASSERT_FALSE(before.isNull());
    ASSERT_NE(t.view->rhi(), nullptr);
    const bool keeps = t.view->rhi()->backend() == QRhi::OpenGLES2; // elsewhere every frame draws directly
    EXPECT_EQ(t.view->renderer.holdsKeptImage(), keeps);

    tabs.setCurrentIndex(1);
    ASSERT_FALSE(t.view->isVisible());
    EXPECT_FALSE(t.view->renderer.holdsKeptImage());

    tabs.setCurrentIndex(0);
    ASSERT_TRUE(t.view->isVisible());
    const QImage after = t.view->grabFramebuffer();
    EXPECT_EQ(t.view->renderer.frameStats.keptImageFull, keeps ? 1 : 0);
    EXPECT_EQ(t.view->renderer.holdsKeptImage(), keeps);
    EXPECT_TRUE(after == before) << "the frame after showing again differs";
}

// A handler of the view's own frame that hides it (the window's first
// frame brings up another view) must not take the kept image away from
// commands of that frame still waiting to run; it goes once the frame ended.
TEST(CanvasFrame, HiddenByItsOwnFrameKeepsTheImageUntilTheFrameEnds)
{
    QTabWidget tabs;
    CanvasDoc t;
    for (int i = 0; i < 60; ++i)
        t.rect(QRectF((i % 10) * 18, (i / 10) * 14, 12, 9));
    ASSERT_TRUE(showInFirstOfTwoTabs(tabs, *t.view));
    ASSERT_FALSE(settledFrame(*t.view).isNull());
    ASSERT_NE(t.view->rhi(), nullptr);
    // The canvas suites run on OpenGL, the one backend that keeps an image.
    ASSERT_EQ(t.view->rhi()->backend(), QRhi::OpenGLES2);
    ASSERT_TRUE(t.view->renderer.holdsKeptImage());

    bool hidden = false;
    bool heldInFrame = false;
    const auto c = QObject::connect(t.view.get(), &Canvas2DView::framePainted, t.view.get(), [&] {
        if (hidden)
            return;
        hidden = true;
        tabs.setCurrentIndex(1);
        heldInFrame = t.view->renderer.holdsKeptImage();
    });
    const QImage frame = t.view->grabFramebuffer();
    QObject::disconnect(c);
    ASSERT_TRUE(hidden);
    EXPECT_FALSE(frame.isNull()) << "the frame that hid the view was not completed";
    EXPECT_TRUE(heldInFrame) << "the kept image went while its frame still used it";
    EXPECT_TRUE(test::waitUntil([&] { return !t.view->renderer.holdsKeptImage(); }))
        << "the hidden view kept its image after the frame";
}

// A whole redraw too large for one turn of the shown window is drawn over
// several: the event loop runs in between (a 0 ms timer posted by the first
// share fires before the painted frame), and the frame counts as painted once
// the records are whole, as a grab of the view, drawn in one go, shows them.
TEST(CanvasFrame, LargeRedrawLetsTheEventLoopRunBeforeItsPaintedFrame)
{
    QTabWidget tabs;
    CanvasDoc t;
    t.doc.beginBulkAdd();
    for (int i = 0; i < 1500; ++i)
        t.rect(QRectF((i % 50) * 9, (i / 50) * 9, 6, 6));
    t.doc.endBulkAdd();
    t.view->renderer.shareTrianglesMax = 400;
    int submitted = 0;
    int painted = 0;
    int paintedBeforeTimer = -1;
    QObject::connect(t.view.get(), &QRhiWidget::frameSubmitted, t.view.get(), [&] {
        if (submitted++ == 0)
            QTimer::singleShot(0, t.view.get(), [&] { paintedBeforeTimer = painted; });
    });
    QObject::connect(t.view.get(), &Canvas2DView::framePainted, t.view.get(), [&] { ++painted; });
    ASSERT_TRUE(showInFirstOfTwoTabs(tabs, *t.view));
    ASSERT_TRUE(t.view->frameVisibleContent());
    ASSERT_TRUE(test::waitUntil([&] { return painted > 0; }, 20000)) << "no painted frame";
    EXPECT_EQ(paintedBeforeTimer, 0) << "the first frame was painted in the turn it began";
    EXPECT_GT(submitted, 2);
    EXPECT_TRUE(t.view->renderer.frameWhole());
    const QImage shown = t.view->grabFramebuffer();
    EXPECT_TRUE(t.view->renderer.frameWhole()) << "a grab of the view came out unfinished";
    EXPECT_GT(pixelsOtherThan(shown, Qt::white), shown.width() * shown.height() / 20);
}

TEST(CanvasFrame, TenThousandObjectsRenderThroughTheCanvas)
{
    CanvasDoc t;
    // One bulk batch, as a file load delivers it.
    t.doc.beginBulkAdd();
    for (int i = 0; i < 10000; ++i) {
        const int col = i % 100;
        const int row = i / 100;
        if (i % 2)
            t.rect(QRectF(col * 30, row * 30, 20, 20));
        else
            t.line(QPointF(col * 30, row * 30), QPointF(col * 30 + 20, row * 30 + 20));
    }
    t.doc.endBulkAdd();
    ASSERT_EQ(t.view->viewProviders.size(), 10000);
    t.view->backgroundColor = Qt::white;
    t.view->resize(640, 480);
    ASSERT_TRUE(t.view->frameVisibleContent());
    QSignalSpy painted(t.view.get(), &Canvas2DView::framePainted);

    QImage img = t.view->grabFramebuffer();
    ASSERT_FALSE(img.isNull());
    ASSERT_EQ(painted.count(), 1);
    EXPECT_GT(painted.first().first().toLongLong(), 0);
    EXPECT_TRUE(t.view->renderer.isInitialized());
    // Deferred tiles take further frames; each is drawn without error.
    for (int i = 0; i < 50 && (t.view->renderer.moreFramesWanted || t.view->renderer.deferredTilesPending); ++i)
        img = t.view->grabFramebuffer();
    EXPECT_FALSE(t.view->renderer.deferredTilesPending);
    EXPECT_EQ(t.view->renderer.frameStats.renderables, 10000);
    // The content covers a good share of the view, the rest is background.
    const int ink = pixelsOtherThan(img, Qt::white);
    EXPECT_GT(ink, img.width() * img.height() / 20);
    EXPECT_LT(ink, img.width() * img.height());
}

TEST(CanvasFrame, OverlayIsDrawnExceptOnTheRenderHost)
{
    CanvasDoc t;
    t.view->backgroundColor = Qt::white;
    t.view->resize(200, 150);
    t.view->camera.viewportSize = QSizeF(200, 150);
    t.view->camera.center = QPointF(0, 0);
    t.view->camera.zoom = 1.0;
    // A window band over the left half.
    t.view->band().begin(QPointF(-90, -60), BandSelection::Replace);
    t.view->band().extendTo(QPointF(-10, 60));
    const QImage withBand = t.view->grabFramebuffer();
    ASSERT_FALSE(withBand.isNull());
    const QColor inside = withBand.pixelColor(55, 53);
    EXPECT_NE(inside, QColor(Qt::white));
    EXPECT_LT(inside.red(), inside.blue());

    // The offscreen render host draws neither grid nor overlay.
    t.view->offscreenRenderHost = true;
    const QImage host = t.view->grabFramebuffer();
    EXPECT_EQ(host.pixelColor(55, 53), QColor(Qt::white));
}

// A model's plan drawing comes when its triangles do, after the import that
// placed it: the view paints it then, not at the user's next click.
TEST(CanvasFrame, AModelWhoseTrianglesArriveLaterIsPaintedWithoutAClick)
{
    QTabWidget tabs;
    CanvasDoc t;
    auto model = std::make_unique<SceneObject3D>();
    model->setMeshAssetId(QStringLiteral("late-model-asset"));
    t.add(std::move(model));
    test::EventCounter paints(QEvent::Paint);
    t.view->installEventFilter(&paints);
    ASSERT_TRUE(showInFirstOfTwoTabs(tabs, *t.view));
    ASSERT_TRUE(test::waitUntil([&] { return paints.count > 0 && !t.view->renderer.moreFramesWanted
                                             && !t.view->renderer.deferredTilesPending; }));
    // Quiet: every frame asked for has been drawn.
    ASSERT_TRUE(test::waitPast(100));
    const int before = paints.count;

    Q_EMIT MeshSoupCache::instance()->soupReady(QStringLiteral("late-model-asset"));
    EXPECT_TRUE(test::waitUntil([&] { return paints.count > before; }, 5000)) << "no paint after the model came";
}
