// The scope index: record lookup by id, footprint boxes and the grid that
// answers which records lie near a point.
#include "tests/scene/data/ViewportSheet.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <random>

using namespace VRO;

namespace {

// The default argument is evaluated at each call and a default UniqueId is a fresh one, so records
// made without an id do not collide.
Viewport::ScopeRecord record(const QList<QPointF> &footprint, const UniqueId &id = UniqueId())
{
    Viewport::ScopeRecord r;
    r.objectId = id;
    r.footprint = footprint;
    return r;
}

// Corners in order round the square, starting at the low one. A side of 0 gives four equal points,
// which is a footprint with a box of no size, unlike an empty footprint.
QList<QPointF> square(double x, double y, double side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

Viewport::ScopeSnapshot snapshotOf(const QList<Viewport::ScopeRecord> &records)
{
    Viewport::ScopeSnapshot snapshot;
    snapshot.version = 2;
    snapshot.records = records;
    return snapshot;
}

// Takes the list by value, so the caller's candidate order is left as it was.
QList<qsizetype> sorted(QList<qsizetype> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

// Lookup by id and lookup by position are separate: ids give the first matching record or -1, and
// positions give a box or an empty rectangle when out of range or without a footprint.
TEST(ViewportScopeIndex, LooksUpRecordsByIdAndBoxesByIndex)
{
    test::ViewportSheet s;
    Viewport *v = s.viewport;
    // Empty: nothing to find, nothing near anything.
    EXPECT_EQ(v->scopeRecordIndex(UniqueId()), -1);
    EXPECT_EQ(v->scopeFootprintAabb(0), QRectF(0, 0, 0, 0));
    EXPECT_TRUE(v->scopeSpatialCandidates(QRectF(0, 0, 10, 10)).isEmpty());

    const UniqueId a, b, twice;
    v->setScopeSnapshot(snapshotOf({record(square(0, 0, 10), a), record({}, b), record(square(20, 20, 5), twice),
                                    record(square(40, 0, 5), twice)}));
    EXPECT_EQ(v->scopeRecordIndex(a), 0);
    // A record with no footprint is still found by its id; it only lacks a box.
    EXPECT_EQ(v->scopeRecordIndex(b), 1);
    EXPECT_EQ(v->scopeRecordIndex(twice), 2) << "the first record of an id";
    EXPECT_EQ(v->scopeRecordIndex(UniqueId::createNull()), -1);
    EXPECT_EQ(v->scopeRecordIndex(UniqueId()), -1);
    // Guards the dereference on the next line, as an unknown id gives a null pointer.
    ASSERT_NE(v->scopeRecord(twice), nullptr);
    EXPECT_EQ(v->scopeRecord(twice)->footprint, square(20, 20, 5));
    EXPECT_EQ(v->scopeRecord(UniqueId()), nullptr);
    EXPECT_EQ(v->scopeFootprintAabb(0), QRectF(0, 0, 10, 10));
    EXPECT_EQ(v->scopeFootprintAabb(1), QRectF(0, 0, 0, 0)) << "an empty footprint";
    EXPECT_EQ(v->scopeFootprintAabb(-1), QRectF(0, 0, 0, 0));
    // There are four records, so 4 is the first position past the end.
    EXPECT_EQ(v->scopeFootprintAabb(4), QRectF(0, 0, 0, 0));
    // Both records of a repeated id can be near a point.
    EXPECT_TRUE(v->scopeSpatialCandidates(QRectF(41, 1, 1, 1)).contains(3));

    // Another text, by any route, is another index.
    v->attributeByName(QStringLiteral("CompletedScopeSnapshot"))->fromVariant(QString());
    // The text was written through the attribute and not through setScopeSnapshot, and the old
    // index must not survive that either.
    EXPECT_EQ(v->scopeRecordIndex(a), -1);
}

// Candidates come from the grid cells a rectangle covers, not from an exact overlap test. The
// order is that of the cells walked, and a record lying in several cells is listed once, where it
// is first met.
TEST(ViewportScopeIndex, TheGridHasTheSizesAndTheCandidateOrderItShould)
{
    test::ViewportSheet s;
    Viewport *v = s.viewport;
    // One record: a 1 x 1 grid, so even a far rectangle meets its cell.
    v->setScopeSnapshot(snapshotOf({record(square(0, 0, 10))}));
    EXPECT_EQ(v->scopeSpatialCandidates(QRectF(1e6, 1e6, 1, 1)), (QList<qsizetype>{0}));

    // Five records over a 30 x 30 area: a 3 x 3 grid of 10-unit cells.
    // 0 and 1 lie in the lowest row, 2 spans the middle row, 3 the top right
    // cell (its right edge on the grid's), 4 is empty.
    v->setScopeSnapshot(snapshotOf({record(square(0, 0, 5)), record(square(12, 2, 5)), record({{1, 12}, {28, 12}, {28, 18}}),
                                    record(square(25, 25, 5)), record({})}));
    // Coordinates are divided by the cell size and held inside the grid. (30, 30) would be column
    // 3 and row 3 of 0 to 2, so it falls into the last cell; x = -100 goes to column 0, where
    // record 2 is returned although the rectangle does not touch it.
    const struct
    {
        const char *name;
        QRectF area;
        QList<qsizetype> candidates;
    } cases[] = {
        {"lowest row, left cell", QRectF(1, 1, 1, 1), {0}},
        {"lowest row, middle cell", QRectF(13, 3, 1, 1), {1}},
        {"row by row from the lowest, left to right", QRectF(1, 1, 28, 28), {0, 1, 2, 3}},
        {"a negative size is normalised", QRectF(29, 29, -28, -28), {0, 1, 2, 3}},
        {"the top right corner lies in the last cell", QRectF(30, 30, 0, 0), {3}},
        {"outside the grid maps to its border cells", QRectF(-100, 15, 1, 1), {2}},
        {"the middle row's cell holds the long record", QRectF(25, 15, 1, 1), {2}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(v->scopeSpatialCandidates(c.area), c.candidates) << c.name;

    // All footprints on one line: no grid, so every record is a candidate.
    v->setScopeSnapshot(snapshotOf({record({{0, 0}, {10, 0}}), record({{20, 0}, {30, 0}}), record({})}));
    // The footprints span no height, so there are no cells to divide them into. The fallback lists
    // even record 2, which has no footprint and would be left out of a grid.
    EXPECT_EQ(v->scopeSpatialCandidates(QRectF(1e6, 1e6, 1, 1)), (QList<qsizetype>{0, 1, 2}));
}

// Compares the grid with a plain scan over all boxes. The grid may return too many records but
// must never miss one that meets the rectangle, as callers could not notice the loss.
TEST(ViewportScopeIndex, CandidatesHoldEveryRecordWhoseBoxMeetsTheRectangle)
{
    // 70 000 records: the grid's side stops at 256.
    test::ViewportSheet s;
    Viewport *v = s.viewport;
    // A fixed seed keeps the data the same from run to run, so a failing query number can be
    // reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0.0, 100000.0), size(0.0, 3000.0);
    QList<Viewport::ScopeRecord> records;
    // Every 97th square has side 0, to cover boxes that are a single point.
    for (int i = 0; i < 70000; ++i)
        records.append(record(square(place(random), place(random), i % 97 == 0 ? 0.0 : size(random))));
    v->setScopeSnapshot(snapshotOf(records));
    for (int q = 0; q < 200; ++q) {
        // The shift by 500 lets some rectangles begin outside the grid's low edges, which brings
        // in the mapping to border cells.
        const QRectF area(place(random) - 500, place(random) - 500, size(random), size(random));
        QList<qsizetype> meeting;
        for (qsizetype i = 0; i < records.size(); ++i) {
            const QRectF box = v->scopeFootprintAabb(i);
            // Written out with <= so that touching edges count. QRectF::intersects would not do,
            // since it reports no overlap for a box of zero width or height.
            if (box.left() <= area.right() && area.left() <= box.right() && box.top() <= area.bottom()
                && area.top() <= box.bottom())
                meeting.append(i);
        }
        const QList<qsizetype> candidates = v->scopeSpatialCandidates(area);
        // Duplicates become neighbours only once sorted, and std::includes needs both ranges in
        // order. The plain scan's list already is, because its index rises.
        const QList<qsizetype> inOrder = sorted(candidates);
        EXPECT_TRUE(std::adjacent_find(inOrder.begin(), inOrder.end()) == inOrder.end()) << "each once";
        EXPECT_TRUE(std::includes(inOrder.begin(), inOrder.end(), meeting.begin(), meeting.end())) << q;
        // 2000 is under 3 % of the 70 000 records, so returning everything would pass the check
        // above but fail here.
        EXPECT_LT(candidates.size(), 2000) << "a prefilter, not the whole snapshot";
    }
}

// Damage is contained at different levels. A bad point costs only that point and a record without
// an id is dropped alone, but text that cannot be read as a JSON object with a record list gives
// no records at all.
TEST(ViewportScopeIndex, ADamagedStoredSnapshotGivesAnEmptyIndex)
{
    test::ViewportSheet s;
    Viewport *v = s.viewport;
    const UniqueId id;
    // Compact output has no spaces, which the replacements below rely on to find "[4,4]" and
    // "[4,0]" in the text.
    const QString good = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"version", 2},
                                  {"records", QJsonArray{QJsonObject{{"objectId", id.toString()},
                                                                     {"footprint", QJsonArray{QJsonArray{0, 0}, QJsonArray{4, 0},
                                                                                              QJsonArray{4, 4}}}}}}})
            .toJson(QJsonDocument::Compact));
    // The expected position of the id, or -1, and the number of candidates near the origin. The
    // footprint with "x" in it keeps its record, as that point reads as (0, 4) and the box still
    // covers the origin.
    const struct
    {
        const char *name;
        QString text;
        int found;
        qsizetype candidates;
    } cases[] = {
        {"well formed", good, 0, 1},
        {"not JSON", QStringLiteral("{\"records\":[{"), -1, 0},
        {"an array", QStringLiteral("[1,2,3]"), -1, 0},
        {"records not a list", QStringLiteral("{\"records\":{\"a\":1}}"), -1, 0},
        {"a record without an id", QStringLiteral("{\"records\":[{\"footprint\":[[0,0],[1,1],[0,1]]}]}"), -1, 0},
        {"a damaged footprint", QString(good).replace(QLatin1String("[4,4]"), QLatin1String("[\"x\",4]")), 0, 1},
        {"a number past the double range", QString(good).replace(QLatin1String("[4,0]"), QLatin1String("[1e999,0]")), -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write to one viewport, so a failed load must also clear what the well formed
        // text had put in the index.
        v->attributeByName(QStringLiteral("CompletedScopeSnapshot"))->fromVariant(c.text);
        EXPECT_EQ(v->scopeRecordIndex(id), c.found);
        EXPECT_EQ(v->scopeSpatialCandidates(QRectF(0, 0, 1, 1)).size(), c.candidates);
        EXPECT_FALSE(v->scopeContains(id)) << "a stored snapshot alone shows nothing until a render";
    }
}
