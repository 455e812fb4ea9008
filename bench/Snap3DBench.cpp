// 3D snapping on a large plan: one snap query per pointer move over 20 000
// records, and one drag-snap step once the press has gathered candidates.
#include "BenchApplication.h"
#include "BenchGridPlan.h"

#include "render2d/Scene2DRenderer.h"
#include "tools/SnapEngine.h"
#include "view3d/Viewport3D.h"

#include <benchmark/benchmark.h>

#include <QPainterPath>

#include <memory>

using namespace VRO;

namespace {

// Bundles the two objects the viewport works with, so that a single pointer can be passed to
// setSceneSource().
struct PlanSource : QObject
{
    Scene2DRenderer renderer;
    SnapEngine snapEngine;
};

// 20 000 squares of 400 units on a 141 x 142 grid, 1000 apart.
struct Plan
{
    // Members are destroyed in reverse order, so the view goes before the source it was given.
    // Keep the source declared first.
    std::unique_ptr<PlanSource> source = std::make_unique<PlanSource>();
    std::unique_ptr<Viewport3D> view;

    Plan()
    {
        // The view stays null until the application exists and the plan is filled; only then is it
        // created and given the source.
        ensureBenchApplication();
        source->snapEngine.enabled = true;
        bench::addGridSquares(source->renderer, 20000);
        view = std::make_unique<Viewport3D>();
        view->setSceneSource(source.get());
    }
};

Plan &plan()
{
    // Built on the first call and shared by the benchmarks here, so whatever one of them adds to
    // the renderer stays for those that run later.
    static Plan p;
    return p;
}

void BM_Snap3DQueryPerPointerMove(benchmark::State &state)
{
    Plan &p = plan();
    int step = 0;
    for (auto _ : state) {
        // The pointer wanders over the plan, one pixel of 2 units a move.
        const double x = 70000.0 + 2.0 * (step % 500), y = 70000.0 + 1.5 * (step % 300);
        // x spans 70000 to 70998 and y 70000 to 70448.5. With periods of 500 and 300 moves, the
        // path repeats after 1500 moves.
        ++step;
        // The ray starts 20000 above the plan and points straight down, so it meets z = 0 exactly
        // at the cursor.
        const glm::dvec3 origin(x, y, 20000.0);
        const glm::dvec3 cursor(x, y, 0.0);
        benchmark::DoNotOptimize(p.view->snap3DQuery(origin, {0, 0, -1}, 2.0, &cursor, nullptr, nullptr));
    }
}
BENCHMARK(BM_Snap3DQueryPerPointerMove)->Unit(benchmark::kMicrosecond);

void BM_DragSnapStep(benchmark::State &state)
{
    Plan &p = plan();
    // Gathered ahead of the loop, so the press is not part of the time per step.
    p.view->buildDragSnapCandidates({70000, 70000, 0}, {1, 0, 0}, nullptr, UniqueId::createNull());
    state.counters["candidates"] = double(p.view->dragSnapCandidates().size());
    double value = 0.0;
    for (auto _ : state) {
        // Sweeps upwards in steps of 7.3: the first pass ends at 20002, the next value is -20000,
        // and the climb starts again.
        value = value > 20000 ? -20000 : value + 7.3;
        bool snapped = false;
        benchmark::DoNotOptimize(p.view->snapDragDelta(value, 2.0, &snapped));
    }
}
BENCHMARK(BM_DragSnapStep)->Unit(benchmark::kMicrosecond);

void BM_DragSnapPress(benchmark::State &state)
{
    Plan &p = plan();
    for (auto _ : state)
        p.view->buildDragSnapCandidates({70000, 70000, 0}, {1, 0, 0}, nullptr, UniqueId::createNull());
}
BENCHMARK(BM_DragSnapPress)->Unit(benchmark::kMicrosecond);

// 6000 short lines in the wall x = 0, among the plan's squares.
void BM_FacePlaneCacheBuild(benchmark::State &state)
{
    Plan &p = plan();
    static bool walled = false;
    // The library may call this function several times while it settles the iteration count. The
    // flag keeps the shared plan from gaining another 6000 lines on each call.
    if (!walled) {
        walled = true;
        for (int i = 0; i < 6000; ++i) {
            const UniqueId id;
            Renderable2D *r = p.source->renderer.renderable(id, true);
            QPainterPath line;
            line.moveTo(0, 10.0 * i);
            line.lineTo(0, 10.0 * i + 5);
            r->setWorldPath(line);
            p.source->renderer.touch(id);
        }
    }
    // The three vectors after the origin are y, z and x, and y cross z gives x, so this is the
    // plane x = 0 in which the added lines lie.
    p.view->drawPlane = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, false};
    for (auto _ : state)
        p.view->buildFacePlaneSnapCache();
    state.counters["segments"] = double(p.view->gestures().snap->facePlaneCache().size());
}
BENCHMARK(BM_FacePlaneCacheBuild)->Unit(benchmark::kMillisecond);

} // namespace
