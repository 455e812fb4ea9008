/*
 * Bakes the scene's records into vertex and index buffers, grouped by the cells of a square grid,
 * and keeps those bakes current as records, zoom and view change. rebuildTiles drives a frame: it
 * carries out a pending lift, then either rebuilds the whole grid or patches records in place and
 * bakes the dirty tiles again, and sends the style table last. Opaque parts lie in tile buffers
 * and take their colours from the style table; translucent parts share one vertex pool, drawn
 * through an index stream sorted by depth. The start and count fields of a record point into those
 * buffers, so code that moves vertices must update them too. Work beyond a frame's budget stays in
 * dirtyTiles or bucketShare, with deferredTilesPending set.
 */
#include "render2d/Scene2DRenderer.h"
#include "render2d/TileShare.h"

#include "render2d/InkContrast.h"

#include "platform/rhi/Rhi.h"
#include "scene/data/document/ThreadHandover.h"
#include "scene/data/document/ThreadHeap.h"

#include <QElapsedTimer>
#include <QTextStream>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace VRO {

namespace {

constexpr double kOpaque = 0.999;
// Counts of records to tessellate or of tiles to bake from this number up are spread over the
// thread pool; 63 stay on the calling thread.
constexpr int kParallelThreshold = 64;
// Off-view tiles without a bake: drawn as if the tile filled this many
// pixels, and at most this many of their records baked a frame.
constexpr double kOffViewTilePixels = 256.0;
constexpr qsizetype kOffViewRecordsPerFrame = 8192;
// Where the view spreads its work, those shares shrink to fit a turn's
// budget by the time their records took, down to this many (a tile at
// least).
constexpr qsizetype kFewestOffViewRecords = 256;

// Decides whether the fill goes into the tile's own buffers or into the translucent pool. The
// factors are tested one by one, not as a product: three of 0.9995 pass although together they
// make about 0.9985. inPlaceBakeStateMatches asks the same question again to notice a record that
// has changed sides since its bake.
bool fillIsOpaque(const Renderable2D &r)
{
    return r.opacity * r.opacityScale >= kOpaque && r.fillOpacity >= kOpaque && r.fillColor.alphaF() >= kOpaque;
}

bool strokeIsOpaque(const Renderable2D &r)
{
    return r.strokeColor.alphaF() >= kOpaque && r.opacity * r.opacityScale >= kOpaque;
}

// The answer depends on the mesh as it stands: a record whose mesh has no indices counts as having
// no fill, whatever its fill kind says.
bool hasBakeableFill(const Renderable2D &r)
{
    return r.fillKind == Renderable2D::FillSolid && !r.drawnFill().indices.isEmpty() && !r.hasProjectedContent();
}

bool hasBakeableStroke(const Renderable2D &r)
{
    return r.hasStroke && !r.strokeIndices.isEmpty() && !r.hasProjectedContent();
}

// Sets the level the record's meshes are to be made at; true when they
// must be made again.
bool aimMesh(Renderable2D &r, qint32 level)
{
    // The flag may already be set by an edit at an unchanged level, so the flag is returned and
    // not the comparison. A caller that gets true has to see that the mesh is made before the
    // record is baked.
    if (r.meshLevel != level) {
        r.meshLevel = level;
        r.geometryDirty = true;
    }
    return r.geometryDirty;
}

// A start of -1 with a count of 0 means "no run". fillInTile, strokeInTile and the pool runs are
// left as they are: the pool runs have to be given back through writeTransPool or
// releaseTransPool, which count the vertices they leave behind.
void resetBakeState(Renderable2D &r)
{
    r.fillIndexHash = 0;
    r.fillStart = -1;
    r.fillCount = 0;
    r.strokeStart = -1;
    r.strokeCount = 0;
    r.inTileStream = false;
}

// Vertices carry the record's depth slot, not a depth: slot 0 becomes -1, slot 4 becomes -5. Zero
// is thus left for a record without a slot (-1) and for vertices blanked by degenerateInTile. A
// change of rank can then be sent through the depth table without touching the tile's vertices, as
// long as the slot stays the same.
float slotDepth(const Renderable2D &r)
{
    return -float(r.depthSlot + 1);
}

// Creates a buffer and queues a whole upload; null (and nothing queued) when
// the device refuses it.
QRhiBuffer *createAndUpload(QRhi *rhi, QRhiResourceUpdateBatch *batch, QRhiBuffer::Type type,
                            QRhiBuffer::UsageFlags usage, quint32 size, const void *data, qint64 &uploadBytes)
{
    // The caller owns the returned buffer. The batch takes its own copy of the data, so the source
    // list or staging array may be reused once this returns.
    QRhiBuffer *b = rhi->newBuffer(type, usage, size);
    if (!b->create()) {
        delete b;
        return nullptr;
    }
    batch->uploadStaticBuffer(b, 0, size, data);
    uploadBytes += size;
    return b;
}

// A range of a tile buffer written again. Buffers filled through a mapping
// are dynamic, and a dynamic buffer takes its changes as updates.
void patchBuffer(QRhiResourceUpdateBatch *batch, QRhiBuffer *buffer, quint32 offset, quint32 size, const void *data)
{
    if (buffer->type() == QRhiBuffer::Dynamic)
        batch->updateDynamicBuffer(buffer, offset, size, data);
    else
        batch->uploadStaticBuffer(buffer, offset, size, data);
}

// Reserving exactly the next size on every append would copy the whole
// batch per record; grow geometrically instead.
template <typename T>
void reserveFor(QList<T> &list, qsizetype extra)
{
    // With 990 entries, a capacity of 1000 and 20 more to come, 1010 are needed and 2000 are
    // reserved. With 3000 more to come the doubled capacity is too small, and the needed 3990 are
    // reserved.
    const qsizetype needed = list.size() + extra;
    if (list.capacity() < needed)
        list.reserve(std::max(needed, list.capacity() * 2));
}

// What a record's meshes take on the heap, for each pool thread's share
// reserved at once (see reserveThreadHeap).
constexpr size_t kMeshBytesPerRecord = 4096;
constexpr size_t kHeapReserveCap = size_t(48) << 20;

// Keeps one half-open range [begin, end), with -1 for "nothing dirty". Two distant changes give
// one range that covers the gap as well: [10, 12) widened by one entry at 40 becomes [10, 41). The
// unit is the caller's: depth slots for the style table, vertices for the pools.
void widenDirty(qint64 &begin, qint64 &end, qint64 start, qint64 count)
{
    if (begin < 0 || end < 0) {
        begin = start;
        end = start + count;
    } else {
        begin = std::min(begin, start);
        end = std::max(end, start + count);
    }
}

} // namespace

// ---- Tiles and tile baking ----

quint64 Scene2DRenderer::fillIndexHashOf(const QList<quint32> &indices)
{
    // The mixing depends on order, so the same indices in another order hash differently in
    // practice. An in-place patch rewrites vertices and leaves the index buffer alone; this hash
    // is how inPlaceBakeStateMatches sees that a mesh with the same number of vertices has other
    // triangles.
    quint64 h = 0x14650fb0739d0383ULL;
    for (quint32 i : indices) {
        h ^= i;
        h *= 0x100000001b3ULL;
    }
    return h;
}

namespace {

struct Rgba
{
    float r, g, b, a;
};

// Chrome is drawn in the theme's own colours; the drawing's ink is made to
// read on the background it is drawn over.
QColor inkOf(const Renderable2D &r, const QColor &colour, const QColor &background)
{
    return r.isChrome ? colour : InkContrast::readable(colour, background);
}

// `paperFills`: white fills are drawn for the canvas (InkContrast::fillOnCanvas);
// off where the drawing lies on white paper of its own.
QColor drawnFill(const Renderable2D &r, const QColor &background, bool paperFills)
{
    if (r.fillIsInk)
        return inkOf(r, r.fillColor, background);
    return paperFills && !r.isChrome ? InkContrast::fillOnCanvas(r.fillColor, background) : r.fillColor;
}

Rgba fillRgba(const Renderable2D &r, const QColor &background, bool paperFills)
{
    // The three colour channels come from the colour as adjusted for the background, the alpha
    // from the record's own fill colour. Contrast therefore never changes how translucent a fill
    // is. An alpha of 0.8 with a fill opacity of 0.5 and full record opacity gives 0.4.
    const QColor fill = drawnFill(r, background, paperFills);
    return {float(fill.redF()), float(fill.greenF()), float(fill.blueF()),
            float(r.fillColor.alphaF() * r.fillOpacity * (r.opacityScale * r.opacity))};
}

// A shape's outline is drawn over its own opaque fill, unless that fill is
// ink itself: a black outline reads on a white shape on the paper.
QColor outlineBackground(const Renderable2D &r, const QColor &background, bool paperFills)
{
    // The record's overall opacity is not part of this test, because it fades the outline and the
    // fill alike. Without an opaque fill of its own, the outline has to read on the page's
    // background.
    const bool ownFill = r.fillKind == Renderable2D::FillSolid && !r.fillIsInk && r.fillColor.alphaF() * r.fillOpacity >= 0.999;
    return ownFill ? drawnFill(r, background, paperFills) : background;
}

Rgba strokeRgba(const Renderable2D &r, const QColor &background, bool paperFills)
{
    const QColor ink = inkOf(r, r.strokeColor, outlineBackground(r, background, paperFills));
    return {float(ink.redF()), float(ink.greenF()), float(ink.blueF()),
            float(r.strokeColor.alphaF() * (r.opacity * r.opacityScale))};
}

float strokeHalfWidth(const Renderable2D &r, double dpr)
{
    // In device pixels: a stroke 3 wide at a ratio of 2 gives 3.0. As the ratio is baked into
    // style rows and pool vertices, rebuildTiles answers a changed ratio with a full rebuild.
    return float(r.strokeWidthPx * 0.5 * dpr);
}

// Moves a record's indices, which count from its own first vertex, to where its vertices lie in
// the batch: index 2 with a base of 100 becomes 102. The base has to be read before the record's
// vertices are appended, as the bake functions do.
void appendIndices(QList<quint32> &indices, const QList<quint32> &from, quint32 base)
{
    reserveFor(indices, from.size());
    for (quint32 i : from)
        indices.append(i + base);
}

} // namespace

// Vertices for the translucent pool, with the colour in each of them. A change of colour therefore
// means writing the run again, unlike the tile vertices, whose colour lies in the style table. The
// mesh is a flat list of x and y, so 8 floats make 4 vertices.
void Scene2DRenderer::bakeFillVerts(const Renderable2D &r, QList<BatchedFillVertex> &vertices, QList<quint32> &indices,
                                    float depth, const QColor &background, bool paperFills)
{
    const quint32 base = quint32(vertices.size());
    const qsizetype n = r.drawnFill().vertices.size() / 2;
    const Rgba c = fillRgba(r, background, paperFills);
    const float *src = r.drawnFill().vertices.constData();
    reserveFor(vertices, n);
    for (qsizetype k = 0; k < n; ++k)
        vertices.append(BatchedFillVertex{src[2 * k], src[2 * k + 1], depth, c.r, c.g, c.b, c.a});
    appendIndices(indices, r.drawnFill().indices, base);
}

void Scene2DRenderer::bakeStrokeVerts(const Renderable2D &r, QList<BatchedStrokeVertex> &vertices,
                                      QList<quint32> &indices, float depth, double dpr, const QColor &background,
                                      bool paperFills)
{
    // Taken before the vertices are appended; afterwards it would point past them. In
    // writeTransPool the lists start empty, so the base is 0 and the indices stay relative to the
    // record's own run.
    const quint32 base = quint32(vertices.size());
    const Rgba c = strokeRgba(r, background, paperFills);
    const float half = strokeHalfWidth(r, dpr);
    reserveFor(vertices, r.strokeVertices.size());
    for (const StrokeVertex &sv : r.strokeVertices)
        vertices.append(BatchedStrokeVertex{sv, c.r, c.g, c.b, c.a, half, depth});
    appendIndices(indices, r.strokeIndices, base);
}

// Position and depth slot are all a tile vertex holds. A restyled opaque record can thus be
// brought up to date through its style row, with no colour stored in the tile's buffer.
void Scene2DRenderer::bakeFillVerts(const Renderable2D &r, QList<TileFillVertex> &vertices, QList<quint32> &indices,
                                    float depth)
{
    const quint32 base = quint32(vertices.size());
    const qsizetype n = r.drawnFill().vertices.size() / 2;
    const float *src = r.drawnFill().vertices.constData();
    reserveFor(vertices, n);
    for (qsizetype k = 0; k < n; ++k)
        vertices.append(TileFillVertex{src[2 * k], src[2 * k + 1], depth});
    appendIndices(indices, r.drawnFill().indices, base);
}

void Scene2DRenderer::bakeStrokeVerts(const Renderable2D &r, QList<TileStrokeVertex> &vertices,
                                      QList<quint32> &indices, float depth)
{
    const quint32 base = quint32(vertices.size());
    reserveFor(vertices, r.strokeVertices.size());
    for (const StrokeVertex &sv : r.strokeVertices)
        vertices.append(TileStrokeVertex{sv, depth});
    appendIndices(indices, r.strokeIndices, base);
}

