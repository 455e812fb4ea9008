// The test document generator's default scene, built and saved as
// `--perf-gen` does it (target: 100 000 objects in under 10 s).
#include "devtools/fixtures/PerfFixtureGen.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include <benchmark/benchmark.h>

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <memory>

using namespace VRO;

namespace {

// The flag exists for its initialiser, which sets the filter during static initialisation, before
// the benchmarks run. The filter is process-wide, so it also holds for other benchmarks in the
// same program.
const bool g_quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\nvro.lifecycle.info=false"));
    return true;
}();

void BM_PerfGenMixedSceneWithSave(benchmark::State &state)
{
    registerDocumentTypes();
    QTemporaryDir dir;
    PerfGenOptions options;
    options.outPath = dir.filePath(QStringLiteral("mixed.VRO"));
    options.count = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Making and destroying the document happen with the clock stopped; only the generator
        // call is timed.
        auto document = std::make_unique<Document>(nullptr);
        state.ResumeTiming();
        const int code = runPerfFixtureGen(document.get(), options);
        state.PauseTiming();
        if (code != 0)
            state.SkipWithError("perf-gen failed");
        document.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// One iteration per size stops the library from repeating the run to reach its minimum time, so
// the 100 000 case is generated once.
BENCHMARK(BM_PerfGenMixedSceneWithSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
