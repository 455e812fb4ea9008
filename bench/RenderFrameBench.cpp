// Whole frames of the 2D render core on a real device (OpenGL; under Xvfb
// that is Mesa's llvmpipe): the first frame's full tile bake of a mixed
// scene, the next frame after one edit, spatial-index point queries, CPU
// rasterisation of an export image and the whole redraw of a rig's plan.
#include "platform/rhi/OffscreenRhi.h"
#include "platform/rhi/Rhi.h"
#include "platform/rhi/SurfaceFormat.h"
#include "render2d/Scene2DRenderer.h"
#include "tests/render2d/FixtureArt.h"
#include "tests/render2d/ReferenceScene.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainterPath>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using VRO::CanvasCamera;
using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
using VRO::platform::OffscreenRhi;

namespace {

constexpr double kPitch = 1500.0;

// OpenGL needs a GUI application; benchmark_main owns main().
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "RenderFrameBench";
    static char *argv[] = {name, nullptr};
    static const bool formatSet = [] {
        VRO::platform::installDefaultSurfaceFormat();
        return true;
    }();
    static QGuiApplication app(argc, argv);
    (void)formatSet;
}

// Lines, rectangles, circles and curved paths on a square grid, a tenth of
// them translucent, with several z levels.
void addMixedRecords(Scene2DRenderer &s, int count, std::vector<UniqueId> *ids)
{
    const int side = int(std::ceil(std::sqrt(double(count))));
    s.beginBulkIndex();
    for (int i = 0; i < count; ++i) {
        const UniqueId id;
        Renderable2D *r = s.renderable(id, true);
        const double x = (i % side) * kPitch;
        const double y = (i / side) * kPitch;
        QPainterPath p;
        r->fillKind = Renderable2D::FillSolid;
        switch (i % 4) {
        case 0:
            p.moveTo(x, y);
            p.lineTo(x + 1000, y + 600);
            r->fillKind = Renderable2D::FillNone;
            break;
        case 1:
            p.addRect(QRectF(x, y, 1000, 700));
            break;
        case 2:
            p.addEllipse(QRectF(x, y, 900, 900));
            break;
        default:
            p.moveTo(x, y);
            p.lineTo(x + 800, y + 100);
            p.cubicTo(x + 1100, y + 400, x + 900, y + 900, x + 400, y + 1000);
            p.lineTo(x + 100, y + 600);
            p.closeSubpath();
            break;
        }
        r->setWorldPath(p);
        r->fillColor = QColor::fromHsv(i % 360, 180, 200, i % 10 == 0 ? 128 : 255);
        r->hasStroke = true;
        r->strokeColor = Qt::black;
        r->strokeWidthPx = 1.0 + i % 3;
        r->z = i % 7;
        s.touch(id);
        if (ids)
            ids->push_back(id);
    }
    s.endBulkIndex();
}

QRectF sceneRect(int count)
{
    const double side = std::ceil(std::sqrt(double(count)));
    return QRectF(0, 0, side * kPitch, side * kPitch);
}

// A renderer drawing into an offscreen colour + depth/stencil target.
struct FrameRig
{
    std::unique_ptr<OffscreenRhi> device;
    std::unique_ptr<QRhiTexture> color;
    std::unique_ptr<QRhiRenderBuffer> depthStencil;
    std::unique_ptr<QRhiTextureRenderTarget> target;
    std::unique_ptr<QRhiRenderPassDescriptor> pass;
    std::unique_ptr<QRhiRenderBuffer> multisampled;
    Scene2DRenderer renderer;
    QSize size{1280, 800};
    int samples = 1; // the canvas draws with 4