// ---- Style table ----

void Scene2DRenderer::ensureStyleTableSize()
{
    using namespace StyleTable;
    // Rounds up to whole texture rows of four floats a texel. If a row held 1024 texels and a slot
    // took 3, 500 slots would need 1500 texels, hence 2 rows or 8192 floats. With no slots yet,
    // room for one is still made. The table grows here but does not shrink, and rows already
    // written keep their place.
    const qint64 texels = qint64(std::max(depthSlotCount, 1)) * kTexelsPerSlot;
    const size_t floats = size_t((texels + kWidth - 1) / kWidth) * kWidth * 4;
    if (styleTable.size() < floats)
        styleTable.resize(floats, 0.0f);
}

void Scene2DRenderer::writeStyleRow(const Renderable2D &r, double dpr)
{
    // A record without a slot has no row, and its slot of -1 would address memory before the
    // table.
    if (r.depthSlot < 0)
        return;
    ensureStyleTableSize();
    const Rgba f = fillRgba(r, inkBackground, fillsFollowCanvas);
    const Rgba k = strokeRgba(r, inkBackground, fillsFollowCanvas);
    // Rows are found by slot and not by rank or tile, so a record that is baked again or moves to
    // another tile finds its row in the same place. The dirty range below counts slots, which
    // uploadStyleTable turns into texels.
    float *row = styleTable.data() + size_t(r.depthSlot) * StyleTable::kFloatsPerSlot;
    const float values[StyleTable::kFloatsPerSlot] = {f.r, f.g, f.b, f.a, k.r, k.g, k.b, k.a,
                                                      strokeHalfWidth(r, dpr), 0.0f, 0.0f, 0.0f};
    std::memcpy(row, values, sizeof(values));
    widenDirty(styleDirtyBegin, styleDirtyEnd, r.depthSlot, 1);
}

void Scene2DRenderer::writeStyleRows(const TileBuild &build, double dpr)
{
    for (const Renderable2D *r : build.styledRecords)
        writeStyleRow(*r, dpr);
}

void Scene2DRenderer::uploadStyleTable(QRhiResourceUpdateBatch *batch)
{
    using namespace StyleTable;
    ensureStyleTableSize();
    const qint64 tableTexels = qint64(styleTable.size() / 4);
    const int rows = int(tableTexels / kWidth);
    // Leaves before the dirty range is cleared, so rows written without a batch or a texture are
    // still marked and go out with a later call.
    if (!batch || !pipelines.ensureStyleTableRows(rows))
        return;
    // The texels to send, [first, end): all of them to a new texture.
    qint64 first;
    qint64 end;
    // A new generation means another texture, which has none of the rows sent earlier, so the
    // dirty range alone would not be enough.
    if (pipelines.styleTableGeneration != styleTableUploadedGeneration) {
        first = 0;
        end = tableTexels;
    } else if (styleDirtyBegin >= 0 && styleDirtyBegin < styleDirtyEnd) {
        first = styleDirtyBegin * kTexelsPerSlot;
        end = std::min(styleDirtyEnd * kTexelsPerSlot, tableTexels);
    } else {
        return;
    }
    // A partial first row, whole rows, a partial last row: a restyle sends
    // just its own texels, even where they cross the end of a row.
    QList<QRhiTextureUploadEntry> entries;
    // Counts the bytes of a rectangle and places it by its first texel. With rows of 1024 texels,
    // the range [1020, 3080) goes out as 4 texels at the end of row 0, then rows 1 and 2 whole,
    // then 8 texels of row 3. A range that begins and ends inside one row, such as [10, 20), is
    // all head and needs one entry.
    auto send = [&](qint64 from, qint64 texels, int rowCount) {
        const quint32 bytes = quint32(texels * rowCount * 4 * qint64(sizeof(float)));
        QRhiTextureSubresourceUploadDescription desc(styleTable.data() + size_t(from) * 4, bytes);
        desc.setDestinationTopLeft(QPoint(int(from % kWidth), int(from / kWidth)));
        desc.setSourceSize(QSize(int(texels), rowCount));
        entries.append(QRhiTextureUploadEntry(0, 0, desc));
        frameStats.uploadBytes += bytes;
    };
    qint64 at = first;
    if (at % kWidth != 0) {
        const qint64 head = std::min(end, (at / kWidth + 1) * kWidth) - at;
        send(at, head, 1);
        at += head;
    }
    const qint64 wholeRows = (end - at) / kWidth;
    if (wholeRows > 0) {
        send(at, kWidth, int(wholeRows));
        at += wholeRows * kWidth;
    }
    if (at < end)
        send(at, end - at, 1);
    QRhiTextureUploadDescription description;
    description.setEntries(entries.cbegin(), entries.cend());
    batch->uploadTexture(pipelines.styleTableTexture, description);
    styleTableUploadedGeneration = pipelines.styleTableGeneration;
    styleDirtyBegin = styleDirtyEnd = -1;
}

// Writes to the record and to the build it is given, and leaves the shared pool and the style
// table alone. That is what lets pieces and tiles be baked on several threads at once, so long as
// no two of them share a record or a build. commitTransBuild and writeStyleRows do the shared part
// afterwards on the calling thread. The mesh must have been made by then.
void Scene2DRenderer::bakeObjectIntoBuild(Renderable2D &r, TileBuild &build, double dpr)
{
    const float depth = slotDepth(r);
    const bool fillOk = hasBakeableFill(r);
    const bool strokeOk = hasBakeableStroke(r);
    resetBakeState(r);
    // The record may still hold a pool run from an earlier bake although it is now opaque or has
    // nothing to draw. Listing it in transRecords brings it to writeTransPool, which gives the run
    // back; commitTransBuild then drops it from the list.
    const bool holdsSlot = r.transFillStart >= 0 || r.transStrokeStart >= 0;
    if (!fillOk && !strokeOk && r.fillKind != Renderable2D::FillTexture) {
        if (holdsSlot)
            build.transRecords.append(&r);
        return;
    }
    growBounds(build.bounds, r.worldBounds);
    bool translucent = false;
    if (fillOk) {
        r.fillInTile = fillIsOpaque(r);
        // Counts vertices, not indices, and is set for a translucent fill as well: writeTransPool
        // tells by a count above zero with fillInTile off that there is a fill to put in the pool.
        // The start of such a fill stays -1 until then.
        r.fillCount = qint32(r.drawnFill().vertices.size() / 2);
        r.fillIndexHash = fillIndexHashOf(r.drawnFill().indices);
        if (r.fillInTile) {
            r.fillStart = qint32(build.fillVerts.size());
            bakeFillVerts(r, build.fillVerts, build.fillIdx, depth);
            build.styledRecords.append(&r);
        } else {
            translucent = true;
        }
    }
    if (strokeOk) {
        r.strokeCount = qint32(r.strokeVertices.size());
        if (strokeIsOpaque(r)) {
            r.strokeInTile = true;
            r.strokeStart = qint32(build.strokeVerts.size());
            bakeStrokeVerts(r, build.strokeVerts, build.strokeIdx, depth);
            // A record has one style row for fill and stroke together, so it is listed once.
            // fillInTile may be left over from an earlier bake when there is no fill now, which is
            // why fillOk is asked too.
            if (!r.fillInTile || !fillOk)
                build.styledRecords.append(&r);
        } else {
            r.strokeInTile = false;
            translucent = true;
        }
    }
    if (translucent || holdsSlot)
        build.transRecords.append(&r);
    if (r.fillKind == Renderable2D::FillTexture) {
        build.texturedRecords.append(&r);
    } else if (fillOk || strokeOk) {
        // Textured records are kept out of this count even when their outline went into the tile's
        // stroke buffers; they are listed in texturedRecords instead.
        r.inTileStream = true;
        ++build.streamRecords;
    }
}

namespace {

// Fewer records than this a piece are not worth a task of the pool.
constexpr size_t kBucketRecordsPerPiece = 2048;

// Sizes a build once for the records from `first` to `last`: an upper
// bound, translucent parts included.
void reserveBuild(TileBuild &b, Renderable2D *const *first, Renderable2D *const *last)
{
    qsizetype fv = 0, fi = 0, sv = 0, si = 0;
    for (Renderable2D *const *r = first; r != last; ++r) {
        fv += (*r)->drawnFill().vertices.size() / 2;
        fi += (*r)->drawnFill().indices.size();
        sv += (*r)->strokeVertices.size();
        si += (*r)->strokeIndices.size();
    }
    b.fillVerts.reserve(b.fillVerts.size() + fv);
    b.fillIdx.reserve(b.fillIdx.size() + fi);
    b.strokeVerts.reserve(b.strokeVerts.size() + sv);
    b.strokeIdx.reserve(b.strokeIdx.size() + si);
}

} // namespace

int Scene2DRenderer::bucketPieces(size_t count)
{
    static const bool serial = qEnvironmentVariableIntValue("VRO_PERF_SERIAL_TESS") != 0;
    if (serial)
        return 1;
    // A piece for every full 2048 records, at least one and at most one a thread: 5000 records
    // make 2 pieces, and 100000 on 8 threads make 8, not 48. The serial switch is read from the
    // environment once for the life of the process.
    const size_t threads = size_t(std::max(1, QThreadPool::globalInstance()->maxThreadCount()));
    return int(std::clamp<size_t>(count / kBucketRecordsPerPiece, 1, threads));
}

void Scene2DRenderer::bakeRecordsInPieces(const std::vector<Renderable2D *> &records, TileBuild &build, double dpr,
                                          int pieces)
{
    const size_t n = records.size();
    // No more pieces than records, so that none is empty. With no records the count is 1, and the
    // serial branch below has nothing to do.
    const size_t count = std::clamp<size_t>(size_t(std::max(pieces, 1)), 1, std::max<size_t>(n, 1));
    // First record of piece p. For 10 records in 3 pieces the bounds are 0, 3, 6 and 10:
    // neighbouring pieces meet without a gap or an overlap, so each record is written by one
    // thread.
    const auto from = [n, count](size_t p) { return n * p / count; };
    if (count == 1) {
        reserveBuild(build, records.data(), records.data() + n);
        for (Renderable2D *r : records)
            bakeObjectIntoBuild(*r, build, dpr);
        return;
    }
    // Each piece is baked as if it were alone, with its runs counted from zero. Joining the pieces
    // in their order afterwards gives the layout that one serial bake would have made.
    std::vector<TileBuild> parts(count);
    blockingForEachIndexHandedOver(QThreadPool::globalInstance(), count, [&](size_t p) {
        reserveBuild(parts[p], records.data() + from(p), records.data() + from(p + 1));
        for (size_t i = from(p); i < from(p + 1); ++i)
            bakeObjectIntoBuild(*records[i], parts[p], dpr);
    });
    qsizetype fv = 0, fi = 0, sv = 0, si = 0;
    for (const TileBuild &part : parts) {
        fv += part.fillVerts.size();
        fi += part.fillIdx.size();
        sv += part.strokeVerts.size();
        si += part.strokeIdx.size();
    }
    build.fillVerts.reserve(build.fillVerts.size() + fv);
    build.fillIdx.reserve(build.fillIdx.size() + fi);
    build.strokeVerts.reserve(build.strokeVerts.size() + sv);
    build.strokeIdx.reserve(build.strokeIdx.size() + si);
    // Each piece's runs move by what the pieces before it hold.
    for (size_t p = 0; p < count; ++p) {
        const TileBuild &part = parts[p];
        const quint32 fillBase = quint32(build.fillVerts.size());
        const quint32 strokeBase = quint32(build.strokeVerts.size());
        for (size_t i = from(p); i < from(p + 1); ++i) {
            Renderable2D &r = *records[i];
            // A start of -1 stands for "no run in the tile" and must stay so; moved by the base it
            // would look like a real offset. If the build already holds 300 fill vertices, a run
            // at 20 moves to 320, and appendIndices moves the indices by the same 300.
            if (r.fillStart >= 0)
                r.fillStart += qint32(fillBase);
            if (r.strokeStart >= 0)
                r.strokeStart += qint32(strokeBase);
        }
        build.fillVerts.append(part.fillVerts);
        appendIndices(build.fillIdx, part.fillIdx, fillBase);
        build.strokeVerts.append(part.strokeVerts);
        appendIndices(build.strokeIdx, part.strokeIdx, strokeBase);
        build.transRecords.append(part.transRecords);
        build.texturedRecords.append(part.texturedRecords);
        build.styledRecords.append(part.styledRecords);
        build.streamRecords += part.streamRecords;
        if (part.bounds.width() != 0.0 || part.bounds.height() != 0.0)
            growBounds(build.bounds, part.bounds);
    }
}

