// The DXF export worker on large drawings: reading the export JSON, and the
// whole run from JSON file to DXF file.
#include "workers/plotcast/ExportJson.h"
#include "workers/plotcast/ExportRun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// `n` records cycling through lines, polylines, arcs, texts and fills on 20 layers.
std::string exportJson(int n)
{
    std::string s = "{\"entities\":[";
    for (int i = 0; i < n; ++i) {
        if (i)
            s += ',';
        const std::string layer = "\"layer\":\"L" + std::to_string(i % 20) + "\"";
        const std::string x = std::to_string(i * 0.5);
        switch (i % 5) {
        case 0: s += "{\"type\":\"LINE\"," + layer + ",\"x1\":" + x + ",\"y1\":0,\"x2\":1,\"y2\":2,\"rgb\":255,\"lw\":25}"; break;
        case 1: s += "{\"type\":\"LWPOLYLINE\"," + layer + ",\"closed\":true,\"verts\":[[0,0,0],[" + x + ",0,0.5],[1,1,0],[0,1,0]]}"; break;
        case 2: s += "{\"type\":\"ARC\"," + layer + ",\"cx\":" + x + ",\"cy\":1,\"r\":2,\"start\":0.5,\"end\":2}"; break;
        case 3: s += "{\"type\":\"TEXT\"," + layer + ",\"x\":" + x + ",\"y\":1,\"h\":2.5,\"rot\":0,\"text\":\"Truss \\u00e9 " + x + "\",\"rgb\":0}"; break;
        default: s += "{\"type\":\"HATCH\"," + layer + ",\"rgb\":65280,\"a\":128,\"loops\":[[0,0," + x + ",0,1,1,0,1]]}"; break;
        }
    }
    return s + "]}";
}

void BM_ParseExportJson(benchmark::State &state)
{
    const std::string json = exportJson(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        VRO::worker::JsonValue root;
        benchmark::DoNotOptimize(VRO::worker::parseJsonDocument(json, root));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(json.size()));
}
BENCHMARK(BM_ParseExportJson)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlotcastRun(benchmark::State &state)
{
    char folder[] = "/tmp/plotcast_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string in = std::string(folder) + "/in.json", out = std::string(folder) + "/out.dxf";
    const std::string json = exportJson(static_cast<int>(state.range(0)));
    std::FILE *f = std::fopen(in.c_str(), "wb");
    std::fwrite(json.data(), 1, json.size(), f);
    std::fclose(f);
    std::FILE *sink = std::fopen("/dev/null", "w");
    const char *argv[] = {"plotcast", in.c_str(), out.c_str(), nullptr};
    for (auto _ : state)
        benchmark::DoNotOptimize(VRO::worker::runPlotcast(3, const_cast<char **>(argv), sink));
    std::fclose(sink);
    std::remove(in.c_str());
    std::remove(out.c_str());
    rmdir(folder);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlotcastRun)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
