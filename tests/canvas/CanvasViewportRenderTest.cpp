#include "CanvasTestSupport.h"
#include "../support/WaitUntil.h"

#include "canvas/ViewportRenderQueue.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/ViewSourceInterfaces.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/Viewport.h"
#include "storage/DocumentAssetStore.h"

#include <QSignalSpy>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;

namespace {

// A model space shown by the hidden render host and a sheet with one
// viewport shown by a sheet canvas that renders through the host.
struct Sheets : CanvasDoc
{
    Sheets()
    {
        hostCanvas->offscreenRenderHost = true;
        host.setDocument(&doc);
        host.setContentContainer(space);
        host.setAssetStore(&store);
        paper = static_cast<PaperProperties *>(doc.addObject(std::make_unique<PaperProperties>()));
        sheetSpace = static_cast<GeneralSceneDescription *>(doc.addObject(std::make_unique<GeneralSceneDescription>()));
        sheetSpace->paperSetupLink().setLink(paper);
        sheet = std::make_unique<Canvas2DView>();
        sheet->setViewportSourceCanvas(&host);
        sheet->setDocument(&doc);
        sheet->setAssetStore(&store);
        sheet->setContentContainer(sheetSpace);
        auto vp = std::make_unique<Viewport>();
        vp->setSourceKind(QStringLiteral("2d"));
        vp->setSourceScale(10.0);
        viewport = add(std::move(vp), sheetSpace);
        processEvents();
    }

    ~Sheets()
    {
        sheet.reset();
        hostCanvas.reset();
    }

    ViewportRenderRecord recordShowing(const DocumentObject *o)
    {
        ViewportRenderRecord r;
        r.stateKey = QStringLiteral("k");
        r.sourceRect = QRectF(-1000, -1000, 2000, 2000);
        r.visible.insert(o->id().toString());
        QImage image(4, 4, QImage::Format_RGBA8888);
        image.fill(Qt::white);
        r.setImage(image);
        return r;
    }

    std::unique_ptr<Canvas2DView> hostCanvas = std::make_unique<Canvas2DView>();
    Canvas2DView &host = *hostCanvas;
    DocumentAssetStore store;
    PaperProperties *paper = nullptr;
    GeneralSceneDescription *sheetSpace = nullptr;
    std::unique_ptr<Canvas2DView> sheet;
    Viewport *viewport = nullptr;
};

} // namespace

TEST(CanvasViewportRender, SheetViewportsBecomeConsumersOfTheHost)
{
    Sheets t;
    auto *provider = qobject_cast<ViewportViewProvider *>(t.sheet->viewProviders.value(t.viewport->id()));
    ASSERT_TRUE(provider);
    EXPECT_TRUE(t.host.viewportRenders().consumers().contains(provider));
    EXPECT_TRUE(provider->isSourceDirty());
    // Without a GPU no frame can be grabbed: the consumer stays dirty and is
    // rendered once per synchronous pass.
    EXPECT_TRUE(t.host.renderViewportImage(QRectF(0, 0, 10, 10), QSize(8, 8), Qt::white).isNull());
    EXPECT_EQ(t.host.renderViewportsNow(), 64);

    // From a fresh cycle; slices the timers ran meanwhile are not looked at.
    t.host.viewportRenders().restartCycle();
    t.host.notifyViewportRenderOpportunity();
    EXPECT_TRUE(t.host.viewportRenders().sliceTimer()->isActive());
    EXPECT_FALSE(t.host.viewportRenders().idleFlushTimer()->isActive());
    t.host.viewportRenders().renderNextSlice();
    EXPECT_TRUE(t.host.viewportRenders().renderedThisCycle().contains(provider));
    // The cycle ends with the consumer still dirty: idle flush and a retry.
    t.host.viewportRenders().renderNextSlice();
    EXPECT_TRUE(t.host.viewportRenders().renderedThisCycle().isEmpty());
    EXPECT_TRUE(t.host.viewportRenders().idleFlushTimer()->isActive());
    EXPECT_TRUE(t.host.viewportRenders().retryPending());
    EXPECT_EQ(t.host.viewportRenders().retries(), 1);

    // A canvas that is no render host never renders offscreen.
    EXPECT_TRUE(t.sheet->renderViewportImage(QRectF(0, 0, 10, 10), QSize(8, 8), Qt::white).isNull());

    t.sheet.reset();
    EXPECT_TRUE(t.host.viewportRenders().consumers().isEmpty());
    EXPECT_FALSE(t.host.viewportRenders().sliceTimer()->isActive());
}

