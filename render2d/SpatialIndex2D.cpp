/*
 * Files ids under the grid cells their rectangles cover and answers rectangle and point lookups
 * from those cells. The stored rectangle of an id is the source for everything else: its cells are
 * not remembered but worked out again from it, so it may change only after the old cells are
 * cleaned up. Ids that would fill too many cells go to a separate set, and an id is never in both
 * places. Lookups take candidates from the cells and then test the real rectangles.
 */
#include "render2d/SpatialIndex2D.h"

#include "platform/turns/FreeElsewhere.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace VRO {

namespace {

// Added to a cell key, this moves one column on and leaves the row in the low half alone. It is
// unsigned so that the step from column -1 to 0 wraps cleanly: 0xFFFFFFFF00000005 becomes
// 0x0000000000000005, which is column 0, row 5.
constexpr quint64 kNextColumn = quint64(1) << 32;

// floor(value) as a cell index; NaN and values outside 32 bits share the
// smallest index, which keeps them out of every ordinary cell.
qint32 cellIndex(double value, double cellSize)
{
    // Rounds down, not towards zero: with cells of 1000, -1 belongs to cell -1 and not to cell 0.
    const double f = std::floor(value / cellSize);
    // The comparisons are negated so that NaN takes this branch too. Converting such a value to
    // qint32 would be undefined.
    if (!(f >= double(std::numeric_limits<qint32>::min())) || !(f <= double(std::numeric_limits<qint32>::max())))
        return std::numeric_limits<qint32>::min();
    return qint32(f);
}

// Closed edges; every comparison with NaN fails, so NaN never meets.
inline bool meets(const QRectF &b, const QRectF &q)
{
    return q.left() <= b.left() + b.width() && b.left() <= q.left() + q.width()
        && q.top() <= b.top() + b.height() && b.top() <= q.top() + q.height();
}

// Expects a normalised rectangle: with a negative width or height no point off its edges could
// pass, so callers normalise first.
inline bool contains(const QRectF &b, const QPointF &p)
{
    return b.left() <= p.x() && p.x() <= b.left() + b.width()
        && b.top() <= p.y() && p.y() <= b.top() + b.height();
}

} // namespace

qint64 SpatialIndex2D::CellRange::cellCount() const
{
    if (isEmpty())
        return 0;
    // Widened before subtracting, as the span of two 32-bit indexes can itself exceed 32 bits.
    const qint64 w = qint64(maxX) - qint64(minX) + 1;
    const qint64 h = qint64(maxY) - qint64(minY) + 1;
    // Both factors are at most 2^32, so the product can exceed 63 bits; it
    // only feeds comparisons, so saturating keeps it exact where it matters.
    if (h > std::numeric_limits<qint64>::max() / w)
        return std::numeric_limits<qint64>::max();
    return w * h;
}

// The far edges count as covered, to match the closed edges of the tests. With cells of 1000, a
// rectangle from x = 0 to 1000 covers columns 0 and 1.
SpatialIndex2D::CellRange SpatialIndex2D::cellsFor(const QRectF &rect) const
{
    const QRectF r = rect.normalized();
    CellRange range;
    range.minX = cellIndex(r.left(), m_cellSize);
    range.minY = cellIndex(r.top(), m_cellSize);
    range.maxX = cellIndex(r.left() + r.width(), m_cellSize);
    range.maxY = cellIndex(r.top() + r.height(), m_cellSize);
    return range;
}

void SpatialIndex2D::insert(const UniqueId &id, const QRectF &rect)
{
    // An id already held must go through update, or it would stay listed in the cells of its old
    // rectangle.
    if (m_bounds.contains(id)) {
        update(id, rect);
        return;
    }
    m_bounds.insert(id, rect);
    const CellRange range = cellsFor(rect);
    // Without cells the id is still held in m_bounds, so count, entries and a later update or
    // remove know it.
    if (range.isEmpty())
        return;
    if (range.cellCount() > kMaxCellsPerId)
        m_oversized.insert(id);
    else
        addToCells(id, range);
}

