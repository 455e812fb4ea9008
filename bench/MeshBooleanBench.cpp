// Booleans of two overlapping spheres of n triangles each. Sphere faces are
// all on distinct planes, the hard case for BSP trees.
#include "scene/data/geometry/MeshBoolean.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>

#include <cmath>
#include <vector>

namespace {

using Soup = std::vector<glm::dvec3>;
namespace MB = VRO::MeshBoolean;

// About 2·slices·(slices/2 − 1) triangles, facing outward.
Soup sphere(glm::dvec3 centre, double r, int slices)
{
    // For an even slice count this makes the step between stacks equal to the step between slices,
    // 2π / slices.
    const int stacks = slices / 2;
    auto at = [&](int i, int j) {
        const double theta = M_PI * i / stacks, phi = 2 * M_PI * j / slices;
        return centre + r * glm::dvec3(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
    };
    Soup s;
    for (int i = 0; i < stacks; ++i)
        for (int j = 0; j < slices; ++j) {
            const glm::dvec3 a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            // In the first band a and d are both the pole, so this triangle would have no area.
            // The last band drops the other one, where b and c meet at the opposite pole.
            if (i != 0)
                s.insert(s.end(), {a, b, d});
            if (i != stacks - 1)
                s.insert(s.end(), {b, c, d});
        }
    return s;
}

// The volume a closed soup encloses (outward faces: positive).
double volumeOf(const Soup &s)
{
    // Sums six times the signed volume of the tetrahedron between the origin and each triangle.
    // What lies outside the surface cancels, so the origin need not be inside. An empty soup gives
    // 0.
    double v = 0.0;
    for (std::size_t i = 0; i + 2 < s.size(); i += 3)
        v += glm::dot(s[i], glm::cross(s[i + 1], s[i + 2]));
    return v / 6.0;
}

// Inverts sphere's count, which is close to slices squared: 1000 gives 32 slices, hence 16 stacks
// and 2 · 32 · 15 = 960 triangles.
int slicesFor(int triangles)
{
    return int(std::lround(std::sqrt(double(triangles))));
}

void BM_SphereBoolean(benchmark::State &state)
{
    const int slices = slicesFor(int(state.range(0)));
    // The arguments 0, 1 and 2 are the enum's numeric values, so reordering MB::Op changes which
    // operation a run measures.
    const auto op = static_cast<MB::Op>(state.range(1));
    const Soup a = sphere({0, 0, 0}, 1000, slices);
    // The centres are about 616 apart, between the radii's difference of 100 and their sum of
    // 1900, so the surfaces cross and neither sphere contains the other.
    const Soup b = sphere({500, 300, 200}, 900, slices);
    std::size_t out = 0;
    double volume = 0.0;
    for (auto _ : state) {
        const MB::Result r = MB::apply(op, a, b);
        out = r.triangles.size() / 3;
        benchmark::DoNotOptimize(r.triangles.data());
        state.PauseTiming();
        volume = volumeOf(r.triangles);
        state.ResumeTiming();
    }
    state.counters["trianglesA"] = double(a.size() / 3);
    state.counters["trianglesOut"] = double(out);
    state.counters["volume"] = volume;
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(BM_SphereBoolean)
    ->ArgsProduct({{1000, 3000, 10000}, {0, 1, 2}})
    ->ArgNames({"n", "op"})
    ->Unit(benchmark::kMillisecond);
