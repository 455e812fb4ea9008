// Reading and converting 100 000-entity DXF drawings (lines, arcs,
// lightweight polylines, texts; multi-line texts, hatches with arc edges,
// splines, inserts), as plotsift does for one import. The drawings are made
// by ezdxf on first run, beside this program.
#include "platform/dwg/dwg.h"
#include "workers/plotsift/ImportDocument.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The drawing of 100 000 entities that the generator's `mode` makes.
std::string makeDrawing(const char *name, const char *mode)
{
    const std::string file = std::string(VRO_BENCH_OUTPUT_DIR "/") + name;
    // A drawing already there is used as it is, so after a change to the generator script the old
    // file must be deleted by hand.
    if (!std::filesystem::exists(file)) {
        const std::string command = std::string("'" VRO_PYTHON "' '" VRO_FIXTURE_SCRIPT "' ") + mode + " '" + file +
                                    "' 100000";
        if (std::system(command.c_str()) != 0 || !std::filesystem::exists(file)) {
            std::fprintf(stderr, "could not make %s with ezdxf\n", file.c_str());
            std::exit(1);
        }
    }
    return file;
}

const std::string &drawingPath()
{
    // Made at the first call and kept, so a run filtered to other benchmarks does not generate
    // this drawing.
    static const std::string path = makeDrawing("plotsift_100k.dxf", "bench");
    return path;
}

// Multi-line texts, hatches with arc edges, splines and inserts.
const std::string &annotationDrawingPath()
{
    static const std::string path = makeDrawing("plotsift_annotations_100k.dxf", "bench-annotations");
    return path;
}

void setPeakMemory(benchmark::State &state)
{
    // The peak belongs to the whole process and never falls, so a benchmark also shows the peak of
    // those that ran before it. For its own figure, run it alone. Linux gives ru_maxrss in KiB:
    // 512000 becomes 500.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_ReadDxf(benchmark::State &state)
{
    const std::string &path = drawingPath();
    for (auto _ : state) {
        Dwg_Data dwg;
        const int code = dxf_read_file(path.c_str(), &dwg);
        // Stricter than readAndConvert: any non-zero code fails here, while there the code is
        // handed on to writeImportDocument.
        if (code != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(dwg.num_objects);
        dwg_free(&dwg);
    }
    setPeakMemory(state);
}
BENCHMARK(BM_ReadDxf)->Unit(benchmark::kMillisecond)->Iterations(5);

void readAndConvert(benchmark::State &state, const std::string &path)
{
    size_t bytes = 0;
    for (auto _ : state) {
        // Taken before the read, so that time counted from it includes reading as well as
        // converting.
        const auto start = std::chrono::steady_clock::now();
        Dwg_Data dwg;
        const int code = dxf_read_file(path.c_str(), &dwg);
        VRO::worker::ImportSettings settings;
        settings.path = path;
        std::string document;
        if (VRO::worker::writeImportDocument(dwg, code, settings, start, 0, nullptr, document) != 0)
            state.SkipWithError("conversion failed");
        // Kept outside the loop because the text itself is gone at the end of each iteration; the
        // counter shows the last one's size.
        bytes = document.size();
        dwg_free(&dwg);
    }
    state.counters["document_MB"] = static_cast<double>(bytes) / 1e6;
    setPeakMemory(state);
}
// The path is resolved before the timed loop begins, so generating a drawing on first run is not
// measured.
void BM_ReadAndConvertDxf(benchmark::State &state) { readAndConvert(state, drawingPath()); }
BENCHMARK(BM_ReadAndConvertDxf)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadAndConvertAnnotations(benchmark::State &state) { readAndConvert(state, annotationDrawingPath()); }
BENCHMARK(BM_ReadAndConvertAnnotations)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