// Moves an id between the grid and the oversized set as its size requires. An id that stays
// oversized only gets its new rectangle stored.
void SpatialIndex2D::update(const UniqueId &id, const QRectF &rect)
{
    const auto it = m_bounds.find(id);
    if (it == m_bounds.end()) {
        insert(id, rect);
        return;
    }
    const bool wasOversized = m_oversized.contains(id);
    const CellRange newRange = cellsFor(rect);
    const bool fits = newRange.cellCount() <= kMaxCellsPerId;

    if (wasOversized) {
        if (fits) {
            m_oversized.remove(id);
            addToCells(id, newRange);
        }
    } else {
        // it.value() is still the old rectangle here, which is the only record of the cells to
        // clean up.
        const CellRange oldRange = cellsFor(it.value());
        if (!fits) {
            removeFromCells(id, oldRange);
            // A small move usually stays within the same cells. From x = 100..200 to 150..250 with
            // cells of 1000, no cell is touched.
            m_oversized.insert(id);
        } else if (!(newRange == oldRange)) {
            removeFromCells(id, oldRange);
            addToCells(id, newRange);
        }
    }
    // The cell work above never touches m_bounds, so the iterator is valid.
    it.value() = rect;
}

void SpatialIndex2D::remove(const UniqueId &id)
{
    if (m_bounds.isEmpty())
        return;
    const auto it = m_bounds.find(id);
    if (it == m_bounds.end())
        return;
    // The set's remove tells whether the id was oversized. If not, its cells are found from the
    // stored rectangle, so the entry in m_bounds has to be erased last.
    if (!m_oversized.remove(id))
        removeFromCells(id, cellsFor(it.value()));
    m_bounds.erase(it);
}

void SpatialIndex2D::clear()
{
    m_letGo.clear();
    // Clearing the hash invalidates the iterator, so it is taken again.
    m_letGoAt = m_letGo.end();
    m_cells.clear();
    m_bounds.clear();
    m_oversized.clear();
}

// With 250 cells and a share of 100, three calls are needed: the first two free 100 each and
// return true, the third frees 50 and returns false. The index can be filled again between the
// calls, as the cells being freed are held apart in m_letGo.
bool SpatialIndex2D::clearSome(int cells)
{
    // The cells' id sets are what takes long to free. The whole index moves
    // aside at once, and its sets are freed a few at a time there, walked by
    // an iterator that nothing else can upset. The bounds, the oversized ids
    // and at the end the cells' hash nodes are plain values, large in one
    // piece, so a pool thread frees them.
    if (!m_cells.isEmpty() && m_letGo.isEmpty()) {
        m_letGo = std::exchange(m_cells, {});
        m_letGoAt = m_letGo.begin();
    }
    // Does nothing after the move above. Cells filled while an earlier lot is still being freed go
    // here, all at once.
    m_cells.clear();
    freeElsewhere(m_bounds);
    freeElsewhere(m_oversized);
    for (; cells > 0 && m_letGoAt != m_letGo.end(); --cells, ++m_letGoAt)
        m_letGoAt.value() = QSet<UniqueId>();
    if (m_letGoAt != m_letGo.end())
        return true;
    freeElsewhere(m_letGo);
    m_letGoAt = m_letGo.end();
    return false;
}

std::vector<std::pair<UniqueId, QRectF>> SpatialIndex2D::entries() const
{
    std::vector<std::pair<UniqueId, QRectF>> out;
    out.reserve(size_t(m_bounds.size()));
    for (auto it = m_bounds.cbegin(); it != m_bounds.cend(); ++it)
        out.emplace_back(it.key(), it.value());
    return out;
}

void SpatialIndex2D::setCellSize(double size)
{
    // Written as a negation so that NaN is refused as well.
    if (!(size > 0.0) || size == m_cellSize)
        return;
    m_cellSize = size;
    // Cell keys and cellsFor depend on the size. Ids kept across the change would be looked for in
    // the wrong cells.
    clear();
}

void SpatialIndex2D::reserve(int idCount, int cellCount)
{
    if (idCount > m_bounds.size())
        m_bounds.reserve(idCount);
    if (cellCount > m_cells.size())
        m_cells.reserve(cellCount);
}

