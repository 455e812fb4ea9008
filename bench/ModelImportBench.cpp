// Model import: our GLB reader and model bounds on a million triangles, the
// plan view's soup builds for a thousand parts on the global pool, and the
// model library's OBJ to GLB conversion.
#include "BenchApplication.h"
#include "BenchGlb.h"

#include "mesh/model/AssimpConverter.h"
#include "mesh/model/GlbMesh.h"
#include "mesh/model/ModelBounds.h"
#include "mesh/soup/MeshSoupCache.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <cmath>

namespace {

// One primitive of `triangles` indexed triangles over 500 000 vertices, with
// accessor limits.
QByteArray bigGlb(int triangles)
{
    // Fills a 1000 by 500 grid: x runs to 999, y to 499 and the sine stays within -1 to 1. The min
    // and max written in the JSON below state these ranges, so they have to change together.
    const int vertices = 500000;
    QByteArray bin;
    bin.reserve(vertices * 12 + triangles * 12);
    for (int i = 0; i < vertices; ++i) {
        const float p[3] = {float(i % 1000), float((i / 1000) % 500), float(std::sin(i * 0.01))};
        bin.append(reinterpret_cast<const char *>(p), sizeof p);
    }
    for (int i = 0; i < triangles * 3; ++i) {
        // Steps of 7919 scatter the corners over the vertex buffer: 0, 7919, 15838. For a million
        // triangles the product passes 32 bits, but the unsigned factor makes it wrap in a defined
        // way, and the remainder stays a valid index.
        const quint32 index = quint32((i * 7919u) % unsigned(vertices));
        bin.append(reinterpret_cast<const char *>(&index), 4);
    }
    // %1 appears twice because the size of the positions is also the offset where the indices
    // begin. A million triangles give 6,000,000 bytes of positions and 12,000,000 of indices.
    const QByteArray json =
        QStringLiteral("{\"asset\":{\"version\":\"2.0\"},\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
                       "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
                       "\"bufferViews\":[{\"buffer\":0,\"byteLength\":%1},{\"buffer\":0,\"byteOffset\":%1,"
                       "\"byteLength\":%2}],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":%3,"
                       "\"type\":\"VEC3\",\"min\":[0,0,-1],\"max\":[999,499,1]},{\"bufferView\":1,"
                       "\"componentType\":5125,\"count\":%4,\"type\":\"SCALAR\"}]}")
            .arg(vertices * 12)
            .arg(qint64(triangles) * 12)
            .arg(vertices)
            .arg(qint64(triangles) * 3)
            .toUtf8();
    // GLB chunks end on a 4-byte boundary, and JSON is padded with spaces. A text of 401 bytes
    // gets 3; the outer remainder turns 4 into 0 when it already fits. The binary chunk consists
    // of 12-byte groups and needs none.
    QByteArray js = json + QByteArray((4 - json.size() % 4) % 4, ' ');
    auto u32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char *>(&v), 4); };
    // Each chunk is its length, its type and its data, and the JSON length includes the padding.
    // "BIN\0" needs the explicit size of 4, or the zero byte would be lost.
    const QByteArray body = u32(quint32(js.size())) + "JSON" + js + u32(quint32(bin.size())) + QByteArray("BIN\0", 4) + bin;
    // The total length counts the 12-byte header itself: magic, version and this length.
    return "glTF" + u32(2) + u32(quint32(12 + body.size())) + body;
}

// Built on the first call and kept for the whole process. Both callers fetch it before their
// loops, so neither times the building.
const QByteArray &millionTriangles()
{
    static const QByteArray glb = bigGlb(1000000);
    return glb;
}

void BM_GlbMeshParse(benchmark::State &state)
{
    const QByteArray &glb = millionTriangles();
    for (auto _ : state) {
        const VRO::GlbMeshData mesh = VRO::GlbMesh::parse(glb);
        if (mesh.indices.size() != 3000000u)
            state.SkipWithError("wrong triangle count");
        benchmark::DoNotOptimize(mesh.positions.data());
    }
    state.counters["triangles"] = 1e6;
}
BENCHMARK(BM_GlbMeshParse)->Unit(benchmark::kMillisecond);

