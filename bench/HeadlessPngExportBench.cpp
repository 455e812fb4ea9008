// The CPU PNG export of a 100 000-entity DXF drawing at 1920 x 1080, in its
// three parts: the scan (plotsift reads the drawing and its JSON is parsed),
// the apply (the document and the canvas's render records are built) and the
// rasterisation. The drawing is the import bench's, made by ezdxf on first
// run beside this program.
#include "BenchApplication.h"

#include "canvas/Canvas2DView.h"
#include "devtools/HeadlessExports.h"
#include "exchange/dwg/DwgImporter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"

#include <benchmark/benchmark.h>

#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

const QString &drawingPath()
{
    static const QString path = [] {
        const std::string file = VRO_BENCH_OUTPUT_DIR "/plotsift_100k.dxf";
        if (!std::filesystem::exists(file)) {
            const std::string command = "'" VRO_PYTHON "' '" VRO_FIXTURE_SCRIPT "' bench '" + file + "' 100000";
            if (std::system(command.c_str()) != 0 || !std::filesystem::exists(file)) {
                std::fprintf(stderr, "could not make %s with ezdxf\n", file.c_str());
                std::exit(1);
            }
        }
        return QString::fromStdString(file);
    }();
    return path;
}

const QSize kSize(1920, 1080);

VRO::DwgScanResult scanDrawing(benchmark::State &state)
{
    VRO::DwgScanResult scan = VRO::DwgImporter().scan(drawingPath(), QStringLiteral(VRO_PLOTSIFT_PATH));
    if (!scan.ok)
        state.SkipWithError(scan.error.toUtf8().constData());
    return scan;
}

// A model space bound to a canvas view, filled from the scan.
struct Scene
{
    VRO::Document document;
    std::unique_ptr<VRO::Canvas2DView> view = std::make_unique<VRO::Canvas2DView>();

    explicit Scene(const VRO::DwgScanResult &scan)
    {
        auto owned = std::make_unique<VRO::GeneralSceneDescription>();
        auto *space = static_cast<VRO::GeneralSceneDescription *>(document.addObject(std::move(owned)));
        document.setActiveContainer(space);
        view->setDocument(&document);
        view->setContentContainer(space);
        VRO::DwgImporter().apply(scan, &document, VRO::DwgImporter::scaleForInsunits(scan.insunits), nullptr, false);
    }
    ~Scene()
    {
        view->setDocument(nullptr);
        view.reset();
    }
};

void setup()
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
}

void BM_ExportPngScan(benchmark::State &state)
{
    setup();
    int entities = 0;
    for (auto _ : state)
        entities = scanDrawing(state).entityCount;
    state.counters["entities"] = entities;
}
BENCHMARK(BM_ExportPngScan)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportPngApply(benchmark::State &state)
{
    setup();
    const VRO::DwgScanResult scan = scanDrawing(state);
    for (auto _ : state) {
        auto scene = std::make_unique<Scene>(scan);
        benchmark::DoNotOptimize(scene->view->renderer.contentBounds());
        state.PauseTiming(); // the teardown is not part of the export
        scene.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExportPngApply)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportPngRasterise(benchmark::State &state)
{
    setup();
    const VRO::DwgScanResult scan = scanDrawing(state);
    Scene scene(scan);
    const QRectF rect = VRO::headless::framedWorldRect(scene.view->renderer, kSize, 0.05);
    for (auto _ : state) {
        const QImage image = scene.view->renderer.rasterize(rect, kSize, QColor(26, 27, 29), nullptr);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ExportPngRasterise)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