void SpatialIndex2D::load(const std::vector<std::pair<UniqueId, QRectF>> &entries)
{
    if (!isEmpty()) {
        reserve(int(m_bounds.size() + qsizetype(entries.size())), 0);
        for (const auto &[id, rect] : entries)
            update(id, rect);
        return;
    }
    m_bounds.reserve(qsizetype(entries.size()));
    // Insert replaces the rectangle of an id listed twice, so cells are worked out from the table
    // afterwards and not from the entries, which could file one id under two places.
    for (const auto &[id, rect] : entries)
        m_bounds.insert(id, rect);
    // Each entry's cells are worked out once and kept in a row: walking the
    // large table twice cost a cache miss per entry and pass.
    struct Placed
    {
        // Points at the key inside m_bounds, which must not change until the last loop is done.
        const UniqueId *id;
        CellRange range;
    };
    std::vector<Placed> placed;
    placed.reserve(size_t(m_bounds.size()));
    for (auto it = m_bounds.cbegin(); it != m_bounds.cend(); ++it) {
        const CellRange range = cellsFor(it.value());
        if (range.isEmpty())
            continue;
        if (range.cellCount() > kMaxCellsPerId)
            m_oversized.insert(it.key());
        else
            placed.push_back({&it.key(), range});
    }
    // Sets that grow one id at a time rehash again and again in a dense cell.
    QHash<qint64, qsizetype> perCell;
    for (const Placed &p : placed) {
        for (qint64 row = p.range.minY; row <= p.range.maxY; ++row) {
            quint64 key = quint64(cellKey(p.range.minX, qint32(row)));
            for (qint64 column = p.range.minX; column <= p.range.maxX; ++column, key += kNextColumn)
                ++perCell[qint64(key)];
        }
    }
    m_cells.reserve(perCell.size());
    for (auto it = perCell.cbegin(); it != perCell.cend(); ++it)
        m_cells[it.key()].reserve(it.value());
    for (const Placed &p : placed)
        addToCells(*p.id, p.range);
}

void SpatialIndex2D::addToCells(const UniqueId &id, const CellRange &range)
{
    if (range.isEmpty())
        return;
    // The counters are 64-bit so that a range ending at the largest 32-bit index still ends the
    // loop instead of overflowing.
    for (qint64 row = range.minY; row <= range.maxY; ++row) {
        quint64 key = quint64(cellKey(range.minX, qint32(row)));
        for (qint64 column = range.minX; column <= range.maxX; ++column, key += kNextColumn)
            m_cells[qint64(key)].insert(id);
    }
}

void SpatialIndex2D::removeFromCells(const UniqueId &id, const CellRange &range)
{
    if (range.isEmpty())
        return;
    for (qint64 row = range.minY; row <= range.maxY; ++row) {
        quint64 key = quint64(cellKey(range.minX, qint32(row)));
        for (qint64 column = range.minX; column <= range.maxX; ++column, key += kNextColumn) {
            const auto cell = m_cells.find(qint64(key));
            if (cell == m_cells.end())
                continue;
            cell->remove(id);
            // Emptied cells are dropped, so that the number of cells in the statistics is that of
            // occupied ones. The walk goes by key, so erasing does not upset it.
            if (cell->isEmpty())
                m_cells.erase(cell);
        }
    }
}