void Scene2DRenderer::finishTile(QRhiResourceUpdateBatch *batch, TileBuild &build, Tile &tile, double dpr)
{
    // This has to come first: it writes the translucent parts into the pool and strips from the
    // list the records that no longer hold a run, and the tile takes that list below. Neither step
    // needs the device, so both are done before the check for it. The buffer pointers are then
    // written over, so a tile passed in has to be new or already released.
    commitTransBuild(build, dpr);
    writeStyleRows(build, dpr);
    tile.bounds = build.bounds;
    tile.transRecords = build.transRecords;
    tile.texturedRecords = build.texturedRecords;
    tile.streamRecords = build.streamRecords;
    if (!rhi || !batch)
        return;
    if (!build.fillIdx.isEmpty()) {
        tile.fillVertexBuffer = createAndUpload(rhi, batch, QRhiBuffer::Static, QRhiBuffer::VertexBuffer,
                                                quint32(build.fillVerts.size() * sizeof(TileFillVertex)),
                                                build.fillVerts.constData(), frameStats.uploadBytes);
        tile.fillIndexBuffer = createAndUpload(rhi, batch, QRhiBuffer::Immutable, QRhiBuffer::IndexBuffer,
                                               quint32(build.fillIdx.size() * 4), build.fillIdx.constData(),
                                               frameStats.uploadBytes);
        // Indices without vertices, or the reverse, cannot be drawn. If the device refused one of
        // the two buffers the count stays 0, and the other buffer is freed when the tile is
        // released.
        tile.fillIndexCount = tile.fillVertexBuffer && tile.fillIndexBuffer ? qint32(build.fillIdx.size()) : 0;
    }
    if (!build.strokeIdx.isEmpty()) {
        tile.strokeVertexBuffer = createAndUpload(rhi, batch, QRhiBuffer::Static, QRhiBuffer::VertexBuffer,
                                                  quint32(build.strokeVerts.size() * sizeof(TileStrokeVertex)),
                                                  build.strokeVerts.constData(), frameStats.uploadBytes);
        tile.strokeIndexBuffer = createAndUpload(rhi, batch, QRhiBuffer::Immutable, QRhiBuffer::IndexBuffer,
                                                 quint32(build.strokeIdx.size() * 4), build.strokeIdx.constData(),
                                                 frameStats.uploadBytes);
        tile.strokeIndexCount = tile.strokeVertexBuffer && tile.strokeIndexBuffer ? qint32(build.strokeIdx.size()) : 0;
    }
}

void Scene2DRenderer::finishTilesPacked(QRhiResourceUpdateBatch *batch, std::vector<TileBuild> &builds,
                                         const std::vector<qint64> &keys, double dpr, qint32 level)
{
    // Runs of tiles up to this many bytes of each kind share one buffer.
    constexpr qint64 kPackBytes = qint64(8) << 20;
    // One row for each of the four buffer kinds. The pointers to members let a single packing loop
    // fill in the right buffer and offset of a tile. Vertices count as 0 bytes when the tile has
    // no indices for them, since they could not be drawn.
    struct Part
    {
        QRhiBuffer *Tile::*buffer;
        quint32 Tile::*offset;
        QRhiBuffer::Type type;
        QRhiBuffer::UsageFlags usage;
        qint64 (*bytes)(const TileBuild &);
        const void *(*data)(const TileBuild &);
    };
    static const Part parts[4] = {
        {&Tile::fillVertexBuffer, &Tile::fillVertexOffset, QRhiBuffer::Static, QRhiBuffer::VertexBuffer,
         [](const TileBuild &b) { return b.fillIdx.isEmpty() ? 0 : qint64(b.fillVerts.size() * sizeof(TileFillVertex)); },
         [](const TileBuild &b) { return static_cast<const void *>(b.fillVerts.constData()); }},
        {&Tile::fillIndexBuffer, &Tile::fillIndexOffset, QRhiBuffer::Immutable, QRhiBuffer::IndexBuffer,
         [](const TileBuild &b) { return qint64(b.fillIdx.size() * 4); },
         [](const TileBuild &b) { return static_cast<const void *>(b.fillIdx.constData()); }},
        {&Tile::strokeVertexBuffer, &Tile::strokeVertexOffset, QRhiBuffer::Static, QRhiBuffer::VertexBuffer,
         [](const TileBuild &b) {
             return b.strokeIdx.isEmpty() ? 0 : qint64(b.strokeVerts.size() * sizeof(TileStrokeVertex));
         },
         [](const TileBuild &b) { return static_cast<const void *>(b.strokeVerts.constData()); }},
        {&Tile::strokeIndexBuffer, &Tile::strokeIndexOffset, QRhiBuffer::Immutable, QRhiBuffer::IndexBuffer,
         [](const TileBuild &b) { return qint64(b.strokeIdx.size() * 4); },
         [](const TileBuild &b) { return static_cast<const void *>(b.strokeIdx.constData()); }},
    };
    // Entry i belongs to builds[i] and keys[i] throughout. The tiles are filled in here over
    // several passes, one for each buffer kind, and enter the map once they are complete.
    std::vector<Tile> made(builds.size());
    for (size_t i = 0; i < builds.size(); ++i) {
        commitTransBuild(builds[i], dpr);
        writeStyleRows(builds[i], dpr);
        Tile &tile = made[i];
        tile.level = level;
        tile.bounds = builds[i].bounds;
        tile.transRecords = builds[i].transRecords;
        tile.texturedRecords = builds[i].texturedRecords;
        tile.streamRecords = builds[i].streamRecords;
    }
    if (rhi && batch) {
        // On OpenGL each shared buffer is mapped and the pool copies the
        // tiles straight into the driver's storage: the calling thread
        // neither copies the batches twice more nor first-touches their
        // pages. One buffer is mapped at a time: the unmap goes through the
        // buffer bound last.
        const bool mapped = rhi->backend() == QRhi::OpenGLES2;
        struct Copy
        {
            char *to;
            const void *from;
            size_t bytes;
        };
        std::vector<Copy> copies;
        QByteArray staging;
        for (const Part &part : parts) {
            size_t begin = 0;
            while (begin < builds.size()) {
                qint64 total = 0;
                size_t end = begin;
                // The first tile of a run is taken whatever its size, so one above the limit gets
                // a buffer to itself and the loop moves on. Tiles of 5, 2 and 3 MiB make two runs:
                // the first two share 7 MiB, and the third would have made it 10.
                while (end < builds.size() && (end == begin || total + part.bytes(builds[end]) <= kPackBytes))
                    total += part.bytes(builds[end++]);
                if (total > 0) {
                    QRhiBuffer *shared = nullptr;
                    char *to = nullptr;
                    if (mapped) {
                        shared = rhi->newBuffer(QRhiBuffer::Dynamic, part.usage, quint32(total));
                        to = shared->create() ? shared->beginFullDynamicBufferUpdateForCurrentFrame() : nullptr;
                        // If the buffer cannot be made or mapped, the run falls back to the
                        // staging array and an ordinary upload below. The null pointers are what
                        // select that path.
                        if (!to) {
                            delete shared;
                            shared = nullptr;
                        }
                    }
                    if (!to)
                        staging.resize(qsizetype(total));
                    copies.clear();
                    qint64 at = 0;
                    for (size_t i = begin; i < end; ++i) {
                        const qint64 n = part.bytes(builds[i]);
                        if (n > 0)
                            copies.push_back({(to ? to : staging.data()) + at, part.data(builds[i]), size_t(n)});
                        // The tile's place within the shared buffer, in bytes. Its indices still
                        // count from its own first vertex, so a draw or a patch has to add this
                        // offset.
                        made[i].*part.offset = quint32(at);
                        at += n;
                    }
                    auto copy = [](Copy &c) { std::memcpy(c.to, c.from, c.bytes); };
                    // Each copy has a destination range of its own, so the pool can write them
                    // side by side. The mapping is closed after all of them are done, because the
                    // blocking call returns no earlier.
                    if (!to || copies.size() < 2)
                        std::for_each(copies.begin(), copies.end(), copy);
                    else
                        blockingMapHandedOver(QThreadPool::globalInstance(), copies, copy);
                    if (to) {
                        shared->endFullDynamicBufferUpdateForCurrentFrame();
                        frameStats.uploadBytes += total;
                    } else {
                        shared = createAndUpload(rhi, batch, part.type, part.usage, quint32(total),
                                                 staging.constData(), frameStats.uploadBytes);
                    }
                    // Counts the tiles that point into this buffer; releaseTileBuffer counts back
                    // down and lets the buffer go with the last one. A tile with no bytes of this
                    // kind keeps a null pointer and must not be counted, or the buffer would
                    // outlive its users.
                    qint32 users = 0;
                    for (size_t i = begin; i < end; ++i) {
                        if (shared && part.bytes(builds[i]) > 0) {
                            made[i].*part.buffer = shared;
                            ++users;
                        }
                    }
                    if (shared)
                        sharedTileBufferUsers.insert(shared, users);
                }
                begin = end;
            }
        }
        // Vertices and indices are packed in separate passes, so whether a tile got both is known
        // here at the earliest. A tile that lacks either keeps a count of 0.
        for (size_t i = 0; i < made.size(); ++i) {
            Tile &tile = made[i];
            if (tile.fillVertexBuffer && tile.fillIndexBuffer)
                tile.fillIndexCount = qint32(builds[i].fillIdx.size());
            if (tile.strokeVertexBuffer && tile.strokeIndexBuffer)
                tile.strokeIndexCount = qint32(builds[i].strokeIdx.size());
        }
    }
    tiles.reserve(qsizetype(made.size()));
    for (size_t i = 0; i < made.size(); ++i)
        tiles.insert(keys[i], made[i]);
}

void Scene2DRenderer::releaseTileBuffer(QRhiBuffer *&buffer)
{
    if (!buffer)
        return;
    // A rebake can drop a buffer that this frame's batch still writes into
    // (a lift blanks its records there first): it goes when the frame ends.
    const auto it = sharedTileBufferUsers.find(buffer);
    // A buffer that is not in the map belongs to one tile alone, as finishTile makes them. One
    // shared by three tiles goes with the third release. The pointer is cleared in each case, so
    // releasing the same tile again does nothing.
    if (it == sharedTileBufferUsers.end()) {
        buffer->deleteLater();
    } else if (--it.value() <= 0) {
        sharedTileBufferUsers.erase(it);
        buffer->deleteLater();
    }
    buffer = nullptr;
}

// Clears the list of translucent records but not their pool runs, which belong to the records and
// are given back through releaseTransPool or writeTransPool. The tile's level is kept too.
void Scene2DRenderer::releaseTileBuffers(Tile &tile)
{
    releaseTileBuffer(tile.fillVertexBuffer);
    releaseTileBuffer(tile.fillIndexBuffer);
    releaseTileBuffer(tile.strokeVertexBuffer);
    releaseTileBuffer(tile.strokeIndexBuffer);
    tile.fillVertexOffset = tile.fillIndexOffset = tile.strokeVertexOffset = tile.strokeIndexOffset = 0;
    tile.fillIndexCount = 0;
    tile.strokeIndexCount = 0;
    tile.transRecords.clear();
    tile.texturedRecords.clear();
    tile.streamRecords = 0;
    tile.bounds = QRectF(0, 0, 0, 0);
}

void Scene2DRenderer::degenerateInTile(Renderable2D &r, QRhiResourceUpdateBatch *batch)
{
    // A tile waiting for its rebake is rebuilt this frame without the lifted
    // record. Its key may also be one the record only just moved to, while
    // its slots still lie in the buffers of the tile it left: written there
    // they would run past the end or blank a neighbour.
    if (r.tileKey == TileKeys::kOversized ? oversizedDirty : dirtyTiles.contains(r.tileKey))
        return;
    Tile *tile = nullptr;
    if (r.tileKey == TileKeys::kOversized) {
        tile = &oversizedTile;
    } else {
        const auto it = tiles.find(r.tileKey);
        if (it != tiles.end())
            tile = &it.value();
    }
    if (!tile || !batch)
        return;
    // With all the record's vertices at zero its triangles shrink to a point and cover nothing.
    // The index buffer and the runs of its neighbours stay as they are, which is far cheaper than
    // a new bake. A fill run of 4 starting at 20 blanks vertices 20 to 23, counted from the tile's
    // own offset in the buffer.
    if (r.fillCount > 0 && r.fillInTile && tile->fillVertexBuffer) {
        const QByteArray zeros(int(r.fillCount * sizeof(TileFillVertex)), '\0');
        patchBuffer(batch, tile->fillVertexBuffer,
                                  tile->fillVertexOffset + quint32(r.fillStart * sizeof(TileFillVertex)),
                                  quint32(zeros.size()), zeros.constData());
        frameStats.uploadBytes += zeros.size();
    }
    if (r.strokeCount > 0 && r.strokeInTile && tile->strokeVertexBuffer) {
        const QByteArray zeros(int(r.strokeCount * sizeof(TileStrokeVertex)), '\0');
        patchBuffer(batch, tile->strokeVertexBuffer,
                                  tile->strokeVertexOffset + quint32(r.strokeStart * sizeof(TileStrokeVertex)),
                                  quint32(zeros.size()), zeros.constData());
        frameStats.uploadBytes += zeros.size();
    }
}

