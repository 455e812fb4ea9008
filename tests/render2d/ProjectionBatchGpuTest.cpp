// The plan's projection batch on a device: rebuilt whole again and again (a
// zoom that invalidates the tile grid does it), it holds one batch's memory:
// not the buffers it replaced, nor a copy of its uploads past the frame.
#include "BackendGpuTest.h"
#include "CanvasTestTarget.h"
#include "FixtureArt.h"

#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// A target and a renderer of its own, with the records put in it.
struct View
{
    CanvasTestTarget target;
    Scene2DRenderer renderer;
    std::vector<UniqueId> ids;
    ~View() { renderer.releaseResources(); }
    bool open(QRhi *rhi, const QSize &size)
    {
        if (!target.create(rhi, size))
            return false;
        renderer.initialize(rhi, target.renderPass(), 1);
        return renderer.isInitialized();
    }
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
    ASSERT_GT(renderer.projStrokeCount, 0);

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
    View spread, whole;
    for (View *v : {&spread, &whole}) {
        ASSERT_TRUE(v->open(m_rhi->rhi(), QSize(320, 240)));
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
    spread.renderer.projBake.setShareNs(0); // a record a frame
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

// A grid of edges alone: `cells` squared of them, 10 units apart.
std::shared_ptr<Payload> edgeGrid(int cells)
{
    auto p = std::make_shared<Payload>();
    p->segments.reserve(qsizetype(cells) * cells);
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            Payload::Segment s;
            s.x0 = float(x) * 10.0f;
            s.y0 = float(y) * 10.0f;
            s.x1 = s.x0 + 8.0f;
            s.y1 = s.y0 + 3.0f;
            s.z0 = float(x % 5) * 40.0f;
            s.z1 = float(y % 3) * 40.0f;
            s.width = 1.0f;
            s.color = Qt::black;
            p->segments.append(s);
        }
    }
    return p;
}

// A plan of thousands of fixtures holds a million edges in the batch: what
// the device keeps and what goes through the driver for each is what the
// plan costs, so an edge is held as its two ends, ink, width and depths,
// not as a ribbon of vertices and indices of its own.
TEST_P(ProjectionBatchGpu, AnEdgeTakesAFewDozenBytesOnTheDevice)
{
    View view;
    ASSERT_TRUE(view.open(m_rhi->rhi(), QSize(320, 240)));
    CanvasTestTarget &target = view.target;
    Scene2DRenderer &renderer = view.renderer;
    const int cells = 250;
    std::vector<UniqueId> &ids = view.ids;
    for (int k = 0; k < 2; ++k) {
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        r->projected = edgeGrid(1);
        r->projectedPlacement.dx = k * 3000.0;
        r->z = k;
        QPainterPath path;
        path.addRect(k * 3000.0, 0, 2500, 2500);
        r->setWorldPath(path);
        renderer.touch(id);
        ids.push_back(id);
    }
    // The view looks away from the edges, so that what the driver keeps for
    // drawing them does not count: the batch is built whole all the same.
    const auto camera = target.camera(QPointF(-1e6, -1e6), 320.0 / 5600.0);
    target.frame(renderer, camera);
    target.frame(renderer, camera);
    std::vector<std::shared_ptr<Payload>> grids;
    for (int k = 0; k < 2; ++k)
        grids.push_back(edgeGrid(cells));
    const qint64 edges = 2 * qint64(cells) * cells;
    const qint64 before = heapInUse();
    for (int k = 0; k < 2; ++k) {
        renderer.renderable(ids[size_t(k)], false)->projected = grids[size_t(k)];
        renderer.touch(ids[size_t(k)]);
    }
    target.frame(renderer, camera);
    const qint64 uploaded = renderer.frameStats.uploadBytes;
    ASSERT_GT(renderer.projStrokeCount, 0);
    EXPECT_LE(uploaded / edges, 48) << uploaded << " bytes uploaded for " << edges << " edges";
    // The device's own copy, where it lives in this process's heap: the
    // least of a few plain frames.
    if (m_rhi->rhi()->backend() == QRhi::OpenGLES2) {
        qint64 least = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 3; ++i) {
            target.frame(renderer, camera);
            least = std::min(least, heapInUse());
        }
        EXPECT_LE((least - before) / edges, 128) << (least - before) << " bytes held for " << edges << " edges";
    }
}