void BM_ModelBoundsFromLimits(benchmark::State &state)
{
    const QByteArray &glb = millionTriangles();
    for (auto _ : state) {
        const VRO::ModelAabb box = VRO::ModelBounds::compute(glb, QStringLiteral("glb"));
        if (!box.valid)
            state.SkipWithError("no box");
        benchmark::DoNotOptimize(box);
    }
}
BENCHMARK(BM_ModelBoundsFromLimits)->Unit(benchmark::kMicrosecond);

void BM_SoupBuildsOnTheGlobalPool(benchmark::State &state)
{
    ensureBenchApplication();
    const int parts = int(state.range(0));
    std::vector<QByteArray> models;
    for (int i = 0; i < parts; ++i)
        models.push_back(glbBox(0.5f + 0.001f * float(i)));
    VRO::MeshSoupCache *cache = VRO::MeshSoupCache::instance();
    // Part of every key, so a pass asks for "2-0" where the one before asked for "1-0" and no key
    // comes back in a later pass.
    int round = 0;
    for (auto _ : state) {
        cache->clear();
        int ready = 0;
        // Connected before the first request so that no early signal is missed. The lambda refers
        // to this pass's ready, so the connection has to be cut before the pass ends.
        const auto connection =
            QObject::connect(cache, &VRO::MeshSoupCache::soupReady, [&ready](const QString &) { ++ready; });
        ++round;
        for (int i = 0; i < parts; ++i) {
            const QByteArray bytes = models[size_t(i)];
            // The loader holds its own QByteArray, which shares the data without copying it, so it
            // stays valid after this loop step.
            cache->soupFor(QStringLiteral("%1-%2").arg(round).arg(i), QStringLiteral("glb"), QString(),
                           [bytes] { return bytes; });
        }
        QElapsedTimer bound;
        bound.start();
        // Turning the event loop lets events queued for this thread be delivered while it waits.
        // The 60 s bound ends the wait if some soups never come.
        while (ready < parts && bound.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(connection);
        if (ready < parts)
            state.SkipWithError("soups did not all arrive");
    }
    state.counters["threads"] = QThreadPool::globalInstance()->maxThreadCount();
}
// Real time, because work on pool threads does not show in this thread's CPU time.
BENCHMARK(BM_SoupBuildsOnTheGlobalPool)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A grid of quads as OBJ text: 2 n^2 triangles.
QByteArray objGrid(int n)
{
    QByteArray obj;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            obj += "v " + QByteArray::number(x) + " " + QByteArray::number(y) + " " + QByteArray::number((x * y) % 7) + "\n";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // OBJ numbers vertices from 1 and a row holds n + 1 of them. For n = 224 the first
            // quad has a = 1, b = 2, c = 226 and d = 227, and both triangles share the diagonal
            // from a to d.
            const int a = y * (n + 1) + x + 1, b = a + 1, c = a + n + 1, d = c + 1;
            obj += "f " + QByteArray::number(a) + " " + QByteArray::number(b) + " " + QByteArray::number(d) + "\n";
            obj += "f " + QByteArray::number(a) + " " + QByteArray::number(d) + " " + QByteArray::number(c) + "\n";
        }
    return obj;
}

void BM_AssimpObjToGlb(benchmark::State &state)
{
    const QByteArray obj = objGrid(224); // 100 352 triangles
    for (auto _ : state) {
        const QByteArray glb = VRO::AssimpConverter::toGlb(obj, QStringLiteral("obj"), 0.001);
        if (glb.isEmpty())
            state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(glb.constData());
    }
    // Follows the grid size passed to objGrid above; change both together.
    state.counters["triangles"] = 2.0 * 224 * 224;
}
BENCHMARK(BM_AssimpObjToGlb)->Unit(benchmark::kMillisecond);

} // namespace
