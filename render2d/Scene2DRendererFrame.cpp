#include "render2d/Scene2DRenderer.h"

#include "platform/rhi/RegionResolve.h"
#include "platform/rhi/Rhi.h"
#include "render2d/InkContrast.h"

#include <QElapsedTimer>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VRO {

FILE *scene2DTessTraceFile();

namespace {

struct OverlayCpu
{
    FillMesh fill;
    StrokeMesh stroke;
    const OverlayItem *item = nullptr;
};

int tessellateOverlays(const QList<OverlayItem> &items, std::vector<OverlayCpu> &out)
{
    out.clear();
    out.reserve(size_t(items.size()));
    int blocks = 0;
    for (const OverlayItem &item : items) {
        OverlayCpu c;
        c.item = &item;
        if (item.fill)
            c.fill = PathTessellator::tessellateFill(item.path);
        if (item.width > 0.0)
            c.stroke = PathTessellator::tessellateStroke(item.path);
        blocks += (c.fill.indices.isEmpty() ? 0 : 1) + (c.stroke.indices.isEmpty() ? 0 : 1);
        out.push_back(std::move(c));
    }
    return blocks;
}

CanvasPipelines::Ubuf makeBlock(const QMatrix4x4 &mvp, float r, float g, float b, float a, float vw, float vh,
                                float halfWidth, float zoom)
{
    CanvasPipelines::Ubuf u;
    std::memcpy(u.mvp, mvp.constData(), sizeof u.mvp);
    u.color[0] = r;
    u.color[1] = g;
    u.color[2] = b;
    u.color[3] = a;
    u.viewportPx[0] = vw;
    u.viewportPx[1] = vh;
    u.halfWidthPx = halfWidth;
    u.zoom = zoom;
    return u;
}

QRhiBuffer *newUploaded(QRhi *rhi, QRhiResourceUpdateBatch *batch, QRhiBuffer::UsageFlags usage, quint32 size,
                        const void *data)
{
    if (size == 0)
        return nullptr;
    QRhiBuffer *b = rhi->newBuffer(QRhiBuffer::Immutable, usage, size);
    if (!b->create()) {
        delete b;
        return nullptr;
    }
    batch->uploadStaticBuffer(b, 0, size, data);
    return b;
}

bool closedIntersects(const QRectF &b, const QRectF &r)
{
    return b.x() <= r.x() + r.width() && r.x() <= b.x() + b.width() && b.y() <= r.y() + r.height()
        && r.y() <= b.y() + b.height();
}

bool overlayListsEqual(const QList<OverlayItem> &a, const QList<OverlayItem> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const OverlayItem &x = a[i];
        const OverlayItem &y = b[i];
        if (x.color != y.color || !(x.width == y.width) || x.fill != y.fill || !(x.fillOpacity == y.fillOpacity)
            || x.dash != y.dash || x.path != y.path)
            return false;
    }
    return true;
}

// The pixels (origin bottom left, as scissors take them) a world rect covers
// through a view projection whose y points up.
QRect worldToPixels(const QMatrix4x4 &vp, const QRectF &world, float w, float h)
{
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const QPointF &c : {world.topLeft(), world.topRight(), world.bottomLeft(), world.bottomRight()}) {
        const QPointF n = vp.map(c);
        const double px = (n.x() + 1.0) * 0.5 * w;
        const double py = (n.y() + 1.0) * 0.5 * h;
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
    }
    const double lim = 1e7;
    auto clampPx = [lim](double v) { return int(std::clamp(v, -lim, lim)); };
    const int l = clampPx(std::floor(x0)), b = clampPx(std::floor(y0));
    return QRect(QPoint(l, b), QPoint(clampPx(std::ceil(x1)), clampPx(std::ceil(y1))));
}

