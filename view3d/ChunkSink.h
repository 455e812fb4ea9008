#pragma once

#include "view3d/Viewport3DBakeEntry.h"

#include <QByteArray>

#include <array>
#include <functional>

namespace VRO {

class SceneGeometry3D;

// Where the merged chunks of a 3D bake go: the scene's geometries, or a
// record of them in tests.
class ChunkSink
{
public:
    static constexpr int kChunks = Viewport3DBakeCache::kChunks;
    static constexpr int kArrays = Viewport3DBakeCache::kArrays;

    virtual ~ChunkSink() = default;
    // Array `array` of chunk `chunk` as merged, its bytes shared with the
    // merge, not copied; an empty array clears what was drawn there.
    virtual void push(int array, int chunk, const Viewport3DBakeCache::Merged &merged, QByteArray vertices,
                      QByteArray indices) = 0;
};

// The scene's geometry of every array of every chunk; a slot without one
// (a scene still loading) takes nothing.
class GeometryChunkSink final : public ChunkSink
{
public:
    using Geometries = std::array<std::array<SceneGeometry3D *, kChunks>, kArrays>;
    explicit GeometryChunkSink(const Geometries &geometries) : m_geometries(geometries) {}
    void push(int array, int chunk, const Viewport3DBakeCache::Merged &merged, QByteArray vertices,
              QByteArray indices) override;

private:
    const Geometries &m_geometries;
};

struct ChunkPush
{
    int chunks = 0;
    qint64 bytes = 0;
};

// Runs merge(k), when given, for every due chunk, side by side unless told
// otherwise (merge must touch only chunk k), and copies out the arrays it
// wrote (every array without a merge); then hands them to the sink chunk by
// chunk in order, on this thread.
ChunkPush pushMergedChunks(Viewport3DBakeCache &cache, const std::array<bool, ChunkSink::kChunks> &due,
                           const std::function<void(int)> &merge, ChunkSink &sink, bool sideBySide = true);

} // namespace VRO
