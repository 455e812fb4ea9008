#include "tests/paperwork/autosheets/AutoSheetsFixture.h"

#include "paperwork/autosheets/AutoSheetLayout.h"

#include <benchmark/benchmark.h>

using namespace VRO;

namespace {

// What every move of the detail size slider costs: the design summary and
// the detail areas found in it. 25 clusters of 2 000 rectangles (a cluster
// must hold 2 % of the design) spread over a 100 m square.
void BM_AnalyseAndDetailAreas(benchmark::State &state)
{
    test::AutoSheetsDesign design;
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        const int cluster = i / 2000, member = i % 2000;
        const double x = (cluster % 5) * 20000.0 + (member % 45) * 30.0;
        const double y = (cluster / 5) * 20000.0 + (member / 45) * 30.0;
        design.rect(QRectF(x, y, 20, 20));
    }
    std::size_t areas = 0;
    for (auto _ : state) {
        const AutoSheetLayout::SceneSummary summary = AutoSheetLayout::analyse(&design.doc, design.space);
        areas = std::size_t(AutoSheetLayout::detailAreas(summary, int(state.range(1))).size());
        benchmark::DoNotOptimize(areas);
    }
    state.counters["areas"] = double(areas);
}
BENCHMARK(BM_AnalyseAndDetailAreas)->Args({50000, 12})->Args({50000, 40})->Unit(benchmark::kMillisecond);

} // namespace
