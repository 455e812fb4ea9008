#pragma once

#include "platform/turns/SharePace.h"
#include "platform/turns/TurnQueue.h"
#include "render2d/BucketShare.h"
#include "render2d/CanvasCamera.h"
#include "render2d/CanvasPipelines.h"
#include "render2d/KeptOutline.h"
#include "render2d/OverlayItem.h"
#include "render2d/PipelineWarmup.h"
#include "render2d/ProjectionBake.h"
#include "render2d/Renderable2D.h"
#include "render2d/ShownBounds.h"
#include "render2d/SpatialIndex2D.h"
#include "render2d/TileBatch.h"
#include "scene/data/document/UniqueId.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMatrix4x4>
#include <QRectF>
#include <QSet>
#include <QSize>

#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class QRhi;
class QRhiBuffer;
class QRhiCommandBuffer;
class QRhiRenderBuffer;
class QRhiRenderPassDescriptor;
class QRhiRenderTarget;
class QRhiSampler;
class QRhiShaderResourceBindings;
class QRhiTexture;
class QRhiTextureRenderTarget;
class QRhiResourceUpdateBatch;
class QTransform;

namespace VRO {

// The GPU renderer of one 2D canvas. Owns every render record of the canvas
// and everything derived from them: rank order and depths, the spatial index,
// the baked tile grid, the translucent pool, the lift tile of a live drag, the
// selection highlight, the projection batch and the frame statistics.
// Not thread-safe: everything runs on the GUI thread, which renders.
class Scene2DRenderer
{
public:
    enum DrawCategory : int {
        GridBackground = 0,
        OpaqueTileFills,
        OpaqueTileStrokes,
        TranslucentTileFills,
        TranslucentTileStrokes,
        TextureTextGradient,
        OverlayChrome,
        SelectionHighlight,
        ProjectionDepthPrepass,
        ProjectionInk,
        DrawCategoryCount
    };
    static const char *drawCategoryName(DrawCategory category);

    struct CategoryStats
    {
        qint32 drawCalls = 0;
        qint32 triangles = 0;
        qint64 cpuNs = 0;
    };

    struct FrameStats
    {
        qint32 renderables = 0;
        qint32 visibleTileCount = 0;
        qint32 visibleRecordCount = 0; // drawn one by one (textured)
        qint32 drawnRecords = 0;       // all drawn: those of the visible tiles' batches too
        qint32 subPixelCulled = 0;
        qint32 drawCalls = 0;
        qint32 uniformSlots = 0;
        qint32 tessellated = 0;
        qint32 bufferUploads = 0;
        qint32 textureUploads = 0;
        qint32 buildsDeferred = 0;
        qint32 uploadsDeferred = 0;
        qint32 fullRebuild = 0;
        qint32 partialRebuild = 0;
        qint32 rebuiltObjects = 0;
        qint32 oversizedRebaked = 0;
        qint32 oversizedBucket = 0;
        qint32 partialDirtyTiles = 0;
        qint32 partialScanned = 0;
        qint64 partialBakeNs = 0;
        qint64 partialFinishNs = 0;
        qint64 partialOversizedFinishNs = 0;
        qint32 inPlacePatches = 0;
        qint32 highlightOutlined = 0; // records the selection outline took in
        // Curve levels: the level a fresh bake of this frame takes, and the
        // tiles marked to be baked again for their level (at once where too
        // coarse for the zoom now, else a share a frame).
        qint32 curveLevel = 0;
        qint32 curveLevelTiles = 0;
        // The kept image of the records: whether this frame drew it whole, and
        // how many tiles it drew again into it (0 and 0: composited as kept).
        qint32 keptImageFull = 0;
        qint32 keptImageTiles = 0;
        // Resolving its own samples: the pixels the chrome was drawn over
        // multisampled.
        qint64 chromePixels = 0;
        // The driver's run of the frame's commands a region resolve starts
        // early; not in cpuTotalNs, which counts the renderer's own work.
        qint64 earlyDriverNs = 0;
        qint64 uploadBytes = 0;
        qint64 cullNs = 0;
        qint64 prepareNs = 0;
        qint64 tessellateNs = 0;
        qint64 uploadNs = 0;
        qint64 tileRebuildNs = 0;
        qint64 sortNs = 0;
        qint64 overlayNs = 0;
        qint64 uniformNs = 0;
        qint64 recordNs = 0;
        qint64 cpuTotalNs = 0;
        qint64 gpuNs = 0;
        CategoryStats categories[DrawCategoryCount];
    };

    struct ProjectionDepthKnobs
    {
        bool depthEnabled = true;
        float strokeBias = 3e-4f;
        float tieStep = 1e-3f;
        float bandMin = 0.001953125f;
        qint32 tieCycle = 8;
    };