namespace {

// A 3D source whose captures succeed or fail as asked, counted per viewport.
class CountingCapture : public ViewportCapture3D
{
public:
    QImage capture(const Viewport *viewport, const QSize &size) override
    {
        captures[viewport] += 1;
        if (!succeeds)
            return {};
        QImage image(size.isEmpty() ? QSize(4, 4) : size, QImage::Format_RGBA8888);
        image.fill(Qt::gray);
        return image;
    }
    Viewport::ScopeSnapshot scopeSnapshot(const Viewport *) override { return {}; }
    bool succeeds = true;
    QHash<const Viewport *, int> captures;
};

Viewport *add3DViewport(VRO::test::SheetCanvasDoc &t)
{
    auto vp = std::make_unique<Viewport>();
    vp->setSourceKind(QStringLiteral("3d"));
    vp->setWidth(254.0);
    vp->setHeight(254.0);
    return t.add(std::move(vp), t.sheetSpace);
}

bool schedulerAtRest(Canvas2DView &host)
{
    return !host.viewportRenders().sliceTimer()->isActive() && !host.viewportRenders().retryPending();
}

} // namespace

// The slice scheduler renders one consumer per tick; a render that keeps
// failing is tried in the opening cycle and in ten retry cycles, then waits
// for the idle flush.
TEST(CanvasViewportRender, SlicesRenderOneConsumerEachAndRetryAFailingOneTenTimes)
{
    {
        SCOPED_TRACE("two consumers that render");
        VRO::test::SheetCanvasDoc t;
        CountingCapture capture;
        t.sheet->setViewportSource3D(&capture);
        Viewport *a = add3DViewport(t);
        Viewport *b = add3DViewport(t);
        ASSERT_TRUE(test::waitUntil([&] { return capture.captures.value(a) && capture.captures.value(b); }));
        ASSERT_TRUE(test::waitUntil([&] { return schedulerAtRest(t.host) && t.host.viewportRenders().renderedThisCycle().isEmpty(); }));
        EXPECT_EQ(capture.captures.value(a), 1);
        EXPECT_EQ(capture.captures.value(b), 1);
        EXPECT_EQ(t.host.viewportRenders().retries(), 0);
        EXPECT_FALSE(t.host.viewportRenders().idleFlushTimer()->isActive());
        EXPECT_EQ(t.host.renderViewportsNow(), 0);
    }
    {
        SCOPED_TRACE("a consumer whose render fails");
        VRO::test::SheetCanvasDoc t;
        CountingCapture capture;
        capture.succeeds = false;
        t.sheet->setViewportSource3D(&capture);
        Viewport *a = add3DViewport(t);
        ASSERT_TRUE(test::waitUntil([&] { return t.host.viewportRenders().retries() == 10 && schedulerAtRest(t.host); }));
        EXPECT_EQ(capture.captures.value(a), 11);
        // Nothing but the idle flush is left to start another cycle.
        EXPECT_TRUE(t.host.viewportRenders().idleFlushTimer()->isActive());
        EXPECT_TRUE(t.host.viewportRenders().renderedThisCycle().isEmpty());
        // The synchronous render tries it once per pass.
        EXPECT_EQ(t.host.renderViewportsNow(), 64);
        EXPECT_EQ(capture.captures.value(a), 11 + 64);
        // A render opportunity starts a cycle again, without a retry budget.
        t.host.notifyViewportRenderOpportunity();
        ASSERT_TRUE(test::waitUntil([&] { return capture.captures.value(a) == 76 && schedulerAtRest(t.host); }));
        EXPECT_EQ(t.host.viewportRenders().retries(), 10);
    }
}

