/*
 * Runs pushMergedChunks over a small hand-made bake and checks what reaches the sink: which arrays
 * of which chunks, in what order and with which bytes. Baked supplies the entries, the due flags
 * and the callback that merges a chunk into its cache; VectorSink records each push, and digests
 * compare the record with the cache. The cache carries over between calls, so the patch and the
 * copy work on chunks that an earlier merge has written. The last test puts real scene geometries
 * behind the sink and checks layouts and clearing.
 */
#include "view3d/ChunkSink.h"

#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3DInternal.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <memory>
#include <vector>

using namespace VRO;
using v3d_detail::Accum;
using v3d_detail::EdgeQuadAccum;

namespace {

constexpr int kArrays = ChunkSink::kArrays;
// The first edge quad class. The arrays above it are the further classes, which stay empty for the
// entries made here.
constexpr int kQuads = Viewport3DBakeCache::kFirstEdgeQuads;

struct Pushed
{
    int array = 0;
    int chunk = 0;
    QByteArray vertices, indices;
    // Taken from the merged record and not from the bytes, so that a test can hold one against the
    // other.
    bool empty = false;
};

// Keeps what it is handed, in order.
struct VectorSink : ChunkSink
{
    std::vector<Pushed> pushed;
    // The arrays arrive by value and are moved on, so the record shares the sender's buffers and
    // their addresses can be compared later. The merged record is read only during the call.
    void push(int array, int chunk, const Viewport3DBakeCache::Merged &merged, QByteArray vertices,
              QByteArray indices) override
    {
        pushed.push_back({array, chunk, std::move(vertices), std::move(indices), merged.empty()});
    }
    std::vector<int> arraysOf(int chunk) const
    {
        std::vector<int> out;
        for (const Pushed &p : pushed)
            if (p.chunk == chunk)
                out.push_back(p.array);
        return out;
    }
    // Joins only neighbouring repeats. Pushes for chunks 0, 0, 3, 0 give 0, 3, 0, so a chunk
    // handed over in two separate runs shows up twice.
    std::vector<int> chunks() const
    {
        std::vector<int> out;
        for (const Pushed &p : pushed)
            if (out.empty() || out.back() != p.chunk)
                out.push_back(p.chunk);
        return out;
    }
    // What chunk k's geometries were handed, as one digest.
    QByteArray digest(int chunk) const
    {
        QCryptographicHash h(QCryptographicHash::Sha1);
        for (const Pushed &p : pushed)
            if (p.chunk == chunk) {
                h.addData(p.vertices);
                h.addData(p.indices);
            }
        return h.result();
    }
};

// Feeds vertices, then indices, by rising array number. VectorSink::digest follows the order of
// the pushes, so the two agree when the arrays were pushed in that order.
QByteArray digestOf(const Viewport3DBakeCache::Chunk &chunk)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const Viewport3DBakeCache::Merged &merged : chunk.arrays) {
        h.addData(merged.vertices);
        h.addData(merged.indices);
    }
    return h.result();
}

// For x = 30 the corners are (30, 0, 0), (31, 1, 0) and (30, 0, 0). That has no area, which does
// here, since bytes are compared and nothing is drawn.
void addTriangle(Accum &acc, float x)
{
    for (float dx : {0.0f, 1.0f, 0.0f})
        acc.idx.push_back(acc.addV(x + dx, dx, 0, 0, 1, 0, 1, 1, 1, 1));
}

// Four vertices for one line from p to q: two start from each end, with sides -1 and 1.
void addEdgeQuad(EdgeQuadAccum &acc, float at)
{
    const QVector3D p(at, 0, 0), q(at, 1, 0), n;
    const uint32_t k0 = acc.addV(p, q, n, n, -1, 1, 0, 100, at, 0, 0, 1);
    acc.addV(p, q, n, n, 1, 1, 0, 100, at, 0, 0, 1);
    acc.addV(q, p, n, n, -1, 1, 0, 100, at, 0, 0, 1);
    acc.addV(q, p, n, n, 1, 1, 0, 100, at, 0, 0, 1);
    // Two triangles, 0 1 2 and 0 2 3, counted from k0. This needs addV to number the four vertices
    // one after another.
    acc.idx.insert(acc.idx.end(), {k0, k0 + 1, k0 + 2, k0, k0 + 2, k0 + 3});
}

// Entries listed in three chunks, and one chunk listed but never due.
struct Baked
{
    // Held by pointer, so an entry keeps its address while this vector grows; the lists below
    // point straight at the entries.
    std::vector<std::unique_ptr<Viewport3DBakeEntry>> entries;
    std::array<std::vector<const Viewport3DBakeEntry *>, ChunkSink::kChunks> lists;
    std::array<bool, ChunkSink::kChunks> due{};
    Viewport3DBakeCache cache;

