#pragma once

#include "scene/data/document/UniqueId.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace VRO {

// Uniform grid of square cells over world coordinates that answers which ids
// have bounds meeting a rectangle or containing a point. Ids whose bounds
// would cover more than 1024 cells stay out of the grid in an oversized set
// that every query tests one by one. Rectangles are normalised before every
// spatial test and edges are closed. Queries are const and lock-free; writers
// need exclusive access.
class SpatialIndex2D
{
public:
    // Inclusive block of cells covered by a rectangle. Empty when
    // maxX < minX or maxY < minY (only NaN or out-of-range input does that).
    struct CellRange
    {
        qint32 minX = 0;
        qint32 minY = 0;
        qint32 maxX = -1;
        qint32 maxY = -1;

        bool isEmpty() const { return maxX < minX || maxY < minY; }
        // Exact cell count; 0 for an empty range.
        qint64 cellCount() const;
        friend bool operator==(const CellRange &a, const CellRange &b)
        {
            return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
        }
    };

    struct DebugStats
    {
        qint64 cellRefs = 0;
        qint32 distinctCells = 0;
        qint32 oversized = 0;
        qint32 densestCell = 0;
    };

    static constexpr qint64 kMaxCellsPerId = 1024;

    // Column in the high 32 bits, row as unsigned 32 bits in the low half.
    static qint64 cellKey(qint32 column, qint32 row)
    {
        return qint64(quint64(qint64(column)) << 32) ^ qint64(quint32(row));
    }
    static qint32 keyColumn(qint64 key) { return qint32(key >> 32); }
    static qint32 keyRow(qint64 key) { return qint32(quint32(quint64(key))); }

    void update(const UniqueId &id, const QRectF &rect);
    void insert(const UniqueId &id, const QRectF &rect);
    void remove(const UniqueId &id);
    void clear();
    // Empties the index at once and frees the memory of up to `cells` of its
    // cells, the rest at later calls: for letting go of a large index a
    // piece at a time. True while some is left to free.
    bool clearSome(int cells);
    // Ignored for values <= 0 or equal to the current size; otherwise empties
    // the index, and the caller enters its ids again.
    void setCellSize(double size);
    void reserve(int idCount, int cellCount);
    // Enters many ids into an empty index at once, each cell sized for its
    // ids before they go in; an id listed twice keeps its last rectangle. On
    // an index that holds ids already it is update() for each.
    void load(const std::vector<std::pair<UniqueId, QRectF>> &entries);

    QList<UniqueId> query(const QRectF &rect) const;
    QList<UniqueId> queryPoint(const QPointF &point) const;
    QList<QPointF> densestCellCenters(int n) const;
    DebugStats debugStats() const;
    CellRange cellsFor(const QRectF &rect) const;

    double cellSize() const { return m_cellSize; }
    bool isEmpty() const { return m_bounds.isEmpty(); }
    qsizetype count() const { return m_bounds.size(); }
    // Every id with its rectangle, in no particular order.
    std::vector<std::pair<UniqueId, QRectF>> entries() const;

private:
    void addToCells(const UniqueId &id, const CellRange &range);
    void removeFromCells(const UniqueId &id, const CellRange &range);

    double m_cellSize = 1000.0;
    QHash<qint64, QSet<UniqueId>> m_cells;
    QHash<UniqueId, QRectF> m_bounds;
    QSet<UniqueId> m_oversized;
    // Cells emptied by clearSome, freed up to m_letGoAt.
    QHash<qint64, QSet<UniqueId>> m_letGo;
    QHash<qint64, QSet<UniqueId>>::iterator m_letGoAt = m_letGo.end();
};

} // namespace VRO
