// The orbit pivot at a middle press on a large plan: pulling a pivot to
// within 20 m of the nearest of 20 000 records, once near the content and
// once far out, where the search square doubles many times first.
#include "BenchApplication.h"
#include "BenchGridPlan.h"

#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "view3d/Viewport3D.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace VRO;

namespace {

struct PlanSource : QObject
{
    Scene2DRenderer renderer;
};

// 20 000 squares of 400 units on a 141 x 142 grid, 1000 apart.
struct Plan
{
    Document doc;
    std::unique_ptr<PlanSource> source = std::make_unique<PlanSource>();
    std::unique_ptr<Viewport3D> view;

    Plan()
    {
        ensureBenchApplication();
        bench::addGridSquares(source->renderer, 20000);
        view = std::make_unique<Viewport3D>();
        view->setDocument(&doc);
        view->setSceneSource(source.get());
    }
};

Plan &plan()
{
    static Plan p;
    return p;
}

void clampFrom(benchmark::State &state, const glm::dvec3 &pivot)
{
    Plan &p = plan();
    int step = 0;
    for (auto _ : state) {
        const glm::dvec3 at = pivot + glm::dvec3(3.0 * (step % 400), 2.0 * (step % 300), 0.0);
        ++step;
        const glm::dvec3 clamped = p.view->clampOrbitPivotToNearestObject(at);
        benchmark::DoNotOptimize(clamped);
    }
}

void BM_ClampOrbitPivotInsideThePlan(benchmark::State &state)
{
    clampFrom(state, {70000, 70000, 0});
}
BENCHMARK(BM_ClampOrbitPivotInsideThePlan)->Unit(benchmark::kMicrosecond);

void BM_ClampOrbitPivotFarOut(benchmark::State &state)
{
    clampFrom(state, {5e8, 70000, 0});
}
BENCHMARK(BM_ClampOrbitPivotFarOut)->Unit(benchmark::kMicrosecond);

} // namespace
