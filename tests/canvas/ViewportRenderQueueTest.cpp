#include "canvas/ViewportRenderQueue.h"

#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ViewSourceInterfaces.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/paperwork/Viewport.h"
#include "storage/DocumentAssetStore.h"
#include "tests/support/WaitUntil.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

namespace {

// No canvas: a source whose renders succeed or fail as asked, counted, and
// which hands its consumers to the queue as the canvas does.
class FakeSource : public ViewportSourceCanvas
{
public:
    explicit FakeSource(ViewportRenderQueue &queue) : queue(queue) {}

    void registerViewportConsumer(ViewportViewProvider *p) override { queue.add(p, store); }
    void unregisterViewportConsumer(ViewportViewProvider *p) override { queue.remove(p); }
    void storeViewportRender(const UniqueId &, const ViewportRenderRecord &) override {}
    void forgetViewportRender(const UniqueId &) override {}
    void notifyViewportRenderOpportunity() override { queue.wake(); }
    QImage renderViewportImage(const QRectF &, const QSize &size, const QColor &) override
    {
        ++renders;
        if (!succeeds)
            return {};
        QImage image(size.isEmpty() ? QSize(4, 4) : size, QImage::Format_RGBA8888);
        image.fill(Qt::gray);
        return image;
    }
    ViewProvider *viewProviderFor(const DocumentObject *) const override { return nullptr; }
    Scene2DRenderer *sourceRenderer() const override { return &renderer; }
    DocumentObject *contentContainer() const override { return nullptr; }
    int widgetPixelWidth() const override { return 0; }

    ViewportRenderQueue &queue;
    DocumentAssetStore *store = nullptr;
    mutable Scene2DRenderer renderer;
    bool succeeds = true;
    int renders = 0;
};

struct Sheet
{
    Sheet() { registerDocumentTypes(); }

    ViewportViewProvider *consumer()
    {
        auto vp = std::make_unique<Viewport>();
        vp->setSourceKind(QStringLiteral("2d"));
        vp->setSourceScale(10.0);
        vp->setWidth(100.0);
        vp->setHeight(100.0);
        auto *v = static_cast<Viewport *>(doc.addObject(std::move(vp)));
        providers.push_back(std::make_unique<ViewportViewProvider>(v, &sheetRenderer, &source, nullptr));
        return providers.back().get();
    }

    ~Sheet() { providers.clear(); }

    Document doc;
    Scene2DRenderer sheetRenderer;
    ViewportRenderQueue queue;
    FakeSource source{queue};
    std::vector<std::unique_ptr<ViewportViewProvider>> providers;
};

} // namespace

// One dirty consumer a slice, each once a cycle; a consumer made clean
// leaves the next cycle empty and the retries at rest.
TEST(ViewportRenderQueue, RendersOneConsumerASliceAndEndsTheCycleClean)
{
    Sheet t;
    ViewportViewProvider *a = t.consumer();
    ViewportViewProvider *b = t.consumer();
    ASSERT_EQ(t.queue.consumers(), (QSet<ViewportViewProvider *>{a, b}));
    ASSERT_TRUE(a->isSourceDirty() && b->isSourceDirty());
    t.queue.restartCycle();
    t.queue.renderNextSlice();
    EXPECT_EQ(t.source.renders, 1);
    EXPECT_EQ(t.queue.renderedThisCycle().size(), 1);
    EXPECT_TRUE(t.queue.sliceTimer()->isActive()) << "the next slice was not armed";
    t.queue.renderNextSlice();
    EXPECT_EQ(t.source.renders, 2);
    EXPECT_FALSE(a->isSourceDirty());
    EXPECT_FALSE(b->isSourceDirty());
    t.queue.renderNextSlice();
    EXPECT_TRUE(t.queue.renderedThisCycle().isEmpty());
    EXPECT_FALSE(t.queue.retryPending());
    EXPECT_EQ(t.queue.retries(), 0);
    EXPECT_EQ(t.queue.renderAllNow(), 0) << "clean consumers rendered again";
}

// Renders that keep failing are retried a bounded number of times, then
// wait for the idle flush; a render that succeeds at last ends the retries.
TEST(ViewportRenderQueue, FailingRendersRetryABoundedNumberOfTimes)
{
    Sheet t;
    ViewportViewProvider *a = t.consumer();
    t.source.succeeds = false;
    EXPECT_EQ(t.queue.renderAllNow(), 64);
    t.queue.restartCycle();
    t.queue.wake();
    ASSERT_TRUE(test::waitUntil([&] { return t.queue.retries() == 10 && !t.queue.retryPending()
                                             && !t.queue.sliceTimer()->isActive(); }));
    EXPECT_TRUE(t.queue.idleFlushTimer()->isActive());
    EXPECT_TRUE(a->isSourceDirty());

    t.source.succeeds = true;
    t.queue.wake();
    ASSERT_TRUE(test::waitUntil([&] { return !a->isSourceDirty() && !t.queue.sliceTimer()->isActive(); }));
    t.queue.renderNextSlice();
    EXPECT_EQ(t.queue.retries(), 0);
}

// A change of the source dirties each consumer it touches; during a
// rebuild of the source every consumer goes dirty once, not per object.
TEST(ViewportRenderQueue, ARebuildDirtiesEveryConsumerOnce)
{
    Sheet t;
    ViewportViewProvider *a = t.consumer();
    ViewportViewProvider *b = t.consumer();
    t.queue.renderAllNow();
    ASSERT_FALSE(a->isSourceDirty() || b->isSourceDirty());
    t.queue.rebuildStarted();
    t.queue.sourceChanged(UniqueId(), true);
    EXPECT_TRUE(a->isSourceDirty() && b->isSourceDirty());
    t.queue.renderAllNow();
    t.queue.sourceChanged(UniqueId(), true);
    EXPECT_FALSE(a->isSourceDirty() || b->isSourceDirty()) << "the rebuild dirtied the consumers twice";
    t.queue.rebuildStarted();
    t.queue.sourceChanged(UniqueId(), true);
    EXPECT_TRUE(a->isSourceDirty() && b->isSourceDirty());
}

// A consumer going, or every consumer let go, stops the timers and leaves
// none behind.
TEST(ViewportRenderQueue, ConsumersGoingStopTheTimers)
{
    Sheet t;
    ViewportViewProvider *a = t.consumer();
    t.queue.wake();
    t.queue.armIdleFlush();
    ASSERT_TRUE(t.queue.sliceTimer()->isActive());
    t.providers.clear();
    EXPECT_TRUE(t.queue.isEmpty());
    EXPECT_FALSE(t.queue.sliceTimer()->isActive());
    EXPECT_FALSE(t.queue.idleFlushTimer()->isActive());
    t.queue.wake();
    EXPECT_FALSE(t.queue.sliceTimer()->isActive()) << "an empty queue woke";

    a = t.consumer();
    ASSERT_EQ(t.queue.consumers().size(), 1);
    t.queue.detachAll();
    EXPECT_TRUE(t.queue.isEmpty());
    a->markSourceDirty();
    a->renderNow();
    EXPECT_EQ(t.source.renders, 0) << "a let-go consumer still renders through the source";
}