    Baked()
    {
        for (int k : {0, 3, 7, 5})
            for (int i = 0; i < 2; ++i) {
                auto e = std::make_unique<Viewport3DBakeEntry>();
                // Gives each entry its own position, 30 and 31 in chunk 3, so no two chunks hold
                // the same bytes and a mix-up shows.
                const float x = float(10 * k + i);
                addTriangle(e->fillsOpaque, x);
                // Only the second entry has a blended fill. The patch test relies on it: changing
                // entry 0 must leave array 1 alone.
                if (i == 1)
                    addTriangle(e->fillsBlend, x);
                e->edges.idx.push_back(e->edges.addV(x, 0, 0, 0, 1, 0, 0, 0, 0, 1));
                e->edges.idx.push_back(e->edges.addV(x, 1, 0, 0, 1, 0, 0, 0, 0, 1));
                addEdgeQuad(e->edgeQuads, x);
                e->edgeQuads.sortByClass();
                // The plain pointer is taken before the next line moves the entry away and leaves
                // e null.
                lists[size_t(k)].push_back(e.get());
                entries.push_back(std::move(e));
            }
        // Chunk 5 has entries but no flag, to show that being listed is not enough.
        due[0] = due[3] = due[7] = true;
    }
    // The callback keeps a pointer to this object, which therefore has to outlive the push it is
    // given to.
    std::function<void(int)> merge()
    {
        return [this](int k) { cache.mergeChunk(k, lists[size_t(k)]); };
    }
};

std::vector<int> everyArray()
{
    std::vector<int> out;
    for (int a = 0; a < kArrays; ++a)
        out.push_back(a);
    return out;
}

TEST(ChunkSink, AMergeHandsOverEveryArrayItWroteOfTheDueChunksInOrderAndNoOther)
{
    Baked b;
    VectorSink sink;
    const ChunkPush result = pushMergedChunks(b.cache, b.due, b.merge(), sink);
    EXPECT_EQ(result.chunks, 3);
    EXPECT_EQ(sink.chunks(), (std::vector<int>{0, 3, 7}));
    qint64 bytes = 0;
    for (int k : {0, 3, 7}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(sink.arraysOf(k), everyArray());
        EXPECT_EQ(sink.digest(k), digestOf(b.cache.chunks[size_t(k)]));
        for (const Viewport3DBakeCache::Merged &m : b.cache.chunks[size_t(k)].arrays)
            bytes += m.vertices.size() + m.indices.size();
    }
    EXPECT_EQ(result.bytes, bytes);
    EXPECT_GT(bytes, 0);
    // The bytes are the merge's own, shared rather than copied.
    for (const Pushed &p : sink.pushed) {
        // Equal addresses prove that the buffer is shared, where equal content would also fit a
        // copy.
        const Viewport3DBakeCache::Merged &merged = b.cache.chunks[size_t(p.chunk)].arrays[size_t(p.array)];
        if (!p.empty)
            EXPECT_EQ(p.vertices.constData(), merged.vertices.constData());
    }
    // Listed but not due: never merged, never handed over.
    EXPECT_TRUE(sink.arraysOf(5).empty());
    // Both entries of chunk 5 have opaque fills, so array 0 would hold data had the chunk been
    // merged.
    EXPECT_TRUE(b.cache.chunks[5].arrays[0].empty());
    // The arrays that hold nothing are handed over empty, to clear.
    // No closed solid, and every edge quad in the first class.
    for (const Pushed &p : sink.pushed) {
        const bool holdsNothing = p.array == Viewport3DBakeCache::kClosedFills || p.array > kQuads;
        EXPECT_EQ(p.empty, holdsNothing) << "array " << p.array;
        EXPECT_EQ(p.vertices.isEmpty(), holdsNothing) << "array " << p.array;
    }
}

TEST(ChunkSink, SideBySideAndOneAfterAnotherHandOverTheSame)
{
    // Two bakes built alike, each with its own cache, so neither run can lean on what the other
    // merged.
    Baked together, inTurn;
    VectorSink a, b;
    const ChunkPush ra = pushMergedChunks(together.cache, together.due, together.merge(), a, true);
    const ChunkPush rb = pushMergedChunks(inTurn.cache, inTurn.due, inTurn.merge(), b, false);
    EXPECT_EQ(ra.chunks, rb.chunks);
    EXPECT_EQ(ra.bytes, rb.bytes);
    ASSERT_EQ(a.pushed.size(), b.pushed.size());
    // Compared place by place, so merging side by side must not change the order of the pushes
    // either.
    for (size_t i = 0; i < a.pushed.size(); ++i) {
        EXPECT_EQ(a.pushed[i].array, b.pushed[i].array);
        EXPECT_EQ(a.pushed[i].chunk, b.pushed[i].chunk);
        EXPECT_EQ(a.pushed[i].vertices, b.pushed[i].vertices);
        EXPECT_EQ(a.pushed[i].indices, b.pushed[i].indices);
    }
}

