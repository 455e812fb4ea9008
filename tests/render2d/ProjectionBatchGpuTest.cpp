// The plan's projection batch on a device: rebuilt whole again and again (a
// zoom that invalidates the tile grid does it), it holds one batch's memory:
// not the buffers it replaced, nor a copy of its uploads past the frame.
#include "BackendGpuTest.h"
#include "CanvasTestTarget.h"

#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "support/SystemHeap.h"

#ifdef VRO_HEAP_BY_SANITIZER
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
using VRO::test::CanvasTestTarget;
using Payload = VRO::Renderable2D::ProjectedGeometry;

namespace {

// Bytes the process holds from the allocator now (the drivers of the test
// platform keep their buffers there too).
qint64 heapInUse()
{
#ifdef VRO_HEAP_BY_SANITIZER
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
#endif
}

// A grid of projected quads with an edge each: `cells` squared of them.
std::shared_ptr<Payload> projectedGrid(int cells)
{
    auto p = std::make_shared<Payload>();
    p->fillColor = QColor(90, 120, 160);
    p->faceVertices.reserve(qsizetype(cells) * cells * 4);
    p->faceIndices.reserve(qsizetype(cells) * cells * 6);
    p->segments.reserve(qsizetype(cells) * cells);
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            const float x0 = float(x) * 10.0f, y0 = float(y) * 10.0f, h = float((x + y) % 7) * 100.0f;
            const quint32 b = quint32(p->faceVertices.size());
            p->faceVertices.append({x0, y0, h});
            p->faceVertices.append({x0 + 8.0f, y0, h});
            p->faceVertices.append({x0 + 8.0f, y0 + 8.0f, h});
            p->faceVertices.append({x0, y0 + 8.0f, h});
            for (quint32 i : {b, b + 1, b + 2, b, b + 2, b + 3})
                p->faceIndices.append(i);
            Payload::Segment s;
            s.x0 = x0;
            s.y0 = y0;
            s.x1 = x0 + 8.0f;
            s.y1 = y0 + 8.0f;
            s.z0 = s.z1 = h;
            s.width = 1.0f;
            s.color = Qt::black;
            p->segments.append(s);
        }
    }
    return p;
}

class ProjectionBatchGpu : public VRO::test::BackendGpuTest
{
};

TEST_P(ProjectionBatchGpu, FullRebuildsHoldOneBatchOfMemory)
{
    CanvasTestTarget target;
    ASSERT_TRUE(target.create(m_rhi->rhi(), QSize(320, 240)));
    Scene2DRenderer renderer;
    renderer.initialize(m_rhi->rhi(), target.renderPass(), 1);
    ASSERT_TRUE(renderer.isInitialized());
    // Two records, so the batch is laid out as a plan's is, record by record.
    for (int k = 0; k < 2; ++k) {
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        r->projected = projectedGrid(220);
        r->z = k;
        QPainterPath path;
        path.addRect(0, 0, 2200, 2200);
        r->setWorldPath(path);
        renderer.touch(id);
    }
    const auto camera = target.camera(QPointF(1100, 1100), 320.0 / 2400.0);
    target.frame(renderer, camera);
    renderer.projDirtyAll = true;
    target.frame(renderer, camera);
    const qint64 batchBytes = renderer.frameStats.uploadBytes;
    ASSERT_GT(renderer.projFillIndexCount, 0);
    ASSERT_GT(renderer.projStrokeIndexCount, 0);

    // Each rebuild frame leaves less than half a batch behind it:
    // neither the buffers it replaced nor its own copy of what it uploaded.
    // (Vulkan keeps a staging copy of a buffer that is written again, for
    // each frame in flight, by design: there only the whole run is bounded.)
    // A frame read back first leaves the device done with the buffers; the
    // rebuild's own frame is not read back, as a window's is not, and looks
    // away from the batch, so the driver's scratch for drawing it stays small.
    const bool openGL = m_rhi->rhi()->backend() == QRhi::OpenGLES2;
    const auto away = target.camera(QPointF(-1e6, -1e6), 320.0 / 2400.0);
    for (int i = 0; openGL && i < 6; ++i) {
        target.frame(renderer, away);
        const qint64 before = heapInUse();
        renderer.projDirtyAll = true;
        target.frame(renderer, away, false);
        ASSERT_GT(renderer.frameStats.uploadBytes, batchBytes / 2) << "rebuild " << i;
        const qint64 after = heapInUse();
        EXPECT_LT(after - before, batchBytes / 2) << "rebuild " << i << "; one batch uploads " << batchBytes << " bytes";
    }
    // And a dozen of them hold what one does: kept rebuild by rebuild, they
    // would hold a dozen batches more. The driver's scratch comes and goes
    // from frame to frame, so each side is the least of three plain frames.
    const auto leastOverFrames = [&] {
        qint64 least = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 3; ++i) {
            target.frame(renderer, camera);
            least = std::min(least, heapInUse());
        }
        return least;
    };
    for (int i = 0; i < 3; ++i) {
        renderer.projDirtyAll = true;
        target.frame(renderer, camera);
    }
    const qint64 settled = leastOverFrames();
    for (int i = 0; i < 12; ++i) {
        renderer.projDirtyAll = true;
        target.frame(renderer, camera);
    }
    EXPECT_LT(leastOverFrames() - settled, batchBytes) << "one batch uploads " << batchBytes << " bytes";
    renderer.releaseResources();
}

