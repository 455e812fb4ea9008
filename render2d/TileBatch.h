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
    QList<BatchedFillVertex> fillVerts;
    QList<quint32> fillIdx;
    QList<BatchedStrokeVertex> strokeVerts;
    QList<quint32> strokeIdx;
    QList<Renderable2D *> transRecords;
    QList<Renderable2D *> texturedRecords;
    qint32 streamRecords = 0;
    QRectF bounds{0.0, 0.0, 0.0, 0.0};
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