    struct TileDebugInfo
    {
        qint64 key = 0;
        qint32 tileX = 0;
        qint32 tileY = 0;
        QRectF bounds;
        qint32 fillTriangles = 0;
        qint32 strokeTriangles = 0;
        qint32 transFillTriangles = 0;
        qint32 transStrokeTriangles = 0;
        qint32 texturedCount = 0;
        bool visible = false;
        bool rebuilt = false;
        bool oversized = false;
    };

    struct TileDebugSnapshot
    {
        double tileSize = 0.0;
        qint32 tileCount = 0;
        qint32 visibleCount = 0;
        qint32 rebuiltCount = 0;
        bool lastRebuildFull = false;
        bool lastRebuildPartial = false;
        qint32 partialTileCount = 0;
        bool hasOversized = false;
        QList<TileDebugInfo> tiles;
    };

    using ProjRecordDepth = VRO::ProjRecordDepth;
    using ProjCacheEntry = VRO::ProjCacheEntry;

    struct BlockKey
    {
        quint8 kind = 2;
        float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
        float depth = 0.0f;
        friend bool operator==(const BlockKey &x, const BlockKey &y)
        {
            return x.kind == y.kind && x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a && x.depth == y.depth;
        }
    };
    struct BlockKeyHash
    {
        size_t operator()(const BlockKey &k) const noexcept;
    };

    struct OverlayGpu
    {
        QRhiBuffer *fillVertexBuffer = nullptr;
        QRhiBuffer *fillIndexBuffer = nullptr;
        QRhiBuffer *coverVertexBuffer = nullptr;
        QRhiBuffer *strokeVertexBuffer = nullptr;
        QRhiBuffer *strokeIndexBuffer = nullptr;
        float coverQuad[8] = {};
        qint32 fillIndexCount = 0;
        qint32 strokeIndexCount = 0;
        qint32 fillSlot = -1;
        qint32 strokeSlot = -1;
    };

    using RankLess = Renderable2DRankLess;

    Scene2DRenderer();
    ~Scene2DRenderer();
    Scene2DRenderer(const Scene2DRenderer &) = delete;
    Scene2DRenderer &operator=(const Scene2DRenderer &) = delete;

    // Device.
    bool isInitialized() const;
    void initialize(QRhi *rhi, QRhiRenderPassDescriptor *rp, int sampleCount);
    void releaseResources();

    // Records and change tracking.
    void clear();
    Renderable2D *renderable(const UniqueId &id, bool create);
    void touch(const UniqueId &id);
    void remove(const UniqueId &id);
    // Clears, with `dropProviders` run first to let go of the providers that
    // draw here: their removes on the way only wait for the clear, so that
    // letting go of a large drawing costs no index or tile work per record.
    template<typename Drop>
    void clearAfter(Drop &&dropProviders)
    {
        droppingAll = true;
        dropProviders();
        clear();
    }
    // For a renderer that draws no more (a closed drawing's, parked): lets
    // go of its records a piece at a time, for about `budgetNs` at most (a
    // negative budget: all now), and true once none are left. After
    // beginDropping, removes of the providers still drawing here only wait
    // for it, as inside clearAfter.
    void beginDropping() { droppingAll = true; }
    bool clearSome(qint64 budgetNs);
    void setTileKey(Renderable2D &r, qint64 key);
    void rerank();
    // The depth of the record ranked n of count, and its depth-table pair.
    void setRankDepth(Renderable2D *r, qint32 n, qint32 count, float step);