// A capture lets the event loop run; the slice timer firing there must leave
// the cycle of the slice still rendering alone, or every render of a failing
// consumer would end its cycle and spend a retry at once.
TEST(CanvasViewportRender, ASliceTimerFiringWhileASliceRendersLeavesTheCycleAlone)
{
    VRO::test::SheetCanvasDoc t;
    struct NestedCapture : CountingCapture
    {
        QImage capture(const Viewport *viewport, const QSize &size) override
        {
            if (host && captures.value(viewport) == 0) {
                host->viewportRenders().sliceTimer()->start(0);
                fired = test::waitUntil([&] { return !host->viewportRenders().sliceTimer()->isActive(); });
                retryPendingInside = host->viewportRenders().retryPending();
                cycleOpenInside = !host->viewportRenders().renderedThisCycle().isEmpty();
            }
            return CountingCapture::capture(viewport, size);
        }
        Canvas2DView *host = nullptr;
        bool fired = false;
        bool retryPendingInside = true;
        bool cycleOpenInside = false;
    } capture;
    capture.succeeds = false;
    capture.host = &t.host;
    t.sheet->setViewportSource3D(&capture);
    Viewport *a = add3DViewport(t);
    ASSERT_TRUE(test::waitUntil([&] { return t.host.viewportRenders().retries() == 10 && schedulerAtRest(t.host); }));
    ASSERT_TRUE(capture.fired);
    EXPECT_FALSE(capture.retryPendingInside);
    EXPECT_TRUE(capture.cycleOpenInside);
    EXPECT_EQ(capture.captures.value(a), 11);
}