// Baked a record a frame, the batch is not drawn until it is whole; then the
// frame equals the one whose batch was baked in one go, also when a record
// changed while the bake was spread.
TEST_P(ProjectionBatchGpu, BakeSpreadOverFramesEndsAsTheOneGoFrame)
{
    struct View
    {
        CanvasTestTarget target;
        Scene2DRenderer renderer;
        std::vector<UniqueId> ids;
        ~View() { renderer.releaseResources(); }
    };
    View spread, whole;
    for (View *v : {&spread, &whole}) {
        ASSERT_TRUE(v->target.create(m_rhi->rhi(), QSize(320, 240)));
        v->renderer.initialize(m_rhi->rhi(), v->target.renderPass(), 1);
        ASSERT_TRUE(v->renderer.isInitialized());
        for (int k = 0; k < 6; ++k) {
            const UniqueId id;
            Renderable2D *r = v->renderer.renderable(id, true);
            r->projected = projectedGrid(12);
            r->projectedPlacement.dx = (k % 3) * 700.0;
            r->projectedPlacement.dy = (k / 3) * 700.0;
            r->z = k;
            QPainterPath path;
            path.addRect((k % 3) * 700.0, (k / 3) * 700.0, 120, 120);
            r->setWorldPath(path);
            v->renderer.touch(id);
            v->ids.push_back(id);
        }
    }
    spread.renderer.spreadWholeRedraws = true;
    spread.renderer.bakeShareNs = 0; // a record a frame
    const auto camera = spread.target.camera(QPointF(900, 500), 320.0 / 2200.0);
    auto finish = [&](int &unfinished) {
        QImage image;
        for (int i = 0; i < 100; ++i) {
            image = spread.target.frame(spread.renderer, camera);
            if (spread.renderer.frameWhole())
                return image;
            ++unfinished;
            EXPECT_EQ(spread.renderer.projFillIndexCount, 0) << "part of the batch was drawn";
            EXPECT_TRUE(spread.renderer.moreFramesWanted);
        }
        return QImage();
    };
    int unfinished = 0;
    const QImage done = finish(unfinished);
    ASSERT_FALSE(done.isNull()) << "the bake never finished";
    EXPECT_GE(unfinished, 5);
    const QImage oneGo = whole.target.frame(whole.renderer, camera);
    ASSERT_FALSE(oneGo.isNull());
    EXPECT_GT(spread.renderer.projFillIndexCount, 0);
    EXPECT_EQ(spread.renderer.projFillIndexCount, whole.renderer.projFillIndexCount);
    EXPECT_EQ(VRO::test::differingPixels(done, oneGo), 0);

    // A record given new geometry half way: baked again from the start.
    spread.renderer.projDirtyAll = true;
    for (int i = 0; i < 3; ++i)
        spread.target.frame(spread.renderer, camera);
    ASSERT_FALSE(spread.renderer.frameWhole());
    for (View *v : {&spread, &whole}) {
        v->renderer.renderable(v->ids[4], false)->projected = projectedGrid(6);
        v->renderer.touch(v->ids[4]);
    }
    unfinished = 0;
    const QImage changed = finish(unfinished);
    ASSERT_FALSE(changed.isNull());
    EXPECT_EQ(VRO::test::differingPixels(changed, whole.target.frame(whole.renderer, camera)), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, ProjectionBatchGpu, testing::Values("opengl", "vulkan"),
                         VRO::test::backendName);

} // namespace