TEST(ChunkSink, APatchHandsOverOnlyTheArraysItWroteAndACopyEveryArray)
{
    Baked b;
    VectorSink merged;
    // The patch below rewrites parts of a chunk in place, so the chunk has to be merged first.
    pushMergedChunks(b.cache, b.due, b.merge(), merged);

    // The first entry of chunk 3 moved: only the arrays it draws into are
    // written (its opaque fills, lines and edge quads; not the blended fills).
    auto *moved = const_cast<Viewport3DBakeEntry *>(b.lists[3][0]);
    // Shifts the quads alone. The opaque fills and lines keep their values but are still handed
    // over, because the patch goes by what the entry draws into and not by what changed.
    v3d_detail::translateEdgeQuads(moved->edgeQuads, {100, 0, 0});
    std::array<bool, ChunkSink::kChunks> due{};
    due[3] = true;
    VectorSink patched;
    // The {0} is the entry's place in the chunk's list, not a chunk or array number.
    const ChunkPush result = pushMergedChunks(
        b.cache, due, [&](int k) { EXPECT_TRUE(b.cache.patchChunk(k, b.lists[size_t(k)], {0})); }, patched);
    EXPECT_EQ(result.chunks, 1);
    EXPECT_EQ(patched.arraysOf(3), (std::vector<int>{0, 2, kQuads}));
    EXPECT_NE(patched.digest(3), merged.digest(3));
    qint64 bytes = 0;
    for (const Pushed &p : patched.pushed)
        bytes += p.vertices.size() + p.indices.size();
    EXPECT_EQ(result.bytes, bytes);

    // A capture's copy merges nothing and takes every array of its chunks.
    VectorSink copy;
    // An empty callback means no merge, so the sink gets the cache as the patch left it, with all
    // arrays of chunks 0, 3 and 7.
    const ChunkPush copied = pushMergedChunks(b.cache, b.due, {}, copy);
    EXPECT_EQ(copied.chunks, 3);
    for (int k : {0, 3, 7}) {
        EXPECT_EQ(copy.arraysOf(k), everyArray());
        EXPECT_EQ(copy.digest(k), digestOf(b.cache.chunks[size_t(k)]));
    }
}

TEST(ChunkSink, TheScenesGeometriesTakeFillsLinesAndQuadsEachInTheirLayout)
{
    Baked b;
    std::vector<std::unique_ptr<SceneGeometry3D>> owned;
    // The braces set every slot to null; the loop then fills only the column of chunk 0. The push
    // still covers chunks 3 and 7, so the sink has to cope with null slots.
    GeometryChunkSink::Geometries geoms{};
    for (int a = 0; a < kArrays; ++a) {
        owned.push_back(std::make_unique<SceneGeometry3D>());
        geoms[size_t(a)][0] = owned.back().get();
    }
    // Chunks 3 and 7 have no geometries yet (a scene still loading).
    GeometryChunkSink sink(geoms);
    pushMergedChunks(b.cache, b.due, b.merge(), sink);
    const auto geom = [&](int a) -> SceneGeometry3D & { return *owned[size_t(a)]; };
    EXPECT_TRUE(geom(0).hasData());
    EXPECT_EQ(geom(0).stride(), SceneGeometry3D::kMeshStride);
    EXPECT_EQ(geom(0).primitiveType(), QQuick3DGeometry::PrimitiveType::Triangles);
    EXPECT_TRUE(geom(1).hasData());
    EXPECT_EQ(geom(2).primitiveType(), QQuick3DGeometry::PrimitiveType::Lines);
    EXPECT_FALSE(geom(Viewport3DBakeCache::kClosedFills).hasData());
    EXPECT_TRUE(geom(kQuads).hasData());
    EXPECT_EQ(geom(kQuads).stride(), SceneGeometry3D::kEdgeQuadStride);
    // The largest edge key belongs to the merged record and not to its bytes, so it has to be
    // passed on separately.
    EXPECT_EQ(geom(kQuads).edgeKeyMax(), b.cache.chunks[0].arrays[size_t(kQuads)].edgeKeyMax);

    // Chunk 0 emptied: every geometry that drew something is cleared.
    b.lists[0].clear();
    std::array<bool, ChunkSink::kChunks> due{};
    due[0] = true;
    // Merging an empty list leaves the chunk's arrays empty, and these are still pushed. Skipping
    // them would leave the old triangles and lines in the geometries.
    pushMergedChunks(b.cache, due, b.merge(), sink);
    for (int a = 0; a < kArrays; ++a)
        EXPECT_FALSE(geom(a).hasData()) << "array " << a;
}

} // namespace
