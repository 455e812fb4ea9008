#include "view3d/Viewport3DBakeEntry.h"
#include "view3d/Viewport3DInternal.h"

#include <algorithm>
#include <cstring>

namespace VRO {

using namespace v3d_detail;

int Viewport3DBakeCache::chunkOf(const UniqueId &id)
{
    return int(qHash(id.toQUuid(), 0) & (kChunks - 1));
}

namespace {

// An entry's share of one merged array: a run of its vertices and indices,
// the indices counted from the run's first vertex.
struct ArrayRun
{
    const float *v = nullptr;
    size_t floats = 0;
    const uint32_t *idx = nullptr;
    size_t indices = 0;
    uint32_t firstVertex = 0;
    size_t stride = 1;
    const Bounds3 *bounds = nullptr;
    float keyMax = 0;
    float edgeKeyMax = 0;
    float spanMax = 0;
    // Nothing of an entry without vertices.
    std::pair<size_t, size_t> size() const
    {
        return floats == 0 ? std::pair<size_t, size_t>(0, 0) : std::pair<size_t, size_t>(floats, indices);
    }
};

ArrayRun runOf(const Accum &a)
{
    return {a.v.data(), a.v.size(), a.idx.data(), a.idx.size(), 0, Accum::kFloats, &a.bounds, 0};
}

// Class c of an entry's edge quads. Quads not sorted by class all go in the
// last class, with no key, so that they are always drawn.
ArrayRun runOf(const EdgeQuadAccum &a, size_t c)
{
    constexpr size_t kQuad = EdgeQuadAccum::kQuadFloats;
    if (!a.sorted()) {
        if (c + 1 < size_t(kEdgeClasses))
            return {};
        return {a.v.data(), a.v.size(), a.idx.data(), a.idx.size(), 0, EdgeQuadAccum::kFloats, &a.bounds,
                std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    }
    const uint32_t from = c == 0 ? 0 : a.classes[c - 1].end, to = a.classes[c].end;
    if (from == to)
        return {};
    return {a.v.data() + from * kQuad, (to - from) * kQuad,    a.idx.data() + 6 * size_t(from), 6 * size_t(to - from),
            4 * from,                  EdgeQuadAccum::kFloats, &a.classes[c].bounds,            a.classes[c].keyMax,
            a.classes[c].edgeKeyMax,   a.classes[c].spanMax};
}

// Calls f(a, run) for the entry's arrays, in the order of a chunk's.
template<typename F>
void forEachArray(const Viewport3DBakeEntry &e, F &&f)
{
    f(size_t(0), runOf(e.fillsOpaque));
    f(size_t(1), runOf(e.fillsBlend));
    f(size_t(2), runOf(e.edges));
    f(size_t(Viewport3DBakeCache::kClosedFills), runOf(e.fillsClosed));
    for (size_t c = 0; c < size_t(kEdgeClasses); ++c)
        f(Viewport3DBakeCache::kFirstEdgeQuads + c, runOf(e.edgeQuads, c));
}

// Writes an entry's run at its place in a merged array, its indices moved
// past the vertices before it; the merged bytes must be the chunk's own.
void writeAt(Viewport3DBakeCache::Merged &dst, const ArrayRun &src, size_t floats, size_t indices)
{
    if (src.floats == 0)
        return;
    std::copy(src.v, src.v + src.floats, reinterpret_cast<float *>(dst.vertices.data()) + floats);
    uint32_t *out = reinterpret_cast<uint32_t *>(dst.indices.data()) + indices;
    const auto base = uint32_t(floats / src.stride) - src.firstVertex;
    for (size_t i = 0; i < src.indices; ++i)
        out[i] = src.idx[i] + base;
}

// A merged array takes in an entry's run: its bounds and its key.
void growBy(Viewport3DBakeCache::Merged &dst, const ArrayRun &src)
{
    dst.bounds.grow(*src.bounds);
    dst.keyMax = std::max(dst.keyMax, src.keyMax);
    dst.edgeKeyMax = std::max(dst.edgeKeyMax, src.edgeKeyMax);
    dst.spanMax = std::max(dst.spanMax, src.spanMax);
}

} // namespace

void Viewport3DBakeCache::mergeChunk(int k, const std::vector<const Viewport3DBakeEntry *> &list)
{
    Chunk &chunk = chunks[size_t(k)];
    // New bytes: the geometry keeps drawing the old ones until it takes these.
    chunk.clear();
    std::array<std::pair<size_t, size_t>, kArrays> sizes{};
    for (const Viewport3DBakeEntry *e : list)
        forEachArray(*e, [&](size_t a, const ArrayRun &run) {
            const auto [floats, indices] = run.size();
            sizes[a].first += floats;
            sizes[a].second += indices;
        });
    for (size_t a = 0; a < sizes.size(); ++a) {
        chunk.arrays[a].vertices = QByteArray(qsizetype(sizes[a].first * sizeof(float)), Qt::Uninitialized);
        chunk.arrays[a].indices = QByteArray(qsizetype(sizes[a].second * sizeof(uint32_t)), Qt::Uninitialized);
    }
    chunk.offsets.resize(list.size() + 1);
    std::array<size_t, 2 * kArrays> at{};
    for (size_t i = 0; i < list.size(); ++i) {
        chunk.offsets[i] = at;
        forEachArray(*list[i], [&](size_t a, const ArrayRun &run) {
            if (run.floats == 0)
                return;
            writeAt(chunk.arrays[a], run, at[2 * a], at[2 * a + 1]);
            growBy(chunk.arrays[a], run);
            at[2 * a] += run.floats;
            at[2 * a + 1] += run.indices;
        });
    }
    chunk.offsets[list.size()] = at;
    chunk.written.fill(true);
}

bool Viewport3DBakeCache::patchChunk(int k, const std::vector<const Viewport3DBakeEntry *> &list,
                                     const std::vector<size_t> &changed)
{
    Chunk &chunk = chunks[size_t(k)];
    if (chunk.offsets.size() != list.size() + 1)
        return false;
    for (size_t slot : changed) {
        if (slot >= list.size())
            return false;
        const std::array<size_t, 2 * kArrays> &at = chunk.offsets[slot], &next = chunk.offsets[slot + 1];
        bool fits = true;
        forEachArray(*list[slot], [&](size_t a, const ArrayRun &run) {
            const std::pair<size_t, size_t> size = run.size();
            fits = fits && size.first == next[2 * a] - at[2 * a] && size.second == next[2 * a + 1] - at[2 * a + 1];
        });
        if (!fits)
            return false;
    }
    // Written over in place; an array the geometry shares is copied first.
    // An array no changed entry has a share of keeps its bytes and bounds.
    chunk.written.fill(false);
    for (size_t slot : changed) {
        const std::array<size_t, 2 * kArrays> &at = chunk.offsets[slot];
        forEachArray(*list[slot], [&](size_t a, const ArrayRun &run) {
            if (run.floats == 0)
                return;
            writeAt(chunk.arrays[a], run, at[2 * a], at[2 * a + 1]);
            chunk.written[a] = true;
        });
    }
    // The union of every entry's bounds and keys, as the merge grows it.
    for (Merged &merged : chunk.arrays) {
        merged.bounds = {};
        merged.keyMax = 0;
        merged.edgeKeyMax = 0;
        merged.spanMax = 0;
    }
    for (const Viewport3DBakeEntry *e : list)
        forEachArray(*e, [&](size_t a, const ArrayRun &run) {
            if (run.floats != 0)
                growBy(chunk.arrays[a], run);
        });
    return true;
}

} // namespace VRO