// ---- Full tile rebuild ----

void Scene2DRenderer::rebuildTiles(QRhiResourceUpdateBatch *batch, double dpr, const QRectF &viewRect)
{
    // The lift comes before any rebuild because it blanks records by the runs they have in the
    // present buffers. It skips tiles that are dirty, relying on the rebuilds below, which leave
    // lifted records out.
    if (liftPending)
        performLift(batch, dpr);
    bool sizeChanged = false;
    if (tileSize > 0.0) {
        // A tile spans 16 cells of the spatial index, within limits: cells of 100 would give 1600
        // and are raised to 4096, cells of 1000 give 16000. rebuildTilesFull uses the same
        // formula; if the two differed, the size would seem changed on each frame.
        const double wanted = std::clamp(16.0 * spatialIndex.cellSize(), 4096.0, 1e8);
        sizeChanged = !(wanted == tileSize);
    }
    if (tilesNeedFullRebuild || tileGridStale || !(dpr == lastFullDpr) || sizeChanged) {
        rebuildTilesFull(batch, dpr, viewRect);
        // Every record in the queues was either baked afresh or left to a dirty tile by the full
        // rebuild, so the patches would repeat work or aim at runs that are gone.
        inPlaceQueue.clear();
        oversizedInPlaceQueue.clear();
        uploadDepthTable(batch);
        uploadStyleTable(batch);
        return;
    }
    // New ranks have to be settled before the depth table is sent, or this frame would draw in the
    // old order.
    if (rankDirty)
        rerank();
    uploadDepthTable(batch);
    // Runs before dirtyTiles and oversizedDirty are looked at: if a patch cannot be made, it marks
    // the bucket dirty, and the partial rebuild below can still pick that up in this frame.
    if (!oversizedInPlaceQueue.empty())
        applyOversizedInPlace(batch, dpr);
    if (!inPlaceQueue.empty() && (!dirtyTiles.isEmpty() || oversizedDirty)) {
        // A record in a dirty tile gets its new vertices from the rebake. Left in the queue it
        // would be patched on top of that for nothing.
        inPlaceQueue.erase(std::remove_if(inPlaceQueue.begin(), inPlaceQueue.end(),
                                          [this](const Renderable2D *r) {
                                              return dirtyTiles.contains(r->tileKey)
                                                  || (r->tileKey == TileKeys::kOversized && oversizedDirty);
                                          }),
                           inPlaceQueue.end());
    }
    if (!dirtyTiles.isEmpty() || oversizedDirty) {
        // The tiles a large drawing's first frame left out of view, baked
        // all in the next one, held the window for it.
        QSet<qint64> later;
        if (deferredTilesPending && spreadWholeRedraws)
            later = takeLaterTiles(viewRect);
        rebuildTilesPartial(batch, dpr, viewRect);
        if (!later.isEmpty()) {
            // Beside those the partial rebuild itself left for later.
            dirtyTiles.unite(later);
            deferredTilesPending = true;
        }
    }
    if (!inPlaceQueue.empty()) {
        applyInPlacePatches(batch, dpr);
        inPlaceQueue.clear();
    }
    // Last, because full and partial bakes, the lift and the in-place patches all write style
    // rows; sending the table once here gathers them into one dirty range.
    uploadStyleTable(batch);
}

