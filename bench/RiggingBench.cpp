#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/RigMemberCache.h"
#include "scene/data/rig/RigMesh.h"
#include "scene/data/rig/SceneObject3D.h"

#include "tests/scene/data/RigTestFixtures.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace VRO;

namespace {

constexpr int memberCount = 1000;
const char *const shapes[] = {"Square", "Triangular", "Flat", "Circular", "Ladder"};

// 1 000 members on a 40 x 25 grid, every sixth a pipe, lengths 2 to 12 m.
std::unique_ptr<Document> rigDocument()
{
    registerDocumentTypes();
    auto doc = std::make_unique<Document>();
    for (int i = 0; i < memberCount; ++i) {
        const glm::dvec3 at{(i % 40) * 15000.0, (i / 40) * 8000.0, 6000.0};
        const double length = 20000.0 + (i % 11) * 10000.0;
        if (i % 6 == 5)
            testing::makePipe(doc.get(), length, 483, at, 0.0);
        else
            testing::makeTruss(doc.get(), QString::fromLatin1(shapes[i % 5]), length, at, (i % 4) * 0.1);
    }
    return doc;
}

// The kernels alone: chord meshes and edge lists for mixed shapes and pipes.
void BM_RigMeshKernels1000(benchmark::State &state)
{
    std::size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (int i = 0; i < memberCount; ++i) {
            const double length = 20000.0 + (i % 11) * 10000.0;
            if (i % 6 == 5) {
                const auto tris = RigMesh::buildPipe(length, 483);
                const auto edges = RigMesh::buildPipeEdges(length, 483);
                points += tris.size() + edges.size();
            } else {
                const auto shape = RigMesh::Shape(i % 5);
                const auto tris = RigMesh::buildTrussRails(shape, length, 3000, 3000, 500);
                const auto edges = RigMesh::buildTrussRailEdges(shape, length, 3000, 3000, 500);
                points += tris.size() + edges.size();
            }
        }
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = double(points);
    state.SetItemsProcessed(state.iterations() * memberCount);
}
BENCHMARK(BM_RigMeshKernels1000)->Unit(benchmark::kMillisecond);

// Whole members: schema reads, kernels and the mesh written through the
// 3D half's attributes, as after a document load.
void BM_RegenerateMembers1000(benchmark::State &state)
{
    const std::unique_ptr<Document> doc = rigDocument();
    RigMemberCache cache;
    const std::vector<RigMemberObject *> members = cache.members(doc.get());
    for (auto _ : state) {
        for (RigMemberObject *member : members) {
            // Force a rewrite: an unchanged mesh would not be stored again.
            member->threeD()->setMesh({}, {});
            member->regenerateMesh();
        }
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(members.size()));
}
BENCHMARK(BM_RegenerateMembers1000)->Unit(benchmark::kMillisecond);

// One chord-snap query over 1 000 members, cursor points on and off chords.
void BM_ChordSnapQuery1000(benchmark::State &state)
{
    const std::unique_ptr<Document> doc = rigDocument();
    RigMemberCache cache;
    cache.members(doc.get());
    int i = 0;
    int hits = 0;
    for (auto _ : state) {
        const QPointF cursor((i % 53) * 11311.0, (i % 29) * 7001.0);
        const auto snap = findChordSnap(cursor, doc.get(), cache, RigMemberObject::Top);
        hits += snap.has_value();
        benchmark::DoNotOptimize(snap);
        ++i;
    }
    state.counters["hitRate"] = double(hits) / double(std::max(i, 1));
}
BENCHMARK(BM_ChordSnapQuery1000)->Unit(benchmark::kMicrosecond);

} // namespace
