/*
 * Checks a uniform-grid index of rectangles keyed by id through its public calls: insert, update,
 * remove and load change it, while query, queryPoint and debugStats show the result. Some tests
 * state exact cells and counts for hand-picked rectangles, at the default cell size of 1000 unless
 * they set another. The randomised ones apply the same edits to the index and to a plain map, or
 * to a second index filled one id at a time, and compare the answers. Results are compared mostly
 * as sets, so no test of several ids depends on the order in which a query returns them.
 */
#include "render2d/SpatialIndex2D.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using VRO::SpatialIndex2D;
using VRO::UniqueId;

namespace {

using Range = SpatialIndex2D::CellRange;
// The cell coordinate that cellsFor gives for NaN and for anything whose cell number does not fit
// 32 bits, on the positive side as well as the negative.
constexpr qint32 kMin32 = std::numeric_limits<qint32>::min();

// Drops order and also duplicates, so a test that cares about repeated ids has to compare the
// list's size with the set's as well.
QSet<UniqueId> asSet(const QList<UniqueId> &ids)
{
    return QSet<UniqueId>(ids.cbegin(), ids.cend());
}

// The reference for query: both rectangles are closed, so sharing just an edge or a corner counts
// as meeting. Normalising first makes a negative width or height describe the same area, and a
// zero-size rectangle still meets whatever covers its point.
bool bruteMeets(QRectF b, QRectF q)
{
    b = b.normalized();
    q = q.normalized();
    return q.left() <= b.right() && b.left() <= q.right() && q.top() <= b.bottom() && b.top() <= q.bottom();
}

// The reference for queryPoint, with all four edges inside. QRectF::contains is not used because
// it treats a rectangle of zero size as containing nothing, whereas here it contains its own
// point.
bool bruteContains(QRectF b, const QPointF &p)
{
    b = b.normalized();
    return b.left() <= p.x() && p.x() <= b.right() && b.top() <= p.y() && p.y() <= b.bottom();
}

// refs counts id-and-cell pairs, so an id spread over four cells adds 4. An oversized id adds to
// neither refs nor cells, only to the oversized count.
void expectStats(const SpatialIndex2D &index, qint64 refs, int cells, int oversized, int densest)
{
    const SpatialIndex2D::DebugStats s = index.debugStats();
    EXPECT_EQ(s.cellRefs, refs);
    EXPECT_EQ(s.distinctCells, cells);
    EXPECT_EQ(s.oversized, oversized);
    EXPECT_EQ(s.densestCell, densest);
}

} // namespace