// A sheet canvas shown again finds its viewport's stored render: a render of
// the viewport as it is now is adopted without rendering, a stale one is
// dropped from the store and rendered afresh.
TEST(CanvasViewportRender, StoredRendersAreAdoptedAtRegistrationOrDropped)
{
    VRO::test::SheetCanvasDoc t;
    DocumentAssetStore store;
    t.host.setAssetStore(&store);
    t.sheet->setAssetStore(&store);
    CountingCapture capture;
    t.sheet->setViewportSource3D(&capture);
    Viewport *viewport = add3DViewport(t);
    const QString key = viewport->id().toString();
    ASSERT_TRUE(test::waitUntil([&] { return store.viewportRender(key) && schedulerAtRest(t.host); }));
    ASSERT_EQ(capture.captures.value(viewport), 1);

    const struct
    {
        const char *name;
        bool stale;
    } cases[] = {{"current render", false}, {"stale render", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = capture.captures.value(viewport);
        if (c.stale) {
            ViewportRenderRecord record = *store.viewportRender(key);
            record.stateKey = QStringLiteral("no longer the viewport's state");
            store.setViewportRender(key, record);
        }
        t.sheet.reset();
        ASSERT_TRUE(t.host.viewportRenders().consumers().isEmpty());
        t.sheet = std::make_unique<Canvas2DView>();
        t.sheet->setViewportSource3D(&capture);
        t.sheet->setViewportSourceCanvas(&t.host);
        t.sheet->setDocument(&t.doc);
        t.sheet->setAssetStore(&store);
        t.sheet->setContentContainer(t.sheetSpace);
        t.sheet->setPaperworkMode(true);
        auto *provider = qobject_cast<ViewportViewProvider *>(t.sheet->viewProviders.value(viewport->id()));
        ASSERT_TRUE(provider);
        ASSERT_TRUE(t.host.viewportRenders().consumers().contains(provider));
        if (!c.stale) {
            EXPECT_FALSE(provider->isSourceDirty());
            EXPECT_TRUE(provider->hasRender());
            EXPECT_FALSE(t.host.viewportRenders().idleFlushTimer()->isActive());
            processEvents();
            EXPECT_TRUE(schedulerAtRest(t.host));
            EXPECT_EQ(capture.captures.value(viewport), before);
        } else {
            EXPECT_TRUE(provider->isSourceDirty());
            EXPECT_EQ(store.viewportRender(key), nullptr);
            ASSERT_TRUE(test::waitUntil([&] { return store.viewportRender(key) && schedulerAtRest(t.host); }));
            EXPECT_EQ(capture.captures.value(viewport), before + 1);
            EXPECT_FALSE(provider->isSourceDirty());
        }
    }
    t.sheet->setAssetStore(nullptr);
    t.host.setAssetStore(nullptr);
}

TEST(CanvasViewportRender, ASheetsContentChangeWakesTheRenderHost)
{
    Sheets t;
    const struct
    {
        const char *name;
        bool paperwork;
        bool wakes;
    } cases[] = {{"sheet canvas", true, true}, {"canvas out of paperwork", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        t.sheet->setPaperworkMode(c.paperwork);
        processEvents();
        // The host is waiting for its idle flush.
        t.host.viewportRenders().sliceTimer()->stop();
        t.host.viewportRenders().idleFlushTimer()->start();
        QSignalSpy announced(t.sheet.get(), &Canvas2DView::contentChanged);
        t.sheet->scheduleContentChanged();
        // The host is woken before the change is announced.
        ASSERT_TRUE(test::waitUntil([&] { return announced.count() > 0; }, 5000));
        EXPECT_EQ(t.host.viewportRenders().sliceTimer()->isActive(), c.wakes);
        EXPECT_EQ(t.host.viewportRenders().idleFlushTimer()->isActive(), !c.wakes);
    }
    // Moving a viewport on the sheet is such a change.
    t.sheet->setPaperworkMode(true);
    processEvents();
    t.host.viewportRenders().sliceTimer()->stop();
    t.viewport->setSourceScale(20.0);
    EXPECT_TRUE(test::waitUntil([&] { return t.host.viewportRenders().sliceTimer()->isActive(); }, 5000));

    // A host gone first is not woken.
    t.hostCanvas.reset();
    QSignalSpy announced(t.sheet.get(), &Canvas2DView::contentChanged);
    t.sheet->scheduleContentChanged();
    EXPECT_TRUE(test::waitUntil([&] { return announced.count() > 0; }, 5000));
}

TEST(CanvasViewportRender, OnlyTheHostDropsStoredRendersOfUnshownViewports)
{
    Sheets t;
    RectangleObject *shown = t.rect(QRectF(0, 0, 10, 10));
    const QString unshownId = UniqueId().toString();
    struct Case
    {
        const char *name;
        Canvas2DView *canvas;
        bool dropped;
    };
    const Case cases[] = {{"sheet canvas", t.sheet.get(), false}, {"render host", &t.host, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.store.setViewportRender(unshownId, t.recordShowing(shown));
        c.canvas->notifyViewportSourceChanged(shown->id());
        EXPECT_EQ(t.store.viewportRender(unshownId) == nullptr, c.dropped);
    }
    // An unrelated change leaves the host's stored render alone.
    t.store.setViewportRender(unshownId, t.recordShowing(shown));
    RectangleObject *far = t.rect(QRectF(50000, 50000, 10, 10));
    t.host.notifyViewportSourceChanged(far->id());
    EXPECT_NE(t.store.viewportRender(unshownId), nullptr);
}

TEST(CanvasViewportRender, HostGoneFirstLeavesNoDanglingSource)
{
    auto t = std::make_unique<Sheets>();
    auto *provider = qobject_cast<ViewportViewProvider *>(t->sheet->viewProviders.value(t->viewport->id()));
    ASSERT_TRUE(provider);
    t->hostCanvas.reset();
    EXPECT_EQ(provider->sourceCanvas(), nullptr);
    provider->requestManualRender();
    // A viewport added after the host is gone gets no source either.
    auto vp = std::make_unique<Viewport>();
    Viewport *second = t->add(std::move(vp), t->sheetSpace);
    processEvents();
    auto *late = qobject_cast<ViewportViewProvider *>(t->sheet->viewProviders.value(second->id()));
    ASSERT_TRUE(late);
    EXPECT_EQ(late->sourceCanvas(), nullptr);
}

TEST(CanvasViewportRender, PagePreviewAndObjectThumbnails)
{
    CanvasDoc t;
    EXPECT_TRUE(t.view->renderPagePreview(200).isNull()); // no paper
    PaperProperties paper;
    paper.setCustomSize(420, 297);
    t.view->setPaperProperties(&paper);
    const QImage page = t.view->renderPagePreview(200);
    EXPECT_EQ(page.size(), QSize(200, 141));
    EXPECT_TRUE(t.view->renderPagePreview(0).isNull());
    t.view->setPaperProperties(nullptr);

    struct Case
    {
        const char *name;
        QRectF rect;
        int side;
    };
    const Case cases[] = {
        {"wide", QRectF(0, 0, 400, 100), 64},
        {"tall", QRectF(0, 0, 50, 300), 33},
        {"tiny side", QRectF(0, 0, 10, 10), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RectangleObject *r = t.rect(c.rect);
        r->appearance().fillColor.setValue(int(0xff0000ff));
        t.view->renderer.renderable(r->id(), false)->visible = true;
        const QImage thumb = t.view->renderObjectThumbnail(r, c.side);
        ASSERT_EQ(thumb.size(), QSize(c.side, c.side));
        // A margin of at least one white pixel on every side.
        for (int i = 0; i < c.side; ++i) {
            EXPECT_EQ(thumb.pixel(i, 0), qRgb(255, 255, 255));
            EXPECT_EQ(thumb.pixel(0, i), qRgb(255, 255, 255));
            EXPECT_EQ(thumb.pixel(i, c.side - 1), qRgb(255, 255, 255));
            EXPECT_EQ(thumb.pixel(c.side - 1, i), qRgb(255, 255, 255));
        }
        t.doc.removeObject(r->id());
    }
    EXPECT_TRUE(t.view->renderObjectThumbnail(nullptr, 64).isNull());
    RectangleObject *gone = t.rect(QRectF(0, 0, 10, 10));
    t.view->renderer.renderable(gone->id(), false)->visible = false;
    EXPECT_TRUE(t.view->renderObjectThumbnail(gone, 64).isNull());
    EXPECT_TRUE(t.view->renderObjectThumbnail(gone, 0).isNull());
}

// A thin object's raster sits in the middle of the thumbnail, also when the
// free space left over is an odd number of pixels.
TEST(CanvasViewportRender, ObjectThumbnailCentresAThinObject)
{
    CanvasDoc t;
    LineObject *line = t.line(QPointF(0, 0), QPointF(1000, 0));
    Renderable2D *record = t.view->renderer.renderable(line->id(), false);
    ASSERT_TRUE(record);
    record->visible = true;
    ASSERT_DOUBLE_EQ(record->worldBounds.width(), 1000.0);
    ASSERT_DOUBLE_EQ(record->worldBounds.height(), 0.0);
    const QImage thumb = t.view->renderObjectThumbnail(line, 64);
    ASSERT_EQ(thumb.size(), QSize(64, 64));
    // The 62 x 3 raster drawn at (1, 30.5) covers rows 31 to 33, so its ink
    // is centred on row 32; an offset cut to whole pixels puts it a row higher.
    double weight = 0.0;
    double moment = 0.0;
    int left = 64;
    int right = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double ink = 255.0 - qGray(thumb.pixel(x, y));
            if (ink <= 0.0)
                continue;
            weight += ink;
            moment += ink * (y + 0.5);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    ASSERT_GT(weight, 0.0);
    EXPECT_NEAR(moment / weight, 32.5, 0.25);
    EXPECT_GE(left, 1);
    EXPECT_LE(right, 62);
}
