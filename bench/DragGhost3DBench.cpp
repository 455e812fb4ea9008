// The 3D drag ghost of a fixture type with 4 MiB of glTF meshes: building
// its triangles once per dragged item (meshes at the budget, boxes above
// it), and laying them at the cursor, which every drag move does.
#include "view3d/Viewport3DDragGhost.h"
#include "view3d/Viewport3DInternal.h"

#include "tests/view3d/DragGhostFixtures.h"

#include <benchmark/benchmark.h>

using namespace VRO;

namespace {

// Eight parts of four distinct files, hung one below the other, with
// `bytes` of mesh data in all.
GdtfImporter::GdtfFixture fixtureOf(qsizetype bytes)
{
    GdtfImporter::GdtfFixture fixture;
    fixture.ok = true;
    const QByteArray mesh = test::glbOfSize(bytes / 4);
    for (int i = 0; i < 8; ++i) {
        GdtfImporter::GeoPart part =
            test::ghostPart(QStringLiteral("part%1.glb").arg(i % 4), mesh, i - 1);
        part.local[11] = -0.1;
        fixture.parts.append(part);
    }
    return fixture;
}

// Building the ghost of a fixture whose meshes come to the budget plus `over`
// bytes (four distinct files: every mesh is parsed).
void buildGhost(benchmark::State &state, qsizetype over)
{
    const GdtfImporter::GdtfFixture fixture = fixtureOf(v3d_detail::kGhostMeshBudget + over);
    qsizetype corners = 0;
    for (auto _ : state) {
        const QList<glm::dvec3> triangles = v3d_detail::fixtureGhostTriangles(fixture);
        corners = triangles.size();
        benchmark::DoNotOptimize(triangles.constData());
    }
    state.counters["triangles"] = double(corners / 3);
}

void BM_BuildGhostMeshesAtTheBudget(benchmark::State &state) { buildGhost(state, -4096); }
BENCHMARK(BM_BuildGhostMeshesAtTheBudget)->Unit(benchmark::kMillisecond);

void BM_BuildGhostBoxesAboveTheBudget(benchmark::State &state) { buildGhost(state, 4096); }
BENCHMARK(BM_BuildGhostBoxesAboveTheBudget)->Unit(benchmark::kMillisecond);

// One drag move: the built triangles shaded and laid at a new drop point.
void BM_LayTheGhostAtTheCursor(benchmark::State &state)
{
    const QList<glm::dvec3> triangles =
        v3d_detail::fixtureGhostTriangles(fixtureOf(v3d_detail::kGhostMeshBudget - 4096));
    int step = 0;
    for (auto _ : state) {
        v3d_detail::Accum fill;
        v3d_detail::appendFixtureGhost(fill, triangles, glm::dvec3(10.0 * (step++ % 100), 0, 0), QPointF());
        benchmark::DoNotOptimize(fill.v.data());
    }
    state.counters["triangles"] = double(triangles.size() / 3);
}
BENCHMARK(BM_LayTheGhostAtTheCursor)->Unit(benchmark::kMillisecond);

} // namespace