    // Tab parking: trades the records and their indexes with `other`; what
    // the device held of either is let go, so both draw anew from their
    // records. Neither may be inside a bulk index.
    void swapContent(Scene2DRenderer &other);
    // Starts fetching the fields a walk over the records reads.
    static void prefetchRecord(const Renderable2D *next)
    {
        __builtin_prefetch(&next->worldBounds);
        __builtin_prefetch(&next->z);
        __builtin_prefetch(&next->visible);
        __builtin_prefetch(&next->tileKey);
        __builtin_prefetch(&next->transFillStart);
        __builtin_prefetch(&next->transStrokeIndices);
        __builtin_prefetch(&next->geometryDirty);
    }
    // Walks the rank tree in order with the records some steps ahead already
    // on their way into the cache: the records lie scattered in memory and a
    // walk over many of them otherwise waits on every one.
    template<typename Visit>
    void forEachRanked(Visit &&visit)
    {
        constexpr int kAhead = 8;
        auto ahead = rankTree.begin();
        for (int i = 0; i < kAhead && ahead != rankTree.end(); ++i)
            ++ahead;
        for (Renderable2D *r : rankTree) {
            if (ahead != rankTree.end()) {
                prefetchRecord(*ahead);
                ++ahead;
            }
            visit(r);
        }
    }
    // Walks the id table with the records some steps ahead already on their
    // way into the cache, each at the fields `fetch` names.
    template<typename Fetch, typename Visit>
    void forEachRecord(Fetch &&fetch, Visit &&visit) const
    {
        constexpr int kAhead = 16;
        auto ahead = records.cbegin();
        for (int i = 0; i < kAhead && ahead != records.cend(); ++i)
            ++ahead;
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            if (ahead != records.cend()) {
                fetch(ahead.value());
                ++ahead;
            }
            visit(it.value());
        }
    }
    // Visits records held in order, the next ones already on their way into
    // the cache.
    template<typename Visit>
    static void forEachPrefetched(const std::vector<Renderable2D *> &order, Visit &&visit)
    {
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < order.size(); ++i) {
            if (i + kAhead < order.size())
                prefetchRecord(order[i + kAhead]);
            visit(order[i]);
        }
    }
    // Puts records whose z changed at their new place in the rank tree. True
    // when it re-sorted the whole tree and ranked it as rerank does, or found
    // the ranks standing; then `ordered`, when given, holds the records in
    // rank order.
    bool resortRankTree(std::vector<Renderable2D *> *ordered = nullptr);
    // Whether every record still has the depth its rank gives, so that no
    // ranking is needed.
    bool rankingHolds() const;
    // The union of the shown records' bounds, as their writers last touched them.
    QRectF contentBounds() const;
    // As contentBounds, without what runs to the horizon: what framing takes.
    QRectF framedContentBounds() const;
    void ensureKnobs();
    ProjectionDepthKnobs projectionDepthKnobs();
    void setProjectionDepthKnobs(const ProjectionDepthKnobs &k);

    // Live transforms and bulk indexing.
    void transformRenderables(const QList<UniqueId> &ids, const QTransform &t);
    static void applyAffineToRenderable(Renderable2D &r, const QTransform &t);
    void beginBulkIndex();
    void endBulkIndex();

    // Record meshes, buffers and textures.
    static void tessellateMesh(Renderable2D &r);
    void ensureMesh(Renderable2D &r);
    void ensureBuffers(Renderable2D &r, QRhiResourceUpdateBatch *batch);
    void ensureTexture(Renderable2D &r, QRhiResourceUpdateBatch *batch);

    // Tiles and tile baking.
    static void bakeFillVerts(const Renderable2D &r, QList<BatchedFillVertex> &vertices, QList<quint32> &indices,
                              float depth, const QColor &background, bool paperFills);
    static void bakeStrokeVerts(const Renderable2D &r, QList<BatchedStrokeVertex> &vertices, QList<quint32> &indices,
                                float depth, double dpr, const QColor &background, bool paperFills);
    static void bakeFillVerts(const Renderable2D &r, QList<TileFillVertex> &vertices, QList<quint32> &indices,
                              float depth);
    static void bakeStrokeVerts(const Renderable2D &r, QList<TileStrokeVertex> &vertices, QList<quint32> &indices,
                                float depth);
    // The style table: one row of colours and half width per record slot,
    // read by the opaque tile shaders.
    void ensureStyleTableSize();
    void writeStyleRow(const Renderable2D &r, double dpr);
    void writeStyleRows(const TileBuild &build, double dpr);
    void uploadStyleTable(QRhiResourceUpdateBatch *batch);
    // Writes a record's vertices and style row where its bake put them; false
    // when its vertex counts no longer fit there.
    bool patchRecordInPlace(Tile &tile, Renderable2D &r, QRhiResourceUpdateBatch *batch, double dpr,
                            TilePatchScratch &scratch);
    static void bakeObjectIntoBuild(Renderable2D &r, TileBuild &build, double dpr);
    // Bakes `records` into `build` as bakeObjectIntoBuild one after the
    // other would, in `pieces` runs baked side by side on the pool and then
    // joined (1: all on this thread).
    static void bakeRecordsInPieces(const std::vector<Renderable2D *> &records, TileBuild &build, double dpr,
                                    int pieces);
    // The pieces a bucket of `count` records is baked in.
    static int bucketPieces(size_t count);
    void finishTile(QRhiResourceUpdateBatch *batch, TileBuild &build, Tile &tile, double dpr);
    // Finishes the tiles of a full rebuild, packing runs of them into shared
    // buffers: creating four buffers per tile dominated a large first frame.
    void finishTilesPacked(QRhiResourceUpdateBatch *batch, std::vector<TileBuild> &builds,
                           const std::vector<qint64> &keys, double dpr, qint32 level);
    void releaseTileBuffers(Tile &tile);
    void releaseTileBuffer(QRhiBuffer *&buffer);
    void degenerateInTile(Renderable2D &r, QRhiResourceUpdateBatch *batch);
    static quint64 fillIndexHashOf(const QList<quint32> &indices);

    // Full, partial and in-place tile rebuilds.
    void rebuildTiles(QRhiResourceUpdateBatch *batch, double dpr, const QRectF &viewRect);
    void rebuildTilesFull(QRhiResourceUpdateBatch *batch, double dpr, const QRectF &viewRect);
    void releaseTiles();
    // Marks every tile for a full rebuild without releasing anything, as
    // after releaseTiles: for changes the records' own flags cannot carry.
    void invalidateAllTiles();
    TileDebugSnapshot tileDebugSnapshot() const;
    bool inPlaceBakeStateMatches(const Renderable2D &r) const;
    void rebuildTilesPartial(QRhiResourceUpdateBatch *batch, double dpr, const QRectF &viewRect);
    // Bakes the next share of a bucket baked a share a turn, starting the
    // shares over where the bucket changed, and finishes its tile once whole;
    // false when the bucket is not (or no longer) baked in shares.
    bool bakeBucketShare(QRhiResourceUpdateBatch *batch, double dpr);
    // The curve level of a mesh made for no tile in view: this frame's, or
    // that of a view showing one tile whole where that is coarser.
    qint32 unseenMeshLevel() const;
    // Marks the tiles in view whose curve level no longer suits pixelScale.
    void markTilesForCurveLevel(const QRectF &viewRect, double pixelScale);
    void applyInPlacePatches(QRhiResourceUpdateBatch *batch, double dpr);
    void applyOversizedInPlace(QRhiResourceUpdateBatch *batch, double dpr);

    // Translucent pool and stream.
    void writeTransPool(Renderable2D &r, double dpr);
    void commitTransBuild(TileBuild &build, double dpr);
    bool patchTransFill(const Renderable2D &r, const QList<BatchedFillVertex> &vertices);
    bool patchTransStroke(const Renderable2D &r, const QList<BatchedStrokeVertex> &vertices);
    void releaseTransPool(Renderable2D &r);
    void resetTransPool();
    void compactTransPool();
    void flushTransPool(QRhiResourceUpdateBatch *batch);
    void rebuildTransStream(QRhiResourceUpdateBatch *batch, const QList<const Tile *> &visibleTileList);
    qint32 streamRecordsDrawn(const QList<const Tile *> &visibleTileList, bool oversizedDrawn) const;
    void releaseTransPoolGpu();

    // Selection highlight.
    void setSelectionHighlight(const QList<UniqueId> &ids, const QColor &color, double width);
    void rebuildSelectionBatch(QRhiResourceUpdateBatch *batch);
    void releaseSelectionBatch();

    // Live drag lift.
    bool liftSelection(const QList<UniqueId> &ids);
    void performLift(QRhiResourceUpdateBatch *batch, double dpr);
    bool isOpaqueGroupLiftable(const Renderable2D &r) const;
    void dropSelection();

    // Projection batch and depth table.
    // With the frame's command buffer, a full rebuild may send its uploads
    // ahead of the frame's batch, piece by piece.
    void rebuildProjectionBatch(QRhiResourceUpdateBatch *batch, double dpr, QRhiCommandBuffer *cb = nullptr);
    void rebuildProjectionBatchFull(QRhiResourceUpdateBatch *batch, double dpr, QRhiCommandBuffer *cb = nullptr);
    bool tryProjectionInPlacePatch(QRhiResourceUpdateBatch *batch);
    // A record's faces as vertices and indices, its edges an instance each.
    void bakeProjectedRecord(const Renderable2D &r, const ProjRecordDepth &d, QList<BatchedFillVertex> &fillVertices,
                             QList<quint32> &fillIndices, QList<ProjectedEdgeInstance> &edges) const;
    // The same from a record's projected geometry, placement, opacity and
    // whether it is chrome, its edges inked for `background`; its parts under
    // `cut` world units across drawn as their boxes (TinyParts). It reads
    // nothing else, so the pool's threads bake with it too.
    static void bakeProjected(const QColor &background, const Renderable2D::ProjectedGeometry &p,
                              const Renderable2D::ProjectedPlacement &at, double opacity, bool isChrome,
                              const ProjRecordDepth &d, QList<BatchedFillVertex> &fillVertices,
                              QList<quint32> &fillIndices, QList<ProjectedEdgeInstance> &edges, float cut = 0.0f);
    void releaseProjectionBatch();
    void uploadDepthTable(QRhiResourceUpdateBatch *batch);
    void injectProjectionDebugScene();

    // CPU rasterisation and CPU geometry.
    QImage rasterize(const QRectF &worldRect, const QSize &imageSize, const QColor &background,
                     const QSet<UniqueId> *ids) const;
    // Rows `firstRow` to `firstRow + rowCount` of what rasterize() makes of
    // `worldRect` at `imageSize`, as an image of those rows alone: a page
    // made band by band never holds all of itself.
    QImage rasterizeRows(const QRectF &worldRect, const QSize &imageSize, int firstRow, int rowCount,
                         const QColor &background, const QSet<UniqueId> *ids) const;
    bool buildCpuGeometry(double scale, const QRectF &rect);
    // Makes the meshes of at most `most` records whose geometry changed, on
    // the pool when there are many; true once none is left to make.
    bool buildSomeCpuGeometry(qsizetype most);

    // The kept image: the records as last drawn, under the selection and the
    // chrome, so a frame after an edit draws only the region it changed.
    struct KeptImage
    {
        QRhiTexture *texture = nullptr;         // resolved colour, sampled
        QRhiRenderBuffer *samples = nullptr;    // multisampled colour
        QRhiRenderBuffer *depthStencil = nullptr;
        QRhiTextureRenderTarget *target = nullptr;
        QRhiRenderPassDescriptor *pass = nullptr;
        QRhiShaderResourceBindings *bindings = nullptr;
        QRhiTexture *clearTexture = nullptr;    // one texel of the clear colour
        QRhiShaderResourceBindings *clearBindings = nullptr;
        QRhiBuffer *quad = nullptr;
        // Resolving its own samples, the renderer resolves only what a frame
        // changed of `samples` into `texture`, and draws the chrome
        // multisampled over a copy of the region it covers in `layer`,
        // resolved from there into the pass's target.
        QRhiTextureRenderTarget *resolveTarget = nullptr;
        QRhiRenderPassDescriptor *resolvePass = nullptr;
        QRhiRenderBuffer *layer = nullptr;
        QRhiTextureRenderTarget *layerTarget = nullptr;      // keeps its contents
        QRhiTextureRenderTarget *layerClearTarget = nullptr; // clears them
        QRhiRenderPassDescriptor *layerPass = nullptr;
        QRhiRenderPassDescriptor *layerClearPass = nullptr;
        QSize size;
        QColor clearColor;
        QColor clearTextureColor;
        QMatrix4x4 viewProjection;
        double dpr = 0.0;
        qint64 bindingsGeneration = -1;
        QList<OverlayItem> underlays;
        bool valid = false;     // holds a whole frame of the current state
        bool failed = false;    // cannot be made on this device: draw directly
        // A whole redraw spread over frames: the draws of the current state
        // the image holds so far (0: none), and what identifies them.
        qint64 drawsHeld = 0;
        quint64 drawsHeldHash = 0;
        // Triangles a frame of such a redraw draws, fitted to the device.
        qint64 shareTriangles = 0;
    };
    // Whether a frame can go through the kept image; makes it when needed.
    bool ensureKeptImage(const QSize &pixelSize, QRhiResourceUpdateBatch *batch);
    // One warm-up frame on `rt`, cleared to `clear`; false when there is
    // none to draw (done for this device, not spread, not OpenGL).
    bool warmPipelines(QRhiCommandBuffer *cb, QRhiRenderTarget *rt, const QColor &clear, const QSize &pixelSize);
    bool ensureOwnResolve(const QSize &pixelSize, int samples);
    // The pixels (origin bottom left) the chrome of a frame may reach: the
    // overlays through `vp`, the selection highlight through `highlightVp`.
    QRect chromePixels(const QList<OverlayItem> &overlays, const QMatrix4x4 &vp, const QMatrix4x4 &highlightVp,
                       bool highlight, const QSize &pixelSize, double dpr) const;
    void releaseKeptImage();
    // Gives the kept image's memory back while its view is not shown; the
    // next frame makes it again and draws it whole. A device that could not
    // make it is not asked again.
    void releaseKeptImageWhileHidden();
    bool holdsKeptImage() const { return keptImage.texture != nullptr; }
    // Forget what the kept image holds: its next frame draws it whole.
    void invalidateKeptImage()
    {
        keptImage.valid = false;
        keptImage.drawsHeld = 0;
    }
    // Whether the last frame showed the records whole, not a redraw still
    // being spread over frames.
    bool frameWhole() const { return keptImage.drawsHeld == 0 && !projBake.running() && !pipelineWarmup.thisFrame(); }
    // The window's first frames on a new device, warming its pipelines.
    PipelineWarmup pipelineWarmup;
    // Lets a whole redraw of the kept image that would hold the GUI thread
    // long be drawn a share a frame (the window's canvas; a capture needs
    // its frame in one go). The share's aim and bounds, in device time and
    // triangles.
    bool spreadWholeRedraws = false;
    static constexpr qint64 kShareAimNs = 50000000;
    static constexpr qint64 kShareMinTriangles = 20000;
    static constexpr qint64 kShareFirstTriangles = 200000;
    qint64 shareTrianglesMax = 4000000;
    // Records of the tiles out of view a frame bakes where it spreads them,
    // at most: fewer where they take longer than a turn's budget.
    qint32 deferredShareRecords = 6000;
    // A bucket's last share that took this long leaves its finish, which
    // sends the whole bucket to the device, to the next turn.
    qint64 bucketFinishAfterNs = turns::turnBudgetNs();
    SharePace offViewPace{turns::turnBudgetNs()};
    // Records of the tiles in view with no bake yet a frame bakes where it
    // spreads them; the tiles drawn already in view are baked again at once.
    qint32 inViewShareRecords = 8000;
    void noteTexturedChange(const Renderable2D &r);

    // Frame rendering and overlays.
    void render(QRhiCommandBuffer *commandBuffer, QRhiRenderTarget *renderTarget, const CanvasCamera &camera,
                const QColor &clearColor, const QSize &pixelSize, double devicePixelRatio,
                const QList<OverlayItem> &overlays, const QList<OverlayItem> &underlays);
    void releaseOverlayGpu();

    // Device.
    QRhi *rhi = nullptr;
    CanvasPipelines pipelines;
    // The GPU time of the device's last completed frame, as its backend
    // reports it (Vulkan times its window frames; OpenGL reports nothing).
    // Qt 6.4 cannot remove a device callback, so the callbacks hold this
    // weakly and a device that goes clears `rhi`.
    struct GpuFrameClock
    {
        QRhi *rhi = nullptr;
        double lastMs = -1.0;
    };
    std::shared_ptr<GpuFrameClock> gpuFrameClock;

    // Records.
    QHash<UniqueId, Renderable2D *> records;
    // Set by the canvas while a transform tool moves records directly; view
    // providers then ignore their objects' change signals.
    bool bulkRenderSuppressed = false;
    quint64 nextSequence = 1;

    // Rank and depth.
    Renderable2DRankTree rankTree;
    bool rankDirty = false;
    // Every record's depth is the one its place in the tree gives, as the
    // last ranking left it: nothing joined, left or moved in the tree since.
    bool ranksStand = false;
    qint32 rankCount = 0;
    std::vector<float> depthTable;
    bool depthTableDirty = false;
    std::vector<qint32> freeDepthSlots;
    qint32 depthSlotCount = 0;
    std::vector<float> styleTable;
    // Slots whose rows the device has not yet seen; begin < 0: none.
    qint64 styleDirtyBegin = -1;
    qint64 styleDirtyEnd = -1;
    // The table texture the rows went to last; another one gets them all.
    quint64 styleTableUploadedGeneration = 0;

    // Spatial index.
    SpatialIndex2D spatialIndex;
    qint32 bulkIndexDepth = 0;
    // Inside clearAfter or clearSome: a remove leaves its record to the clear.
    bool droppingAll = false;
    // Touched during a bulk load, with the record each had then; once a
    // record went meanwhile, the ids are looked up again.
    std::vector<std::pair<UniqueId, Renderable2D *>> pendingIndexIds;
    bool pendingIndexRecordsGone = false;

    // Tile membership and tiles.
    QHash<qint64, std::vector<Renderable2D *>> tileMembers;
    double tileSize = 0.0;
    QHash<qint64, Tile> tiles;
    Tile oversizedTile;
    // How many tiles use each buffer that tiles share; absent: one owner.
    QHash<QRhiBuffer *, qint32> sharedTileBufferUsers;
    bool tilesNeedFullRebuild = true;
    bool tileGridStale = true;
    double lastFullDpr = 0.0;
    bool deferredTilesPending = false;
    bool tileDebugEnabled = false;
    QSet<qint64> visibleTiles;
    QSet<qint64> rebuiltTiles;
    bool oversizedVisible = false;
    bool oversizedRebuilt = false;

    // Partial rebuild and in-place patches.
    QSet<qint64> dirtyTiles;
    bool oversizedDirty = false;
    // The bucket with no bake yet, baked a share of records a turn.
    BucketShare bucketShare;
    // The bucket must be baked again; shares of it under way start over.
    void markBucketDirty();
    std::vector<Renderable2D *> inPlaceQueue;
    std::vector<Renderable2D *> oversizedInPlaceQueue;
    std::vector<Renderable2D *> rebakeList;

    // Translucent pool and stream.
    std::vector<BatchedFillVertex> transFillVertices;
    std::vector<BatchedStrokeVertex> transStrokeVertices;
    qint64 transDeadFillVertices = 0;
    qint64 transDeadStrokeVertices = 0;
    qint64 transFillDirtyBegin = -1;
    qint64 transFillDirtyEnd = -1;
    qint64 transStrokeDirtyBegin = -1;
    qint64 transStrokeDirtyEnd = -1;
    QRhiBuffer *transFillVertexBuffer = nullptr;
    QRhiBuffer *transStrokeVertexBuffer = nullptr;
    qint64 transFillVertexCapacity = 0;
    qint64 transStrokeVertexCapacity = 0;
    QRhiBuffer *transFillIndexBuffer = nullptr;
    QRhiBuffer *transStrokeIndexBuffer = nullptr;
    qint64 transFillIndexCapacity = 0;
    qint64 transStrokeIndexCapacity = 0;
    qint32 transFillIndexCount = 0;
    qint32 transStrokeIndexCount = 0;
    qint64 transGeneration = 1;
    qint64 streamGeneration = 0;
    std::vector<const Tile *> streamTiles;
    std::vector<Renderable2D *> streamRecords;
    std::vector<quint32> streamIndexScratch;

    // Live drag.
    Tile liftTile;
    std::vector<Renderable2D *> liftedRecords;
    bool liftActive = false;
    bool liftPending = false;
    QMatrix4x4 previewTransform;

    // Selection highlight.
    QSet<UniqueId> highlightIds;
    // What the last frame's ink is drawn to read on (InkContrast::underClear
    // of its clear colour); invalid where nothing is known to lie beneath.
    QColor inkBackground;
    // The same for projected line art, whose change marks every projection dirty.
    QColor lineArtBackground;
    // Whether white fills are drawn for the canvas background (InkContrast::fillOnCanvas):
    // on for the plan, off for a sheet, whose drawing lies on white paper.
    bool fillsFollowCanvas = true;
    bool inkFillsBaked = true;
    QColor highlightColor;
    double highlightWidth = 2.0;
    bool highlightDirty = false;
    // The outline's buffers, one part a share, drawn once all are made;
    // highlightIndexCount counts them all then.
    struct HighlightPart
    {
        QRhiBuffer *vertices = nullptr;
        QRhiBuffer *indices = nullptr;
        qint32 indexCount = 0;
    };
    std::vector<HighlightPart> highlightParts;
    qint32 highlightIndexCount = 0;
    QRectF highlightBounds; // world, of the highlighted paths
    // The outline being built a share a frame: the ids it is made of, the
    // next one to outline, and the meshes of the share being made.
    std::vector<UniqueId> highlightPending;
    size_t highlightNext = 0;
    QList<StrokeVertex> highlightVertices;
    QList<quint32> highlightIndices;
    // A share's bounds, in records and time (at least one record a frame).
    qint32 highlightShareRecords = 4000;
    qint64 highlightShareNs = 8000000;

    // Projection batch.
    QRhiBuffer *projFillVertexBuffer = nullptr;
    QRhiBuffer *projFillIndexBuffer = nullptr;
    // An instance an edge, drawn over the quad's four corners and six indices.
    QRhiBuffer *projEdgeBuffer = nullptr;
    QRhiBuffer *projEdgeQuadVertexBuffer = nullptr;
    QRhiBuffer *projEdgeQuadIndexBuffer = nullptr;
    qint32 projFillIndexCount = 0;
    qint32 projStrokeCount = 0; // edges drawn
    bool projDirtyAll = true;
    QSet<UniqueId> projDirtyIds;
    qint32 projRecordCount = 0;
    qint32 projPayloadCount = 0;
    // Whether any record was touched carrying a plan projection since the
    // last clear: until then a full projection rebuild has nothing to find.
    bool projectedSeen = false;
    // Removed records, freed together later: freed one by one between the
    // other frees of a large teardown they keep the allocator merging.
    std::vector<Renderable2D *> retiredRecords;
    void deleteRetiredRecords();
    double projBatchDpr = 0.0;
    float projDepthLo = 0.0f;
    float projDepthHi = 1.0f;
    bool projBatchBuilt = false;
    // The batch's coarser forms, finest first: the parts under `cut` world
    // units across drawn as their boxes, and where the form lies in the
    // buffers (after the whole batch, whose counts are projFillIndexCount
    // and projStrokeCount).
    struct ProjForm
    {
        float cut = 0.0f;
        qint32 fillIndexStart = 0;
        qint32 fillIndexCount = 0;
        qint32 edgeStart = 0;
        qint32 edgeCount = 0;
    };
    std::vector<ProjForm> projForms;
    // Off: every view draws the whole batch.
    bool projTinyPartsAsBoxes = true;
    // The form a view of `pxPerUnit` device pixels a world unit draws: 0 the
    // whole batch, k projForms[k - 1].
    int projectionFormFor(double pxPerUnit) const;
    QHash<UniqueId, ProjCacheEntry> projCache;
    bool projDebugSceneInjected = false;
    // A full rebuild of the projection batch baked a share a frame.
    ProjectionBake projBake;
    // Bakes on for about `budgetNs` (negative: to the end); true once done.
    bool continueProjectionBake(QRhiResourceUpdateBatch *batch, QRhiCommandBuffer *cb, qint64 budgetNs);

    // Consumers' change sets.
    QSet<UniqueId> quickDirtyIds;
    bool quickNeedsFullRebuild = true;
    bool quickNeedsClear = false;
    QSet<UniqueId> bake3dDirtyIds;
    bool bake3dNeedsFullRebuild = true;
    // Every record came after a clear: its bake is stale whatever the id,
    // and the ids are not listed one by one.
    bool bake3dAllDirty = false;
    // For the 3D views' pick indexes, each reading at its own pace: a
    // generation that changes when the whole table is replaced, and the
    // records made, changed or removed since it last did.
    quint64 pick3dGeneration = 0;
    std::vector<UniqueId> pick3dChanged;
    void notePick3dTableChange()
    {
        ++pick3dGeneration;
        pick3dChanged.clear();
    }
    void notePick3dChange(const UniqueId &id)
    {
        // Past a table's worth of changes a fresh index is cheaper to make.
        if (pick3dChanged.size() > size_t(records.size()) + 1024)
            notePick3dTableChange();
        else
            pick3dChanged.push_back(id);
    }

    // Frame.
    double framePixelRatio = 1.0;
    QList<Renderable2D *> visibleRecords;
    QList<std::pair<double, Renderable2D *>> sortScratch;
    std::unordered_map<BlockKey, int, BlockKeyHash> uniformBlocks;
    double lastFrameZoom = -1.0;
    bool moreFramesWanted = false;
    // Device pixels per world unit of the last frame drawn, which sets the
    // curve level of what is baked; 0 (finest) before the first.
    double curvePixelScale = 0.0;
    // Tiles in view are still to follow the zoom's curve level, a share a
    // frame.
    bool curveLevelWorkPending = false;
    FrameStats frameStats;
    QList<OverlayGpu> overlayGpu;
    QList<OverlayGpu> underlayGpu;
    KeptImage keptImage;
    // The selection's outline as last drawn, laid over the kept records.
    KeptOutline keptOutline;
    QRhiRenderPassDescriptor *passDescriptor = nullptr;
    qint32 passSampleCount = 1;
    // Samples a pixel the records and chrome get when the pass target has
    // fewer: the renderer then resolves them itself (OpenGL only; elsewhere,
    // or when that fails, it asks for them in the target: passSamplesWanted).
    qint32 selfResolveSamples = 0;
    bool selfResolving() const;
    qint32 passSamplesWanted() const;
    // The samples a pixel the canvas draws its picture with: 4, or 1 under
    // VRO_GPU_NO_MSAA (on OpenGL in a kept image of its own; the widget's
    // target then has one).
    static qint32 canvasAntialias();
    // The samples a pass target needs for `antialias` samples a pixel.
    static qint32 targetSamplesFor(qint32 antialias, bool openGL, bool keptImageAllowed);
    // The widest stroke any record was given: how far a tile's ink reaches
    // beyond its bounds.
    double widestStrokePx = 0.0;

    // Knobs, read once per renderer.
    bool knobsLoaded = false;
    bool knobNoCull = false;
    bool knobNoSort = false;
    bool knobNoInplace = false;
    bool knobNoKeptImage = false; // every frame draws all records, as without a kept image
    bool knobProjDepth = true;
    bool knobProjDepthDebug = false;
    float knobProjStrokeBias = 3e-4f;
    float knobProjTieStep = 1e-3f;
    float knobProjBandMin = 0.001953125f;
    qint32 knobProjTieCycle = 8;
    float knobProjZShade = 0.2f;

private:
    // A record sorted into its tile by a full rebuild, and whether it lies in
    // the bucket of records wider than a tile.
    struct Work
    {
        Renderable2D *record;
        qint64 key;
        bool oversized;
    };
    // The tiles in view of `work` a full rebuild that spreads its work
    // leaves for the next frames, baking about `budget` records now (none
    // for 0).
    std::vector<qint64> laterTilesInView(const std::vector<Work> &work, const QRectF &viewRect, qint64 budget) const;
    // The union of the shown records' bounds, kept as they are touched,
    // moved and removed; walked again only after one on its edge drew in.
    mutable ShownBounds shownBounds;
    void markTileDirty(qint64 key);
    // Keeps in dirtyTiles the tiles near `viewRect` and a share of those out
    // of view, and returns the rest, for later frames.
    QSet<qint64> takeLaterTiles(const QRectF &viewRect);
    void endLiftMarkingTiles();
    void placeListedRecord(Renderable2D &r, qint64 newKey, bool oversized);
    qint64 tileKeyFor(const Renderable2D &r) const;
};

} // namespace VRO