TEST(SpatialIndex2D, CellKeysPackColumnAndRow)
{
    // The column fills the upper 32 bits and the row's bit pattern the lower 32. A negative row
    // must not borrow from the column: (0, -1) gives 0x00000000FFFFFFFF, which is 2^32 - 1, and
    // not -1, which is the key of (-1, -1).
    const struct
    {
        qint32 column, row;
        qint64 key;
    } cases[] = {
        {1, 2, (qint64(1) << 32) + 2},
        {0, -1, (qint64(1) << 32) - 1},
        {-1, -1, -1},
        {-2, 3, -2 * (qint64(1) << 32) + 3},
        {kMin32, kMin32, qint64(quint64(0x80000000'80000000ull))},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(SpatialIndex2D::cellKey(c.column, c.row), c.key) << c.column << "," << c.row;
        EXPECT_EQ(SpatialIndex2D::keyColumn(c.key), c.column);
        EXPECT_EQ(SpatialIndex2D::keyRow(c.key), c.row);
    }
}

TEST(SpatialIndex2D, CellRangesFloorBothEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SpatialIndex2D index;
    // Ranges are inclusive and come from the floor of both edges. A right edge at exactly 1000
    // therefore reaches column 1, and -0.5 lies in column -1, where truncation would give 0. The
    // negative size normalises to x 500..2500 and y 1500..2500, hence columns 0..2 and rows 1..2,
    // 6 cells.
    const struct
    {
        const char *name;
        QRectF rect;
        Range range;
        qint64 cells;
    } cases[] = {
        {"far edge on a boundary", QRectF(0, 0, 1000, 10), {0, 0, 1, 0}, 2},
        {"just below the origin", QRectF(-1, -1, 0.5, 0.5), {-1, -1, -1, -1}, 1},
        {"null rectangle", QRectF(), {0, 0, 0, 0}, 1},
        {"negative size", QRectF(2500, 2500, -2000, -1000), {0, 1, 2, 2}, 6},
        {"nan origin", QRectF(nan, 0, 10, 10), {kMin32, 0, kMin32, 0}, 1},
        {"nan width", QRectF(0, 0, nan, 10), {0, 0, kMin32, 0}, 0},
        {"beyond 32 bits", QRectF(-1e30, 0, 1, 1), {kMin32, 0, kMin32, 0}, 1},
        {"whole 32-bit plane", QRectF(-3e12, -3e12, 6e12, 6e12), {kMin32, kMin32, kMin32, kMin32}, 1},
        {"huge but in range", QRectF(-2.0e12, -2.0e12, 4.0e12, 4.0e12),
         {-2000000000, -2000000000, 2000000000, 2000000000}, std::numeric_limits<qint64>::max()},
    };
    // The extreme rows pin down the count. A NaN width puts the last column below the first, which
    // counts as 0 cells, while ±3e12 overflows on both sides to the same value and counts as 1. At
    // ±2e12 each axis has 4000000001 columns or rows, whose product exceeds 64 bits signed, so the
    // count stops at the largest qint64.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Range r = index.cellsFor(c.rect);
        EXPECT_EQ(r.minX, c.range.minX);
        EXPECT_EQ(r.minY, c.range.minY);
        EXPECT_EQ(r.maxX, c.range.maxX);
        EXPECT_EQ(r.maxY, c.range.maxY);
        EXPECT_EQ(r.cellCount(), c.cells);
    }
    EXPECT_EQ((Range{-1, -1, 1, 0}.cellCount()), 6);
    // The full span of columns is 2^32, so the difference has to be taken in 64 bits; rows -3..4
    // in the next check multiply that by 8.
    EXPECT_EQ((Range{kMin32, 0, std::numeric_limits<qint32>::max(), 0}.cellCount()), qint64(1) << 32);
    EXPECT_EQ((Range{kMin32, -3, std::numeric_limits<qint32>::max(), 4}.cellCount()), qint64(8) << 32);
}

TEST(SpatialIndex2D, OversizedThresholdIs1024Cells)
{
    SpatialIndex2D index;
    // Each default-constructed UniqueId is a new id, which the tests rely on wherever they declare
    // several or pass a temporary.
    const UniqueId fits, tooBig;
    index.insert(fits, QRectF(0, 0, 31999, 31999));  // 32 × 32 cells
    index.insert(tooBig, QRectF(0, 0, 32500, 31999)); // 33 × 32 cells
    // Exactly 1024 cells still go into the grid; 33 × 32 = 1056 do not. The larger rectangle thus
    // leaves no trace in the cell counts.
    expectStats(index, 1024, 1024, 1, 1);
    // An oversized id is a candidate for queries anywhere, so its rectangle must still be tested:
    // it ends at x = 32500 and must not be reported at 40000.
    EXPECT_TRUE(asSet(index.query(QRectF(40000, 0, 1, 1))).isEmpty());
    EXPECT_EQ(asSet(index.query(QRectF(32200, 100, 1, 1))), QSet<UniqueId>{tooBig});
    EXPECT_EQ(asSet(index.queryPoint(QPointF(500, 500))), (QSet<UniqueId>{fits, tooBig}));
}

TEST(SpatialIndex2D, UpdateMovesBetweenCellsAndOversizedSet)
{
    SpatialIndex2D index;
    const UniqueId id, other;
    index.insert(other, QRectF(100, 100, 10, 10)); // cell (0, 0)

    // Grows from 4 cells past 1024: leaves its cells, the emptied ones go.
    index.update(id, QRectF(1500, 1500, 1000, 1000)); // update inserts: cells 1..2 × 1..2
    // Four cells for this id and one for the other. The next rectangle covers columns and rows
    // 0..50, 2601 cells, which leaves just the other id's reference.
    expectStats(index, 5, 5, 0, 1);
    index.update(id, QRectF(0, 0, 50000, 50000));
    expectStats(index, 1, 1, 1, 1);

    // Still oversized: only the stored rectangle changes.
    index.update(id, QRectF(-10, -10, 60000, 60000));
    expectStats(index, 1, 1, 1, 1);
    EXPECT_EQ(asSet(index.queryPoint(QPointF(-5, -5))), QSet<UniqueId>{id});

    // Shrinks back to 4 cells, sharing cell (0, 0) with the other id.
    index.update(id, QRectF(500, 500, 1000, 1000));
    // The edges 500 and 1500 give cells 0..1 on both axes. Cell (0, 0) now holds both ids, so
    // there are 5 references in 4 cells.
    expectStats(index, 5, 4, 0, 2);
    // The query ends at (500, 500), exactly the corner where this id's rectangle starts, so it is
    // found through the closed edges alone.
    EXPECT_EQ(asSet(index.query(QRectF(100, 100, 400, 400))), (QSet<UniqueId>{id, other}));

    // Same cells: nothing but the rectangle changes.
    index.update(id, QRectF(600, 700, 900, 900));
    expectStats(index, 5, 4, 0, 2);
    EXPECT_TRUE(index.queryPoint(QPointF(550, 550)).contains(other) == false);
    // The point (550, 550) lay inside the previous rectangle but not in the new one, which starts
    // at (600, 700). Finding the id here would mean the stored rectangle was left stale when the
    // cells did not change.
    EXPECT_FALSE(index.queryPoint(QPointF(550, 550)).contains(id));
    EXPECT_TRUE(index.queryPoint(QPointF(650, 750)).contains(id));

    // Removing the only id of a cell erases the cell; unknown ids are ignored.
    index.remove(other);
    // The moved id still occupies cell (0, 0), so that cell survives and only its density falls
    // from 2 to 1.
    expectStats(index, 4, 4, 0, 1);
    index.remove(UniqueId());
    expectStats(index, 4, 4, 0, 1);
    index.remove(id);
    EXPECT_TRUE(index.isEmpty());
    expectStats(index, 0, 0, 0, 0);
}

TEST(SpatialIndex2D, DegenerateRectanglesFollowClosedEdges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SpatialIndex2D index;
    const UniqueId nullRect, flipped, nanRect, nanWidth, left, right;
    index.insert(nullRect, QRectF());
    index.insert(flipped, QRectF(300, 300, -200, -200)); // normalises to (100, 100, 200, 200)
    index.insert(nanRect, QRectF(nan, 5, 10, 10));
    index.insert(nanWidth, QRectF(5, 5, nan, 10));
    index.insert(left, QRectF(2000, 0, 100, 100));
    index.insert(right, QRectF(2100, 0, 100, 100)); // shares left's right edge

    EXPECT_EQ(asSet(index.queryPoint(QPointF(0, 0))), QSet<UniqueId>{nullRect});
    // The query's far corner is exactly (0, 0), so it touches the point rectangle without
    // overlapping any area.
    EXPECT_EQ(asSet(index.query(QRectF(-5, -5, 5, 5))), QSet<UniqueId>{nullRect});
    EXPECT_EQ(asSet(index.query(QRectF(150, 150, 0, 0))), QSet<UniqueId>{flipped});
    EXPECT_EQ(asSet(index.queryPoint(QPointF(300, 100))), QSet<UniqueId>{flipped}); // corner is inside
    EXPECT_EQ(asSet(index.queryPoint(QPointF(2100, 50))), (QSet<UniqueId>{left, right}));
    // A query of zero size at the corner the two neighbours share, (2100, 100), finds both.
    EXPECT_EQ(asSet(index.query(QRectF(2100, 100, 0, 0))), (QSet<UniqueId>{left, right}));

    // NaN bounds are stored but never returned, by the grid walk or by the scan.
    for (const QRectF &q : {QRectF(0, 0, 20, 20), QRectF(-1e9, -1e9, 2e9, 2e9)}) {
        // The small query covers one cell and the large one millions, far more than the ids held,
        // so the two take the different paths.
        const QSet<UniqueId> found = asSet(index.query(q));
        EXPECT_FALSE(found.contains(nanRect));
        EXPECT_FALSE(found.contains(nanWidth));
    }
    EXPECT_TRUE(index.queryPoint(QPointF(nan, 5)).isEmpty());
    EXPECT_TRUE(index.query(QRectF(nan, 0, 10, 10)).isEmpty());
    // Cells (0, 0) and (2, 0) hold two ids each; nanRect sits in column
    // −2^31 and nanWidth in no cell at all.
    expectStats(index, 5, 3, 0, 2);
    // Removal must work for ids that no query can return: nanRect gives back its one cell, and
    // nanWidth, being in no cell, changes no count.
    index.remove(nanRect);
    index.remove(nanWidth);
    expectStats(index, 4, 2, 0, 2);
}

TEST(SpatialIndex2D, QueryReturnsEachIdOnce)
{
    SpatialIndex2D index;
    const UniqueId spread;
    index.insert(spread, QRectF(-1500, -1500, 4000, 3000)); // 5 × 4 cells
    // The fillers all lie in cell (10, 0), outside the query. They raise the number of ids so that
    // walking the cells is cheaper than scanning the ids; without them the duplicate risk would
    // not be exercised.
    std::vector<UniqueId> filler(40);
    for (size_t i = 0; i < filler.size(); ++i)
        index.insert(filler[i], QRectF(10000.0 + 10 * i, 0, 5, 5));
    // 20 cells ≤ 41 ids: a grid walk over every cell of the spread id.
    const QList<UniqueId> found = index.query(QRectF(-2000, -2000, 5000, 4000));
    // The walk meets this id in each of its 20 cells, columns -2..2 by rows -2..1, yet it must be
    // listed once.
    EXPECT_EQ(found.count(spread), 1);
    EXPECT_EQ(found.size(), 1);
}

TEST(SpatialIndex2D, DensestCellCentres)
{
    SpatialIndex2D index;
    EXPECT_TRUE(index.densestCellCenters(3).isEmpty());
    // Every rectangle of one call stays within a single cell, so n is that cell's density.
    auto fill = [&](double cx, double cy, int n) {
        for (int i = 0; i < n; ++i)
            index.insert(UniqueId(), QRectF(cx + i, cy, 1, 1));
    };
    fill(100, 100, 5);     // cell (0, 0)
    fill(-900, 2100, 2);   // cell (−1, 2)
    fill(5100, -3900, 9);  // cell (5, −4)
    EXPECT_TRUE(index.densestCellCenters(0).isEmpty());
    // Centres come densest first, at (column + 0.5, row + 0.5) times the cell size: cell (5, -4)
    // gives (5500, -3500). Asking for more than there are cells returns just those that exist.
    EXPECT_EQ(index.densestCellCenters(2), (QList<QPointF>{{5500, -3500}, {500, 500}}));
    EXPECT_EQ(index.densestCellCenters(10), (QList<QPointF>{{5500, -3500}, {500, 500}, {-500, 2500}}));
}

TEST(SpatialIndex2D, CellSizeAndReserve)
{
    SpatialIndex2D index;
    EXPECT_EQ(index.cellSize(), 1000.0);
    const UniqueId id;
    index.insert(id, QRectF(0, 0, 10, 10));
    // Zero, negative and NaN sizes, and the size already in use, must leave both the grid and its
    // contents alone.
    for (double ignored : {0.0, -5.0, 1000.0, std::numeric_limits<double>::quiet_NaN()}) {
        index.setCellSize(ignored);
        EXPECT_EQ(index.cellSize(), 1000.0);
        EXPECT_FALSE(index.isEmpty());
    }
    index.reserve(0, 0);
    expectStats(index, 1, 1, 0, 1);
    // A real change of cell size empties the index, so the caller has to insert its rectangles
    // again afterwards.
    index.setCellSize(250.0);
    EXPECT_EQ(index.cellSize(), 250.0);
    EXPECT_TRUE(index.isEmpty());
    expectStats(index, 0, 0, 0, 0);
    EXPECT_TRUE(index.query(QRectF(0, 0, 10, 10)).isEmpty());
    index.insert(id, QRectF(0, 0, 300, 10)); // columns 0 and 1 at the new size
    expectStats(index, 2, 2, 0, 1);
    // Clearing drops the ids but keeps the chosen cell size, not the default of 1000.
    index.clear();
    EXPECT_EQ(index.cellSize(), 250.0);
    EXPECT_TRUE(index.isEmpty());
}

// Random content, random edits and random queries of every size, against a
// plain list: covers the grid walk, the full scan and the oversized set.
TEST(SpatialIndex2D, MatchesBruteForce)
{
    // The fixed seed repeats the same sequence on each run, so the step number in a failure
    // message can be reproduced.
    QRandomGenerator rng(20261217);
    auto coord = [&](double span) { return (rng.generateDouble() * 2 - 1) * span; };
    auto randomRect = [&]() {
        const double kind = rng.generateDouble();
        const double size = kind < 0.6 ? rng.generateDouble() * 200           // small
                            : kind < 0.9 ? rng.generateDouble() * 5000        // a few cells
                                         : rng.generateDouble() * 80000;      // often oversized
        QRectF r(coord(60000), coord(60000), size * rng.generateDouble(), size * rng.generateDouble());
        // One rectangle in ten is rewritten from its opposite corner with negative sizes: the same
        // area, but it must be normalised before use.
        if (rng.bounded(10) == 0)
            r = QRectF(r.right(), r.bottom(), -r.width(), -r.height());
        if (rng.bounded(20) == 0)
            r.setSize(QSizeF(0, 0));
        // Snap some edges onto cell boundaries to exercise closed edges.
        if (rng.bounded(5) == 0)
            r.moveTopLeft(QPointF(std::round(r.left() / 1000) * 1000, std::round(r.top() / 1000) * 1000));
        return r;
    };

    // The second size does not divide the snapped coordinates evenly, so cell edges and rectangle
    // edges fall differently.
    for (double cellSize : {1000.0, 333.0}) {
        SCOPED_TRACE(cellSize);
        SpatialIndex2D index;
        index.setCellSize(cellSize);
        QHash<UniqueId, QRectF> truth;
        std::vector<UniqueId> ids;

        for (int step = 0; step < 3000; ++step) {
            const int op = rng.bounded(10);
            // About half the steps insert, three in ten update and two in ten remove, so the
            // content grows over the run. An empty list forces an insert because the other
            // branches need an id to pick.
            if (op < 5 || ids.empty()) {
                const UniqueId id;
                const QRectF r = randomRect();
                index.insert(id, r);
                truth.insert(id, r);
                ids.push_back(id);
            } else if (op < 8) {
                const UniqueId &id = ids[rng.bounded(int(ids.size()))];
                // A third of the updates shift the rectangle by less than 300 units each way,
                // which often keeps its cells or changes just a few; the rest jump to a new place
                // and size.
                const QRectF r = rng.bounded(3) == 0 ? truth.value(id).translated(coord(300), coord(300)) : randomRect();
                index.update(id, r);
                truth.insert(id, r);
            } else {
                const size_t at = rng.bounded(int(ids.size()));
                index.remove(ids[at]);
                truth.remove(ids[at]);
                // The last id fills the gap, which keeps the vector dense for random picks. The
                // index and the map must be updated before this line, while ids[at] still names
                // the removed id.
                ids[at] = ids.back();
                ids.pop_back();
            }

            if (step % 10 != 0)
                continue;
            const double extent = std::pow(10.0, 1 + 4 * rng.generateDouble()); // 10 .. 100000
            const QRectF q(coord(70000), coord(70000), extent * rng.generateDouble(), extent * rng.generateDouble());
            QSet<UniqueId> expected;
            for (auto it = truth.cbegin(); it != truth.cend(); ++it)
                if (bruteMeets(it.value(), q))
                    expected.insert(it.key());
            const QList<UniqueId> found = index.query(q);
            // Checked before the set comparison, which would hide an id returned twice.
            ASSERT_EQ(found.size(), asSet(found).size()) << "duplicates at step " << step;
            ASSERT_EQ(asSet(found), expected) << "query at step " << step;

            // One point in four is a stored rectangle's own corner, so it lies exactly on an edge,
            // which random coordinates would hardly ever hit.
            const QPointF p = rng.bounded(4) == 0 ? truth.value(ids[rng.bounded(int(ids.size()))]).topLeft()
                                                  : QPointF(coord(60000), coord(60000));
            QSet<UniqueId> expectedAt;
            for (auto it = truth.cbegin(); it != truth.cend(); ++it)
                if (bruteContains(it.value(), p))
                    expectedAt.insert(it.key());
            const QList<UniqueId> foundAt = index.queryPoint(p);
            ASSERT_EQ(foundAt.size(), asSet(foundAt).size());
            ASSERT_EQ(asSet(foundAt), expectedAt) << "point query at step " << step;
        }

        // Cell bookkeeping matches the ranges of the stored rectangles.
        qint64 refs = 0;
        int oversized = 0;
        for (auto it = truth.cbegin(); it != truth.cend(); ++it) {
            // Recomputes the counts from the surviving rectangles, so references leaked or lost by
            // any earlier edit show up here even if the queries agreed.
            const qint64 n = index.cellsFor(it.value()).cellCount();
            if (n > SpatialIndex2D::kMaxCellsPerId)
                ++oversized;
            else
                refs += n;
        }
        EXPECT_EQ(index.debugStats().cellRefs, refs);
        EXPECT_EQ(index.debugStats().oversized, oversized);
        for (const UniqueId &id : ids)
            index.remove(id);
        EXPECT_TRUE(index.isEmpty());
        expectStats(index, 0, 0, 0, 0);
    }
}

// Loading many ids at once must leave the same index as entering them one by
// one: into an empty index and into one that holds ids already, with ids
// listed twice (the last rectangle wins), oversized, degenerate and NaN
// rectangles, and edits afterwards.
TEST(SpatialIndex2D, LoadMatchesUpdatesOneByOne)
{
    QRandomGenerator rng(20261220);
    auto coord = [&](double span) { return (rng.generateDouble() * 2 - 1) * span; };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::pair<UniqueId, QRectF>> entries;
    for (int i = 0; i < 2000; ++i) {
        // With cells of 700, a width of 60000 spans 86 or 87 columns, so these entries become
        // oversized once they reach 12 rows; flatter ones stay in the grid.
        const double size = i % 50 == 0 ? 60000.0 : rng.generateDouble() * 1500;
        entries.emplace_back(UniqueId(), QRectF(coord(20000), coord(20000), size, size * rng.generateDouble()));
    }
    entries.emplace_back(UniqueId(), QRectF(nan, 0, 10, 10));
    entries.emplace_back(UniqueId(), QRectF(5, 5, 0, 0));
    entries.emplace_back(UniqueId(), QRectF(40, 40, -30, -30));
    // The same ids again, elsewhere: a record touched twice in one pass.
    for (int i = 0; i < 200; ++i)
        entries.emplace_back(entries[size_t(i * 7)].first, QRectF(coord(20000), coord(20000), 100, 100));
    // Many ids in one cell, as a drawing whose objects all sit at the origin.
    for (int i = 0; i < 500; ++i)
        entries.emplace_back(UniqueId(), QRectF(1, 1, 10, 10));

    const struct
    {
        const char *name;
        // How many of the loaded ids are inserted beforehand at one common place. The load must
        // take them out of their old cells, or their references would be counted twice.
        int alreadyHeld;
    } cases[] = {{"empty index", 0}, {"index holding ids", 300}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SpatialIndex2D loaded, oneByOne;
        for (SpatialIndex2D *index : {&loaded, &oneByOne}) {
            index->setCellSize(700.0);
            for (int i = 0; i < c.alreadyHeld; ++i)
                index->insert(entries[size_t(i * 3)].first, QRectF(-100, -100, 50, 50));
        }
        loaded.load(entries);
        // Updating in list order makes the later entry of a repeated id win, which is the result
        // load has to reach.
        for (const auto &[id, rect] : entries)
            oneByOne.update(id, rect);
        // Draws from the shared generator, so the second call tries new rectangles and points. A
        // failed ASSERT leaves this lambda, not the whole test.
        auto expectSame = [&] {
            const SpatialIndex2D::DebugStats a = loaded.debugStats(), b = oneByOne.debugStats();
            EXPECT_EQ(a.cellRefs, b.cellRefs);
            EXPECT_EQ(a.distinctCells, b.distinctCells);
            EXPECT_EQ(a.oversized, b.oversized);
            EXPECT_EQ(a.densestCell, b.densestCell);
            for (int q = 0; q < 300; ++q) {
                const QRectF r(coord(25000), coord(25000), rng.generateDouble() * 8000, rng.generateDouble() * 8000);
                ASSERT_EQ(asSet(loaded.query(r)), asSet(oneByOne.query(r)));
                const QPointF p(coord(25000), coord(25000));
                ASSERT_EQ(asSet(loaded.queryPoint(p)), asSet(oneByOne.queryPoint(p)));
            }
            EXPECT_EQ(asSet(loaded.queryPoint(QPointF(5, 5))), asSet(oneByOne.queryPoint(QPointF(5, 5))));
        };
        expectSame();
        // The 500 stacked rectangles and the zero-size one at (5, 5) make 501; random rectangles
        // may cover the point too, hence a lower bound.
        EXPECT_GE(loaded.queryPoint(QPointF(5, 5)).size(), 501) << "the dense cell and the point rectangle";
        // Edits after the load keep both in step.
        for (int i = 0; i < 100; ++i) {
            const UniqueId &id = entries[size_t(i * 11)].first;
            if (i % 3 == 0) {
                loaded.remove(id);
                oneByOne.remove(id);
            } else {
                // Odd steps give a strip 90000 wide, at most 130 columns by 2 rows and so still in
                // the grid; even steps give a rectangle of zero width.
                const QRectF r(coord(20000), coord(20000), 90000 * (i % 2), 30);
                loaded.update(id, r);
                oneByOne.update(id, r);
            }
        }
        expectSame();
    }
}

// Emptied at the first call and freed a few cells at a time, an index
// answers for nothing from then on and takes new ids as before.
TEST(SpatialIndex2D, ClearingSomeCellsAtATimeEndsEmpty)
{
    // With cells of 100 and a spacing of 150, each small rectangle has a cell to itself, so the
    // number of cells to free equals ids.
    for (const int ids : {0, 1, 50, 2000}) {
        SCOPED_TRACE(ids);
        VRO::SpatialIndex2D index;
        index.setCellSize(100.0);
        for (int i = 0; i < ids; ++i)
            index.insert(VRO::UniqueId(), QRectF(150.0 * (i % 40), 150.0 * (i / 40), 20.0, 20.0));
        // One huge rectangle too, kept apart from the cells.
        if (ids > 0)
            index.insert(VRO::UniqueId(), QRectF(-1e7, -1e7, 2e7, 2e7));
        // Counts the calls that return true, meaning cells are still left to free. The index must
        // already look empty after the first of them.
        int calls = 0;
        while (index.clearSome(16)) {
            ++calls;
            ASSERT_TRUE(index.isEmpty());
            ASSERT_TRUE(index.query(QRectF(-1e8, -1e8, 2e8, 2e8)).isEmpty());
            // Stops the loop if clearSome never reports that it has finished.
            ASSERT_LT(calls, ids + 2);
        }
        // The call that frees the last cells returns false and is not counted: 50 cells go as 16,
        // 16, 16 and 2, which makes 3, or (50 - 1) / 16.
        EXPECT_EQ(calls, ids > 0 ? (ids - 1) / 16 : 0);
        EXPECT_TRUE(index.isEmpty());
        EXPECT_TRUE(index.query(QRectF(-1e8, -1e8, 2e8, 2e8)).isEmpty());
        // Calling it again on an emptied index has nothing left to do and says so, and a new
        // insert must then be found as usual.
        EXPECT_FALSE(index.clearSome(16));
        const VRO::UniqueId again;
        index.insert(again, QRectF(0, 0, 10, 10));
        EXPECT_EQ(index.queryPoint(QPointF(5, 5)), QList<VRO::UniqueId>{again});
    }
}