    bool create()
    {
        ensureApplication();
        device = OffscreenRhi::create(OffscreenRhi::Backend::OpenGL);
        if (!device)
            return false;
        QRhi *rhi = device->rhi();
        color.reset(rhi->newTexture(QRhiTexture::RGBA8, size, 1, QRhiTexture::RenderTarget));
        depthStencil.reset(rhi->newRenderBuffer(QRhiRenderBuffer::DepthStencil, size, samples));
        if (!color->create() || !depthStencil->create())
            return false;
        QRhiColorAttachment attachment(color.get());
        if (samples > 1) {
            multisampled.reset(rhi->newRenderBuffer(QRhiRenderBuffer::Color, size, samples, {}, QRhiTexture::RGBA8));
            if (!multisampled->create())
                return false;
            attachment = QRhiColorAttachment(multisampled.get());
            attachment.setResolveTexture(color.get());
        }
        QRhiTextureRenderTargetDescription desc{attachment};
        desc.setDepthStencilBuffer(depthStencil.get());
        target.reset(rhi->newTextureRenderTarget(desc));
        pass.reset(target->newCompatibleRenderPassDescriptor());
        target->setRenderPassDescriptor(pass.get());
        if (!target->create())
            return false;
        renderer.initialize(rhi, pass.get(), samples);
        return renderer.isInitialized();
    }

    ~FrameRig()
    {
        renderer.releaseResources();
        renderer.clear();
    }

    CanvasCamera camera(const QRectF &world) const
    {
        CanvasCamera c;
        c.viewportSize = QSizeF(size);
        c.center = world.center();
        c.zoom = std::min(size.width() / world.width(), size.height() / world.height());
        return c;
    }

    void frame(const CanvasCamera &camera)
    {
        QRhiCommandBuffer *cb = nullptr;
        if (device->rhi()->beginOffscreenFrame(&cb) != QRhi::FrameOpSuccess)
            return;
        renderer.render(cb, target.get(), camera, Qt::white, size, 1.0, {}, {});
        device->rhi()->endOffscreenFrame();
    }
};

// The first frame of a freshly loaded plot: tessellation, the full tile
// bake (parallel on the global thread pool, range(1) threads) and the
// uploads, with the whole scene in view. Reported as records per second.
void BM_FirstFrameFullBake(benchmark::State &state)
{
    FrameRig rig;
    if (!rig.create()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const int count = int(state.range(0));
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threadsBefore = pool->maxThreadCount();
    pool->setMaxThreadCount(int(state.range(1)));
    addMixedRecords(rig.renderer, count, nullptr);
    const CanvasCamera camera = rig.camera(sceneRect(count));
    double bakeNs = 0.0;
    double tessNs = 0.0;
    double cpuNs = 0.0;
    double wallNs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.renderer.releaseTiles();
        rig.renderer.tilesNeedFullRebuild = true;
        for (Renderable2D *r : std::as_const(rig.renderer.records))
            r->geometryDirty = true;
        state.ResumeTiming();
        QElapsedTimer wall;
        wall.start();
        rig.frame(camera);
        wallNs += double(wall.nsecsElapsed());
        bakeNs += double(rig.renderer.frameStats.tileRebuildNs);
        tessNs += double(rig.renderer.frameStats.tessellateNs);
        cpuNs += double(rig.renderer.frameStats.cpuTotalNs);
    }
    pool->setMaxThreadCount(threadsBefore);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["threads"] = double(state.range(1));
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["bake_ms"] = bakeNs / 1e6 / n;
    state.counters["tess_ms"] = tessNs / 1e6 / n;
    // What the frame spends after the renderer has recorded it: the driver
    // drawing every tile.
    state.counters["driver_ms"] = (wallNs - cpuNs) / 1e6 / n;
    state.counters["tiles"] = double(rig.renderer.tiles.size());
    state.counters["upload_MB"] = double(rig.renderer.frameStats.uploadBytes) / 1e6;
    qint64 fillTriangles = 0;
    qint64 strokeTriangles = 0;
    for (const VRO::Tile &t : std::as_const(rig.renderer.tiles)) {
        fillTriangles += t.fillIndexCount / 3;
        strokeTriangles += t.strokeIndexCount / 3;
    }
    state.counters["fill_Mtri"] = double(fillTriangles) / 1e6;
    state.counters["stroke_Mtri"] = double(strokeTriangles) / 1e6;
    // The curve level the whole-plan view bakes at.
    state.counters["curve_level"] = double(rig.renderer.frameStats.curveLevel);
}
BENCHMARK(BM_FirstFrameFullBake)
    ->Args({100000, 1})
    ->Args({100000, QThread::idealThreadCount()})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frame after one edit in a plot of range(0) records, viewed at a
