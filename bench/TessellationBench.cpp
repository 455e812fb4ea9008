// Tessellation cost of typical plan paths: wall rectangles, round fixtures,
// room outlines with cut-outs and long polylines (cable runs, trusses).
#include "render2d/PathTessellator.h"

#include <benchmark/benchmark.h>

#include <QPainterPath>

#include <cmath>
#include <numbers>

using VRO::PathTessellator;

namespace {

QPainterPath wall()
{
    QPainterPath p;
    p.addRect(QRectF(1200, 3400, 4500, 150));
    return p;
}

QPainterPath fixture()
{
    QPainterPath p;
    p.addEllipse(QPointF(2500, 1800), 180, 180);
    return p;
}

// A room outline with door and column cut-outs.
QPainterPath roomWithHoles()
{
    QPainterPath p;
    p.moveTo(0, 0);
    p.lineTo(12000, 0);
    p.lineTo(12000, 8000);
    p.lineTo(7000, 8000);
    p.lineTo(7000, 9500);
    p.lineTo(0, 9500);
    p.closeSubpath();
    // The squares start at x = 1000 and the last ends at 10400, all inside the outline. Under the
    // path's default odd-even rule, these inner subpaths become holes.
    for (int i = 0; i < 6; ++i)
        p.addRect(QRectF(1000 + i * 1800, 2000, 400, 400));
    p.addEllipse(QPointF(6000, 6000), 600, 600);
    return p;
}

QPainterPath stagePolygon(int points)
{
    QPainterPath p;
    for (int i = 0; i < points; ++i) {
        // The radius swings between 5100 and 6900 in seven lobes, which makes the outline concave.
        // Seven is a whole number, so the curve meets itself after one turn without a jump.
        const double a = 2 * std::numbers::pi * i / points;
        const double r = 6000 + 900 * std::sin(7 * a);
        const QPointF pt(r * std::cos(a), r * std::sin(a));
        if (i == 0)
            p.moveTo(pt);
        else
            p.lineTo(pt);
    }
    p.closeSubpath();
    return p;
}

// The path stays open, so stroking it involves two free ends.
QPainterPath cableRun(int points)
{
    QPainterPath p;
    p.moveTo(0, 0);
    for (int i = 1; i < points; ++i)
        p.lineTo(i * 40.0, 300 * std::sin(i * 0.05) + (i % 3) * 3.0);
    return p;
}

template <typename Make>
void fillSolid(benchmark::State &state, Make make)
{
    // Built once before the loop, so only the tessellation is timed.
    const QPainterPath path = make();
    for (auto _ : state) {
        auto mesh = PathTessellator::tessellateFillSolid(path);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    // The loop's meshes are local to it, so one more is made here, outside the timing, to count
    // triangles at three indices each.
    state.counters["triangles"] = double(PathTessellator::tessellateFillSolid(path).indices.size() / 3);
}

// Times tessellateFill() on paths that fillSolid() also gets, so the two fills can be compared
// shape by shape.
template <typename Make>
void fillFan(benchmark::State &state, Make make)
{
    const QPainterPath path = make();
    for (auto _ : state) {
        auto mesh = PathTessellator::tessellateFill(path);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
}

// Reports vertices rather than triangles, again from an extra untimed call.
template <typename Make>
void stroke(benchmark::State &state, Make make)
{
    const QPainterPath path = make();
    for (auto _ : state) {
        auto mesh = PathTessellator::tessellateStroke(path);
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    state.counters["vertices"] = double(PathTessellator::tessellateStroke(path).vertices.size());
}

} // namespace

// The second argument becomes the name suffix, as in fillSolid/wall, and the third is passed on as
// make.
BENCHMARK_CAPTURE(fillSolid, wall, wall);
BENCHMARK_CAPTURE(fillSolid, fixture, fixture);
BENCHMARK_CAPTURE(fillSolid, roomWithHoles, roomWithHoles);
// make is called without arguments, so a lambda has to bind the point count.
BENCHMARK_CAPTURE(fillSolid, stagePolygon500, [] { return stagePolygon(500); });
BENCHMARK_CAPTURE(fillFan, fixture, fixture);
BENCHMARK_CAPTURE(fillFan, roomWithHoles, roomWithHoles);
BENCHMARK_CAPTURE(stroke, wall, wall);
BENCHMARK_CAPTURE(stroke, fixture, fixture);
BENCHMARK_CAPTURE(stroke, roomWithHoles, roomWithHoles);
BENCHMARK_CAPTURE(stroke, cableRun2000, [] { return cableRun(2000); });