QRectF pixelsToWorld(const QMatrix4x4 &vp, const QRect &px, float w, float h)
{
    const QMatrix4x4 inverse = vp.inverted();
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    const double l = px.x(), r = px.x() + px.width(), b = px.y(), t = px.y() + px.height();
    for (const QPointF &c : {QPointF(l, b), QPointF(r, b), QPointF(l, t), QPointF(r, t)}) {
        const QPointF world = inverse.map(QPointF(c.x() / w * 2.0 - 1.0, c.y() / h * 2.0 - 1.0));
        x0 = std::min(x0, world.x());
        x1 = std::max(x1, world.x());
        y0 = std::min(y0, world.y());
        y1 = std::max(y1, world.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

// Binding cache of one render pass: avoids redundant pipeline, viewport and
// resource calls, and routes the batched pipelines to the depth-table bindings.
class PassState
{
public:
    PassState(QRhiCommandBuffer *cb, const CanvasPipelines &p, const QRhiViewport &vp)
        : m_cb(cb), m_p(p), m_viewport(vp)
    {
    }

    void setViewport(const QRhiViewport &vp)
    {
        m_viewport = vp;
        forget();
    }
    // Every pipeline takes a scissor; this one holds for the pass.
    void setScissor(const QRhiScissor &scissor)
    {
        m_scissor = scissor;
        forget();
    }
    void forget()
    {
        m_pipeline = nullptr;
        m_bindings = nullptr;
        m_offset = -1;
    }
    void bindPipeline(QRhiGraphicsPipeline *ps)
    {
        if (ps == m_pipeline)
            return;
        // The pipeline goes before the viewport: Vulkan on Qt 6.4 crashes otherwise.
        m_cb->setGraphicsPipeline(ps);
        m_cb->setViewport(m_viewport);
        m_cb->setScissor(m_scissor);
        m_pipeline = ps;
        m_bindings = nullptr;
        m_offset = -1;
    }
    void bindResources(QRhiShaderResourceBindings *srb, quint32 offset)
    {
        if (srb == m_p.sharedBindings
            && (m_pipeline == m_p.fillOpaque || m_pipeline == m_p.strokeOpaque || m_pipeline == m_p.fillBlended
                || m_pipeline == m_p.strokeBlended || m_pipeline == m_p.fillDepthPrepass
                || m_pipeline == m_p.strokeInstanced))
            srb = m_p.depthBindings;
        forceResources(srb, offset, false);
    }
    void forceResources(QRhiShaderResourceBindings *srb, quint32 offset, bool always)
    {
        if (!always && srb == m_bindings && qint64(offset) == m_offset)
            return;
        const QRhiCommandBuffer::DynamicOffset dyn(0, offset);
        m_cb->setShaderResources(srb, 1, &dyn);
        m_bindings = srb;
        m_offset = offset;
    }
    void drawIndexed(QRhiBuffer *vb, QRhiBuffer *ib, quint32 count, quint32 vertexOffset = 0, quint32 indexOffset = 0)
    {
        const QRhiCommandBuffer::VertexInput in(vb, vertexOffset);
        m_cb->setVertexInput(0, 1, &in, ib, indexOffset, QRhiCommandBuffer::IndexUInt32);
        m_cb->drawIndexed(count, 1, 0, 0, 0);
    }
    // `instances` of the indexed shape in `vb` and `ib`, their data read from
    // `instanceOffset` bytes into `instanceBuffer`.
    void drawIndexedInstances(QRhiBuffer *vb, QRhiBuffer *ib, quint32 count, QRhiBuffer *instanceBuffer,
                              quint32 instanceOffset, quint32 instances)
    {
        const QRhiCommandBuffer::VertexInput in[2] = {{vb, 0}, {instanceBuffer, instanceOffset}};
        m_cb->setVertexInput(0, 2, in, ib, 0, QRhiCommandBuffer::IndexUInt32);
        m_cb->drawIndexed(count, instances, 0, 0, 0);
    }
    void draw(QRhiBuffer *vb, quint32 vertices)
    {
        const QRhiCommandBuffer::VertexInput in(vb, 0);
        m_cb->setVertexInput(0, 1, &in);
        m_cb->draw(vertices, 1, 0, 0);
    }
    QRhiCommandBuffer *cb() const { return m_cb; }

private:
    QRhiCommandBuffer *m_cb;
    const CanvasPipelines &m_p;
    QRhiViewport m_viewport;
    QRhiScissor m_scissor;
    QRhiGraphicsPipeline *m_pipeline = nullptr;
    QRhiShaderResourceBindings *m_bindings = nullptr;
    qint64 m_offset = -1;
};

// How a frame's chrome shows the selection's outline: drawn, laid over
// from its kept image, or not yet (its image still being made).
enum class OutlineDraw { Direct, Laid, None };

// Spreads a whole redraw over frames. The draws of a frame are numbered in
// the order they are made: those earlier frames made are skipped, and the
// frame stops once its share of triangles is drawn (one draw at least). A
// hash of the draws skipped tells whether they are still those made.
class DrawShare
{
public:
    // Indices a draw of the share takes at most: a larger one is made in
    // parts, each of whole triangles.
    static constexpr quint32 kPieceIndices = 3 * 16384;

    DrawShare(qint64 from, qint64 triangles)
        : m_from(from), m_triangles(triangles)
    {
    }
    // Whether the next draw, of `triangles`, is made now; `what` names it.
    bool admit(qint64 triangles, quint64 what)
    {
        const qint64 n = m_next++;
        const quint64 before = m_hash;
        if (n == m_from)
            m_heldHash = before;
        m_hash = (m_hash ^ (what + quint64(triangles) * 0x9e3779b97f4a7c15ull)) * 0x100000001b3ull;
        if (n < m_from || m_stop >= 0)
            return false;
        if (m_spent > 0 && m_spent + triangles > m_triangles) {
            m_stop = n;
            m_stopHash = before;
            return false;
        }
        m_spent += triangles;
        return true;
    }
    // The draws made by this frame and those before, and their hash; -1 once
    // every draw was made.
    qint64 stoppedAt() const { return m_stop; }
    quint64 stopHash() const { return m_stopHash; }
    // Whether the draws earlier frames made are still the first ones here.
    bool heldMatch(quint64 held) const { return m_from == 0 || (m_next > m_from && m_heldHash == held); }
    qint64 spent() const { return m_spent; }

private:
    qint64 m_from;
    qint64 m_triangles;
    qint64 m_next = 0;
    qint64 m_spent = 0;
    qint64 m_stop = -1;
    quint64 m_hash = 0xcbf29ce484222325ull;
    quint64 m_heldHash = 0;
    quint64 m_stopHash = 0;
};

} // namespace

void Scene2DRenderer::releaseOverlayGpu()
{
    for (QList<OverlayGpu> *list : {&overlayGpu, &underlayGpu}) {
        for (OverlayGpu &g : *list) {
            delete g.fillVertexBuffer;
            delete g.fillIndexBuffer;
            delete g.coverVertexBuffer;
            delete g.strokeVertexBuffer;
            delete g.strokeIndexBuffer;
        }
        list->clear();
    }
}

// ---- Selection highlight ----

void Scene2DRenderer::setSelectionHighlight(const QList<UniqueId> &ids, const QColor &color, double width)
{
    highlightIds.clear();
    highlightIds.reserve(ids.size());
    for (const UniqueId &id : ids)
        highlightIds.insert(id);
    highlightColor = color;
    highlightWidth = width;
    highlightDirty = true;
}

void Scene2DRenderer::releaseSelectionBatch()
{
    for (const HighlightPart &part : highlightParts) {
        delete part.vertices;
        delete part.indices;
    }
    highlightParts.clear();
    highlightIndexCount = 0;
    keptOutline.noteOutlineChanged();
}

void Scene2DRenderer::rebuildSelectionBatch(QRhiResourceUpdateBatch *batch)
{
    if (highlightDirty) {
        highlightDirty = false;
        releaseSelectionBatch();
        highlightBounds = QRectF(0.0, 0.0, 0.0, 0.0);
        highlightVertices.clear();
        highlightIndices.clear();
        highlightPending.assign(highlightIds.cbegin(), highlightIds.cend());
        highlightNext = 0;
    }
    if (highlightNext >= highlightPending.size())
        return;
    // A share of the outlines a frame: a large import selected whole held
    // the GUI thread for seconds outlining every record in one go. The
    // outline is drawn once it is whole.
    const size_t end = std::min(highlightPending.size(), highlightNext + size_t(std::max(highlightShareRecords, 1)));
    QElapsedTimer clock;
    clock.start();
    for (; highlightNext < end && (frameStats.highlightOutlined == 0 || clock.nsecsElapsed() < highlightShareNs);
         ++highlightNext) {
        Renderable2D *r = records.value(highlightPending[highlightNext], nullptr);
        if (!r || r->selectionHighlightSuppressed)
            continue;
        ++frameStats.highlightOutlined;
        StrokeMesh own;
        const QList<StrokeVertex> *mv = nullptr;
        const QList<quint32> *mi = nullptr;
        if (r->hasProjectedContent()) {
            const auto &segs = r->projected->segments;
            const bool anyPrimary = std::any_of(segs.cbegin(), segs.cend(), [](const auto &s) { return s.primary; });
            const Renderable2D::ProjectedPlacement &at = r->projectedPlacement;
            QPainterPath path;
            for (const auto &s : segs) {
                if (anyPrimary && !s.primary)
                    continue;
                path.moveTo(at.map(s.x0, s.y0));
                path.lineTo(at.map(s.x1, s.y1));
            }
            if (path.isEmpty())
                continue;
            own = PathTessellator::tessellateStroke(path);
            mv = &own.vertices;
            mi = &own.indices;
            growBounds(highlightBounds, path.controlPointRect());
        } else {
            if (r->worldPath.isEmpty())
                continue;
            growBounds(highlightBounds, r->worldPath.controlPointRect());
            if (r->hasStroke) {
                // A record its tile has not baked yet (out of view) is
                // outlined at the level that tile will bake it at: a large
                // import selected whole took gigabytes at the fine level.
                if (r->geometryDirty)
                    r->meshLevel = unseenMeshLevel();
                ensureMesh(*r);
                mv = &r->strokeVertices;
                mi = &r->strokeIndices;
            } else {
                own = PathTessellator::tessellateStroke(r->worldPath);
                mv = &own.vertices;
                mi = &own.indices;
            }
        }
        if (mv->isEmpty())
            continue;
        const quint32 base = quint32(highlightVertices.size());
        highlightVertices.append(*mv);
        for (quint32 i : *mi)
            highlightIndices.append(base + i);
    }
    // Each share goes to the device in its own part, so that no frame
    // copies the outline of a whole import at once.
    const QList<StrokeVertex> vertices = std::exchange(highlightVertices, {});
    const QList<quint32> indices = std::exchange(highlightIndices, {});
    if (!indices.isEmpty() && rhi && batch) {
        const quint32 vbytes = quint32(vertices.size() * sizeof(StrokeVertex));
        const quint32 ibytes = quint32(indices.size() * 4);
        HighlightPart part{rhi->newBuffer(QRhiBuffer::Immutable, QRhiBuffer::VertexBuffer, vbytes),
                           rhi->newBuffer(QRhiBuffer::Immutable, QRhiBuffer::IndexBuffer, ibytes),
                           qint32(indices.size())};
        highlightParts.push_back(part);
        if (!part.vertices->create() || !part.indices->create()) {
            releaseSelectionBatch();
            highlightPending = {};
            highlightNext = 0;
            return;
        }
        batch->uploadStaticBuffer(part.vertices, 0, vbytes, vertices.constData());
        batch->uploadStaticBuffer(part.indices, 0, ibytes, indices.constData());
        frameStats.uploadBytes += qint64(vbytes) + ibytes;
    }
    if (highlightNext < highlightPending.size())
        return;
    highlightPending = {};
    highlightNext = 0;
    highlightIndexCount = 0;
    for (const HighlightPart &part : highlightParts)
        highlightIndexCount += part.indexCount;
    keptOutline.noteOutlineChanged();
}

// ---- Frame rendering ----

// Counted per tile when it is baked, so a frame adds up tiles, not records.
// A live drag draws its records from the lift tile while their own tiles
// keep them blanked out until the drag ends.
qint32 Scene2DRenderer::streamRecordsDrawn(const QList<const Tile *> &visibleTileList, bool oversizedDrawn) const
{
    qint32 count = oversizedDrawn ? oversizedTile.streamRecords : 0;
    for (const Tile *t : visibleTileList)
        count += t->streamRecords;
    if (!liftActive)
        return count;
    count += liftTile.streamRecords;
    const QSet<const Tile *> shown(visibleTileList.cbegin(), visibleTileList.cend());
    for (const Renderable2D *r : liftedRecords) {
        if (!r->inTileStream)
            continue;
        if (r->tileKey == TileKeys::kOversized) {
            count -= oversizedDrawn ? 1 : 0;
        } else {
            const auto home = tiles.constFind(r->tileKey);
            if (home != tiles.constEnd() && shown.contains(&home.value()))
                --count;
        }
    }
    return count;
}

void Scene2DRenderer::render(QRhiCommandBuffer *cb, QRhiRenderTarget *rt, const CanvasCamera &camera,
                             const QColor &clearColor, const QSize &pixelSize, double devicePixelRatio,
                             const QList<OverlayItem> &overlays, const QList<OverlayItem> &underlays)
{
    if (!rhi || !pipelines.ready || !cb || !rt)
        return;
    deleteRetiredRecords();
    ensureKnobs();
    // Ink is baked for the background it reads on: a new background (a
    // theme change, a capture onto paper) bakes it again. Under a clear
    // white, a viewport's over its paper, ink kept as stored would print the
    // white texts that read black on the light plan white on white.
    const QColor background = InkContrast::underClear(clearColor);
    // The target holds premultiplied colour: a clear of transparent white
    // left as it is would blend every edge pixel towards white, and a render
    // read back from it prints its antialiased ink white.
    const QColor passClear = clearColor.alpha() == 255
        ? clearColor
        : QColor::fromRgbF(clearColor.redF() * clearColor.alphaF(), clearColor.greenF() * clearColor.alphaF(),
                           clearColor.blueF() * clearColor.alphaF(), clearColor.alphaF());
    if (warmPipelines(cb, rt, passClear, pixelSize))
        return;
    if (background != lineArtBackground) {
        lineArtBackground = background;
        projDirtyAll = true;
    }
    if (background != inkBackground || fillsFollowCanvas != inkFillsBaked) {
        inkBackground = background;
        inkFillsBaked = fillsFollowCanvas;
        invalidateAllTiles();
        for (Renderable2D *rec : std::as_const(records))
            if (rec && rec->textureIsInk && rec->fillKind == Renderable2D::FillTexture)
                rec->textureDirty = true;
    }
    if (knobProjDepthDebug && !projDebugSceneInjected)
        injectProjectionDebugScene();

    static int frameNo = 0;
    static const bool kTraceFF2 = qEnvironmentVariableIntValue("VRO_PERF_FIRSTFRAME") != 0;
    static bool s_ffPrinted = false;

    framePixelRatio = devicePixelRatio > 0.0 ? devicePixelRatio : 1.0;
    frameStats = FrameStats{};
    frameStats.gpuNs = -1;
    frameStats.renderables = qint32(records.size());
    if (tileDebugEnabled) {
        visibleTiles.clear();
        rebuiltTiles.clear();
        oversizedVisible = false;
        oversizedRebuilt = false;
    }
    QElapsedTimer timer;
    timer.start();
    releaseOverlayGpu();
    QRhiResourceUpdateBatch *batch = rhi->nextResourceUpdateBatch();
    const qint64 t0 = timer.nsecsElapsed();

    const QRectF viewRect = camera.visibleWorldRect();
    curvePixelScale = camera.zoom * framePixelRatio;
    markTilesForCurveLevel(viewRect, curvePixelScale);
    // What this frame changes, for the kept image: the tiles it rebuilds or
    // patches, before and after; anything wider draws the image whole.
    // A whole redraw spread over frames goes on where nothing changed.
    bool keptAll = (!keptImage.valid && keptImage.drawsHeld == 0) || projBake.running() || liftPending
        || liftActive || tilesNeedFullRebuild || tileGridStale || deferredTilesPending || oversizedDirty
        || !oversizedInPlaceQueue.empty() || rankDirty || depthTableDirty || projDirtyAll || !projDirtyIds.isEmpty()
        || !(devicePixelRatio == lastFullDpr);
    QRectF keptDirty(0.0, 0.0, 0.0, 0.0);

    std::vector<qint64> keptKeys;
    if (!keptAll) {
        keptKeys.reserve(size_t(dirtyTiles.size()) + inPlaceQueue.size());
        for (qint64 key : std::as_const(dirtyTiles))
            keptKeys.push_back(key);
        for (const Renderable2D *q : inPlaceQueue)
            keptKeys.push_back(q->tileKey);
        for (qint64 key : keptKeys) {
            if (key == TileKeys::kOversized)
                keptAll = true;
            const auto it = tiles.constFind(key);
            if (it != tiles.constEnd())
                growBounds(keptDirty, it->bounds);
        }
    }
    rebuildTiles(batch, devicePixelRatio, viewRect);
    if (frameStats.fullRebuild || deferredTilesPending)
        keptAll = true;
    for (qint64 key : keptKeys) {
        const auto it = tiles.constFind(key);
        if (it != tiles.constEnd())
            growBounds(keptDirty, it->bounds);
    }
    flushTransPool(batch);
    rebuildSelectionBatch(batch);
    rebuildProjectionBatch(batch, devicePixelRatio, cb);
    const qint64 t1 = timer.nsecsElapsed();
    frameStats.prepareNs = t1 - t0;

    // Tile culling.
    QList<const Tile *> visibleTileList;
    const QRectF r = viewRect.normalized();
    if (tileSize > 0.0) {
        if (knobNoCull) {
            visibleTileList.reserve(tiles.size());
            for (auto it = tiles.constBegin(); it != tiles.constEnd(); ++it) {
                visibleTileList.append(&it.value());
                if (tileDebugEnabled)
                    visibleTiles.insert(it.key());
            }
        } else {
            const qint32 ix0 = TileKeys::floorToInt32(r.x() / tileSize) - 1;
            const qint32 ix1 = TileKeys::floorToInt32((r.x() + r.width()) / tileSize) + 1;
            const qint32 iy0 = TileKeys::floorToInt32(r.y() / tileSize) - 1;
            const qint32 iy1 = TileKeys::floorToInt32((r.y() + r.height()) / tileSize) + 1;
            const qint64 cells = (qint64(ix1) - ix0 + 1) * (qint64(iy1) - iy0 + 1);
            if (cells >= 1 && cells <= qint64(tiles.size()) && ix1 >= ix0 && iy1 >= iy0) {
                for (qint64 iy = iy0; iy <= iy1; ++iy) {
                    for (qint64 ix = ix0; ix <= ix1; ++ix) {
                        const qint64 key = TileKeys::make(qint32(ix), qint32(iy));
                        const auto it = tiles.constFind(key);
                        if (it == tiles.constEnd())
                            continue;
                        visibleTileList.append(&it.value());
                        if (tileDebugEnabled)
                            visibleTiles.insert(key);
                    }
                }
            } else {
                for (auto it = tiles.constBegin(); it != tiles.constEnd(); ++it) {
                    const QRectF &b = it->bounds;
                    if ((b.width() == 0.0 && b.height() == 0.0) || closedIntersects(b, r)) {
                        visibleTileList.append(&it.value());
                        if (tileDebugEnabled)
                            visibleTiles.insert(it.key());
                    }
                }
            }
        }
    }
    const bool oversizedPresent = oversizedTile.hasContent();
    frameStats.visibleTileCount = qint32(visibleTileList.size()) + (oversizedPresent ? 1 : 0);
    if (tileDebugEnabled)
        oversizedVisible = oversizedPresent;
    const qint64 t2 = timer.nsecsElapsed();
    frameStats.cullNs = t2 - t1;

    rebuildTransStream(batch, visibleTileList);
    const qint64 t2b = timer.nsecsElapsed();
    frameStats.tileRebuildNs += t2b - t2;

    if (FILE *trace = scene2DTessTraceFile()) {
        std::fprintf(trace, "--- frame %d: %d visible tiles of %d (%d renderables) ---\n", frameNo++,
                     int(visibleTileList.size()), int(tiles.size()), int(records.size()));
        std::fflush(trace);
    }

    // Gather records drawn one by one.
    const double zoom = camera.zoom;
    visibleRecords.clear();
    auto subPixel = [zoom](const Renderable2D *rec) {
        return std::max(rec->worldBounds.width(), rec->worldBounds.height()) * zoom < 1.0;
    };
    for (const Tile *t : std::as_const(visibleTileList)) {
        for (Renderable2D *rec : t->texturedRecords) {
            // Hidden records may keep stale buffers from an earlier frame.
            if (rec->lifted || !rec->isShown())
                continue;
            if (!knobNoCull && subPixel(rec)) {
                ++frameStats.subPixelCulled;
                continue;
            }
            visibleRecords.append(rec);
        }
    }
    if (oversizedPresent) {
        for (Renderable2D *rec : oversizedTile.texturedRecords) {
            if (rec->lifted || !rec->isShown())
                continue;
            if (!knobNoCull && (!closedIntersects(rec->worldBounds.normalized(), r) || subPixel(rec))) {
                ++frameStats.subPixelCulled;
                continue;
            }
            visibleRecords.append(rec);
        }
    }
    if (liftActive) {
        for (Renderable2D *rec : liftedRecords) {
            if (rec->fillKind != Renderable2D::FillTexture || !rec->isShown())
                continue;
            if (!knobNoCull) {
                const QRectF mapped = previewTransform.mapRect(rec->worldBounds);
                if (!closedIntersects(mapped.normalized(), r) || subPixel(rec)) {
                    ++frameStats.subPixelCulled;
                    continue;
                }
            }
            visibleRecords.append(rec);
        }
    }

    // Lazy per-record work inside a 6 ms budget.
    constexpr qint64 kBudgetNs = 6000000;
    QElapsedTimer budgetTimer;
    budgetTimer.start();
    qint64 spent = 0;
    const bool zoomChanged = lastFrameZoom != zoom;
    lastFrameZoom = zoom;
    moreFramesWanted = curveLevelWorkPending || projBake.running() || highlightNext < highlightPending.size();
    // A whole redraw being spread over frames starts again at any change of
    // what it draws: new pictures wait until it is whole. A picture asked for
    // is redrawn only where it changed: texts ask every frame and mostly keep
    // theirs, and a large drawing with many was drawn whole every frame.
    const bool spreadGoesOn = keptImage.drawsHeld > 0 && spreadWholeRedraws;
    for (Renderable2D *rec : std::as_const(visibleRecords)) {
        if (!rec->isShown())
            continue;
        if (rec->rasterCallback && (rec->rasterPending || rec->rasterEveryPass)) {
            if (zoomChanged || spreadGoesOn || spent >= kBudgetNs) {
                ++frameStats.buildsDeferred;
                moreFramesWanted = true;
            } else {
                const qint64 s0 = budgetTimer.nsecsElapsed();
                rec->rasterCallback(framePixelRatio * zoom);
                rec->rasterPending = false;
                spent += budgetTimer.nsecsElapsed() - s0;
            }
        }
        if (rec->geometryDirty || rec->buffersDirty) {
            keptAll = true;
            ensureMesh(*rec);
            ensureBuffers(*rec, batch);
        }
        if (rec->fillKind == Renderable2D::FillTexture && rec->textureDirty && (spent >= kBudgetNs || spreadGoesOn)
            && rec->texture && !rec->textureImage.isNull()) {
            // Drawn with its last texture until a frame has the time.
            ++frameStats.uploadsDeferred;
            moreFramesWanted = true;
        } else if (rec->textureDirty) {
            // A record with no picture before or after draws nothing either way.
            const bool hadTexture = rec->texture != nullptr;
            const qint64 s0 = budgetTimer.nsecsElapsed();
            ensureTexture(*rec, batch);
            spent += budgetTimer.nsecsElapsed() - s0;
            if (hadTexture || rec->texture)
                keptAll = true;
        }
    }
    frameStats.visibleRecordCount = qint32(visibleRecords.size());
    frameStats.drawnRecords = frameStats.visibleRecordCount + streamRecordsDrawn(visibleTileList, oversizedPresent);

    if (!knobNoSort) {
        sortScratch.clear();
        sortScratch.reserve(visibleRecords.size());
        for (Renderable2D *rec : std::as_const(visibleRecords))
            sortScratch.append({rec->z, rec});
        std::sort(sortScratch.begin(), sortScratch.end(), [](const auto &a, const auto &b) {
            if (a.first < b.first)
                return true;
            if (b.first < a.first)
                return false;
            return a.second->sequence < b.second->sequence;
        });
        for (qsizetype i = 0; i < sortScratch.size(); ++i)
            visibleRecords[i] = sortScratch[i].second;
    }
    const qint64 t3 = timer.nsecsElapsed();
    frameStats.sortNs = t3 - t2b;

    // Uniform buffer capacity and texture bindings.
    const QMatrix4x4 vp = rhi->clipSpaceCorrMatrix() * camera.viewProjectionMatrix();
    std::vector<OverlayCpu> overlayCpu, underlayCpu;
    const int overlayBlocks = tessellateOverlays(overlays, overlayCpu) + tessellateOverlays(underlays, underlayCpu);
    auto drawsTexture = [](const Renderable2D *rec) {
        return rec->fillKind == Renderable2D::FillTexture && rec->texture && rec->textureBindings
            && rec->textureQuadBuffer && rec->fillVertexBuffer && rec->fillIndexBuffer && rec->fillIndexCount > 0;
    };
    int recordBlocks = 0;
    for (const Renderable2D *rec : std::as_const(visibleRecords))
        recordBlocks += drawsTexture(rec) ? 1 : 0;
    const bool uniformsOk = pipelines.ensureUniformCapacity(std::max(1, overlayBlocks + 5 + recordBlocks));
    for (Renderable2D *rec : std::as_const(visibleRecords)) {
        if (rec->textureBindings && rec->textureBindingsGeneration != pipelines.uniformGeneration) {
            delete rec->textureBindings;
            rec->textureBindings = rec->texture ? pipelines.newTextureSrb(rec->texture) : nullptr;
            rec->textureBindingsGeneration = pipelines.uniformGeneration;
        }
    }
    const qint64 t4 = timer.nsecsElapsed();
    frameStats.overlayNs = t4 - t3;

    if (!uniformsOk) {
        // Without a uniform buffer nothing can be drawn: submit the uploads
        // the rebuilds queued and clear the target.
        cb->beginPass(rt, passClear, {1.0f, 0}, batch);
        cb->endPass();
        return;
    }

    // Uniform blocks.
    const quint32 stride = pipelines.uniformStride;
    const float w = float(pixelSize.width());
    const float h = float(pixelSize.height());
    const float zoomPx = float(devicePixelRatio * zoom);
    int nextSlot = 0;
    auto writeBlock = [&](const CanvasPipelines::Ubuf &u) {
        const int slot = nextSlot++;
        batch->updateDynamicBuffer(pipelines.uniformBuffer, quint32(slot) * stride, sizeof u, &u);
        return slot;
    };
    uniformBlocks.clear();
    std::vector<int> drawSlots(size_t(visibleRecords.size()), -1);
    const QMatrix4x4 liftVp = vp * previewTransform;
    for (qsizetype i = 0; i < visibleRecords.size(); ++i) {
        const Renderable2D *rec = visibleRecords[i];
        if (!drawsTexture(rec))
            continue;
        BlockKey key;
        key.kind = rec->lifted ? 3 : 2;
        key.a = float(rec->opacity * rec->opacityScale * rec->fillOpacity);
        // The texture sits at the record's fill depth so that its own
        // outline, baked at the stroke depth, stays on top.
        const size_t fillElement = size_t(2) * size_t(std::max(rec->depthSlot, 0)) + 1;
        key.depth = rec->depthSlot >= 0 && fillElement < depthTable.size() ? depthTable[fillElement] : rec->depth;
        const auto found = uniformBlocks.find(key);
        if (found != uniformBlocks.end()) {
            drawSlots[size_t(i)] = found->second;
            continue;
        }
        const int slot =
            writeBlock(makeBlock(rec->lifted ? liftVp : vp, 1.0f, 1.0f, 1.0f, key.a, 0.0f, 0.0f, key.depth, 0.0f));
        uniformBlocks.emplace(key, slot);
        drawSlots[size_t(i)] = slot;
    }
    const int defaultSlot = writeBlock(makeBlock(vp, 0, 0, 0, 0, w, h, 0.0f, zoomPx));
    const int liftSlot = liftActive ? writeBlock(makeBlock(liftVp, 0, 0, 0, 0, w, h, 0.0f, zoomPx)) : -1;
    const bool highlightDrawn = highlightIndexCount > 0 && !highlightParts.empty();
    const int highlightSlot = highlightDrawn
        ? writeBlock(makeBlock(liftVp, float(highlightColor.redF()), float(highlightColor.greenF()),
                               float(highlightColor.blueF()), float(highlightColor.alphaF()), w, h,
                               float(highlightWidth * 0.5 * devicePixelRatio), zoomPx))
        : -1;

    auto uploadOverlays = [&](const std::vector<OverlayCpu> &cpu, QList<OverlayGpu> &gpu) {
        gpu.reserve(qsizetype(cpu.size()));
        for (const OverlayCpu &c : cpu) {
            OverlayGpu g;
            const OverlayItem &item = *c.item;
            if (!c.fill.indices.isEmpty()) {
                g.fillSlot = writeBlock(makeBlock(vp, float(item.color.redF()), float(item.color.greenF()),
                                                  float(item.color.blueF()),
                                                  float(item.color.alphaF() * item.fillOpacity), 0, 0, 0, 0));
                g.fillIndexCount = qint32(c.fill.indices.size());
                const QRectF &b = c.fill.bounds;
                const float q[8] = {float(b.x()), float(b.y()), float(b.x() + b.width()), float(b.y()),
                                    float(b.x()), float(b.y() + b.height()), float(b.x() + b.width()),
                                    float(b.y() + b.height())};
                std::copy(q, q + 8, g.coverQuad);
                g.fillVertexBuffer = newUploaded(rhi, batch, QRhiBuffer::VertexBuffer,
                                                 quint32(c.fill.vertices.size() * 4), c.fill.vertices.constData());
                g.fillIndexBuffer = newUploaded(rhi, batch, QRhiBuffer::IndexBuffer,
                                                quint32(c.fill.indices.size() * 4), c.fill.indices.constData());
                g.coverVertexBuffer = newUploaded(rhi, batch, QRhiBuffer::VertexBuffer, 32, g.coverQuad);
                frameStats.uploadBytes += (c.fill.vertices.size() + c.fill.indices.size()) * 4 + 32;
            }
            if (!c.stroke.indices.isEmpty()) {
                g.strokeSlot = writeBlock(makeBlock(vp, float(item.color.redF()), float(item.color.greenF()),
                                                    float(item.color.blueF()), float(item.color.alphaF()), w, h,
                                                    float(item.width * 0.5 * devicePixelRatio), zoomPx));
                g.strokeIndexCount = qint32(c.stroke.indices.size());
                g.strokeVertexBuffer =
                    newUploaded(rhi, batch, QRhiBuffer::VertexBuffer,
                                quint32(c.stroke.vertices.size() * sizeof(StrokeVertex)), c.stroke.vertices.constData());
                g.strokeIndexBuffer = newUploaded(rhi, batch, QRhiBuffer::IndexBuffer,
                                                  quint32(c.stroke.indices.size() * 4), c.stroke.indices.constData());
                frameStats.uploadBytes +=
                    qint64(c.stroke.vertices.size() * sizeof(StrokeVertex)) + c.stroke.indices.size() * 4;
            }
            gpu.append(g);
        }
    };
    uploadOverlays(underlayCpu, underlayGpu);
    uploadOverlays(overlayCpu, overlayGpu);
    const qint64 t5 = timer.nsecsElapsed();
    frameStats.uniformNs = t5 - t4;

    // The kept image holds the records as last drawn; a frame draws into it
    // only the region its changes reach and copies it to the target.
    // A live drag moves its records every frame: those frames draw directly.
    // Resolving its own samples, every frame goes through the kept image's
    // targets; a drag or a see-through background only skips keeping it.
    const bool ownResolve = selfResolving();
    const bool keptOpen = !liftActive && clearColor.alpha() == 255;
    const bool keptMade = (ownResolve || keptOpen) && ensureKeptImage(pixelSize, batch);
    bool kept = keptOpen && keptMade;
    const bool ownResolved = ownResolve && keptMade && keptImage.layer;
    QRhiScissor keptScissor(0, 0, int(w), int(h));
    QRect keptPx(0, 0, int(w), int(h));
    QRectF keptRegion; // world rect a partial redraw covers; empty: all
    bool keptRedraw = false;
    bool keptGoesOn = false;
    if (kept) {
        KeptImage &k = keptImage;
        const QMatrix4x4 plainVp = camera.viewProjectionMatrix();
        if (k.size != pixelSize || k.viewProjection != plainVp || !(k.dpr == devicePixelRatio)
            || k.clearColor != clearColor || !overlayListsEqual(k.underlays, underlays))
            keptAll = true;
        if (!k.bindings || !k.clearBindings) {
            kept = false;
            invalidateKeptImage();
        } else if (keptAll) {
            keptRedraw = true;
        } else if (k.drawsHeld > 0) {
            // Drawn on from where the last frame stopped; a change meanwhile
            // starts it again.
            keptGoesOn = keptDirty.width() <= 0.0 && keptDirty.height() <= 0.0;
            keptAll = true;
            keptRedraw = true;
        } else if (keptDirty.width() > 0.0 || keptDirty.height() > 0.0) {
            // Ink reaches half the widest stroke past the records' bounds,
            // and antialiasing a pixel more.
            const double marginPx = std::ceil(widestStrokePx * 0.5 * devicePixelRatio) + 2.0;
            const QRect px = worldToPixels(plainVp, keptDirty, w, h).adjusted(-int(marginPx), -int(marginPx),
                                                                               int(marginPx), int(marginPx));
            const QRect clipped = px.intersected(QRect(0, 0, int(w), int(h)));
            if (!clipped.isEmpty()) {
                keptRedraw = true;
                if (qint64(clipped.width()) * clipped.height() * 2 < qint64(w) * qint64(h)) {
                    keptScissor = QRhiScissor(clipped.x(), clipped.y(), clipped.width(), clipped.height());
                    keptPx = clipped;
                    const double m = (marginPx + 1.0) / std::max(devicePixelRatio * zoom, 1e-12);
                    keptRegion = pixelsToWorld(plainVp, clipped, w, h).adjusted(-m, -m, m, m);
                } else {
                    keptAll = true;
                }
            }
        }
        if (kept) {
            k.viewProjection = plainVp;
            k.size = pixelSize;
            k.dpr = devicePixelRatio;
            k.clearColor = clearColor;
            if (keptAll)
                k.underlays = underlays;
            if (k.clearTextureColor != clearColor) {
                QImage texel(1, 1, QImage::Format_RGBA8888);
                texel.fill(clearColor);
                batch->uploadTexture(k.clearTexture, texel);
                k.clearTextureColor = clearColor;
            }
        }
    }
    const int copySlot = kept ? writeBlock(makeBlock(QMatrix4x4(), 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f))
                              : -1;
    // The chrome's pixels, where it is drawn multisampled over the records.
    QRect chromePx;
    int resetSlot = -1;
    int outlineSlot = -1;
    KeptOutline::Key outlineKey;
    // An outline let go before its image was made leaves no samples held.
    if (!highlightDrawn && keptOutline.holdsDrawTarget())
        keptOutline.release();
    if (ownResolved) {
        resetSlot = writeBlock(makeBlock(QMatrix4x4(), 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f));
        chromePx = chromePixels(overlays, vp, liftVp, highlightDrawn, pixelSize, devicePixelRatio);
        if (kept && highlightDrawn && keptOutline.ensure(rhi, pipelines, pixelSize)) {
            outlineSlot = writeBlock(makeBlock(QMatrix4x4(), 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f));
            outlineKey = {liftVp, pixelSize, float(highlightWidth * 0.5 * devicePixelRatio), highlightColor,
                          keptOutline.outlineBuild()};
        }
    }
    frameStats.uniformSlots = nextSlot;

    // The render passes.
    const QRhiViewport fullViewport(0, 0, w, h, 0.0f, 1.0f);
    const QRhiScissor fullScissor(0, 0, int(w), int(h));
    PassState pass(cb, pipelines, fullViewport);
    auto count = [this](DrawCategory c, qint32 triangles) {
        ++frameStats.drawCalls;
        ++frameStats.categories[c].drawCalls;
        frameStats.categories[c].triangles += triangles;
    };
    auto offsetOf = [stride](int slot) { return quint32(slot) * stride; };

    // Set while a whole redraw of the kept image is drawn a share a frame.
    DrawShare *share = nullptr;
    auto drawOverlayList = [&](const QList<OverlayGpu> &list, DrawCategory c) {
        QElapsedTimer ct;
        ct.start();
        for (const OverlayGpu &g : list) {
            const qint64 triangles = qint64(g.fillIndexCount + g.strokeIndexCount) / 3 + 2;
            if (share && !share->admit(triangles, quint64(g.fillIndexCount)))
                continue;
            if (g.fillSlot >= 0 && g.fillVertexBuffer && g.coverVertexBuffer && g.fillIndexBuffer) {
                pass.bindPipeline(pipelines.fillStencil);
                pass.bindResources(pipelines.sharedBindings, offsetOf(g.fillSlot));
                cb->setStencilRef(0);
                pass.drawIndexed(g.fillVertexBuffer, g.fillIndexBuffer, quint32(g.fillIndexCount));
                count(c, g.fillIndexCount / 3);
                pass.bindPipeline(pipelines.cover);
                pass.bindResources(pipelines.sharedBindings, offsetOf(g.fillSlot));
                cb->setStencilRef(0);
                pass.draw(g.coverVertexBuffer, 4);
                count(c, 2);
            }
            if (g.strokeSlot >= 0 && g.strokeVertexBuffer && g.strokeIndexBuffer) {
                pass.bindPipeline(pipelines.stroke);
                pass.bindResources(pipelines.sharedBindings, offsetOf(g.strokeSlot));
                pass.drawIndexed(g.strokeVertexBuffer, g.strokeIndexBuffer, quint32(g.strokeIndexCount));
                count(c, g.strokeIndexCount / 3);
            }
        }
        frameStats.categories[c].cpuNs += ct.nsecsElapsed();
    };

    auto drawIndexedShared = [&](QRhiGraphicsPipeline *ps, int slot, QRhiBuffer *vb, QRhiBuffer *ib, quint32 n,
                                 quint32 vertexOffset, quint32 indexOffset, DrawCategory c) {
        const quint32 piece = share ? DrawShare::kPieceIndices : std::max<quint32>(n, 1);
        for (quint32 first = 0; first < n; first += piece) {
            const quint32 m = std::min(piece, n - first);
            if (share && !share->admit(m / 3, quint64(quintptr(ib)) + indexOffset + first))
                continue;
            pass.bindPipeline(ps);
            pass.bindResources(pipelines.sharedBindings, offsetOf(slot));
            pass.drawIndexed(vb, ib, m, vertexOffset, indexOffset + first * 4);
            count(c, m / 3);
        }
    };
    auto drawBatch = [&](QRhiGraphicsPipeline *ps, QRhiBuffer *vb, QRhiBuffer *ib, qint32 n, int slot,
                         DrawCategory c) {
        if (!vb || !ib || n <= 0 || slot < 0)
            return;
        drawIndexedShared(ps, slot, vb, ib, quint32(n), 0, 0, c);
    };
    // The form of the projection this view draws: the whole batch, or one
    // whose parts too small to show their art are drawn as boxes.
    const int projForm = projectionFormFor(devicePixelRatio * zoom);
    const quint32 projFillFirst = projForm > 0 ? quint32(projForms[size_t(projForm - 1)].fillIndexStart) : 0;
    const qint32 projFillCount = projForm > 0 ? projForms[size_t(projForm - 1)].fillIndexCount : projFillIndexCount;
    const quint32 projEdgeFirst = projForm > 0 ? quint32(projForms[size_t(projForm - 1)].edgeStart) : 0;
    const qint32 projEdgeCount = projForm > 0 ? projForms[size_t(projForm - 1)].edgeCount : projStrokeCount;
    // The projection's edges, an instance each, in pieces of the share's size.
    auto drawEdges = [&](int slot, DrawCategory c) {
        const quint32 n = quint32(std::max(projEdgeCount, 0));
        if (!projEdgeBuffer || !projEdgeQuadVertexBuffer || !projEdgeQuadIndexBuffer || n == 0 || slot < 0)
            return;
        const quint32 piece = share ? DrawShare::kPieceIndices / 6 : n;
        for (quint32 first = 0; first < n; first += piece) {
            const quint32 m = std::min(piece, n - first);
            if (share && !share->admit(2 * m, quint64(quintptr(projEdgeBuffer)) + projEdgeFirst + first))
                continue;
            pass.bindPipeline(pipelines.strokeInstanced);
            pass.bindResources(pipelines.sharedBindings, offsetOf(slot));
            pass.drawIndexedInstances(projEdgeQuadVertexBuffer, projEdgeQuadIndexBuffer, 6, projEdgeBuffer,
                                      quint32((projEdgeFirst + first) * sizeof(ProjectedEdgeInstance)), m);
            count(c, qint32(2 * m));
        }
    };
    auto drawProjectionFills = [&](QRhiGraphicsPipeline *ps, DrawCategory c) {
        if (!projFillVertexBuffer || !projFillIndexBuffer || projFillCount <= 0 || defaultSlot < 0)
            return;
        drawIndexedShared(ps, defaultSlot, projFillVertexBuffer, projFillIndexBuffer, quint32(projFillCount), 0,
                          projFillFirst * 4, c);
    };
    auto drawTileFills = [&](const Tile &t, int slot) {
        if (!t.fillVertexBuffer || !t.fillIndexBuffer || t.fillIndexCount <= 0 || slot < 0)
            return;
        drawIndexedShared(pipelines.fillOpaque, slot, t.fillVertexBuffer, t.fillIndexBuffer,
                          quint32(t.fillIndexCount), t.fillVertexOffset, t.fillIndexOffset, OpaqueTileFills);
    };
    auto drawTileStrokes = [&](const Tile &t, int slot) {
        if (!t.strokeVertexBuffer || !t.strokeIndexBuffer || t.strokeIndexCount <= 0 || slot < 0)
            return;
        drawIndexedShared(pipelines.strokeOpaque, slot, t.strokeVertexBuffer, t.strokeIndexBuffer,
                          quint32(t.strokeIndexCount), t.strokeVertexOffset, t.strokeIndexOffset, OpaqueTileStrokes);
    };

    // The records from the grid up, all of them or those whose ink may reach
    // `region` (a world rect; empty: everything).
    auto drawRecords = [&](const QRectF &region) {
        const bool all = region.isEmpty();
        auto reaches = [&](const QRectF &b) {
            return all || (b.width() == 0.0 && b.height() == 0.0) || closedIntersects(b.normalized(), region);
        };
        drawOverlayList(underlayGpu, GridBackground);
        QElapsedTimer ct;
        ct.start();
        for (const Tile *t : std::as_const(visibleTileList)) {
            if (!reaches(t->bounds))
                continue;
            if (kept && !all)
                ++frameStats.keptImageTiles;
            drawTileFills(*t, defaultSlot);
        }
        if (oversizedPresent)
            drawTileFills(oversizedTile, defaultSlot);
        if (liftActive)
            drawTileFills(liftTile, liftSlot);
        frameStats.categories[OpaqueTileFills].cpuNs += ct.nsecsElapsed();
        ct.restart();
        for (const Tile *t : std::as_const(visibleTileList))
            if (reaches(t->bounds))
                drawTileStrokes(*t, defaultSlot);
        if (oversizedPresent)
            drawTileStrokes(oversizedTile, defaultSlot);
        if (liftActive)
            drawTileStrokes(liftTile, liftSlot);
        frameStats.categories[OpaqueTileStrokes].cpuNs += ct.nsecsElapsed();
        ct.restart();
        drawBatch(pipelines.fillBlended, transFillVertexBuffer, transFillIndexBuffer, transFillIndexCount,
                  defaultSlot, TranslucentTileFills);
        frameStats.categories[TranslucentTileFills].cpuNs += ct.nsecsElapsed();
        ct.restart();
        drawBatch(pipelines.strokeBlended, transStrokeVertexBuffer, transStrokeIndexBuffer, transStrokeIndexCount,
                  defaultSlot, TranslucentTileStrokes);
        frameStats.categories[TranslucentTileStrokes].cpuNs += ct.nsecsElapsed();

        if (projFillCount > 0 || projEdgeCount > 0) {
            float lo = projDepthLo;
            float hi = projDepthHi;
            if (!rhi->isClipDepthZeroToOne()) {
                // Clip depth runs -1..1 here, so the batched shaders' depth d
                // lands at (d + 1) / 2; place the ink range the same way or it
                // would sit in front of every tile record.
                const float mappedLo = (1.0f + 2.0f * lo - hi) / 2.0f;
                hi = (1.0f + hi) / 2.0f;
                lo = mappedLo;
            }
            pass.setViewport(QRhiViewport(0, 0, w, h, lo, hi));
            ct.restart();
            if (knobProjDepth)
                drawProjectionFills(pipelines.fillDepthPrepass, ProjectionDepthPrepass);
            frameStats.categories[ProjectionDepthPrepass].cpuNs += ct.nsecsElapsed();
            ct.restart();
            drawProjectionFills(pipelines.fillBlended, ProjectionInk);
            drawEdges(defaultSlot, ProjectionInk);
            frameStats.categories[ProjectionInk].cpuNs += ct.nsecsElapsed();
            pass.setViewport(fullViewport);
        }

        ct.restart();
        for (qsizetype i = 0; i < visibleRecords.size(); ++i) {
            const Renderable2D *rec = visibleRecords[i];
            const int slot = drawSlots[size_t(i)];
            if (slot < 0 || !rec->textureQuadBuffer || !rec->textureBindings || !rec->fillVertexBuffer
                || !rec->fillIndexBuffer || !reaches(rec->worldBounds))
                continue;
            if (share && !share->admit(rec->fillIndexCount / 3 + 2, quint64(quintptr(rec->fillIndexBuffer))))
                continue;
            pass.bindPipeline(pipelines.fillStencil);
            pass.bindResources(pipelines.sharedBindings, offsetOf(slot));
            cb->setStencilRef(0);
            pass.drawIndexed(rec->fillVertexBuffer, rec->fillIndexBuffer, quint32(rec->fillIndexCount));
            count(TextureTextGradient, rec->fillIndexCount / 3);
            pass.bindPipeline(pipelines.texQuad);
            pass.forceResources(rec->textureBindings, offsetOf(slot), true);
            cb->setStencilRef(0);
            pass.draw(rec->textureQuadBuffer, 4);
            count(TextureTextGradient, 2);
        }
        frameStats.categories[TextureTextGradient].cpuNs += ct.nsecsElapsed();
    };

    // A screen quad of `bindings`' texture, copied as it is.
    auto copyQuad = [&](QRhiShaderResourceBindings *bindings) {
        pass.bindPipeline(pipelines.composite);
        pass.forceResources(bindings, offsetOf(copySlot), true);
        pass.draw(keptImage.quad, 4);
    };

    // A screen quad of `bindings`' texture that also resets depth and
    // stencil, and the resolve of a multisampled target's region into the
    // pass's target.
    auto resetQuad = [&](QRhiShaderResourceBindings *bindings) {
        pass.bindPipeline(pipelines.compositeReset);
        pass.forceResources(bindings, offsetOf(resetSlot), true);
        cb->setStencilRef(0);
        pass.draw(keptImage.quad, 4);
    };
    // The resolve runs the frame's commands recorded so far: that is the
    // driver's work, counted apart from the renderer's own.
    qint64 driverNs = 0;
    auto resolveFrom = [&](QRhiRenderTarget *from, QRhiRenderTarget *to, const QRect &px) {
        QElapsedTimer dt;
        dt.start();
        platform::resolveRegion(rhi, cb, from, to, px);
        pass.forget();
        driverNs += dt.nsecsElapsed();
    };
    auto scissorOf = [](const QRect &px) { return QRhiScissor(px.x(), px.y(), px.width(), px.height()); };
    // The outline's parts from `from` up to `to` (all by default).
    auto drawHighlight = [&](size_t from = 0, size_t to = size_t(-1)) {
        if (highlightSlot < 0)
            return;
        pass.bindPipeline(pipelines.stroke);
        pass.bindResources(pipelines.sharedBindings, offsetOf(highlightSlot));
        for (size_t i = from; i < std::min(to, highlightParts.size()); ++i) {
            const HighlightPart &part = highlightParts[i];
            pass.drawIndexed(part.vertices, part.indices, quint32(part.indexCount));
            count(SelectionHighlight, part.indexCount / 3);
        }
    };
    auto drawChrome = [&](OutlineDraw outline = OutlineDraw::Direct) {
        QElapsedTimer ct;
        ct.start();
        if (outline == OutlineDraw::Laid) {
            // The texture pipeline blends the image's colour by its
            // coverage; a reference of 1 passes its stencil test over the
            // zero the reset left, and its depth lies in front of far.
            // Only where the image was drawn: it keeps older outlines elsewhere.
            pass.setScissor(scissorOf(keptOutline.pixels() & chromePx));
            pass.bindPipeline(pipelines.texQuad);
            pass.forceResources(keptOutline.bindings(), offsetOf(outlineSlot), true);
            cb->setStencilRef(1);
            pass.draw(keptImage.quad, 4);
            count(SelectionHighlight, 2);
            pass.setScissor(scissorOf(chromePx));
        } else if (outline == OutlineDraw::Direct) {
            drawHighlight();
        }
        frameStats.categories[SelectionHighlight].cpuNs += ct.nsecsElapsed();
        drawOverlayList(overlayGpu, OverlayChrome);
    };
    auto beginPassOn = [&](QRhiRenderTarget *target, const QRhiScissor &scissor,
                           QRhiCommandBuffer::BeginPassFlags flags = {}) {
        cb->beginPass(target, passClear, {1.0f, 0}, batch, flags);
        batch = nullptr;
        pass.forget();
        pass.setScissor(scissor);
    };
    const QRect fullPx(0, 0, int(w), int(h));
    const auto external = QRhiCommandBuffer::ExternalContent;

    if (kept) {
        if (keptRedraw) {
            KeptImage &k = keptImage;
            const QRhiScissor redrawn = keptAll ? fullScissor : keptScissor;
            // Only a target that keeps its depth and stencil from one pass to
            // the next can take a redraw in several.
            const bool spread = keptAll && ownResolved && spreadWholeRedraws;
            if (!spread)
                keptGoesOn = false;
            // A frame that already spent its time preparing, or whose
            // projections are still being baked, draws one draw.
            const qint64 aimed = std::min(k.shareTriangles > 0 ? k.shareTriangles : kShareFirstTriangles,
                                          shareTrianglesMax);
            // What the frame spent preparing comes off the share's time.
            const qint64 left = kShareAimNs - frameStats.prepareNs;
            DrawShare gate(keptGoesOn ? k.drawsHeld : 0,
                           left <= 0 || projBake.running() ? 0 : aimed * left / kShareAimNs);
            beginPassOn(keptImage.target, redrawn);
            // The colour is kept from the last frame: clear what is drawn
            // again, unless this frame draws on where the last one stopped.
            if (!keptGoesOn) {
                if (ownResolved)
                    resetQuad(keptImage.clearBindings);
                else
                    copyQuad(keptImage.clearBindings);
            }
            share = spread ? &gate : nullptr;
            drawRecords(keptAll ? QRectF() : keptRegion);
            share = nullptr;
            cb->endPass();
            const qint64 driverBefore = driverNs;
            if (ownResolved) {
                beginPassOn(keptImage.resolveTarget, redrawn, external);
                resolveFrom(keptImage.target, keptImage.resolveTarget, keptAll ? fullPx : keptPx);
                cb->endPass();
            }
            k.valid = !projBake.running();
            k.drawsHeld = 0;
            if (spread && !projBake.running()) {
                // Fit the next share to what this one took the device.
                const qint64 took = driverNs - driverBefore;
                if (gate.spent() > 0 && took > 0)
                    k.shareTriangles = std::clamp(gate.spent() * kShareAimNs / took,
                                                  std::min(kShareMinTriangles, shareTrianglesMax), shareTrianglesMax);
                if (!gate.heldMatch(k.drawsHeldHash)) {
                    // What the image held is not what this state draws first.
                    k.valid = false;
                    moreFramesWanted = true;
                } else if (gate.stoppedAt() >= 0) {
                    k.valid = false;
                    k.drawsHeld = gate.stoppedAt();
                    k.drawsHeldHash = gate.stopHash();
                    moreFramesWanted = true;
                }
            }
            frameStats.keptImageFull = keptAll && k.valid ? 1 : 0;
            if (keptAll)
                frameStats.keptImageTiles = qint32(visibleTileList.size());
        }
        if (ownResolved) {
            // The chrome's layer shares the records' depth and stencil, which
            // a redraw still spread over frames draws on: it waits for the
            // records to be whole.
            if (!keptImage.valid)
                chromePx = QRect();
            // The outline of the selection is drawn once into an image of
            // its own, multisampled over its colour with no coverage, a share
            // of its parts a frame where the view spreads its work, and laid
            // over the records from there while it stays the same. Until it
            // is made, no outline shows.
            OutlineDraw outline = OutlineDraw::Direct;
            const QRect outlinePx = !chromePx.isEmpty() && outlineSlot >= 0 && !keptOutline.holds(outlineKey)
                ? chromePixels({}, vp, liftVp, true, pixelSize, devicePixelRatio)
                : QRect();
            if (!outlinePx.isEmpty()) {
                const QRect &px = outlinePx;
                if (keptOutline.begin(outlineKey, px, selfResolveSamples, keptImage.depthStencil)) {
                    const size_t from = std::min(keptOutline.nextPart(), highlightParts.size());
                    const size_t to = keptOutline.shareEnd(highlightParts.size(), spreadWholeRedraws, [&](size_t i) {
                        return qint64(highlightParts[i].indexCount / 3);
                    });
                    cb->beginPass(keptOutline.drawTarget(), KeptOutline::clearFor(highlightColor), {1.0f, 0},
                                  batch);
                    batch = nullptr;
                    pass.forget();
                    pass.setScissor(scissorOf(px));
                    drawHighlight(from, to);
                    cb->endPass();
                    keptOutline.advance(to - from);
                    if (to >= highlightParts.size()) {
                        beginPassOn(keptOutline.resolveTarget(), scissorOf(px), external);
                        resolveFrom(keptOutline.drawTarget(), keptOutline.resolveTarget(), px);
                        cb->endPass();
                        keptOutline.finish();
                    } else {
                        moreFramesWanted = true;
                    }
                    outline = OutlineDraw::None;
                }
            }
            if (!chromePx.isEmpty() && outlineSlot >= 0)
                outline = keptOutline.holds(outlineKey) ? OutlineDraw::Laid
                    : outlinePx.isEmpty()               ? OutlineDraw::None // all of it off the view
                                                        : outline;
            // The chrome over a copy of the records, multisampled as they
            // were; everywhere else the target takes the resolved records.
            if (!chromePx.isEmpty()) {
                beginPassOn(keptImage.layerTarget, scissorOf(chromePx));
                resetQuad(keptImage.bindings);
                drawChrome(outline);
                cb->endPass();
            }
            beginPassOn(rt, fullScissor, external);
            copyQuad(keptImage.bindings);
            if (!chromePx.isEmpty())
                resolveFrom(keptImage.layerTarget, rt, chromePx);
            cb->endPass();
            frameStats.chromePixels = qint64(chromePx.width()) * chromePx.height();
        } else {
            cb->beginPass(rt, passClear, {1.0f, 0}, batch);
            pass.forget();
            pass.setScissor(fullScissor);
            copyQuad(keptImage.bindings);
            drawChrome();
            cb->endPass();
        }
    } else if (ownResolved) {
        invalidateKeptImage();
        beginPassOn(keptImage.layerClearTarget, fullScissor);
        drawRecords(QRectF());
        drawChrome();
        cb->endPass();
        beginPassOn(rt, fullScissor, external);
        resolveFrom(keptImage.layerClearTarget, rt, fullPx);
        cb->endPass();
    } else {
        invalidateKeptImage();
        cb->beginPass(rt, passClear, {1.0f, 0}, batch);
        pass.setScissor(fullScissor);
        drawRecords(QRectF());
        drawChrome();
        cb->endPass();
    }

    const qint64 tEnd = timer.nsecsElapsed() - driverNs;
    frameStats.earlyDriverNs = driverNs;
    frameStats.recordNs = tEnd - t5;
    frameStats.cpuTotalNs = tEnd;
    // Qt 6.4 reports milliseconds through the device's frame-time callback.
    const bool timed = gpuFrameClock && gpuFrameClock->rhi == rhi && gpuFrameClock->lastMs > 0.0;
    frameStats.gpuNs = timed ? qint64(gpuFrameClock->lastMs * 1e6) : -1;

    if (kTraceFF2 && !s_ffPrinted && frameStats.fullRebuild != 0 && frameStats.renderables > 1000) {
        s_ffPrinted = true;
        auto ms = [](qint64 ns) { return QString::number(ns / 1000000.0, 'f', 1); };
        QTextStream out(stdout);
        out << "[firstframe] render() cpu_total " << ms(frameStats.cpuTotalNs) << " ms = tileRebuild "
            << ms(frameStats.tileRebuildNs) << " + cull " << ms(frameStats.cullNs) << " + sort "
            << ms(frameStats.sortNs) << " + uniform " << ms(frameStats.uniformNs) << " + record "
            << ms(frameStats.recordNs) << " + upload " << ms(frameStats.uploadNs) << "  (draw_calls "
            << frameStats.drawCalls << ")\n";
        out.flush();
    }
}

} // namespace VRO