// working zoom (about 40 × 25 records on screen) at 1920 × 1080, range(3)
// samples a pixel (the canvas draws with 4). range(1) =
// 0: a restyle (partial rebuild of the record's tile); 1: a small move within
// its tile (in-place patch); 2: no edit, the baseline cost of drawing the
// view. range(2) = 1 draws every frame whole, as without the kept image.
void BM_NextFrameAfterOneEdit(benchmark::State &state)
{
    FrameRig rig;
    rig.size = QSize(1920, 1080);
    rig.renderer.ensureKnobs();
    rig.renderer.knobNoKeptImage = state.range(2) != 0;
    // As the canvas: the renderer resolves its own samples where it keeps
    // its image, else the target takes them.
    rig.renderer.selfResolveSamples = int(state.range(3));
    rig.samples = Scene2DRenderer::targetSamplesFor(int(state.range(3)), true, !rig.renderer.knobNoKeptImage);
    if (!rig.create()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const int count = int(state.range(0));
    std::vector<UniqueId> ids;
    addMixedRecords(rig.renderer, count, &ids);
    const QRectF all = sceneRect(count);
    const QRectF view(all.center() - QPointF(30000, 18750), QSizeF(60000, 37500));
    const CanvasCamera camera = rig.camera(view);
    rig.frame(camera);
    for (int i = 0; i < 200 && rig.renderer.deferredTilesPending; ++i)
        rig.frame(camera);
    // An edited record in the middle of the view (the nearest one: the
    // centre may fall between records).
    const QList<UniqueId> hit =
        rig.renderer.spatialIndex.query(QRectF(view.center() - QPointF(1500, 1500), QSizeF(3000, 3000)));
    const UniqueId target = hit.isEmpty() ? ids[size_t(count / 2)] : hit.front();
    Renderable2D *r = rig.renderer.renderable(target, false);
    const int edit = int(state.range(1));
    double dx = 10.0;
    double rendererNs = 0.0;
    double driverNs = 0.0;
    qint64 patches = 0;
    qint64 partials = 0;
    qint64 keptFull = 0;
    qint64 keptTiles = 0;
    for (auto _ : state) {
        if (edit == 1) {
            rig.renderer.transformRenderables({target}, QTransform::fromTranslate(dx, 0));
            dx = -dx;
        } else if (edit == 0) {
            r->fillColor = r->fillColor == QColor(Qt::green) ? QColor(Qt::blue) : QColor(Qt::green);
            rig.renderer.touch(target);
        }
        rig.frame(camera);
        rendererNs += double(rig.renderer.frameStats.cpuTotalNs);
        driverNs += double(rig.renderer.frameStats.earlyDriverNs);
        patches += rig.renderer.frameStats.inPlacePatches;
        partials += rig.renderer.frameStats.partialRebuild;
        keptFull += rig.renderer.frameStats.keptImageFull;
        keptTiles += rig.renderer.frameStats.keptImageTiles;
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["render_cpu_ms"] = rendererNs / 1e6 / n;
    state.counters["early_driver_ms"] = driverNs / 1e6 / n;
    state.counters["in_place"] = double(patches) / n;
    state.counters["partial"] = double(partials) / n;
    state.counters["visible_tiles"] = double(rig.renderer.frameStats.visibleTileCount);
    state.counters["kept_full"] = double(keptFull) / n;
    state.counters["tiles_redrawn"] = double(keptTiles) / n;
    state.counters["target_samples"] = double(rig.samples);
}
BENCHMARK(BM_NextFrameAfterOneEdit)
    ->ArgsProduct({{10000}, {0, 1}, {0, 1}, {1}})
    ->ArgsProduct({{100000}, {0, 1, 2}, {0, 1}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SpatialIndexPointQuery(benchmark::State &state)
{
    Scene2DRenderer s;
    const int count = int(state.range(0));
    addMixedRecords(s, count, nullptr);
    const QRectF all = sceneRect(count);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(all.left(), all.right());
    std::uniform_real_distribution<double> uy(all.top(), all.bottom());
    std::vector<QPointF> points(4096);
    for (QPointF &p : points)
        p = QPointF(ux(rng), uy(rng));
    size_t i = 0;
    qint64 found = 0;
    for (auto _ : state) {
        const QList<UniqueId> hits = s.spatialIndex.queryPoint(points[i++ & 4095]);
        found += hits.size();
        benchmark::DoNotOptimize(hits.constData());
    }
    state.counters["hits_per_query"] = double(found) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_SpatialIndexPointQuery)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The records as an SVG document of the same size, for the comparison with
// librsvg (bench/raster_vs_librsvg.sh).
void writeSvg(const Scene2DRenderer &s, const QRectF &world, const QSize &size, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream out(&file);
    const double scale = size.height() / world.height();
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size.width() << "\" height=\"" << size.height()
        << "\" viewBox=\"" << world.x() << ' ' << world.y() << ' ' << world.width() << ' ' << world.height()
        << "\">\n<rect x=\"" << world.x() << "\" y=\"" << world.y() << "\" width=\"" << world.width()
        << "\" height=\"" << world.height() << "\" fill=\"white\"/>\n";
    std::vector<const Renderable2D *> ordered(s.records.cbegin(), s.records.cend());
    std::sort(ordered.begin(), ordered.end(), [](const Renderable2D *a, const Renderable2D *b) {
        return a->z != b->z ? a->z < b->z : a->sequence < b->sequence;
    });
    for (const Renderable2D *r : ordered) {
        out << "<path d=\"";
        const QPainterPath p = r->hitPath();
        // A subpath that ends where it starts is closed here, and joined
        // there; SVG joins only what Z closes.
        QPointF start;
        auto closeIfBack = [&](int end) {
            if (end > 0 && p.elementAt(end - 1).type != QPainterPath::MoveToElement
                && QPointF(p.elementAt(end - 1)) == start)
                out << 'Z';
        };
        for (int i = 0; i < p.elementCount(); ++i) {
            const QPainterPath::Element e = p.elementAt(i);
            if (e.type == QPainterPath::MoveToElement) {
                closeIfBack(i);
                start = QPointF(e);
                out << 'M' << e.x << ' ' << e.y;
            } else if (e.type == QPainterPath::LineToElement) {
                out << 'L' << e.x << ' ' << e.y;
            } else if (e.type == QPainterPath::CurveToElement) {
                out << 'C' << e.x << ' ' << e.y;
            } else {
                out << ' ' << e.x << ' ' << e.y;
            }
        }
        closeIfBack(p.elementCount());
        out << "\" fill=\"";
        if (r->fillKind == Renderable2D::FillSolid)
            out << r->fillColor.name() << "\" fill-opacity=\"" << r->fillColor.alphaF() << "\"";
        else
            out << "none\"";
        if (r->hasStroke)
            out << " stroke=\"" << r->strokeColor.name() << "\" stroke-width=\"" << r->strokeWidthPx / scale
                << "\" stroke-linejoin=\"round\"";
        out << "/>\n";
    }
    out << "</svg>\n";
}

// An export image of the whole plot with range(1) threads in the global
// pool (1 paints in one pass). With VRO_BENCH_SVG set, the scene is written
// there as SVG first; with VRO_BENCH_COMPARE naming another drawing of it
// (librsvg's), the image is compared with that one by the reference scene's
// measure: pixels whose largest channel differs by more than 24, at most
// one in 200 of them.
void BM_CpuRasterize2000x1500(benchmark::State &state)
{
    ensureApplication();
    Scene2DRenderer s;
    const int count = int(state.range(0));
    addMixedRecords(s, count, nullptr);
    const QSize size(2000, 1500);
    // The plot is square; the image is not. Widened about its centre to the
    // image's shape, the view maps as an SVG view box does, at one scale.
    const QRectF square = sceneRect(count);
    const double width = square.height() * size.width() / size.height();
    const QRectF all(square.center().x() - width / 2, square.y(), width, square.height());
    const QString svg = qEnvironmentVariable("VRO_BENCH_SVG");
    if (!svg.isEmpty())
        writeSvg(s, all, size, svg);
    QThreadPool *pool = QThreadPool::globalInstance();
    const int threadsBefore = pool->maxThreadCount();
    pool->setMaxThreadCount(int(state.range(1)));
    for (auto _ : state) {
        const QImage image = s.rasterize(all, size, Qt::white, nullptr);
        benchmark::DoNotOptimize(image.constBits());
    }
    pool->setMaxThreadCount(threadsBefore);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["threads"] = double(state.range(1));
    const QString compare = qEnvironmentVariable("VRO_BENCH_COMPARE");
    if (!compare.isEmpty()) {
        const QImage other(compare);
        if (other.isNull()) {
            state.SkipWithError("the image to compare with cannot be read");
            return;
        }
        const QImage image = s.rasterize(all, size, Qt::white, nullptr);
        image.save(compare + QStringLiteral(".raster.png"));
        state.counters["differing_px"] = double(VRO::test::pixelsDifferingBy(image, other, 24));
        state.counters["differing_px_r1"] = double(VRO::test::pixelsDifferingBy(image, other, 24, 1));
        state.counters["allowed_px"] = double(size.width() * size.height() / 200);
    }
}
BENCHMARK(BM_CpuRasterize2000x1500)
    ->Args({10000, 1})
    ->Args({10000, QThread::idealThreadCount()})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A whole redraw of the plan of a rig of range(0) fixtures seen whole, each
// lens of a fixture under two pixels across; range(1) 1 draws such parts as
// their boxes, 0 every part's own art. Reported as redraws per second, with
// the triangles one draws.
void BM_RigPlanWholeRedraw(benchmark::State &state)
{
    FrameRig rig;
    rig.renderer.projTinyPartsAsBoxes = state.range(1) != 0;
    if (!rig.create()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const int count = int(state.range(0));
    const int side = int(std::ceil(std::sqrt(double(count))));
    constexpr double kFixturePitch = 1200.0;
    const auto art = VRO::test::fixtureArt(400.0f, 4, 30.0f);
    for (int k = 0; k < count; ++k) {
        const UniqueId id;
        Renderable2D *r = rig.renderer.renderable(id, true);
        r->projected = art;
        r->projectedPlacement.dx = (k % side) * kFixturePitch;
        r->projectedPlacement.dy = double(k / side) * kFixturePitch;
        r->z = k;
        QPainterPath path;
        path.addRect(r->projectedPlacement.dx, r->projectedPlacement.dy, 400, 400);
        r->setWorldPath(path);
        rig.renderer.touch(id);
    }
    CanvasCamera camera = rig.camera(QRectF(0, 0, side * kFixturePitch, side * kFixturePitch));
    rig.frame(camera);
    qint64 triangles = 0;
    int shift = 0;
    for (auto _ : state) {
        // A pixel's pan: the kept image is drawn again whole.
        camera.center.rx() += (++shift % 2 ? 1.0 : -1.0) / camera.zoom;
        rig.frame(camera);
        const auto &c = rig.renderer.frameStats.categories;
        triangles = c[Scene2DRenderer::ProjectionInk].triangles + c[Scene2DRenderer::ProjectionDepthPrepass].triangles;
    }
    state.counters["triangles"] = double(triangles);
    state.counters["redraws_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RigPlanWholeRedraw)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
