// Hidden-line line art of large meshes: a field of overlapping boxes of mixed
// heights (stage decks, risers, cases) and a field of faceted spheres (lamps,
// props). Sizes 10k, 30k, 100k and 300k triangles show how cost grows.
#include "devtools/selftest/HlrFixture.h"
#include "scene/data/document/Document.h"
#include "scene/data/geometry/MeshLineArt.h"

#include <benchmark/benchmark.h>

#include <QTextStream>

#include <glm/vec3.hpp>

#include <cmath>
#include <numbers>
#include <vector>

using namespace VRO::MeshLineArt;
using Soup = std::vector<glm::dvec3>;

namespace {

void addTri(Soup& s, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c)
{
    s.push_back(a);
    s.push_back(b);
    s.push_back(c);
}

// Splits the quad along the a-c diagonal. The corners must run in order round the outline, and
// both triangles then keep that winding.
void addQuad(Soup& s, glm::dvec3 a, glm::dvec3 b, glm::dvec3 c, glm::dvec3 d)
{
    addTri(s, a, b, c);
    addTri(s, a, c, d);
}

// Twelve triangles, 36 points. Each face is wound counter-clockwise seen from outside as long as
// lo is below hi on every axis, which gives back-face culling consistent normals.
void addBox(Soup& s, glm::dvec3 lo, glm::dvec3 hi)
{
    const glm::dvec3 p000(lo.x, lo.y, lo.z), p100(hi.x, lo.y, lo.z), p110(hi.x, hi.y, lo.z),
        p010(lo.x, hi.y, lo.z), p001(lo.x, lo.y, hi.z), p101(hi.x, lo.y, hi.z),
        p111(hi.x, hi.y, hi.z), p011(lo.x, hi.y, hi.z);
    addQuad(s, p000, p010, p110, p100);
    addQuad(s, p001, p101, p111, p011);
    addQuad(s, p000, p100, p101, p001);
    addQuad(s, p110, p010, p011, p111);
    addQuad(s, p000, p001, p011, p010);
    addQuad(s, p100, p110, p111, p101);
}

// Boxes on a square grid, each overlapping its neighbours in plan, with
// heights that vary so that taller boxes hide parts of lower ones.
Soup boxField(int triangles)
{
    // Rounds down to whole boxes: 10000 gives 833 boxes, or 9996 triangles, on a grid 29 wide
    // whose last row is only partly filled.
    const int boxes = triangles / 12;
    const int side = int(std::ceil(std::sqrt(double(boxes))));
    const double pitch = 1000.0;
    Soup s;
    s.reserve(std::size_t(boxes) * 36);
    for (int i = 0; i < boxes; ++i) {
        const int col = i % side, row = i / side;
        const double x = col * pitch, y = row * pitch;
        // Five heights from 300 to 900. One column adds 2 and one row adds 3 modulo 5, so direct
        // neighbours never have equal heights.
        const double h = 300.0 + 150.0 * ((col * 7 + row * 3) % 5);
        addBox(s, {x, y, 0}, {x + 1.3 * pitch, y + 1.2 * pitch, h});
    }
    return s;
}

// Ring 0 is the pole at +z and ring `rings` the pole at -z; triangles are wound to face outwards.
void addSphere(Soup& s, glm::dvec3 c, double r, int rings, int segments)
{
    auto at = [&](int i, int j) {
        const double t = std::numbers::pi * i / rings, p = 2 * std::numbers::pi * j / segments;
        return c + r * glm::dvec3(std::sin(t) * std::cos(p), std::sin(t) * std::sin(p), std::cos(t));
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            // At the poles one side of the facet shrinks to a point: b meets cc in the last ring
            // and a meets d in the first. The tests below drop those empty triangles, leaving
            // segments * (2 * rings - 2) per sphere.
            const glm::dvec3 a = at(i, j), b = at(i + 1, j), cc = at(i + 1, j + 1), d = at(i, j + 1);
            if (i != rings - 1)
                addTri(s, a, b, cc);
            if (i != 0)
                addTri(s, a, cc, d);
        }
}

// Overlapping spheres of 24 x 12 facets (528 triangles each).
Soup sphereField(int triangles)
{
    // Must agree with the 12 rings and 24 segments passed to addSphere below, as both the sphere
    // count and the reservation rest on it.
    const int perSphere = 24 * (2 * 12 - 2);
    // At least one sphere is made even for a tiny request; 10000 gives 18 spheres, or 9504
    // triangles.
    const int spheres = std::max(1, triangles / perSphere);
    const int side = int(std::ceil(std::sqrt(double(spheres))));
    Soup s;
    s.reserve(std::size_t(spheres) * perSphere * 3);
    for (int i = 0; i < spheres; ++i) {
        const int col = i % side, row = i / side;
        // Centres are 800 apart in plan and at most 400 in height, so neighbours are at most about
        // 894 apart, less than the 1000 diameter, and always intersect.
        addSphere(s, {col * 800.0, row * 800.0, 200.0 * (i % 3)}, 500.0, 12, 24);
    }
    return s;
}

Options hiddenLine()
{
    Options o;
    o.removeHidden = true;
    return o;
}

// What the plan view asks for: no occlusion here, back-facing edges culled.
Options planView()
{
    Options o;
    o.cullBackFacing = true;
    return o;
}

// Mesh and options are template arguments, so one body serves each pairing registered below. The
// soup is made before the loop and its construction is not timed; the view looks straight down the
// z axis.
template <Soup (*Mesh)(int), Options (*Opts)()>
void lineArt(benchmark::State& state)
{
    const Soup soup = Mesh(int(state.range(0)));
    const Options options = Opts();
    qsizetype segments = 0;
    for (auto _ : state) {
        const QList<Segment> art = build(soup, glm::dvec3(0, 0, -1), options);
        segments = art.size();
        benchmark::DoNotOptimize(art.data());
    }
    // The complexity fit uses the requested size, while the triangle counter and the item rate use
    // the soup's real size, which is slightly smaller.
    state.SetComplexityN(state.range(0));
    state.counters["triangles"] = double(soup.size() / 3);
    state.counters["segments"] = double(segments);
    state.SetItemsProcessed(state.iterations() * std::int64_t(soup.size() / 3));
}

// Times buildTopology alone with default options; unlike lineArt it takes no view direction.
template <Soup (*Mesh)(int)>
void topology(benchmark::State& state)
{
    const Soup soup = Mesh(int(state.range(0)));
    for (auto _ : state) {
        const Topology t = buildTopology(soup, Options{});
        benchmark::DoNotOptimize(t.edges.data());
    }
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * std::int64_t(soup.size() / 3));
}

