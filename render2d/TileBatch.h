#pragma once

#include "render2d/PathTessellator.h"

#include <QList>
#include <QRectF>
#include <QtGlobal>

#include <cmath>
#include <limits>

class QRhiBuffer;

namespace VRO {

struct Renderable2D;

// GPU vertex of opaque tile fills, the trans pool and projection faces.
// A negative depth -(slot + 1) names a row of the depth table.
struct BatchedFillVertex
{
    float x, y;
    float depth;
    float r, g, b, a;
};
static_assert(sizeof(BatchedFillVertex) == 28, "BatchedFillVertex is a 28-byte GPU vertex");

// GPU vertex of batched strokes: a StrokeVertex followed by colour, half
// width in device pixels and depth.
struct BatchedStrokeVertex
{
    StrokeVertex stroke;
    float r, g, b, a;
    float halfWidthPx;
    float depth;
};
static_assert(sizeof(BatchedStrokeVertex) == 52, "BatchedStrokeVertex is a 52-byte GPU vertex");

// GPU instance of one edge of the projection batch, drawn as the batched
// stroke's ribbon over a shared quad: its ends, ink, half width in device
// pixels and the depth at each end.
struct ProjectedEdgeInstance
{
    float segA[2];
    float segB[2];
    float r, g, b, a;
    float halfWidthPx;
    float depthA, depthB;
};
static_assert(sizeof(ProjectedEdgeInstance) == 44, "ProjectedEdgeInstance is a 44-byte GPU instance");

// Vertices of the opaque tile batches carry only their shape and the record's
// slot, as a depth of -(slot + 1): colour and half width come from the slot's
// row of the style table, so a restyle writes one row and a large first frame
// moves far fewer bytes through the driver.
struct TileFillVertex
{
    float x, y;
    float depth;
};
static_assert(sizeof(TileFillVertex) == 12, "TileFillVertex is a 12-byte GPU vertex");

struct TileStrokeVertex
{
    StrokeVertex stroke;
    float depth;
};
static_assert(sizeof(TileStrokeVertex) == 32, "TileStrokeVertex is a 32-byte GPU vertex");

// A style table row: texels of four floats per record slot.
namespace StyleTable {
constexpr int kWidth = 4096;        // texels a row
constexpr int kTexelsPerSlot = 3;   // fill rgba, stroke rgba, (half width px, 0, 0, 0)
constexpr int kFloatsPerSlot = 4 * kTexelsPerSlot;
} // namespace StyleTable

// The GPU side of one square world tile. Owns its four buffers, which only
// Scene2DRenderer::releaseTileBuffers frees.
struct Tile
{
    QRhiBuffer *fillVertexBuffer = nullptr;
    QRhiBuffer *fillIndexBuffer = nullptr;
    QRhiBuffer *strokeVertexBuffer = nullptr;
    QRhiBuffer *strokeIndexBuffer = nullptr;
    // Where the tile's batches start in its buffers, in bytes: a full
    // rebuild packs many tiles into shared buffers.
    quint32 fillVertexOffset = 0;
    quint32 fillIndexOffset = 0;
    quint32 strokeVertexOffset = 0;
    quint32 strokeIndexOffset = 0;
    qint32 fillIndexCount = 0;
    qint32 strokeIndexCount = 0;
    QList<Renderable2D *> transRecords;
    QList<Renderable2D *> texturedRecords;
    qint32 streamRecords = 0; // records drawn through the batches
    QRectF bounds{0.0, 0.0, 0.0, 0.0};
    // The curve level its records' meshes are made at (CurveLevel).
    qint32 level = 0;

    bool hasContent() const
    {
        return fillIndexCount != 0 || strokeIndexCount != 0 || !transRecords.isEmpty() || !texturedRecords.isEmpty();
    }
};

// Unites add into bounds; an empty (0, 0, 0, 0) bounds takes add as it is.
inline void growBounds(QRectF &bounds, const QRectF &add)
{
    if (bounds.width() == 0.0 && bounds.height() == 0.0)
        bounds = add;
    else
        bounds = bounds.united(add);
}

// The CPU side of one tile while it is baked.
struct TileBuild
{
    QList<TileFillVertex> fillVerts;
    QList<quint32> fillIdx;
    QList<TileStrokeVertex> strokeVerts;
    QList<quint32> strokeIdx;
    QList<Renderable2D *> transRecords;
    QList<Renderable2D *> texturedRecords;
    // Records with a part in the batches, whose style rows the finish writes.
    QList<const Renderable2D *> styledRecords;
    qint32 streamRecords = 0;
    QRectF bounds{0.0, 0.0, 0.0, 0.0};
};

// Vertices of one record written again in place.
struct TilePatchScratch
{
    QList<TileFillVertex> fillVerts;
    QList<TileStrokeVertex> strokeVerts;
    QList<BatchedFillVertex> transFillVerts;
    QList<BatchedStrokeVertex> transStrokeVerts;
    QList<quint32> indices;
};

namespace TileKeys {

constexpr qint64 kOversized = std::numeric_limits<qint64>::min();
constexpr qint64 kUntiled = std::numeric_limits<qint64>::min() + 1;

// floor() truncated to 32 bits; NaN and out-of-range values become INT32_MIN.
inline qint32 floorToInt32(double v)
{
    const double f = std::floor(v);
    if (!(f >= -2147483648.0 && f <= 2147483647.0))
        return std::numeric_limits<qint32>::min();
    return qint32(f);
}

inline qint64 make(qint32 column, qint32 row)
{
    return qint64(quint64(qint64(column)) << 32) ^ qint64(quint32(row));
}

// Key of the tile under the centre of bounds.
inline qint64 forBounds(const QRectF &b, double tileSize)
{
    return make(floorToInt32((b.x() + b.width() * 0.5) / tileSize), floorToInt32((b.y() + b.height() * 0.5) / tileSize));
}

} // namespace TileKeys

} // namespace VRO