// Counts the records to draw for each tile and returns the keys that have to wait. The bucket of
// oversized records is left out, as it has shares of its own. A budget of 0 makes all tiles wait,
// which rebuildTilesFull uses when sorting alone has eaten the frame's time.
std::vector<qint64> Scene2DRenderer::laterTilesInView(const std::vector<Work> &work, const QRectF &viewRect,
                                                      qint64 budget) const
{
    QHash<qint64, qint64> counts;
    for (const Work &w : work)
        if (!w.oversized)
            ++counts[w.key];
    std::vector<TileShare::Candidate> candidates;
    candidates.reserve(size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        candidates.push_back({it.key(), it.value()});
    std::vector<qint64> later;
    if (budget <= 0) {
        for (const TileShare::Candidate &c : candidates)
            later.push_back(c.key);
        return later;
    }
    TileShare::pick(std::move(candidates), viewRect.normalized().center() / tileSize, budget, &later);
    return later;
}

// Takes the tiles that may wait out of dirtyTiles and returns them. The caller has to put them
// back after the partial rebuild, otherwise they would be forgotten and stay without a bake.
QSet<qint64> Scene2DRenderer::takeLaterTiles(const QRectF &viewRect)
{
    QSet<qint64> later;
    const QRectF v = viewRect.normalized();
    if (!(tileSize > 0.0) || !(v.width() > 0.0 && v.height() > 0.0))
        return later;
    // One more tile on each side of the view. A record belongs to the tile that holds its centre
    // and is at most a tile wide, so it can reach half a tile into the next one. With tiles of
    // 4096, a view from 5000 to 9000 touches columns 1 and 2 and takes in 0 to 3.
    const qint32 x0 = TileKeys::floorToInt32(v.left() / tileSize) - 1;
    const qint32 x1 = TileKeys::floorToInt32(v.right() / tileSize) + 1;
    const qint32 y0 = TileKeys::floorToInt32(v.top() / tileSize) - 1;
    const qint32 y1 = TileKeys::floorToInt32(v.bottom() / tileSize) + 1;
    // Tiles in view with no bake yet are baked a share a frame, nearest the
    // middle first, and those out of view wait for them; a tile in view
    // that is drawn already is baked again at once.
    std::vector<TileShare::Candidate> fresh;
    for (const qint64 key : std::as_const(dirtyTiles)) {
        const qint32 column = qint32(key >> 32);
        // Narrowing to 32 unsigned bits drops the column, and the signed cast brings negative rows
        // back: a low half of 0xFFFFFFFF reads as row -1.
        const qint32 row = qint32(quint32(quint64(key)));
        if (key == TileKeys::kOversized || tiles.contains(key) || column < x0 || column > x1 || row < y0 || row > y1)
            continue;
        const auto members = tileMembers.constFind(key);
        fresh.push_back({key, members == tileMembers.constEnd() ? 0 : qint64(members->size())});
    }
    std::vector<qint64> freshLater;
    TileShare::pick(std::move(fresh), v.center() / tileSize, inViewShareRecords, &freshLater);
    for (const qint64 key : freshLater) {
        later.insert(key);
        dirtyTiles.remove(key);
    }
    // Those out of view wait for the view's fresh tiles and a bucket baked
    // in shares, which may well lie in view too.
    const qint64 share = offViewPace.share(deferredShareRecords, kFewestOffViewRecords);
    // Starting at 0 lets the first tile out of view through whatever its size, so the work gets on
    // even when one tile exceeds the share. Starting at the full share makes those that hold
    // records wait. With a share of 8192, a first tile of 9000 is baked, and the next one with 10
    // records waits.
    qint64 taken = freshLater.empty() && !bucketShare.active() ? 0 : share;
    for (auto it = dirtyTiles.begin(); it != dirtyTiles.end();) {
        const qint64 key = *it;
        // A key holds its column in the high half, its row in the low one.
        const qint32 column = qint32(key >> 32);
        const qint32 row = qint32(quint32(quint64(key)));
        const bool near = key == TileKeys::kOversized || (column >= x0 && column <= x1 && row >= y0 && row <= y1);
        const auto members = tileMembers.constFind(key);
        const qint64 count = members == tileMembers.constEnd() ? 0 : qint64(members->size());
        if (near) {
            ++it;
        } else if (taken == 0 || taken + count <= share) {
            // A tile without records still costs a turn of the loops that follow, so it counts as
            // one.
            taken += std::max<qint64>(count, 1);
            ++it;
        } else {
            later.insert(key);
            it = dirtyTiles.erase(it);
        }
    }
    return later;
}

void Scene2DRenderer::rebuildTilesFull(QRhiResourceUpdateBatch *batch, double dpr, const QRectF &viewRect)
{
    QElapsedTimer total;
    total.start();

    // Released tile by tile before the map is cleared: the map holds plain pointers, and shared
    // buffers go when their last user has been counted off.
    for (Tile &t : tiles)
        releaseTileBuffers(t);
    tiles.clear();
    releaseTileBuffers(oversizedTile);
    dirtyTiles.clear();
    oversizedDirty = false;
    bucketShare.reset();

    resetTransPool();

    // Records whose z changed since their last touch are re-sorted first;
    // ranks that still stand (a parked tab's, shown again) are kept.
    std::vector<Renderable2D *> ordered;
    if (!resortRankTree(&ordered) && !rankingHolds())
        rerank();
    // The device's table may be new (a print's, or one made again after the
    // device was let go of): a full rebuild sends the depths whatever stood.
    depthTableDirty = true;
    const qint32 n = rankCount;

    tileMembers.clear();
    tileSize = std::clamp(16.0 * spatialIndex.cellSize(), 4096.0, 1e8);
    const qint32 level = CurveLevel::forScale(curvePixelScale);
    frameStats.curveLevel = level;

    bool haveView = false;
    qint32 x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    if (viewRect.width() > 0.0 && viewRect.height() > 0.0) {
        const QRectF v = viewRect.normalized();
        haveView = true;
        x0 = TileKeys::floorToInt32(v.left() / tileSize) - 1;
        x1 = TileKeys::floorToInt32(v.right() / tileSize) + 1;
        y0 = TileKeys::floorToInt32(v.top() / tileSize) - 1;
        y1 = TileKeys::floorToInt32(v.bottom() / tileSize) + 1;
    }

    const bool spreadInView = spreadWholeRedraws && haveView;
    std::vector<Work> work;
    work.reserve(rankTree.size());
    QSet<qint64> deferred;
    // Noted in the same pass: another one would wait on every record again.
    std::vector<Renderable2D *> dirty;
    auto sortIntoTiles = [&](Renderable2D *r) {
        // Keeping wider or taller records out of the grid is what makes one tile of margin around
        // the view enough to catch whatever reaches into it.
        const bool oversized = r->worldBounds.width() > tileSize || r->worldBounds.height() > tileSize;
        // The centre decides, so a record lies in one tile however many it touches. With tiles of
        // 4096, a record at x 8000 and 1000 wide has its centre at 8500 and goes to column 2.
        // Rounding is downwards, so a centre at -100 is in column -1 and not in 0.
        const qint32 tx = TileKeys::floorToInt32((r->worldBounds.x() + r->worldBounds.width() * 0.5) / tileSize);
        const qint32 ty = TileKeys::floorToInt32((r->worldBounds.y() + r->worldBounds.height() * 0.5) / tileSize);
        // A computed key equal to the bucket's counts as the bucket.
        const qint64 key = oversized ? TileKeys::kOversized : TileKeys::make(tx, ty);
        r->tileKey = key;
        r->tileSlot = -1;
        if (key != TileKeys::kUntiled) {
            std::vector<Renderable2D *> &v = tileMembers[key];
            v.push_back(r);
            r->tileSlot = qint32(v.size() - 1);
        }
        // The pool was emptied above, so the runs these fields describe are gone. They are simply
        // cleared: releaseTransPool would count their vertices as dead in a pool that no longer
        // holds them.
        r->transFillStart = -1;
        r->transFillCount = 0;
        r->transStrokeStart = -1;
        r->transStrokeCount = 0;
        r->transFillIndices.clear();
        r->transStrokeIndices.clear();
        // A hidden record stays a member of its tile, so a later rebake of that tile finds it, but
        // it has no run until it is shown and baked.
        if (!r->isShown()) {
            resetBakeState(*r);
            return;
        }
        if (r->lifted)
            return;
        const bool inBucket = key == TileKeys::kOversized;
        // Nothing is tessellated or baked for tiles beyond the margin. Their keys become the new
        // dirtyTiles at the end, and partial rebuilds work through them.
        if (haveView && !inBucket && (tx < x0 || tx > x1 || ty < y0 || ty > y1)) {
            deferred.insert(key);
            return;
        }
        work.push_back({r, key, inBucket});
        // Where the view spreads its work, it is not known yet which tiles this frame will bake.
        // The meshes are then chosen after the waiting tiles have been taken out, so none is made
        // for a tile that waits.
        if (!spreadInView && aimMesh(*r, level))
            dirty.push_back(r);
    };
    // A fresh sort hands its order over, sparing a walk of the tree.
    if (!ordered.empty())
        forEachPrefetched(ordered, sortIntoTiles);
    else
        forEachRanked(sortIntoTiles);
    ordered = {};
    if (spreadInView) {
        // An import-sized change baked every tile in view in one frame:
        // where the view spreads its work, this frame bakes the share of
        // them nearest the middle and the next frames the rest.
        // Where sorting them took a share's time already, all wait.
        const std::vector<qint64> later =
            laterTilesInView(work, viewRect, total.nsecsElapsed() > kShareAimNs / 2 ? 0 : inViewShareRecords);
        deferred.unite(QSet<qint64>(later.cbegin(), later.cend()));
        if (!later.empty())
            work.erase(std::remove_if(work.begin(), work.end(),
                                      [&deferred](const Work &w) { return !w.oversized && deferred.contains(w.key); }),
                       work.end());
        // A bucket baked in shares has its meshes made with its shares.
        const qint64 bucketSize = std::count_if(work.begin(), work.end(), [](const Work &w) { return w.oversized; });
        const bool bucketWaits = bucketSize > deferredShareRecords;
        for (const Work &w : work)
            if (!(bucketWaits && w.oversized) && aimMesh(*w.record, level))
                dirty.push_back(w.record);
    }

    static const bool kSerialTess = qEnvironmentVariableIntValue("VRO_PERF_SERIAL_TESS") != 0;
    static const bool kTraceFF = qEnvironmentVariableIntValue("VRO_PERF_FIRSTFRAME") != 0;

    QElapsedTimer phase;
    phase.start();
    if (dirty.size() < size_t(kParallelThreshold) || kSerialTess) {
        for (Renderable2D *r : dirty)
            tessellateMesh(*r);
    } else {
        const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
        // An even split of the expected mesh memory, capped at 48 MiB a thread. 80000 records on 8
        // threads reserve about 41 million bytes each; 200000 would ask for about 102 million and
        // are held to the cap.
        const size_t perThread = std::min(kHeapReserveCap, dirty.size() * kMeshBytesPerRecord / size_t(threads));
        const std::uint64_t generation = nextThreadHeapGeneration();
        blockingMapHandedOver(QThreadPool::globalInstance(), dirty, [perThread, generation](Renderable2D *r) {
            reserveThreadHeap(perThread, generation);
            tessellateMesh(*r);
        });
    }
    frameStats.tessellated += qint32(dirty.size());
    const qint64 tessNs = phase.nsecsElapsed();
    frameStats.tessellateNs += tessNs;

    phase.restart();
    QHash<qint64, int> groupOf;
    std::vector<std::vector<Renderable2D *>> groups;
    std::vector<qint64> groupKeys;
    std::vector<Renderable2D *> oversizedRecords;
    for (const Work &w : work) {
        if (w.oversized) {
            oversizedRecords.push_back(w.record);
            continue;
        }
        auto it = groupOf.find(w.key);
        if (it == groupOf.end()) {
            // The map holds a position and not a pointer, because the list of groups moves in
            // memory as it grows.
            it = groupOf.insert(w.key, int(groups.size()));
            groups.emplace_back();
            groupKeys.push_back(w.key);
        }
        groups[size_t(it.value())].push_back(w.record);
    }
    // Sized before the tasks start, so that each task can hold a reference to its own build while
    // others run.
    std::vector<TileBuild> builds(groups.size());
    auto bakeGroup = [&](int g) {
        TileBuild &b = builds[size_t(g)];
        const std::vector<Renderable2D *> &members = groups[size_t(g)];
        // Size the batches once: an upper bound, translucent parts included.
        qsizetype fv = 0, fi = 0, sv = 0, si = 0;
        for (const Renderable2D *r : members) {
            fv += r->drawnFill().vertices.size() / 2;
            fi += r->drawnFill().indices.size();
            sv += r->strokeVertices.size();
            si += r->strokeIndices.size();
        }
        b.fillVerts.reserve(fv);
        b.fillIdx.reserve(fi);
        b.strokeVerts.reserve(sv);
        b.strokeIdx.reserve(si);
        for (Renderable2D *r : members)
            bakeObjectIntoBuild(*r, b, dpr);
    };
    if (groups.size() < size_t(kParallelThreshold) || kSerialTess) {
        for (int g = 0; g < int(groups.size()); ++g)
            bakeGroup(g);
    } else {
        blockingForEachIndexHandedOver(QThreadPool::globalInstance(), groups.size(), [&](size_t g) { bakeGroup(int(g)); });
    }
    // Baked with the view's tiles, a large drawing's bucket of records wider
    // than a tile made its first frame one long step, and baked whole in the
    // next, that one: where the view spreads its work, a bucket of more than
    // a share is baked a share a frame after this one, in this order.
    const bool bucketLater = spreadWholeRedraws && qsizetype(oversizedRecords.size()) > deferredShareRecords;
    TileBuild oversizedBuild;
    if (!bucketLater) {
        bakeRecordsInPieces(oversizedRecords, oversizedBuild, dpr, bucketPieces(oversizedRecords.size()));
    } else {
        bucketShare.start(std::move(oversizedRecords), level);
    }
    // Records queued in bucketShare are still in the work list but have not been baked: 5000 in
    // the list with 3000 of them queued count as 2000.
    const qint64 baked = qint64(work.size()) - qint64(bucketShare.queued());
    frameStats.rebuiltObjects += qint32(baked);
    groups.clear();
    work.clear();
    const qint64 bakeNs = phase.nsecsElapsed();

    phase.restart();
    // Back on the calling thread, since this writes the shared pool, the style table and the
    // device batch. When the bucket waits for its shares, the oversized build is empty and the
    // tile stays without content, which bakeBucketShare later takes as "not drawn yet".
    finishTilesPacked(batch, builds, groupKeys, dpr, level);
    finishTile(batch, oversizedBuild, oversizedTile, dpr);
    oversizedTile.level = level;
    const qint64 uploadNs = phase.nsecsElapsed();

    if (kTraceFF) {
        QTextStream out(stdout);
        out << "[firstframe] full-rebuild n=" << n << " baked=" << baked << "  tess " << tessNs / 1000000
            << " ms  bake " << bakeNs / 1000000 << " ms  upload " << uploadNs / 1000000 << " ms  (serial="
            << (kSerialTess ? 1 : 0) << ")\n";
        out.flush();
    }
    if (tileDebugEnabled) {
        for (auto it = tiles.constBegin(); it != tiles.constEnd(); ++it)
            rebuiltTiles.insert(it.key());
        oversizedRebuilt = true;
    }
    tilesNeedFullRebuild = false;
    tileGridStale = false;
    ++transGeneration;
    lastFullDpr = dpr;
    // Replaces the set that was cleared at the start. Waiting tiles are ordinary dirty tiles from
    // here on, and the flag below tells the next rebuild that they may be spread over frames.
    dirtyTiles = std::move(deferred);
    oversizedDirty = bucketLater;
    deferredTilesPending = !dirtyTiles.isEmpty() || bucketLater;
    frameStats.fullRebuild = 1;
    frameStats.tileRebuildNs += total.nsecsElapsed();
}

void Scene2DRenderer::releaseTiles()
{
    invalidateKeptImage();
    for (Tile &t : tiles)
        releaseTileBuffers(t);
    tiles.clear();
    releaseTileBuffers(oversizedTile);
    bucketShare.reset();
    releaseTileBuffers(liftTile);
    // The vertices of a lifted record were in the lift tile, which is gone. With the flag left on,
    // the next full rebuild would pass the record over and it would not be drawn.
    for (Renderable2D *r : liftedRecords)
        r->lifted = false;
    liftedRecords.clear();
    liftActive = false;
    liftPending = false;
    resetTransPool();
    releaseTransPoolGpu();
    invalidateAllTiles();
}

void Scene2DRenderer::invalidateAllTiles()
{
    // Marks the work and frees nothing: the present buffers stay until the next full rebuild
    // releases them. Code that needs them gone at once calls releaseTiles, which ends here.
    invalidateKeptImage();
    lastFullDpr = 0.0;
    tilesNeedFullRebuild = true;
    tileGridStale = true;
    if (projPayloadCount > 0)
        projDirtyAll = true;
}

Scene2DRenderer::TileDebugSnapshot Scene2DRenderer::tileDebugSnapshot() const
{
    TileDebugSnapshot s;
    s.tileSize = tileSize;
    s.tileCount = qint32(tiles.size());
    s.lastRebuildFull = frameStats.fullRebuild != 0;
    s.lastRebuildPartial = frameStats.partialRebuild != 0;
    s.partialTileCount = frameStats.partialDirtyTiles;
    s.tiles.reserve(s.tileCount + 1);
    auto info = [](const Tile &t, qint64 key) {
        TileDebugInfo i;
        i.key = key;
        i.bounds = t.bounds;
        i.fillTriangles = t.fillIndexCount / 3;
        i.strokeTriangles = t.strokeIndexCount / 3;
        // Translucent triangles are not in the tile's buffers, so they are summed from its
        // records: a record with 12 pool indices adds 4.
        for (const Renderable2D *r : t.transRecords) {
            i.transFillTriangles += qint32(r->transFillIndices.size() / 3);
            i.transStrokeTriangles += qint32(r->transStrokeIndices.size() / 3);
        }
        i.texturedCount = qint32(t.texturedRecords.size());
        return i;
    };
    for (auto it = tiles.constBegin(); it != tiles.constEnd(); ++it) {
        TileDebugInfo i = info(it.value(), it.key());
        i.tileX = qint32(it.key() >> 32);
        i.tileY = qint32(quint32(quint64(it.key())));
        i.visible = visibleTiles.contains(it.key());
        i.rebuilt = rebuiltTiles.contains(it.key());
        s.visibleCount += i.visible ? 1 : 0;
        s.rebuiltCount += i.rebuilt ? 1 : 0;
        s.tiles.append(i);
    }
    if (oversizedTile.hasContent()) {
        s.hasOversized = true;
        TileDebugInfo i = info(oversizedTile, TileKeys::kOversized);
        // The bucket has no place in the grid; the lowest possible column keeps it apart from
        // ordinary tiles.
        i.tileX = std::numeric_limits<qint32>::min();
        i.tileY = 0;
        i.oversized = true;
        i.visible = oversizedVisible;
        i.rebuilt = oversizedRebuilt;
        s.visibleCount += i.visible ? 1 : 0;
        s.rebuiltCount += i.rebuilt ? 1 : 0;
        s.tiles.append(i);
    }
    return s;
}

// ---- Curve levels ----

void Scene2DRenderer::markTilesForCurveLevel(const QRectF &viewRect, double pixelScale)
{
    curveLevelWorkPending = false;
    if (tilesNeedFullRebuild || tileGridStale || !(tileSize > 0.0))
        return;
    // A higher level is a coarser mesh. Say the zoom asks for 2 and the slack allows 4: a tile at
    // 5 is marked at once, while tiles at 3 or 0 can still be drawn and are brought to 2 within
    // the budget.
    const qint32 fresh = CurveLevel::forScale(pixelScale);
    const qint32 keep = CurveLevel::forScale(pixelScale, CurveLevel::kKeepPx);
    // A tile straying more than kKeepPx is baked again before this frame
    // draws it. Any other tile off this zoom's level, finer or within the
    // slack, follows over the next frames, a share of records a frame: a
    // settled view then draws as a fresh bake of it would, whatever zooms
    // led there, and a zoom never waits on the whole view.
    constexpr qsizetype kFollowRecordsPerFrame = 8192;
    qsizetype following = 0;
    auto check = [&](Tile &t, qint64 key, qsizetype members) {
        if (t.level > keep) {
            // The new level is written into the tile before its bake, because rebuildTilesPartial
            // reads it there to choose the level of the meshes. It also keeps the tile from being
            // marked for the same zoom again.
            t.level = fresh;
            markTileDirty(key);
            ++frameStats.curveLevelTiles;
        } else if (t.level != fresh && !dirtyTiles.contains(key)) {
            // The budget is tested before the tile's records are added, so a large tile is not
            // stuck for ever. After 8000 records a tile of 5000 is still accepted; the next one
            // waits, and the pending flag notes that work is left.
            if (following >= kFollowRecordsPerFrame) {
                curveLevelWorkPending = true;
                return;
            }
            following += members;
            t.level = fresh;
            markTileDirty(key);
            ++frameStats.curveLevelTiles;
        }
    };
    auto membersOf = [this](qint64 key) {
        const auto it = tileMembers.constFind(key);
        return it == tileMembers.constEnd() ? qsizetype(0) : qsizetype(it->size());
    };
    if (oversizedTile.hasContent() && !oversizedDirty)
        check(oversizedTile, TileKeys::kOversized, membersOf(TileKeys::kOversized));
    // The keys culling draws: the view's cells and one around them.
    const QRectF v = viewRect.normalized();
    const qint64 x0 = qint64(TileKeys::floorToInt32(v.x() / tileSize)) - 1;
    const qint64 x1 = qint64(TileKeys::floorToInt32((v.x() + v.width()) / tileSize)) + 1;
    const qint64 y0 = qint64(TileKeys::floorToInt32(v.y() / tileSize)) - 1;
    const qint64 y1 = qint64(TileKeys::floorToInt32((v.y() + v.height()) / tileSize)) + 1;
    const qint64 cells = (x1 - x0 + 1) * (y1 - y0 + 1);
    // Takes the shorter way. A view of 30 cells over 2000 tiles is 30 lookups; zoomed far out,
    // 160000 cells over the same tiles are dearer than going through the tiles themselves.
    if (cells >= 1 && cells <= qint64(tiles.size())) {
        for (qint64 iy = y0; iy <= y1; ++iy) {
            for (qint64 ix = x0; ix <= x1; ++ix) {
                const qint64 key = TileKeys::make(qint32(ix), qint32(iy));
                const auto it = tiles.find(key);
                if (it != tiles.end())
                    check(it.value(), key, membersOf(key));
            }
        }
        return;
    }
    for (auto it = tiles.begin(); it != tiles.end(); ++it) {
        const qint64 ix = it.key() >> 32;
        const qint64 iy = qint32(quint32(quint64(it.key())));
        if (ix >= x0 && ix <= x1 && iy >= y0 && iy <= y1)
            check(it.value(), it.key(), membersOf(it.key()));
    }
}

// ---- Partial rebuild and in-place patches ----

bool Scene2DRenderer::inPlaceBakeStateMatches(const Renderable2D &r) const
{
    // Tells whether the record's run can be written over where it lies. That needs the same number
    // of vertices, the same triangles and the same side of the opaque test: a polygon that goes
    // from 40 to 41 vertices fails, and so does a fill faded from 1.0 to 0.5, which has to move
    // from the tile to the pool. The mesh must be up to date before this is asked.
    if (!r.isShown())
        return false;
    bool fillOk;
    if (hasBakeableFill(r)) {
        fillOk = r.fillStart >= 0 && r.fillCount == qint32(r.drawnFill().vertices.size() / 2)
            && r.fillInTile == fillIsOpaque(r) && fillIndexHashOf(r.drawnFill().indices) == r.fillIndexHash;
    } else {
        // A part that is no longer drawn must have had no vertices either; otherwise its old run
        // would go on being drawn.
        fillOk = r.fillCount == 0;
    }
    bool strokeOk;
    if (hasBakeableStroke(r)) {
        strokeOk = r.strokeStart >= 0 && r.strokeCount == qint32(r.strokeVertices.size())
            && r.strokeInTile == (r.hasStroke && strokeIsOpaque(r));
    } else {
        strokeOk = r.strokeCount == 0;
    }
    return fillOk && strokeOk;
}

qint32 Scene2DRenderer::unseenMeshLevel() const
{
    const qint32 fresh = CurveLevel::forScale(curvePixelScale);
    // At the off-view size a tile of 4096 units fills 256 pixels, a scale of 0.0625. The coarser
    // of that level and the view's own is taken, so a view zoomed out further than this does not
    // get finer meshes for tiles it does not show.
    return tileSize > 0.0 ? std::max(fresh, CurveLevel::forScale(kOffViewTilePixels / tileSize)) : fresh;
}

void Scene2DRenderer::rebuildTilesPartial(QRhiResourceUpdateBatch *batch, double dpr, const QRectF &viewRect)
{
    QElapsedTimer total;
    total.start();
    // Tiles off the view that have no bake yet (those a full rebuild left,
    // or a drawing imported out of view) are baked a share of records a
    // frame, and only as finely as a view showing the tile whole needs: at
    // this zoom's level a large drawing took gigabytes and many seconds in
    // one frame. Coming into view remakes them at the view's level.
    QSet<qint64> later;
    QSet<qint64> offViewNow;
    const qint32 offViewLevel = unseenMeshLevel();
    {
        const QRectF v = viewRect.normalized();
        const bool haveView = v.width() > 0.0 && v.height() > 0.0;
        const qint64 x0 = qint64(TileKeys::floorToInt32(v.x() / tileSize)) - 1;
        const qint64 x1 = qint64(TileKeys::floorToInt32((v.x() + v.width()) / tileSize)) + 1;
        const qint64 y0 = qint64(TileKeys::floorToInt32(v.y() / tileSize)) - 1;
        const qint64 y1 = qint64(TileKeys::floorToInt32((v.y() + v.height()) / tileSize)) + 1;
        qsizetype offViewRecords = 0;
        const qsizetype offViewMost = spreadWholeRedraws
            ? offViewPace.share(kOffViewRecordsPerFrame, kFewestOffViewRecords)
            : kOffViewRecordsPerFrame;
        for (auto it = dirtyTiles.begin(); it != dirtyTiles.end();) {
            const qint64 key = *it;
            const qint64 ix = key >> 32;
            const qint64 iy = qint32(quint32(quint64(key)));
            const bool inView = !haveView || (ix >= x0 && ix <= x1 && iy >= y0 && iy <= y1);
            // A tile that has a bake already is done again at once even out of view, since its old
            // content is out of date. Without a usable view rectangle all tiles count as in view.
            if (inView || tiles.contains(key)) {
                ++it;
                continue;
            }
            const auto members = tileMembers.constFind(key);
            const qsizetype count = members == tileMembers.constEnd() ? 0 : qsizetype(members->size());
            // The limit starts to count after the first tile, so a single tile larger than the
            // budget is still baked and cannot block the rest for good.
            if (offViewRecords > 0 && offViewRecords + count > offViewMost) {
                later.insert(key);
                it = dirtyTiles.erase(it);
                continue;
            }
            offViewRecords += count;
            offViewNow.insert(key);
            ++it;
        }
    }
    frameStats.partialDirtyTiles = qint32(dirtyTiles.size());
    if (tileDebugEnabled) {
        for (qint64 k : std::as_const(dirtyTiles))
            rebuiltTiles.insert(k);
        if (oversizedDirty)
            oversizedRebuilt = true;
    }
    QElapsedTimer phase;
    phase.start();
    rebakeList.clear();

    // Hidden records will not pass through a bake, so their pool space and runs are given up here.
    // Lifted ones are drawn from the lift tile and would be drawn twice if baked again.
    auto scan = [&](Renderable2D *r) {
        ++frameStats.partialScanned;
        if (r->isShown()) {
            if (!r->lifted)
                rebakeList.push_back(r);
            return;
        }
        releaseTransPool(*r);
        resetBakeState(*r);
    };
    for (qint64 key : std::as_const(dirtyTiles)) {
        const auto it = tileMembers.constFind(key);
        if (it == tileMembers.constEnd())
            continue;
        for (Renderable2D *r : it.value())
            scan(r);
    }
    const auto ov = tileMembers.constFind(TileKeys::kOversized);
    frameStats.oversizedBucket = ov == tileMembers.constEnd() ? 0 : qint32(ov.value().size());
    // A bucket baked in shares is baked apart; the rest of it here.
    const bool bucketWhole = oversizedDirty && !bakeBucketShare(batch, dpr);
    if (bucketWhole && ov != tileMembers.constEnd()) {
        for (Renderable2D *r : ov.value())
            scan(r);
    }
    std::sort(rebakeList.begin(), rebakeList.end(),
              [](const Renderable2D *a, const Renderable2D *b) { return a->depth > b->depth; });

    // A tile keeps its level through an edit; one marked for its level, or
    // new, takes the level of this frame.
    const qint32 freshLevel = CurveLevel::forScale(curvePixelScale);
    frameStats.curveLevel = freshLevel;
    QHash<qint64, qint32> levels;
    levels.reserve(dirtyTiles.size() + 1);
    for (qint64 key : std::as_const(dirtyTiles)) {
        const auto it = tiles.constFind(key);
        // In order of preference: the tile's own level, the coarse one for a tile out of view
        // without a bake, and otherwise the view's. An edit in a tile thus does not remake the
        // meshes of its other records.
        levels.insert(key, it != tiles.constEnd() ? it->level : (offViewNow.contains(key) ? offViewLevel : freshLevel));
    }
    if (bucketWhole)
        levels.insert(TileKeys::kOversized, oversizedTile.hasContent() ? oversizedTile.level : freshLevel);
    std::vector<Renderable2D *> retessellate;
    for (Renderable2D *r : rebakeList) {
        if (aimMesh(*r, levels.value(r->tileKey, freshLevel)))
            retessellate.push_back(r);
    }
    // Zooming in remakes every tile in view at once: on the pool, as the
    // first frame does.
    if (retessellate.size() >= size_t(kParallelThreshold)) {
        QElapsedTimer tess;
        tess.start();
        blockingMapHandedOver(QThreadPool::globalInstance(), retessellate, [](Renderable2D *r) { tessellateMesh(*r); });
        frameStats.tessellated += qint32(retessellate.size());
        frameStats.tessellateNs += tess.nsecsElapsed();
    }

    QHash<qint64, TileBuild> builds;
    TileBuild oversizedBuild;
    std::vector<Renderable2D *> bucket;
    for (Renderable2D *r : rebakeList) {
        // Makes the meshes when there were too few for the pool above.
        ensureMesh(*r);
        if (r->tileKey == TileKeys::kOversized) {
            bucket.push_back(r);
            ++frameStats.oversizedRebaked;
        } else {
            bakeObjectIntoBuild(*r, builds[r->tileKey], dpr);
        }
        ++frameStats.rebuiltObjects;
    }
    bakeRecordsInPieces(bucket, oversizedBuild, dpr, bucketPieces(bucket.size()));
    frameStats.partialBakeNs += phase.nsecsElapsed();
    phase.restart();

    // Goes through the dirty keys and not through the builds: a tile whose records have all left
    // or been hidden has no build, and its old tile must still be released and removed.
    for (qint64 key : std::as_const(dirtyTiles)) {
        Tile tile;
        tile.level = levels.value(key, freshLevel);
        const auto b = builds.find(key);
        if (b != builds.end())
            finishTile(batch, b.value(), tile, dpr);
        const auto old = tiles.find(key);
        if (tile.hasContent()) {
            if (old != tiles.end()) {
                releaseTileBuffers(old.value());
                old.value() = tile;
            } else {
                tiles.insert(key, tile);
            }
        } else {
            // The tile is dropped without entering the map, so whatever finishTile created for it
            // has to be released here.
            releaseTileBuffers(tile);
            if (old != tiles.end()) {
                releaseTileBuffers(old.value());
                tiles.erase(old);
            }
        }
    }
    frameStats.partialFinishNs += phase.nsecsElapsed();
    phase.restart();
    if (bucketWhole) {
        // finishTile writes new pointers over the old ones, so the old buffers have to be released
        // first.
        releaseTileBuffers(oversizedTile);
        finishTile(batch, oversizedBuild, oversizedTile, dpr);
        oversizedTile.level = levels.value(TileKeys::kOversized, freshLevel);
        frameStats.partialOversizedFinishNs += phase.nsecsElapsed();
    }
    dirtyTiles = std::move(later);
    ++transGeneration;
    oversizedDirty = bucketShare.active();
    deferredTilesPending = !dirtyTiles.isEmpty() || bucketShare.active();
    frameStats.partialRebuild = 1;
    frameStats.tileRebuildNs += total.nsecsElapsed();
    // The size and the time of this turn feed the pace from which the next share out of view is
    // worked out.
    offViewPace.took(qsizetype(rebakeList.size()), total.nsecsElapsed());
}

bool Scene2DRenderer::bakeBucketShare(QRhiResourceUpdateBatch *batch, double dpr)
{
    // Returns true when the shares look after the bucket this turn, even if nothing was baked, and
    // false when the caller has to bake it whole. Each turn bakes one share into a build that is
    // kept between frames; the tile itself is replaced once the build is complete.
    BucketShare &share = bucketShare;
    if (!share.active())
        return false;
    QElapsedTimer timer;
    timer.start();
    const qint32 level = CurveLevel::forScale(curvePixelScale);
    if (!share.holds(level)) {
        std::vector<Renderable2D *> queue;
        const auto ov = tileMembers.constFind(TileKeys::kOversized);
        if (ov != tileMembers.constEnd()) {
            for (Renderable2D *r : ov.value()) {
                if (r->isShown()) {
                    if (!r->lifted)
                        queue.push_back(r);
                    continue;
                }
                releaseTransPool(*r);
                resetBakeState(*r);
            }
        }
        share.restart(std::move(queue), level);
        // What fits a share, or a bucket drawn already, is baked in one go.
        if (!spreadWholeRedraws || oversizedTile.hasContent() || qsizetype(share.queued()) <= deferredShareRecords) {
            // Clearing the share before leaving matters: rebuildTilesPartial takes an active share
            // as a sign that the bucket is still dirty.
            share.reset();
            return false;
        }
    }
    const auto finish = [&] {
        releaseTileBuffers(oversizedTile);
        finishTile(batch, share.build(), oversizedTile, dpr);
        oversizedTile.level = share.level();
        share.reset();
    };
    // Baked whole on the turn before, which its last share took.
    if (share.whole()) {
        finish();
        return true;
    }
    // A turn bakes about one share: where the tiles took it, the bucket waits.
    if (qsizetype(rebakeList.size()) >= deferredShareRecords)
        return true;
    const std::vector<Renderable2D *> piece = share.nextShare(deferredShareRecords);
    std::vector<Renderable2D *> retessellate;
    for (Renderable2D *r : piece)
        if (aimMesh(*r, share.level()))
            retessellate.push_back(r);
    if (retessellate.size() >= size_t(kParallelThreshold)) {
        blockingMapHandedOver(QThreadPool::globalInstance(), retessellate, [](Renderable2D *r) { tessellateMesh(*r); });
        frameStats.tessellated += qint32(retessellate.size());
    }
    for (Renderable2D *r : piece)
        ensureMesh(*r);
    // Appended to what the shares before it baked, as one bake would.
    bakeRecordsInPieces(piece, share.build(), dpr, bucketPieces(piece.size()));
    share.advance(piece.size());
    frameStats.oversizedRebaked += qint32(piece.size());
    frameStats.rebuiltObjects += qint32(piece.size());
    if (tileDebugEnabled)
        oversizedRebuilt = true;
    const qint64 bakeNs = timer.nsecsElapsed();
    // Both are read before finish, which resets the share and would leave nothing to report.
    const size_t queued = share.queued();
    const bool whole = share.whole();
    // The finish sends the whole bucket to the device: after a share that
    // took a turn's budget it comes on the next turn, not on top of it.
    if (whole && bakeNs < bucketFinishAfterNs)
        finish();
    frameStats.partialBakeNs += timer.nsecsElapsed();
    static const bool kTraceFF = qEnvironmentVariableIntValue("VRO_PERF_FIRSTFRAME") != 0;
    if (kTraceFF) {
        QTextStream out(stdout);
        out << "[firstframe] bucket share " << piece.size() << " of " << queued << "  bake " << bakeNs / 1000000
            << " ms  finish " << (timer.nsecsElapsed() - bakeNs) / 1000000 << " ms\n";
        out.flush();
    }
    return true;
}

namespace {

// A record's run of tile vertices written again; false when its count no
// longer matches the run its bake made.
template <typename Vertex>
bool patchTileVertices(QRhiResourceUpdateBatch *batch, QRhiBuffer *buffer, quint32 tileOffset, qint32 start,
                       qint32 count, const QList<Vertex> &vertices, qint64 &uploadBytes)
{
    // The run lies between those of other records, so a longer one would run over its neighbour
    // and a shorter one would leave old vertices behind.
    if (vertices.size() != count)
        return false;
    const quint32 bytes = quint32(count * sizeof(Vertex));
    patchBuffer(batch, buffer, tileOffset + quint32(start * sizeof(Vertex)), bytes, vertices.constData());
    uploadBytes += bytes;
    return true;
}

} // namespace

bool Scene2DRenderer::patchRecordInPlace(Tile &tile, Renderable2D &r, QRhiResourceUpdateBatch *batch, double dpr,
                                         TilePatchScratch &s)
{
    const float depth = slotDepth(r);
    bool ok = true;
    // Style rows serve the parts that lie in the tile; pool vertices carry their colour themselves
    // and get it from the bake below.
    if ((r.fillCount > 0 && r.fillInTile) || (r.strokeCount > 0 && r.strokeInTile))
        writeStyleRow(r, dpr);
    if (r.fillCount > 0) {
        // The bake fills in indices as well, but here they are thrown away: the triangles are the
        // same as before, so the index buffers stand. The scratch lists are kept from record to
        // record to save allocations.
        s.indices.clear();
        if (r.fillInTile) {
            s.fillVerts.clear();
            // Where the device refused the tile's buffer there is nothing to write, and this does
            // not count as a failure.
            if (tile.fillVertexBuffer) {
                bakeFillVerts(r, s.fillVerts, s.indices, depth);
                ok = patchTileVertices(batch, tile.fillVertexBuffer, tile.fillVertexOffset, r.fillStart, r.fillCount,
                                       s.fillVerts, frameStats.uploadBytes);
            }
        } else {
            s.transFillVerts.clear();
            bakeFillVerts(r, s.transFillVerts, s.indices, depth, inkBackground, fillsFollowCanvas);
            // The patch stands before the && so that it is carried out even if an earlier part
            // failed.
            ok = patchTransFill(r, s.transFillVerts) && ok;
        }
    }
    if (r.strokeCount > 0) {
        s.indices.clear();
        if (r.strokeInTile) {
            s.strokeVerts.clear();
            if (tile.strokeVertexBuffer) {
                bakeStrokeVerts(r, s.strokeVerts, s.indices, depth);
                ok = patchTileVertices(batch, tile.strokeVertexBuffer, tile.strokeVertexOffset, r.strokeStart,
                                       r.strokeCount, s.strokeVerts, frameStats.uploadBytes) && ok;
            }
        } else {
            s.transStrokeVerts.clear();
            bakeStrokeVerts(r, s.transStrokeVerts, s.indices, depth, dpr, inkBackground, fillsFollowCanvas);
            ok = patchTransStroke(r, s.transStrokeVerts) && ok;
        }
    }
    ++frameStats.inPlacePatches;
    return ok;
}

void Scene2DRenderer::applyInPlacePatches(QRhiResourceUpdateBatch *batch, double dpr)
{
    QElapsedTimer timer;
    timer.start();
    TilePatchScratch s;
    for (Renderable2D *r : inPlaceQueue) {
        Tile *tile = nullptr;
        if (r->tileKey == TileKeys::kOversized) {
            tile = &oversizedTile;
        } else {
            const auto it = tiles.find(r->tileKey);
            if (it != tiles.end())
                tile = &it.value();
        }
        if (!tile)
            continue;
        // The box is widened and not moved, since other records may need the old part. It may stay
        // too large until the tile is baked again, which costs a little culling but hides nothing.
        growBounds(tile->bounds, r->worldBounds);
        // The partial rebuild of this frame is already done, so a tile marked here is baked in a
        // later one.
        if (!patchRecordInPlace(*tile, *r, batch, dpr, s))
            markTileDirty(r->tileKey);
    }
    frameStats.tileRebuildNs += timer.nsecsElapsed();
}

void Scene2DRenderer::applyOversizedInPlace(QRhiResourceUpdateBatch *batch, double dpr)
{
    QElapsedTimer timer;
    timer.start();
    // All or nothing: one record that cannot be patched sends the whole bucket to a rebake, which
    // covers the others as well.
    auto giveUp = [&] {
        markBucketDirty();
        oversizedInPlaceQueue.clear();
        frameStats.tileRebuildNs += timer.nsecsElapsed();
    };
    ensureKnobs();
    if (oversizedDirty || knobNoInplace) {
        giveUp();
        return;
    }
    // All records are tested before the first is written, so the bucket is not left half patched.
    // The mesh is made first because the test compares its vertex counts.
    for (Renderable2D *r : oversizedInPlaceQueue) {
        ensureMesh(*r);
        if (!r->isShown() || !inPlaceBakeStateMatches(*r)) {
            giveUp();
            return;
        }
    }
    TilePatchScratch s;
    for (Renderable2D *r : oversizedInPlaceQueue)
        patchRecordInPlace(oversizedTile, *r, batch, dpr, s);
    oversizedInPlaceQueue.clear();
    frameStats.tileRebuildNs += timer.nsecsElapsed();
}

// ---- Translucent pool and stream ----

void Scene2DRenderer::writeTransPool(Renderable2D &r, double dpr)
{
    const float depth = slotDepth(r);
    if (r.fillCount > 0 && !r.fillInTile) {
        QList<BatchedFillVertex> verts;
        QList<quint32> idx;
        bakeFillVerts(r, verts, idx, depth, inkBackground, fillsFollowCanvas);
        const qint32 count = qint32(verts.size());
        // A run of the same length is written over where it is. Any other is appended and the old
        // one counted as dead: a run of 4 at 100 that grows to 6 in a pool of 1000 leaves 4 dead
        // vertices and starts at 1000. compactTransPool removes the dead ones later.
        if (r.transFillStart >= 0 && r.transFillCount == count) {
            std::copy(verts.cbegin(), verts.cend(), transFillVertices.begin() + r.transFillStart);
        } else {
            if (r.transFillStart >= 0)
                transDeadFillVertices += r.transFillCount;
            r.transFillStart = qint32(transFillVertices.size());
            r.transFillCount = count;
            transFillVertices.insert(transFillVertices.end(), verts.cbegin(), verts.cend());
        }
        widenDirty(transFillDirtyBegin, transFillDirtyEnd, r.transFillStart, count);
        r.transFillIndices = std::move(idx);
        // For a translucent part the ordinary start repeats the pool start, which is how
        // inPlaceBakeStateMatches sees that the part was baked.
        r.fillStart = r.transFillStart;
    } else if (r.transFillStart >= 0) {
        // The fill is now opaque or gone, so its pool run is given back. fillStart is left alone,
        // since for an opaque fill it already holds the offset in the tile.
        transDeadFillVertices += r.transFillCount;
        r.transFillStart = -1;
        r.transFillCount = 0;
        r.transFillIndices.resize(0);
    }
    if (r.strokeCount > 0 && !r.strokeInTile) {
        QList<BatchedStrokeVertex> verts;
        QList<quint32> idx;
        bakeStrokeVerts(r, verts, idx, depth, dpr, inkBackground, fillsFollowCanvas);
        const qint32 count = qint32(verts.size());
        if (r.transStrokeStart >= 0 && r.transStrokeCount == count) {
            std::copy(verts.cbegin(), verts.cend(), transStrokeVertices.begin() + r.transStrokeStart);
        } else {
            if (r.transStrokeStart >= 0)
                transDeadStrokeVertices += r.transStrokeCount;
            r.transStrokeStart = qint32(transStrokeVertices.size());
            r.transStrokeCount = count;
            transStrokeVertices.insert(transStrokeVertices.end(), verts.cbegin(), verts.cend());
        }
        widenDirty(transStrokeDirtyBegin, transStrokeDirtyEnd, r.transStrokeStart, count);
        r.transStrokeIndices = std::move(idx);
        r.strokeStart = r.transStrokeStart;
    } else if (r.transStrokeStart >= 0) {
        transDeadStrokeVertices += r.transStrokeCount;
        r.transStrokeStart = -1;
        r.transStrokeCount = 0;
        r.transStrokeIndices.resize(0);
    }
    // Starts, lengths or indices may have changed, so the index stream has to be put together
    // again.
    ++transGeneration;
}

void Scene2DRenderer::commitTransBuild(TileBuild &build, double dpr)
{
    // Shortens the list in place while reading it. If the second of three records has turned
    // opaque, its run was given back by the call below, and the list ends up with the first and
    // the third.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < build.transRecords.size(); ++i) {
        Renderable2D *r = build.transRecords[i];
        writeTransPool(*r, dpr);
        if (r->transFillStart >= 0 || r->transStrokeStart >= 0)
            build.transRecords[kept++] = r;
    }
    build.transRecords.resize(kept);
}

