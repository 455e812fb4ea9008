#include "scene/data/geometry/StageMesh.h"

#include <benchmark/benchmark.h>

using namespace VRO;

namespace {

// A square deck of `side` metres (1e4 scene units a metre) at the default
// leg spacing: 20 m stands on 324 legs, 150 m on 15 876, and 1 km is
// past the bound, so its legs are left out.
void BM_StageLegs(benchmark::State &state)
{
    StageMesh::Params params;
    const double side = double(state.range(0)) * 1e4;
    params.outline = StageMesh::deckOutline(QStringLiteral("Rectangular"), side, side, 64);
    std::size_t vertices = 0;
    for (auto _ : state) {
        const std::vector<glm::dvec3> legs = StageMesh::buildLegs(params);
        vertices = legs.size();
        benchmark::DoNotOptimize(legs.data());
    }
    state.counters["legs"] = double(vertices / 144);
}
BENCHMARK(BM_StageLegs)->Arg(20)->Arg(150)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