// Walks the grid when the rectangle covers no more cells than there are ids, and otherwise tests
// every id. With 500 ids, a query over 10 x 10 cells looks up 100 cells, while one over 30 x 30
// would look up 900 and scans the 500 rectangles instead.
QList<UniqueId> SpatialIndex2D::query(const QRectF &rect) const
{
    QList<UniqueId> result;
    const QRectF q = rect.normalized();
    if (m_bounds.isEmpty())
        return result;

    const CellRange range = cellsFor(q);
    const qint64 cellCount = range.cellCount();

    if (cellCount > 0 && cellCount <= qint64(m_bounds.size())) {
        // A single cell cannot list an id twice, so only multi-cell walks
        // need to remember what they already returned.
        const bool needSeen = cellCount > 1;
        QSet<UniqueId> seen;
        for (qint64 row = range.minY; row <= range.maxY; ++row) {
            quint64 key = quint64(cellKey(range.minX, qint32(row)));
            for (qint64 column = range.minX; column <= range.maxX; ++column, key += kNextColumn) {
                const auto cell = m_cells.constFind(qint64(key));
                if (cell == m_cells.cend())
                    continue;
                for (const UniqueId &id : *cell) {
                    if (needSeen && seen.contains(id))
                        continue;
                    if (meets(m_bounds.value(id).normalized(), q)) {
                        // Only ids that met are remembered, so one that did not may be tested
                        // again in another cell but is never returned.
                        if (needSeen)
                            seen.insert(id);
                        result.append(id);
                    }
                }
            }
        }
        // Oversized ids are in no cell, so they cannot repeat what the walk returned.
        for (const UniqueId &id : m_oversized) {
            if (meets(m_bounds.value(id).normalized(), q))
                result.append(id);
        }
        return result;
    }

    // m_bounds also holds the oversized ids, so this scan needs no second pass over them.
    result.reserve(m_bounds.size());
    for (auto it = m_bounds.cbegin(), end = m_bounds.cend(); it != end; ++it) {
        if (meets(it.value().normalized(), q))
            result.append(it.key());
    }
    return result;
}

// One cell is enough, because a rectangle is filed under the cells of its far edges too: one
// ending at x = 1000 is also in column 1, where a point at x = 1000 looks.
QList<UniqueId> SpatialIndex2D::queryPoint(const QPointF &point) const
{
    QList<UniqueId> result;
    if (!m_cells.isEmpty()) {
        const qint64 key = cellKey(cellIndex(point.x(), m_cellSize), cellIndex(point.y(), m_cellSize));
        const auto cell = m_cells.constFind(key);
        if (cell != m_cells.cend()) {
            for (const UniqueId &id : *cell) {
                if (contains(m_bounds.value(id).normalized(), point))
                    result.append(id);
            }
        }
    }
    for (const UniqueId &id : m_oversized) {
        if (contains(m_bounds.value(id).normalized(), point))
            result.append(id);
    }
    return result;
}

// Returns at most n centres, fullest cell first, and fewer when fewer cells are occupied.
// Oversized ids do not count, and the order among equally full cells is not fixed.
QList<QPointF> SpatialIndex2D::densestCellCenters(int n) const
{
    QList<QPointF> centers;
    if (n <= 0 || m_cells.isEmpty())
        return centers;

    std::vector<std::pair<qsizetype, qint64>> counts;
    counts.reserve(size_t(m_cells.size()));
    for (auto it = m_cells.cbegin(), end = m_cells.cend(); it != end; ++it)
        counts.emplace_back(it->size(), it.key());

    const auto keep = std::min<size_t>(size_t(n), counts.size());
    std::partial_sort(counts.begin(), counts.begin() + qsizetype(keep), counts.end(),
                      [](const auto &a, const auto &b) { return a.first > b.first; });

    centers.reserve(qsizetype(keep));
    for (size_t i = 0; i < keep; ++i) {
        const qint64 key = counts[i].second;
        // Half a cell on from the corner: column 2 with cells of 1000 gives x = 2500.
        centers.append(QPointF((keyColumn(key) + 0.5) * m_cellSize, (keyRow(key) + 0.5) * m_cellSize));
    }
    return centers;
}

SpatialIndex2D::DebugStats SpatialIndex2D::debugStats() const
{
    DebugStats stats;
    stats.oversized = qint32(m_oversized.size());
    if (m_cells.isEmpty())
        return stats;
    stats.distinctCells = qint32(m_cells.size());
    for (const QSet<UniqueId> &cell : m_cells) {
        // An id counts once for each cell that lists it, so this can exceed the number of ids.
        stats.cellRefs += cell.size();
        stats.densestCell = std::max(stats.densestCell, qint32(cell.size()));
    }
    return stats;
}

} // namespace VRO