bool Scene2DRenderer::patchTransFill(const Renderable2D &r, const QList<BatchedFillVertex> &vertices)
{
    // Used where the run keeps its place and length. transGeneration is left alone on purpose: the
    // stream's indices still point at the right vertices, and sending the dirty range is enough.
    if (r.transFillStart < 0 || vertices.size() != r.transFillCount)
        return false;
    std::copy(vertices.cbegin(), vertices.cend(), transFillVertices.begin() + r.transFillStart);
    widenDirty(transFillDirtyBegin, transFillDirtyEnd, r.transFillStart, r.transFillCount);
    return true;
}

bool Scene2DRenderer::patchTransStroke(const Renderable2D &r, const QList<BatchedStrokeVertex> &vertices)
{
    if (r.transStrokeStart < 0 || vertices.size() != r.transStrokeCount)
        return false;
    std::copy(vertices.cbegin(), vertices.cend(), transStrokeVertices.begin() + r.transStrokeStart);
    widenDirty(transStrokeDirtyBegin, transStrokeDirtyEnd, r.transStrokeStart,
                                    r.transStrokeCount);
    return true;
}

void Scene2DRenderer::releaseTransPool(Renderable2D &r)
{
    if (r.transFillStart < 0 && r.transStrokeStart < 0)
        return;
    if (r.transFillStart >= 0) {
        // The vertices stay in the pool and are merely counted as dead, because removing them
        // would shift the runs of other records.
        transDeadFillVertices += r.transFillCount;
        r.transFillStart = -1;
        r.transFillCount = 0;
        r.transFillIndices.resize(0);
    }
    if (r.transStrokeStart >= 0) {
        transDeadStrokeVertices += r.transStrokeCount;
        r.transStrokeStart = -1;
        r.transStrokeCount = 0;
        r.transStrokeIndices.resize(0);
    }
    // The ordinary start and count describe the pool run only if the part is not in the tile. For
    // an opaque part they still locate its vertices in the tile buffer and must be kept.
    if (!r.fillInTile) {
        r.fillStart = -1;
        r.fillCount = 0;
    }
    if (!r.strokeInTile) {
        r.strokeStart = -1;
        r.strokeCount = 0;
    }
    ++transGeneration;
}

