// The mesh topology diagnosis on a million-triangle soup (its weld probe and
// the line-art topology it reports), and the lighting-folder job on a
// catalogue of ten thousand rows.
#include "app/LibraryCommands.h"
#include "devtools/MeshTopoDiag.h"
#include "scene/data/geometry/MeshLineArt.h"
#include "storage/UserLibraryStore.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <random>

namespace {

// A bumpy grid of rows × columns quads, two triangles each, every vertex
// repeated by each triangle that uses it, as a decoded GLB soup is.
const VRO::meshtopo::Soup &millionTriangles()
{
    static const VRO::meshtopo::Soup soup = [] {
        constexpr int kColumns = 1000, kRows = 500; // 1 000 000 triangles
        std::mt19937 random(7);
        std::uniform_real_distribution<double> bump(-2.0, 2.0);
        std::vector<double> heights((kColumns + 1) * (kRows + 1));
        for (double &h : heights)
            h = bump(random);
        auto at = [&](int c, int r) { return glm::dvec3(c * 10.0, r * 10.0, heights[r * (kColumns + 1) + c]); };
        VRO::meshtopo::Soup out;
        out.reserve(size_t(kColumns) * kRows * 6);
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                out.insert(out.end(), {at(c, r), at(c + 1, r), at(c + 1, r + 1)});
                out.insert(out.end(), {at(c, r), at(c + 1, r + 1), at(c, r + 1)});
            }
        return out;
    }();
    return soup;
}

void BM_WeldProbe(benchmark::State &state)
{
    const VRO::meshtopo::Soup &soup = millionTriangles();
    for (auto _ : state) {
        const VRO::meshtopo::WeldCounts counts = VRO::meshtopo::probeWeld(soup, 1e-2);
        benchmark::DoNotOptimize(counts.distinctVerts);
    }
    state.counters["triangles"] = double(soup.size() / 3);
}
BENCHMARK(BM_WeldProbe)->Unit(benchmark::kMillisecond);

void BM_WeldTopology(benchmark::State &state)
{
    const VRO::meshtopo::Soup &soup = millionTriangles();
    for (auto _ : state) {
        const VRO::MeshLineArt::Topology topology = VRO::MeshLineArt::buildTopology(soup, {});
        benchmark::DoNotOptimize(topology.edges.size());
    }
}
BENCHMARK(BM_WeldTopology)->Unit(benchmark::kMillisecond);

// Ten thousand rows: a third lighting devices at the top level, a third GDTF
// rows below folders of their own, the rest other kinds.
QString catalogue(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("catalogue.db"));
    VRO::UserLibraryStore store;
    if (!store.open(path))
        return {};
    for (int i = 0; i < 10000; ++i) {
        const QString id = QStringLiteral("row-%1").arg(i);
        switch (i % 3) {
        case 0:
            store.exportAsset(id, id, QStringLiteral("{}"), {}, QStringLiteral("Lighting Device"), {}, {}, {});
            break;
        case 1:
            store.exportAsset(id, id, QStringLiteral("{}"), {}, QStringLiteral("Symbol"),
                              QStringLiteral("Maker %1/Spots").arg(i % 40), QByteArray("gdtf"), QStringLiteral("gdtf"));
            break;
        default:
            store.exportAsset(id, id, QStringLiteral("{}"), {}, QStringLiteral("Truss"), QStringLiteral("Rigging"), {},
                              {});
        }
    }
    return path;
}

void BM_NestLightingFolders(benchmark::State &state)
{
    static const QTemporaryDir dir;
    static const QString original = catalogue(dir);
    const QString work = dir.filePath(QStringLiteral("work.db"));
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        QFile::copy(original, work);
        state.ResumeTiming();
        benchmark::DoNotOptimize(VRO::nestLightingFolders(work));
    }
}
BENCHMARK(BM_NestLightingFolders)->Unit(benchmark::kMillisecond);

} // namespace
