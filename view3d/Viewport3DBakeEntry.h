#pragma once

#include "scene/data/document/UniqueId.h"
#include "view3d/TextQuadPixels.h"
#include "view3d/Viewport3DInternal.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <glm/mat4x4.hpp>

#include <array>
#include <unordered_map>
#include <memory>
#include <utility>
#include <vector>

namespace VRO {

struct Renderable2D;
namespace MeshLineArt {
struct Topology;
}

// The camera-independent edge art of one triangle soup, shared between the
// entries that show it.
struct Viewport3DHlAssetArt
{
    struct Edge
    {
        uint32_t a = 0;
        uint32_t b = 0;
        int32_t faceA = -1;
        int32_t faceB = -1;
        float fade = 1.0f;
        float widthFactor = 1.0f;
        bool smooth = false;
        bool aDangling = false;
        bool bDangling = false;
    };
    std::shared_ptr<const MeshLineArt::Topology> topology;
    std::vector<Edge> edges;
    float diagonal = 0.0f;
    // closedSoupTurn of the triangles the art was made from.
    int closedTurn = 0;
    // Keeps the triangles whose address names this art alive while the art
    // is kept, so no other soup can come to share the address.
    std::shared_ptr<const void> soupRef;
    // Set by a rebuild that uses the art; its sweep clears it.
    bool used = false;
};

// One use of an edge art in a bake entry.
struct Viewport3DHlEdgeSource
{
    std::shared_ptr<const Viewport3DHlAssetArt> art;
    glm::dmat4 world{1.0};
    double diagonalScale = 1.0;
    double normalScale = 1.0;
    QColor color;
    double widthPx = 1.0;
    double alphaFactor = 1.0;
    bool snapSilhouettes = false;
    bool skipSmooth = false;
};

// A placement drawing from art taken in frame: placed by its turn or mirror
// times one scale.
inline void placeSharedArt(Viewport3DHlEdgeSource &source, const v3d_detail::SharedArtFrame &frame)
{
    source.world = frame.place;
    source.diagonalScale = frame.scale;
    source.normalScale = frame.handedness;
}

// Everything baked for one record or mesh object. Entries carry their
// geometry and are moved, never copied.
struct Viewport3DBakeEntry
{
    v3d_detail::Accum fillsOpaque;
    // Opaque fills of closed solids turned outwards: the scene culls their
    // back faces while the camera sees them from outside.
    v3d_detail::Accum fillsClosed;
    v3d_detail::Accum fillsBlend;
    v3d_detail::Accum edges;
    v3d_detail::EdgeQuadAccum edgeQuads;
    std::vector<Viewport3DHlEdgeSource> edgeSources;
    bool hasTexQuad = false;
    QVariantMap texQuad;
    TextQuadPixels texPixels;
    QString texKey;
    QVector3D boundsCenter;
    QVector3D boundsHalf;
    bool seen = false;
    quint32 generation = 0;

    Viewport3DBakeEntry() = default;
    Viewport3DBakeEntry(const Viewport3DBakeEntry &) = delete;
    Viewport3DBakeEntry &operator=(const Viewport3DBakeEntry &) = delete;
    Viewport3DBakeEntry(Viewport3DBakeEntry &&) = default;
    Viewport3DBakeEntry &operator=(Viewport3DBakeEntry &&) = default;

    // A texture entry is never empty: its quad is drawn by the scene.
    bool empty() const
    {
        return !hasTexQuad && fillsOpaque.empty() && fillsClosed.empty() && fillsBlend.empty() && edges.empty()
            && edgeQuads.empty() && edgeSources.empty();
    }
};

// The key under which a standalone mesh object's bake is reused.
struct Viewport3DMeshKey
{
    glm::dmat4 world{0.0};
    quint64 contentHash = 0;
    size_t vertexCount = 0;
    double opacity = -1.0;
    QRgb fill = 0;
    QRgb stroke = 0;
    float lineWidth = 0.0f;
    int renderMode = -1;

    bool operator==(const Viewport3DMeshKey &o) const
    {
        return world == o.world && contentHash == o.contentHash && vertexCount == o.vertexCount
            && opacity == o.opacity && fill == o.fill && stroke == o.stroke && lineWidth == o.lineWidth
            && renderMode == o.renderMode;
    }
};

struct Viewport3DMeshItem
{
    Viewport3DMeshKey key;
    // The model triangles of the last hidden-line bake, by identity, and
    // held so that no other soup takes their address while the bake is kept.
    const void *soup = nullptr;
    std::shared_ptr<const std::vector<glm::dvec3>> soupRef;
    // The shared line art the entry's edges come from; empty when none.
    QString hlArtKey;
    // The item's own bake, made when first written: a placement drawn from
    // an instance table has none, and a rig holds a hundred thousand of
    // them. The item's generation and sweep flag stand in for the entry's.
    std::unique_ptr<Viewport3DBakeEntry> own;
    quint32 generation = 0;
    bool seen = false;

    // The item's own bake, made when first asked for.
    Viewport3DBakeEntry &entry()
    {
        if (!own)
            own = std::make_unique<Viewport3DBakeEntry>();
        return *own;
    }
    bool empty() const { return !own || own->empty(); }
    // What a chunk list holds for the item: its own bake, or `none` (an
    // entry that stays empty) while it has nothing of its own to merge.
    Viewport3DBakeEntry *listed(Viewport3DBakeEntry &none) { return own ? own.get() : &none; }
};

// Cached bake results and the merged chunks they feed. A chunk is
// re-merged only when its ordered (id, generation) list changes. An edit
// uploads its chunk again: at 5 000 fixtures a sixteenth of the rig took as
// long as a fifth of a frame, a thirty-second draws no slower.
struct Viewport3DBakeCache
{
    static constexpr int kChunks = 32;
    static_assert((kChunks & (kChunks - 1)) == 0, "an id's chunk is its hash's low bits");
    using Signature = std::vector<std::pair<UniqueId, quint32>>;

