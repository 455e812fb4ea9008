// Building a drawing from the reader's JSON: lines, polylines and texts on a
// handful of layers, one block placed many times.
#include "BenchApplication.h"

#include "exchange/dwg/DwgImporter.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include <benchmark/benchmark.h>

#include <QLoggingCategory>

namespace {

QByteArray drawingJson(int entities, bool withText)
{
    QByteArray json = R"({"layers":[{"name":"0"},{"name":"A-WALL","color":{"r":255,"g":0,"b":0},"lw":50},)"
                      R"({"name":"Glass","alpha":76}],"assets":[{"name":"Chair","entities":[{"type":"CIRCLE","radius":2}]}],)"
                      R"("entities":[)";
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
            json += R"({"type":"INSERT","layer":"0","blockName":"Chair","x":)" + n + R"(,"y":9})";
        }
    }
    json += "]}";
    return json;
}

void applyDrawing(benchmark::State &state, bool withText)
{
    ensureBenchApplication();
    VRO::registerDocumentTypes();
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // Read once, as scan does; apply builds from the kept object.
    const VRO::DwgScanResult result =
        VRO::DwgImporter::readWorkerOutput(drawingJson(int(state.range(0)), withText), QStringLiteral("bench.dxf"));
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

BENCHMARK(BM_DwgReadWorkerOutput)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DwgApplyGeometry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DwgApplyWithText)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