// Empties the pool without visiting the records, whose runs then point at nothing. A full rebuild
// has to follow, as it clears those fields before it bakes; releaseTiles asks for one as its last
// step.
void Scene2DRenderer::resetTransPool()
{
    transFillVertices.clear();
    transStrokeVertices.clear();
    transDeadFillVertices = 0;
    transDeadStrokeVertices = 0;
    transFillIndexCount = 0;
    transStrokeIndexCount = 0;
    transFillDirtyBegin = transFillDirtyEnd = -1;
    transStrokeDirtyBegin = transStrokeDirtyEnd = -1;
    ++transGeneration;
}

void Scene2DRenderer::compactTransPool()
{
    // The live runs are copied to new lists. The records are not met in the order of their runs,
    // so sliding them down within one list could overwrite a run that is still to be copied.
    std::vector<BatchedFillVertex> fills;
    std::vector<BatchedStrokeVertex> strokes;
    fills.reserve(size_t(std::max<qint64>(0, qint64(transFillVertices.size()) - transDeadFillVertices)));
    strokes.reserve(size_t(std::max<qint64>(0, qint64(transStrokeVertices.size()) - transDeadStrokeVertices)));
    for (Renderable2D *r : std::as_const(records)) {
        if (r->transFillStart >= 0) {
            const qint32 start = qint32(fills.size());
            fills.insert(fills.end(), transFillVertices.begin() + r->transFillStart,
                         transFillVertices.begin() + r->transFillStart + r->transFillCount);
            r->transFillStart = start;
            // Keeps the copy of the start in step for a translucent part; for an opaque one the
            // field is an offset into the tile and must not be touched.
            if (!r->fillInTile)
                r->fillStart = start;
        }
        if (r->transStrokeStart >= 0) {
            const qint32 start = qint32(strokes.size());
            strokes.insert(strokes.end(), transStrokeVertices.begin() + r->transStrokeStart,
                           transStrokeVertices.begin() + r->transStrokeStart + r->transStrokeCount);
            r->transStrokeStart = start;
            if (!r->strokeInTile)
                r->strokeStart = start;
        }
    }
    transFillVertices.swap(fills);
    transStrokeVertices.swap(strokes);
    transDeadFillVertices = 0;
    transDeadStrokeVertices = 0;
    // Almost any vertex may have moved, so the whole pool is marked for upload. The indices kept
    // with the records count from their own run and stay valid, but those in the stream count from
    // the start of the pool, which is why the generation goes up.
    transFillDirtyBegin = transFillVertices.empty() ? -1 : 0;
    transFillDirtyEnd = transFillVertices.empty() ? -1 : qint64(transFillVertices.size());
    transStrokeDirtyBegin = transStrokeVertices.empty() ? -1 : 0;
    transStrokeDirtyEnd = transStrokeVertices.empty() ? -1 : qint64(transStrokeVertices.size());
    ++transGeneration;
}