// Shared by the registrations that use Apply. The n log n fit takes its N from the SetComplexityN
// call in each benchmark body.
void sizes(benchmark::internal::Benchmark* b)
{
    for (int n : {10000, 30000, 100000, 300000})
        b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNLogN);
}

// The hidden-line fixture's grid scene as its self-check classifies it: every
// subject with and without removal, then the merged soup.
void fixtureGrid(benchmark::State& state)
{
    VRO::Document document(nullptr);
    QString discard;
    QTextStream out(&discard);
    const int subjects = VRO::hlr::buildScene(document, QStringLiteral("grid"), {}, out);
    bool passed = false;
    for (auto _ : state) {
        // The report text goes to this string through the stream. Clearing it here and flushing at
        // the end of the iteration keeps it from growing from run to run.
        discard.clear();
        passed = VRO::hlr::runSelfCheck(document, QStringLiteral("grid"), out);
        out.flush();
    }
    // Checked after the loop, so it reflects the last iteration's result.
    if (!passed)
        state.SkipWithError("the grid scene fails its self-check");
    state.counters["subjects"] = double(subjects);
}

} // namespace

BENCHMARK(fixtureGrid)->Name("HiddenLine/fixtureGridSelfCheck")->Unit(benchmark::kMillisecond);
BENCHMARK(lineArt<boxField, hiddenLine>)->Name("HiddenLine/boxes")->Apply(sizes);
BENCHMARK(lineArt<sphereField, hiddenLine>)->Name("HiddenLine/spheres")->Apply(sizes);
BENCHMARK(lineArt<boxField, planView>)->Name("PlanViewLineArt/boxes")->Apply(sizes);
BENCHMARK(lineArt<sphereField, planView>)->Name("PlanViewLineArt/spheres")->Apply(sizes);
BENCHMARK(topology<sphereField>)->Name("Topology/spheres")->Apply(sizes);
