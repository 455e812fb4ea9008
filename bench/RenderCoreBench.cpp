// Tile rebuild costs of the 2D render core on the Null QRhi backend: the CPU
// side of a full rebuild (tessellation, baking, buffer setup) and of a partial
// rebuild after one record changed.
#include "platform/rhi/OffscreenRhi.h"
#include "platform/rhi/Rhi.h"
#include "render2d/Scene2DRenderer.h"

#include <benchmark/benchmark.h>

#include <memory>

using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
using VRO::platform::OffscreenRhi;

namespace {

struct BenchScene
{
    std::unique_ptr<OffscreenRhi> device;
    Scene2DRenderer renderer;
    std::vector<UniqueId> ids;

    explicit BenchScene(int count)
    {
        device = OffscreenRhi::create(OffscreenRhi::Backend::Null);
        const int side = int(std::ceil(std::sqrt(double(count))));
        renderer.beginBulkIndex();
        for (int i = 0; i < count; ++i) {
            const UniqueId id;
            Renderable2D *r = renderer.renderable(id, true);
            const double x = (i % side) * 1500.0;
            const double y = (i / side) * 1500.0;
            QPainterPath p;
            if (i % 3 == 0)
                p.addEllipse(QRectF(x, y, 1000, 700));
            else
                p.addRect(QRectF(x, y, 1000, 700));
            r->setWorldPath(p);
            r->fillKind = Renderable2D::FillSolid;
            r->fillColor = QColor::fromHsv(i % 360, 180, 200, i % 10 == 0 ? 128 : 255);
            r->hasStroke = true;
            r->strokeColor = Qt::black;
            r->z = i % 7;
            renderer.touch(id);
            ids.push_back(id);
        }
        renderer.endBulkIndex();
    }

    QRhiResourceUpdateBatch *batch() { return device ? device->rhi()->nextResourceUpdateBatch() : nullptr; }
    // One rebuild pass at zoom 1 over the whole scene, its updates released
    // unsubmitted (there is no frame on the Null backend).
    void rebuild()
    {
        QRhiResourceUpdateBatch *b = batch();
        renderer.rebuildTiles(b, 1.0, QRectF());
        if (b)
            b->release();
    }
    void bind()
    {
        // Null backend: buffers are created and "uploaded" without a GPU.
        renderer.rhi = device ? device->rhi() : nullptr;
    }
};

// Warm: meshes exist, so this is grouping, baking and buffer setup.
void BM_FullTileRebuild(benchmark::State &state)
{
    BenchScene scene(int(state.range(0)));
    scene.bind();
    scene.rebuild();
    for (auto _ : state) {
        scene.renderer.tilesNeedFullRebuild = true;
        scene.rebuild();
    }
    state.counters["records"] = double(state.range(0));
    state.counters["tiles"] = double(scene.renderer.tiles.size());
    scene.renderer.releaseTiles();
}
BENCHMARK(BM_FullTileRebuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Cold: a first frame, every record tessellated as well.
void BM_FullTileRebuildWithTessellation(benchmark::State &state)
{
    BenchScene scene(int(state.range(0)));
    scene.bind();
    for (auto _ : state) {
        state.PauseTiming();
        for (Renderable2D *r : std::as_const(scene.renderer.records))
            r->geometryDirty = true;
        scene.renderer.tilesNeedFullRebuild = true;
        state.ResumeTiming();
        scene.rebuild();
    }
    state.counters["records"] = double(state.range(0));
    scene.renderer.releaseTiles();
}
BENCHMARK(BM_FullTileRebuildWithTessellation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PartialRebuildAfterTouch(benchmark::State &state)
{
    BenchScene scene(int(state.range(0)));
    scene.bind();
    scene.rebuild();
    int i = 0;
    for (auto _ : state) {
        const UniqueId &id = scene.ids[size_t(i++ % scene.ids.size())];
        Renderable2D *r = scene.renderer.renderable(id, false);
        r->fillColor = r->fillColor == Qt::green ? Qt::blue : Qt::green;
        scene.renderer.touch(id);
        scene.rebuild();
    }
    state.counters["records"] = double(state.range(0));
    scene.renderer.releaseTiles();
}
BENCHMARK(BM_PartialRebuildAfterTouch)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_InPlaceMoveOfOneRecord(benchmark::State &state)
{
    BenchScene scene(int(state.range(0)));
    scene.bind();
    scene.rebuild();
    double dx = 1.0;
    for (auto _ : state) {
        scene.renderer.transformRenderables({scene.ids[5]}, QTransform::fromTranslate(dx, 0));
        dx = -dx;
        scene.rebuild();
    }
    scene.renderer.releaseTiles();
}
BENCHMARK(BM_InPlaceMoveOfOneRecord)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