    // One of a chunk's merged arrays, held as its geometry takes them: the
    // geometry shares these bytes, so the merge is not copied to hand over.
    struct Merged
    {
        QByteArray vertices;
        QByteArray indices;
        v3d_detail::Bounds3 bounds;
        // Edge quads: the largest size key of their parts, the largest of
        // their edges by their own lengths, and their parts' largest diagonal.
        float keyMax = 0;
        float edgeKeyMax = 0;
        float spanMax = 0;
        bool empty() const { return indices.isEmpty(); }
    };
    // The array of the closed solids' fills, and the first of the edge quads'.
    static constexpr int kClosedFills = 3;
    static constexpr int kFirstEdgeQuads = 4;
    static constexpr int kArrays = kFirstEdgeQuads + v3d_detail::kEdgeClasses;
    struct Chunk
    {
        // Opaque fills, blended fills, edges, the closed solids' fills, and
        // edge quads by class.
        std::array<Merged, kArrays> arrays;
        // Where each listed entry's arrays begin in the merged ones (floats
        // and indices of every array), and one past the last.
        std::vector<std::array<size_t, 2 * kArrays>> offsets;
        // The arrays the last merge or patch wrote: a patch leaves the
        // others as their geometries already hold them.
        std::array<bool, kArrays> written{};
        void clear() { *this = Chunk(); }
    };

    struct IdHash
    {
        size_t operator()(const UniqueId &id) const noexcept { return qHash(id); }
    };
    struct TextHash
    {
        size_t operator()(const QString &text) const noexcept { return qHash(text); }
    };
    // Node-based: entries stay where they are while others come and go.
    std::unordered_map<UniqueId, Viewport3DBakeEntry, IdHash> entries;
    std::unordered_map<UniqueId, Viewport3DMeshItem, IdHash> meshItems;
    // Listed for every mesh item without a bake of its own; never written.
    Viewport3DBakeEntry noEntry;
    // The pictures of the entries a rebuild bakes again, until it ends: one
    // that comes out the same keeps the bytes its texture already holds.
    std::unordered_map<UniqueId, TextQuadPixels, IdHash> retiredPictures;
    // Line art by art key, shared by every placement of one mesh that keeps
    // its shape (a rotation, mirror or uniform scale).
    std::unordered_map<QString, std::shared_ptr<Viewport3DHlAssetArt>, TextHash> hlAssetArt;
    // What was found of each mesh's triangles, by their content's hash:
    // closed, facing out, turned (bits the mesh bake reads).
    QHash<quint64, uint8_t> soupClass;
    std::array<Signature, kChunks> signatures;
    std::array<Chunk, kChunks> chunks;
    quint32 generation = 0;
    bool chunksBuilt = false;

    // The lists one rebuild fills, kept between rebuilds so that a small
    // edit allocates (and page-faults in) nothing of the scene's size.
    struct Scratch
    {
        std::array<Signature, kChunks> signatures;
        std::array<std::vector<const Viewport3DBakeEntry *>, kChunks> lists;
        std::vector<Viewport3DBakeEntry *> all;
        std::vector<v3d_detail::ObjBound> bounds;
        std::vector<Renderable2D *> ordered;
        std::vector<Viewport3DBakeEntry *> needQuads;
        void clear()
        {
            for (Signature &s : signatures)
                s.clear();
            for (auto &l : lists)
                l.clear();
            all.clear();
            bounds.clear();
            ordered.clear();
            needQuads.clear();
        }
    };
    Scratch scratch;

    static int chunkOf(const UniqueId &id);
    quint32 nextGeneration() { return ++generation; }
    void invalidateChunks()
    {
        for (Signature &s : signatures)
            s.clear();
        for (Chunk &c : chunks)
            c.clear();
        chunksBuilt = false;
        ++chunksDropped;
    }
    // The pictures are set aside for the rebuild that follows.
    void dropAll()
    {
        retirePictures();
        entries.clear();
        meshItems.clear();
        ++entriesDropped;
    }
    // Sets every entry's picture aside for the rebuild about to drop them.
    void retirePictures()
    {
        for (auto &[id, entry] : entries)
            if (entry.hasTexQuad)
                retiredPictures.insert_or_assign(id, std::move(entry.texPixels));
    }
    void dropEntry(const UniqueId &id)
    {
        if (entries.erase(id))
            ++entriesDropped;
    }
    // Counts the entries dropped from outside a rebuild: a walk spread over
    // turns holds pointers to entries, good while this stands.
    quint64 entriesDropped = 0;
    // Counts the merged chunks forgotten: a push spread over turns begins
    // again.
    quint64 chunksDropped = 0;
    // Erases the art no bake of this rebuild used and no kept entry still
    // draws from; clears the marks of the rest.
    void sweepArt()
    {
        for (auto it = hlAssetArt.begin(); it != hlAssetArt.end();) {
            if (!it->second->used && it->second.use_count() == 1) {
                it = hlAssetArt.erase(it);
            } else {
                it->second->used = false;
                ++it;
            }
        }
    }
    // Merges the entries into chunk k in order.
    void mergeChunk(int k, const std::vector<const Viewport3DBakeEntry *> &list);
    // Writes the entries at `changed` slots of the list last merged into chunk k
    // over their old arrays, as a merge would place them; false (nothing
    // written) when one of them changed its size.
    bool patchChunk(int k, const std::vector<const Viewport3DBakeEntry *> &list, const std::vector<size_t> &changed);
};

} // namespace VRO
