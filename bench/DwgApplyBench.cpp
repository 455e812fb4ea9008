// Building a drawing from the reader's JSON: lines, polylines and texts on a
// handful of layers with blocks placed many times; and the pass that folds
// wipeout fills onto the shapes they cover.
#include "BenchApplication.h"

#include "exchange/dwg/DwgImporter.h"
#include "exchange/dwg/WipeoutCompression.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/PolylineObject.h"

#include <benchmark/benchmark.h>

#include <QLoggingCategory>

#include <cmath>
#include <memory>

namespace {

// Every fourth entity places one of `blocks` blocks, in turn.
QByteArray drawingJson(int entities, bool withText, int blocks = 1)
{
    QByteArray json = R"({"layers":[{"name":"0"},{"name":"A-WALL","color":{"r":255,"g":0,"b":0},"lw":50},)"
                      R"({"name":"Glass","alpha":76}],"assets":[)";
    for (int b = 0; b < blocks; ++b)
        json += (b ? "," : "") + QByteArray(R"({"name":"Chair)") + QByteArray::number(b)
                + R"(","baseX":1,"entities":[{"type":"CIRCLE","radius":2},{"type":"LINE","endX":3}]})";
    json += R"(],"entities":[)";
    for (int i = 0; i < entities; ++i) {
        if (i)
            json += ',';
        const QByteArray n = QByteArray::number(i);
        switch (i % 4) {
        case 0:
            json += R"({"type":"LINE","layer":"A-WALL","startX":)" + n + R"(,"startY":0,"endX":)" + n + R"(,"endY":5})";
            break;
        case 1:
            json += R"({"type":"LWPOLYLINE","layer":"Glass","points":[[0,0],[)" + n + R"(,0],[)" + n
                    + R"(,5],[0,5]],"closed":true})";
            break;
        case 2:
            json += withText ? R"({"type":"TEXT","layer":"0","x":)" + n + R"(,"y":1,"height":2.5,"html":"<p>Seat )" + n
                                   + R"(</p>"})"
                             : R"({"type":"ARC","layer":"0","cx":)" + n + R"(,"radius":2,"startAngleRad":0,"endAngleRad":1})";
            break;
        default:
            json += R"({"type":"INSERT","layer":"0","blockName":"Chair)" + QByteArray::number(i / 4 % blocks) + R"(","x":)" + n
                    + R"(,"y":9})";
        }
    }
    json += "]}";
    return json;
}

void applyDrawing(benchmark::State &state, bool withText, int blocks = 1)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // Read once, as scan does; apply builds from the kept object.
    const VRO::DwgScanResult result = VRO::DwgImporter::readWorkerOutput(
        drawingJson(int(state.range(0)), withText, blocks), QStringLiteral("bench.dxf"));
    for (auto _ : state) {
        VRO::Document document;
        VRO::DwgImporter().apply(result, &document, 10.0, nullptr, false);
        benchmark::DoNotOptimize(document.objects().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DwgApplyGeometry(benchmark::State &state)
{
    applyDrawing(state, false);
}

void BM_DwgApplyWithText(benchmark::State &state)
{
    applyDrawing(state, true);
}

// A venue's drawing: lines, polylines, texts and inserts of 50 blocks.
void BM_DwgApplyDrawing(benchmark::State &state)
{
    applyDrawing(state, true, 50);
}

// The wipeout pass: range(0) wipeouts over ten times as many shapes, laid on
// a grid; each tenth shape is a rectangle outline that a wipeout covers, the
// others circles and open outlines that the cell index must pass over.
void BM_DwgCompressWipeouts(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    const int wipeoutCount = int(state.range(0));
    const int shapeCount = 10 * wipeoutCount;
    const int columns = int(std::ceil(std::sqrt(double(shapeCount))));
    int merged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<VRO::Document>();
        document->openTransaction(QStringLiteral("Import DWG"));
        QList<VRO::PolylineObject *> wipeouts;
        QList<VRO::SceneObject2D *> candidates;
        for (int i = 0; i < shapeCount; ++i) {
            const double x = 400.0 * (i % columns);
            const double y = 400.0 * (i / columns);
            if (i % 10 == 0) {
                const std::vector<glm::dvec3> corners = {{x, y, 0}, {x + 200, y, 0}, {x + 200, y + 100, 0}, {x, y + 100, 0}};
                auto *outline = document->addObject<VRO::PolylineObject>();
                outline->setPoints(corners);
                candidates.append(outline);
                auto *wipeout = document->addObject<VRO::PolylineObject>();
                wipeout->setPoints(corners);
                wipeout->setClosed(true);
                wipeouts.append(wipeout);
            } else if (i % 2) {
                auto *circle = document->addObject<VRO::CircleObject>();
                circle->setLocation({x + 100, y + 50, 0});
                circle->setRadius(60);
                candidates.append(circle);
            } else {
                auto *open = document->addObject<VRO::PolylineObject>();
                open->setPoints({{x, y, 0}, {x + 190, y + 10, 0}, {x + 180, y + 90, 0}});
                candidates.append(open);
            }
        }
        state.ResumeTiming();
        merged = VRO::compressWipeoutFills(document.get(), wipeouts, candidates);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    if (merged != wipeoutCount)
        state.SkipWithError("not every wipeout merged");
    state.SetItemsProcessed(state.iterations() * wipeoutCount);
}

// Reading the output, which scan does once for both the counts and apply.
void BM_DwgReadWorkerOutput(benchmark::State &state)
{
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const QByteArray json = drawingJson(int(state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(VRO::DwgImporter::readWorkerOutput(json, QStringLiteral("bench.dxf")).entityCount);
    state.SetBytesProcessed(state.iterations() * json.size());
}

} // namespace

// A drawing with as many layers as lines: each layer becomes an object type;
// with the second argument set the names are paths ("L-12" is 12 below L).
void BM_DwgApplyManyLayers(benchmark::State &state)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    const int count = int(state.range(0));
    const QByteArray prefix = state.range(1) ? "L-" : "L";
    QByteArray json = R"({"layers":[)";
    for (int i = 0; i < count; ++i)
        json += (i ? "," : "") + QByteArray(R"({"name":")") + prefix + QByteArray::number(i) + R"(","color":{"r":1,"g":2,"b":3}})";
    json += R"(],"entities":[)";
    for (int i = 0; i < count; ++i)
        json += (i ? "," : "") + QByteArray(R"({"type":"LINE","layer":")") + prefix + QByteArray::number(i) + R"(","endX":)" +
                QByteArray::number(i) + "}";
    json += "]}";
    const VRO::DwgScanResult result = VRO::DwgImporter::readWorkerOutput(json, QStringLiteral("bench.dxf"));
    for (auto _ : state) {
        VRO::Document document;
        VRO::DwgImporter().apply(result, &document, 10.0, nullptr, false);
        benchmark::DoNotOptimize(document.objects().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DwgApplyManyLayers)->ArgsProduct({{10000, 100000}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DwgReadWorkerOutput)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DwgApplyGeometry)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DwgApplyDrawing)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DwgCompressWipeouts)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DwgApplyWithText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
