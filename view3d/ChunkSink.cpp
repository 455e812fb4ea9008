#include "view3d/ChunkSink.h"

#include "view3d/SceneGeometry3D.h"

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <utility>

namespace VRO {

namespace {

// A merged chunk's arrays as the sink takes them: shared, not copied, on
// any thread; handed over on the GUI thread. Empty where the array is.
struct ChunkBytes
{
    QByteArray vertices[ChunkSink::kArrays];
    QByteArray indices[ChunkSink::kArrays];
};

ChunkBytes chunkBytes(const Viewport3DBakeCache::Chunk &chunk, const std::array<bool, ChunkSink::kArrays> &due)
{
    ChunkBytes bytes;
    for (size_t i = 0; i < chunk.arrays.size(); ++i)
        if (due[i] && !chunk.arrays[i].empty()) {
            bytes.vertices[i] = chunk.arrays[i].vertices;
            bytes.indices[i] = chunk.arrays[i].indices;
        }
    return bytes;
}

} // namespace

void GeometryChunkSink::push(int array, int chunk, const Viewport3DBakeCache::Merged &merged, QByteArray vertices,
                             QByteArray indices)
{
    SceneGeometry3D *geom = m_geometries[size_t(array)][size_t(chunk)];
    if (!geom)
        return;
    if (merged.empty())
        geom->clearMeshData();
    else if (array >= Viewport3DBakeCache::kFirstEdgeQuads)
        geom->setEdgeQuadData(std::move(vertices), std::move(indices), merged.bounds.minimum(),
                              merged.bounds.maximum(), merged.edgeKeyMax, merged.spanMax);
    else
        geom->setMeshData(std::move(vertices), std::move(indices), array == 2, merged.bounds.minimum(),
                          merged.bounds.maximum());
}

ChunkPush pushMergedChunks(Viewport3DBakeCache &cache, const std::array<bool, ChunkSink::kChunks> &due,
                           const std::function<void(int)> &merge, ChunkSink &sink, bool sideBySide)
{
    constexpr int kChunks = ChunkSink::kChunks;
    // A large rig's chunks are hundreds of megabytes: one thread copying
    // them and touching every new page held the GUI thread.
    std::array<int, kChunks> order{};
    int count = 0;
    for (int k = 0; k < kChunks; ++k)
        if (due[size_t(k)])
            order[size_t(count++)] = k;
    std::array<ChunkBytes, kChunks> bytes;
    // After a merge, the arrays it wrote; without one (a capture's copy),
    // every array.
    std::array<std::array<bool, ChunkSink::kArrays>, kChunks> arraysDue;
    const auto take = [&](int k) {
        const Viewport3DBakeCache::Chunk &chunk = cache.chunks[size_t(k)];
        auto &arrays = arraysDue[size_t(k)];
        arrays.fill(true);
        if (merge) {
            merge(k);
            arrays = chunk.written;
        }
        bytes[size_t(k)] = chunkBytes(chunk, arrays);
    };
    if (sideBySide)
        QtConcurrent::blockingMap(order.begin(), order.begin() + count, take);
    else
        std::for_each(order.begin(), order.begin() + count, take);
    ChunkPush pushed;
    pushed.chunks = count;
    for (int i = 0; i < count; ++i) {
        const int k = order[size_t(i)];
        const Viewport3DBakeCache::Chunk &chunk = cache.chunks[size_t(k)];
        ChunkBytes &b = bytes[size_t(k)];
        for (int a = 0; a < ChunkSink::kArrays; ++a) {
            if (!arraysDue[size_t(k)][size_t(a)])
                continue;
            pushed.bytes += b.vertices[a].size() + b.indices[a].size();
            sink.push(a, k, chunk.arrays[size_t(a)], std::move(b.vertices[a]), std::move(b.indices[a]));
        }
    }
    return pushed;
}

} // namespace VRO