namespace {

// Uploads the dirty part of one pool, growing its buffer when needed.
// Returns false when the buffer could not be created.
template <typename Vertex>
bool flushPool(QRhi *rhi, QRhiResourceUpdateBatch *batch, const std::vector<Vertex> &pool, QRhiBuffer *&buffer,
               qint64 &capacity, qint64 &dirtyBegin, qint64 &dirtyEnd, qint64 &uploadBytes)
{
    const qint64 size = qint64(pool.size());
    const qint64 stride = qint64(sizeof(Vertex));
    if (size == 0) {
        dirtyBegin = dirtyEnd = -1;
        return true;
    }
    if (size > capacity || !buffer) {
        delete buffer;
        buffer = nullptr;
        // Half as much again as needed, and at least 4096 vertices: 10000 give a capacity of
        // 15000, 100 give 4096. The new buffer has no content, so the whole pool is sent and not
        // just the dirty range.
        capacity = std::max<qint64>(4096, size + size / 2);
        buffer = rhi->newBuffer(QRhiBuffer::Static, QRhiBuffer::VertexBuffer, quint32(capacity * stride));
        if (!buffer->create()) {
            delete buffer;
            buffer = nullptr;
            capacity = 0;
            // The range can be dropped although nothing was sent: with no buffer, the next call
            // comes through this branch again and sends the whole pool.
            dirtyBegin = dirtyEnd = -1;
            return false;
        }
        batch->uploadStaticBuffer(buffer, 0, quint32(size * stride), pool.data());
        uploadBytes += size * stride;
    } else if (dirtyBegin >= 0 && dirtyBegin < dirtyEnd) {
        const qint64 end = std::min(dirtyEnd, size);
        if (end > dirtyBegin) {
            batch->uploadStaticBuffer(buffer, quint32(dirtyBegin * stride), quint32((end - dirtyBegin) * stride),
                                      pool.data() + dirtyBegin);
            uploadBytes += (end - dirtyBegin) * stride;
        }
    }
    dirtyBegin = dirtyEnd = -1;
    return true;
}

} // namespace

void Scene2DRenderer::flushTransPool(QRhiResourceUpdateBatch *batch)
{
    // Compaction has to be worth it on both counts: 70000 dead vertices out of 200000 are left,
    // out of 120000 they are removed. Since compaction moves runs, it belongs before the index
    // stream is built for the frame.
    const auto needsCompaction = [](qint64 dead, size_t size) { return dead > 65536 && 2 * dead > qint64(size); };
    if (needsCompaction(transDeadFillVertices, transFillVertices.size())
        || needsCompaction(transDeadStrokeVertices, transStrokeVertices.size()))
        compactTransPool();
    if (!rhi || !batch)
        return;
    flushPool(rhi, batch, transFillVertices, transFillVertexBuffer, transFillVertexCapacity, transFillDirtyBegin,
              transFillDirtyEnd, frameStats.uploadBytes);
    flushPool(rhi, batch, transStrokeVertices, transStrokeVertexBuffer, transStrokeVertexCapacity,
              transStrokeDirtyBegin, transStrokeDirtyEnd, frameStats.uploadBytes);
}

void Scene2DRenderer::rebuildTransStream(QRhiResourceUpdateBatch *batch, const QList<const Tile *> &visibleTileList)
{
    std::vector<const Tile *> sorted(visibleTileList.cbegin(), visibleTileList.cend());
    sorted.push_back(&oversizedTile);
    // Sorted by address, so that the same tiles listed in another order compare equal. The
    // addresses alone do not show that a tile's content was replaced, which is what the generation
    // is for. While both match, the index buffers from before are used again.
    std::sort(sorted.begin(), sorted.end());
    if (transGeneration == streamGeneration && sorted == streamTiles)
        return;

    streamRecords.clear();
    for (const Tile *t : sorted) {
        for (Renderable2D *r : t->transRecords) {
            // A tile's list can lag behind its records, so their present state is asked again
            // here.
            if (r->lifted || !r->isShown())
                continue;
            if (r->transFillStart >= 0 || r->transStrokeStart >= 0)
                streamRecords.push_back(r);
        }
    }
    // Blending depends on the order of drawing, so greater depth goes first over all tiles
    // together. std::sort does not keep equal entries in place; the sequence makes their order the
    // same from one build to the next.
    std::sort(streamRecords.begin(), streamRecords.end(), [](const Renderable2D *a, const Renderable2D *b) {
        if (a->depth != b->depth)
            return a->depth > b->depth;
        return a->sequence < b->sequence;
    });

    auto buildIndices = [&](bool fill, QRhiBuffer *&buffer, qint64 &capacity, qint32 &count) {
        streamIndexScratch.clear();
        for (const Renderable2D *r : streamRecords) {
            const qint32 start = fill ? r->transFillStart : r->transStrokeStart;
            if (start < 0)
                continue;
            const QList<quint32> &idx = fill ? r->transFillIndices : r->transStrokeIndices;
            // Turns the record's own indices into positions in the pool: with a run at 1000, the
            // indices 0, 1 and 2 become 1000, 1001 and 1002. One index buffer can then draw
            // records from many tiles in depth order.
            for (quint32 i : idx)
                streamIndexScratch.push_back(quint32(start) + i);
        }
        count = qint32(streamIndexScratch.size());
        if (count == 0 || !rhi || !batch)
            return;
        if (count > capacity || !buffer) {
            delete buffer;
            buffer = nullptr;
            // Grows by half again with a floor of 4096 indices, four bytes each, so that a slowly
            // growing stream does not need a new buffer each time.
            capacity = std::max<qint64>(4096, qint64(count) + count / 2);
            buffer = rhi->newBuffer(QRhiBuffer::Static, QRhiBuffer::IndexBuffer, quint32(capacity * 4));
            if (!buffer->create()) {
                delete buffer;
                buffer = nullptr;
                capacity = 0;
                count = 0;
                return;
            }
        }
        batch->uploadStaticBuffer(buffer, 0, quint32(count * 4), streamIndexScratch.data());
        frameStats.uploadBytes += qint64(count) * 4;
    };
    buildIndices(true, transFillIndexBuffer, transFillIndexCapacity, transFillIndexCount);
    buildIndices(false, transStrokeIndexBuffer, transStrokeIndexCapacity, transStrokeIndexCount);
    streamIndexScratch.clear();
    streamGeneration = transGeneration;
    streamTiles = std::move(sorted);
}

void Scene2DRenderer::releaseTransPoolGpu()
{
    delete transFillVertexBuffer;
    delete transStrokeVertexBuffer;
    delete transFillIndexBuffer;
    delete transStrokeIndexBuffer;
    // The vertices in memory are kept. Null pointers and zero capacities make the next flush
    // create its buffers and send the pool whole.
    transFillVertexBuffer = transStrokeVertexBuffer = transFillIndexBuffer = transStrokeIndexBuffer = nullptr;
    transFillVertexCapacity = transStrokeVertexCapacity = 0;
    transFillIndexCapacity = transStrokeIndexCapacity = 0;
    transFillIndexCount = transStrokeIndexCount = 0;
    streamGeneration = 0;
    // A list built by rebuildTransStream holds at least the bucket's tile, so an empty one cannot
    // match and the stream is certain to be built again.
    streamTiles.clear();
}

// ---- Live drag lift ----

bool Scene2DRenderer::liftSelection(const QList<UniqueId> &ids)
{
    // One lift at a time: the records of the one before have to go back to their tiles before the
    // list is used for new ones.
    if (liftActive || liftPending)
        endLiftMarkingTiles();
    // Without a standing grid there are no baked runs to lift out. False tells the caller that no
    // lift was started.
    if (!(tileSize > 0.0) || tilesNeedFullRebuild || tileGridStale)
        return false;
    liftedRecords.clear();
    for (const UniqueId &id : ids) {
        Renderable2D *r = records.value(id, nullptr);
        if (r && r->isShown())
            liftedRecords.push_back(r);
    }
    if (liftedRecords.empty())
        return false;
    // Nothing is moved yet, as that needs the frame's upload batch; rebuildTiles calls performLift
    // when it has one.
    liftPending = true;
    return true;
}

// Both parts have to be opaque, or the part that is there: an opaque fill with a translucent
// outline is refused, because the lift tile is to hold tile vertices and no pool runs. The last
// test asks for a record that has been baked before.
bool Scene2DRenderer::isOpaqueGroupLiftable(const Renderable2D &r) const
{
    if (r.fillKind == Renderable2D::FillTexture || r.hasProjectedContent())
        return false;
    const bool fill = r.fillKind == Renderable2D::FillSolid && !r.drawnFill().indices.isEmpty();
    const bool stroke = r.hasStroke && !r.strokeIndices.isEmpty();
    if (!fill && !stroke)
        return false;
    if (fill && !fillIsOpaque(r))
        return false;
    if (stroke && !strokeIsOpaque(r))
        return false;
    return r.fillStart >= 0 || r.strokeStart >= 0;
}

void Scene2DRenderer::performLift(QRhiResourceUpdateBatch *batch, double dpr)
{
    liftPending = false;
    if (liftedRecords.empty())
        return;
    // This loop has to be finished before anything is baked. Blanking needs the runs the records
    // have in their old tiles, and bakeObjectIntoBuild replaces them with runs in the lift tile.
    for (Renderable2D *r : liftedRecords) {
        degenerateInTile(*r, batch);
        releaseTransPool(*r);
    }
    TileBuild build;
    for (Renderable2D *r : liftedRecords) {
        if (!isOpaqueGroupLiftable(*r))
            continue;
        ensureMesh(*r);
        bakeObjectIntoBuild(*r, build, dpr);
    }
    releaseTileBuffers(liftTile);
    finishTile(batch, build, liftTile, dpr);
    for (Renderable2D *r : liftedRecords) {
        r->lifted = true;
        // These starts now count within the lift tile, while the record's key still names its old
        // tile. Left in place, a later patch or blanking would write over another record's
        // vertices there.
        r->fillStart = -1;
        r->fillCount = 0;
        r->strokeStart = -1;
        r->strokeCount = 0;
    }
    liftActive = true;
}

void Scene2DRenderer::dropSelection()
{
    // Once a lift is under way its records may have been blanked in their tiles, so those need
    // marking for a rebake. With no lift, clearing the list is enough.
    if (liftActive || liftPending)
        endLiftMarkingTiles();
    else
        liftedRecords.clear();
}

} // namespace VRO