// Edges stand where their record puts them, as wide as they are drawn and in
// their own ink: along each axis, turned, and at several widths.
TEST_P(ProjectionBatchGpu, EdgesDrawAtTheirWidthAndInkWhereTheirRecordPutsThem)
{
    struct Case
    {
        double turn;  // the record's turn, in degrees
        float width;  // px
        QColor ink;
    };
    const Case cases[] = {
        {0.0, 1.0f, QColor(Qt::black)}, {0.0, 3.0f, QColor(200, 30, 30)}, {90.0, 5.0f, QColor(20, 40, 220)},
        {90.0, 2.0f, QColor(Qt::black)}, {180.0, 4.0f, QColor(0, 150, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "turn " << c.turn << ", width " << c.width);
        View view;
        ASSERT_TRUE(view.open(m_rhi->rhi(), QSize(200, 200)));
        Scene2DRenderer &renderer = view.renderer;
        // An edge along x from the record's origin, and a short one across
        // its far end, so that a turn of 180 degrees is told from none.
        auto p = std::make_shared<Payload>();
        Payload::Segment s;
        s.x1 = 800.0f;
        s.width = c.width;
        s.color = c.ink;
        p->segments.append(s);
        s.x0 = 800.0f;
        s.y0 = -200.0f;
        s.y1 = 200.0f;
        p->segments.append(s);
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        r->projected = p;
        r->isChrome = true;
        const double a = c.turn * M_PI / 180.0;
        // Half a pixel off the camera's centre: the edges run through pixel centres.
        r->projectedPlacement = {std::cos(a), std::sin(a), 5005.0, 7005.0, 0.0};
        QPainterPath path;
        path.addRect(3900, 5900, 2200, 2200);
        r->setWorldPath(path);
        renderer.touch(id);
        const auto camera = view.target.camera(QPointF(5000, 7000), 200.0 / 2000.0);
        const QImage out = view.target.frame(renderer, camera);
        ASSERT_FALSE(out.isNull());
        const QPointF mid = r->projectedPlacement.map(400.0, 0.0);
        const QPointF far = r->projectedPlacement.map(800.0, 150.0);
        auto pixel = [&](const QPointF &w) {
            const QPointF q = camera.worldToScreen(w);
            return QPoint(int(std::floor(q.x())), int(std::floor(q.y())));
        };
        const QPoint at = pixel(mid);
        const QPoint across = pixel(far);
        const bool alongX = std::abs(std::cos(a)) > 0.5;
        // Ink pixels on the line through the edge's middle, across it.
        int inked = 0;
        for (int k = -20; k <= 20; ++k) {
            const QPoint q = alongX ? QPoint(at.x(), at.y() + k) : QPoint(at.x() + k, at.y());
            if (QColor(out.pixel(q)).rgb() == c.ink.rgb())
                ++inked;
        }
        EXPECT_GE(inked, int(c.width) - 1);
        EXPECT_LE(inked, int(c.width) + 1);
        EXPECT_EQ(QColor(out.pixel(at)).rgb(), c.ink.rgb()) << "the middle of the edge";
        EXPECT_EQ(QColor(out.pixel(across)).rgb(), c.ink.rgb()) << "the edge across its far end";
        const QPoint beside = alongX ? QPoint(at.x(), at.y() + 12) : QPoint(at.x() + 12, at.y());
        EXPECT_EQ(QColor(out.pixel(beside)).rgb(), QColor(Qt::white).rgb()) << "beside the edge";
        const QPoint before = pixel(r->projectedPlacement.map(-150.0, 0.0));
        EXPECT_EQ(QColor(out.pixel(before)).rgb(), QColor(Qt::white).rgb()) << "behind the edge's start";
    }
}

// A record whose edges take a new ink, as many and at the same heights, is
// written again where it lies in the batch: the frame then equals one whose
// batch was built whole, and only that record shows the new ink.
TEST_P(ProjectionBatchGpu, EdgesWrittenAgainInPlaceDrawAsAWholeRebuild)
{
    auto edges = [](const QColor &ink) {
        auto p = std::make_shared<Payload>();
        for (int k = 0; k < 5; ++k) {
            Payload::Segment s;
            s.x0 = float(k) * 120.0f;
            s.y1 = 500.0f;
            s.x1 = s.x0 + 60.0f;
            s.z0 = s.z1 = float(k) * 10.0f;
            s.width = 3.0f;
            s.color = ink;
            p->segments.append(s);
        }
        return p;
    };
    View patched, whole;
    for (View *v : {&patched, &whole}) {
        ASSERT_TRUE(v->open(m_rhi->rhi(), QSize(240, 160)));
        for (int k = 0; k < 3; ++k) {
            const UniqueId id;
            Renderable2D *r = v->renderer.renderable(id, true);
            r->projected = edges(QColor(20, 20, 20));
            r->isChrome = true;
            r->projectedPlacement.dx = k * 800.0;
            r->z = k;
            QPainterPath path;
            path.addRect(k * 800.0, 0, 600, 500);
            r->setWorldPath(path);
            v->renderer.touch(id);
            v->ids.push_back(id);
        }
    }
    const auto camera = patched.target.camera(QPointF(1100, 250), 240.0 / 2400.0);
    ASSERT_FALSE(patched.target.frame(patched.renderer, camera).isNull());
    const QColor ink(230, 40, 40);
    for (View *v : {&patched, &whole}) {
        v->renderer.renderable(v->ids[1], false)->projected = edges(ink);
        v->renderer.touch(v->ids[1]);
    }
    patched.renderer.frameStats = {};
    const QImage afterPatch = patched.target.frame(patched.renderer, camera);
    EXPECT_EQ(patched.renderer.frameStats.inPlacePatches, 1);
    const QImage rebuilt = whole.target.frame(whole.renderer, camera);
    ASSERT_FALSE(afterPatch.isNull());
    ASSERT_FALSE(rebuilt.isNull());
    EXPECT_EQ(VRO::test::differingPixels(afterPatch, rebuilt), 0);
    int inked[3] = {0, 0, 0};
    for (int y = 0; y < afterPatch.height(); ++y) {
        for (int x = 0; x < afterPatch.width(); ++x) {
            if (QColor(afterPatch.pixel(x, y)).rgb() == ink.rgb())
                ++inked[std::clamp(int(x / 80), 0, 2)];
        }
    }
    EXPECT_EQ(inked[0], 0);
    EXPECT_GT(inked[1], 20);
    EXPECT_EQ(inked[2], 0);
}

// A rig of fixtures whose lenses a whole view shows a pixel or two across
// draws those lenses as their boxes: a fraction of the triangles, the same
// picture to the eye. Zoomed in until each lens is a few pixels across, the
// view draws every part's own art again, exactly as with the boxes off.
TEST_P(ProjectionBatchGpu, PartsAFewPixelsAcrossDrawAsBoxesUntilZoomedIn)
{
    constexpr int kSide = 12;
    constexpr float kBody = 400.0f, kLens = 30.0f, kPitch = 1000.0f;
    const double lensSpan = std::hypot(2.0 * kLens, 2.0 * kLens);
    const auto art = VRO::test::fixtureArt(kBody, 4, kLens);
    View boxes, whole;
    whole.renderer.projTinyPartsAsBoxes = false;
    for (View *v : {&boxes, &whole}) {
        ASSERT_TRUE(v->open(m_rhi->rhi(), QSize(240, 240)));
        for (int k = 0; k < kSide * kSide; ++k) {
            const UniqueId id;
            Renderable2D *r = v->renderer.renderable(id, true);
            r->projected = art;
            r->projectedPlacement.dx = (k % kSide) * kPitch;
            r->projectedPlacement.dy = (k / kSide) * kPitch;
            r->z = k;
            QPainterPath path;
            path.addRect(r->projectedPlacement.dx, r->projectedPlacement.dy, kBody, kBody);
            r->setWorldPath(path);
            v->renderer.touch(id);
        }
    }
    auto trianglesOf = [](const Scene2DRenderer &r) {
        return r.frameStats.categories[Scene2DRenderer::ProjectionInk].triangles
            + r.frameStats.categories[Scene2DRenderer::ProjectionDepthPrepass].triangles;
    };
    auto inked = [](const QImage &img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x)
                n += QColor(img.pixel(x, y)).rgb() != QColor(Qt::white).rgb() ? 1 : 0;
        }
        return n;
    };
    // Pixels whose ink differs plainly, more than a quarter of full scale.
    auto plainlyDiffering = [](const QImage &a, const QImage &b) {
        int n = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                n += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q))})
                        > 64
                    ? 1
                    : 0;
            }
        }
        return n;
    };
    struct Case
    {
        double lensPx; // a lens's box diagonal on screen
        bool asBoxes;
    };
    const Case cases[] = {{0.8, true}, {1.5, true}, {3.0, false}, {4.0, false}, {12.0, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "lens " << c.lensPx << " px across");
        const double zoom = c.lensPx / lensSpan;
        const QPointF centre(kSide * kPitch / 2.0, kSide * kPitch / 2.0);
        const auto camera = boxes.target.camera(centre, zoom);
        boxes.renderer.frameStats = {};
        whole.renderer.frameStats = {};
        const QImage got = boxes.target.frame(boxes.renderer, camera);
        const QImage want = whole.target.frame(whole.renderer, camera);
        ASSERT_FALSE(got.isNull());
        ASSERT_FALSE(want.isNull());
        const qint64 drawn = trianglesOf(boxes.renderer), full = trianglesOf(whole.renderer);
        ASSERT_GT(full, 0);
        if (!c.asBoxes) {
            EXPECT_EQ(drawn, full);
            EXPECT_EQ(VRO::test::differingPixels(got, want), 0);
            continue;
        }
        EXPECT_LT(drawn * 4, full) << drawn << " of " << full << " triangles";
        const int ink = inked(want);
        ASSERT_GT(ink, 0);
        EXPECT_NEAR(inked(got), ink, ink / 5);
        EXPECT_LT(plainlyDiffering(got, want), ink / 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, ProjectionBatchGpu, testing::Values("opengl", "vulkan"),
                         VRO::test::backendName);

} // namespace
