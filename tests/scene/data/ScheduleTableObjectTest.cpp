/*
 * Checks a schedule table at three levels: static layout arithmetic, a live table built inside a
 * document, and a grid read from stored JSON. The fixture adds a table linked to a schedule
 * object, and build() turns a ScheduleTableResult into child shapes. Later results go through
 * applyLiveResult, which rewrites those same children, or marks the table out of date when the
 * result no longer matches the built slots. Children are found by position, so the tests take
 * indices from liveLayout, called with the flow columns, rows per flow column and columns the
 * table was built with.
 */
#include "scene/data/paperwork/ScheduleTableObject.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"


#include <gtest/gtest.h>

#include <limits>

using namespace VRO;

namespace {

using Kind = ScheduleRowKind;

// The rows carry no cells, because the packing checks depend on the kinds and their order alone.
QList<ScheduleTableRow> rowsOfKinds(const QList<Kind> &kinds)
{
    QList<ScheduleTableRow> rows;
    for (Kind kind : kinds) {
        ScheduleTableRow row;
        row.kind = kind;
        rows.append(row);
    }
    return rows;
}

// A result of `rows` data rows over the columns, cells "r<row>c<col>".
ScheduleTableResult result(int rows, const QStringList &keys = {"a", "b", "c"})
{
    ScheduleTableResult out;
    for (const QString &key : keys) {
        ScheduleTableColumnOut column;
        column.key = key;
        // The header is the upper-cased key, so key "a" is displayed as "A"; the cell layout test
        // relies on this to tell a header text from a key.
        column.header = key.toUpper();
        out.columns.append(column);
    }
    for (int r = 0; r < rows; ++r) {
        ScheduleTableRow row;
        for (int c = 0; c < keys.size(); ++c)
            row.cells.append({QStringLiteral("r%1c%2").arg(r).arg(c), {}});
        out.rows.append(row);
    }
    return out;
}

// Yields null when the child at that position is a different shape type, so a shifted layout shows
// up as a failed cast. The index itself is not checked and must be below childrenLink().size().
template <typename T>
T *child(const ScheduleTableObject *table, int index)
{
    return qobject_cast<T *>(table->childrenLink().linkedObjects()[std::size_t(index)]);
}

class ScheduleTableObjectTest : public ::testing::Test
{
protected:
    // The transaction stays open on return, so the objects, the link and the children made later
    // belong to one "Insert" step. build() commits it; a test that skips build() can commit it
    // itself.
    void SetUp() override
    {
        registerDocumentTypes();
        doc.openTransaction("Insert");
        schedule = doc.addObject<RectangleObject>();  // any object keeps the table live
        table = doc.addObject<ScheduleTableObject>();
        table->scheduleLink().setLink(schedule);
    }

    void build(const ScheduleTableResult &live)
    {
        // The result has to be set before buildChildren, which sizes the child list from it.
        // Clearing the modified flag last gives a clean baseline, so a flag seen later comes from
        // the refresh under test.
        table->setLiveResult(live);
        table->buildChildren(&doc);
        doc.commitTransaction();
        doc.setModified(false);
    }

    Document doc;
    DocumentObject *schedule = nullptr;
    ScheduleTableObject *table = nullptr;
};

// packRows fills flow columns top to bottom and writes the row index held by each slot, or -1 for
// an empty one. flowColumnsFor must give the smallest number of flow columns for which packRows
// succeeds.
TEST(ScheduleTableLayoutTest, RowsPackIntoFlowColumnsWithoutStrandingGroupHeaders)
{
    const Kind H = Kind::GroupHeader, D = Kind::Data, S = Kind::Subtotal;
    // In the stranded header case, two slots per column and rows H D D H D give 0 1, then 2 and a
    // blank, then 3 4. Row 3 is a header that would land in the last slot of the second column, so
    // that slot stays -1 and the header moves on with its data row. A header that is the final row
    // has nothing to be parted from and may take a last slot.
    const struct
    {
        const char *name;
        QList<Kind> rows;
        int rowsPerCol;
        int flowCols;
        QList<int> slotRows;  // for `flowCols` flow columns
    } cases[] = {
        {"no rows", {}, 3, 1, {-1, -1, -1}},
        {"one column holds all", {D, D, D}, 3, 1, {0, 1, 2}},
        {"overflow starts the next", {D, D, D, D}, 3, 2, {0, 1, 2, 3, -1, -1}},
        {"a header never takes a last slot", {H, D, D, H, D}, 2, 3, {0, 1, 2, -1, 3, 4}},
        {"a last header may", {D, H}, 2, 1, {0, 1}},
        {"one slot each", {D, D, S}, 1, 3, {0, 1, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ScheduleTableRow> rows = rowsOfKinds(c.rows);
        EXPECT_EQ(ScheduleTableObject::flowColumnsFor(rows, c.rowsPerCol), c.flowCols);
        QList<int> slotRows;
        EXPECT_TRUE(ScheduleTableObject::packRows(rows, c.rowsPerCol, c.flowCols, &slotRows));
        EXPECT_EQ(slotRows, c.slotRows);
        // One column fewer must fail, which proves the count is minimal. Without rows this would
        // not hold, since an empty list packs even into zero columns.
        if (!rows.isEmpty()) {
            EXPECT_FALSE(ScheduleTableObject::packRows(rows, c.rowsPerCol, c.flowCols - 1)) << "fewest that hold";
        }
    }
    // With one slot per flow column a header before other rows can never fit.
    const QList<ScheduleTableRow> grouped = rowsOfKinds({H, D});
    // flowColumnsFor still returns a finite number when no count can work, so its result alone
    // does not prove a fit; packRows has to be asked as well.
    EXPECT_EQ(ScheduleTableObject::flowColumnsFor(grouped, 1), 4);
    EXPECT_FALSE(ScheduleTableObject::packRows(grouped, 1, 4));
    EXPECT_TRUE(ScheduleTableObject::packRows({}, 0, 0));
    EXPECT_FALSE(ScheduleTableObject::packRows(grouped, 0, 3));

    // For 2 flow columns, 3 rows and 4 columns the blocks hold 2 outlines, 2 header bands, 2*3
    // zebra bands, 2*(3+1) row rules, 2*(4-1) column rules, 2*4 header cells and 2*3*4 body cells,
    // 56 in total. Each start is the sum of the blocks before it, so changing one block's size
    // shifts all later ones.
    const ScheduleTableObject::LiveLayout map = ScheduleTableObject::liveLayout(2, 3, 4);
    EXPECT_EQ((QList<int>{map.outlineStart, map.headerBandStart, map.zebraStart, map.rowRuleStart,
                          map.columnRuleStart, map.headerCellStart, map.bodyCellStart, map.childTotal}),
              (QList<int>{0, 2, 4, 10, 18, 24, 32, 56}));
    EXPECT_EQ(ScheduleTableObject::expectedChildCount(3, 4), 24);
    EXPECT_EQ(ScheduleTableObject::expectedLiveChildCount(0, 3, 4), 0);
}

// The numbers agree with 60 units per row at text height 30: 400 holds 6 whole rows, and a shown
// header takes one, leaving 5. A limit that is zero, negative, infinite or NaN means no limit, so
// the row count itself is returned, but at least 1. Grouped rows raise the minimum to 2, as a
// header needs a slot for a row below it. Huge limits stop at 100000 slots, header included, and a
// text height of 0 gives the same 5 as 30 does.
TEST(ScheduleTableLayoutTest, RowsPerFlowColumnFollowTheHeightLimit)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double maxHeight;
        double textHeight;
        bool header;
        int rows;
        bool grouped;
        int expected;
    } cases[] = {
        {0, 30, true, 12, false, 12},      {400, 30, true, 12, false, 5},  {400, 30, false, 12, false, 6},
        {400, 0, true, 12, false, 5},      {-5, 30, true, 0, false, 1},    {60, 30, true, 9, false, 1},
        {60, 30, true, 9, true, 2},        {inf, 30, true, 7, false, 7},   {nan, 30, true, 7, false, 7},
        {1e300, 30, true, 7, false, 99999}, {1e300, 1e-300, false, 3, false, 100000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxHeight);
        ScheduleTableObject table;
        table.setMaxHeight(c.maxHeight);
        table.setTextHeight(c.textHeight);
        table.setShowHeader(c.header);
        EXPECT_EQ(table.buildRowsPerCol(c.rows, c.grouped), c.expected);
    }
}

TEST_F(ScheduleTableObjectTest, ALiveTableLaysItsCellsOut)
{
    build(result(5));
    // One flow column of 5 rows and 3 columns: 1 outline, 1 header band, 5 zebra bands, 6 row
    // rules, 2 column rules, 3 header cells and 15 body cells make 33.
    EXPECT_EQ(table->childrenLink().size(), 33);
    const auto *outline = child<RectangleObject>(table, 0);
    ASSERT_NE(outline, nullptr);
    // Six rows of 60, the header plus five data rows.
    EXPECT_DOUBLE_EQ(outline->corner2().y - outline->corner1().y, 360.0);
    EXPECT_DOUBLE_EQ(outline->appearance().strokeWidth.value(), 3.0);
    const ScheduleTableObject::LiveLayout map = ScheduleTableObject::liveLayout(1, 5, 3);
    EXPECT_EQ(child<TextObject>(table, map.headerCellStart)->richText().contains(">A<"), true);
    // Body cells run row by row, so row 4, column 2 lies 4*3+2 past the start, which is the last
    // child.
    EXPECT_TRUE(child<TextObject>(table, map.bodyCellStart + 4 * 3 + 2)->richText().contains("r4c2"));
    EXPECT_EQ(table->shownFlowColumns(), 1);

    // Zebra: the second and fourth data row, counting data rows only.
    ScheduleTableResult striped = result(5);
    // With slot 2 a subtotal, slots 0, 1, 3 and 4 are data rows one to four, so the bands fall on
    // slots 1 and 4. The subtotal gets none and does not advance the count. Bands that are off
    // stay in the child list with zero fill opacity, which keeps the indices fixed.
    striped.rows[2].kind = Kind::Subtotal;
    table->setZebra(true);
    table->applyLiveResult(striped);
    QList<bool> banded;
    for (int slot = 0; slot < 5; ++slot)
        banded.append(child<RectangleObject>(table, map.zebraStart + slot)->appearance().fillOpacity.value() > 0.0);
    EXPECT_EQ(banded, (QList<bool>{false, true, false, false, true}));
}

// A refresh outside a transaction rewrites the child texts yet adds no undo entry and does not
// mark the document modified. Undo suppression must be back to its earlier state afterwards, or
// later edits would go unrecorded.
TEST_F(ScheduleTableObjectTest, RefreshesOutsideStepsLeaveUndoAndModifiedAlone)
{
    build(result(2));
    const QStringList undo = doc.undoStackNames();
    ScheduleTableResult changed = result(2);
    changed.rows[1].cells[0].text = QStringLiteral("changed");
    table->applyLiveResult(changed);
    const ScheduleTableObject::LiveLayout map = ScheduleTableObject::liveLayout(1, 2, 3);
    EXPECT_TRUE(child<TextObject>(table, map.bodyCellStart + 3)->richText().contains("changed"));
    EXPECT_FALSE(table->isOutOfDate());
    EXPECT_EQ(doc.undoStackNames(), undo);
    EXPECT_FALSE(doc.isModified());
    EXPECT_FALSE(doc.isUndoSuppressed()) << "the previous state comes back";
}

TEST_F(ScheduleTableObjectTest, ATableThatNoLongerFitsTurnsStaleWithItsMarkerDrawnFirst)
{
    build(result(2));
    const QStringList undo = doc.undoStackNames();
    const ScheduleTableObject::LiveLayout map = ScheduleTableObject::liveLayout(1, 2, 3);
    const QString before = child<TextObject>(table, map.bodyCellStart)->richText();
    int announced = 0;
    QObject::connect(table, &ScheduleTableObject::outOfDateChanged, [&] {
        ++announced;
        // Whoever redraws on the signal sees the marker already.
        EXPECT_EQ(child<RectangleObject>(table, 0)->appearance().strokeColor.value(), int(0xFFDC2D2Du));
        EXPECT_EQ(child<RectangleObject>(table, 0)->appearance().strokeStyle.value(), 1);
    });
    // The built grid is 2 rows by columns a, b, c. Each case breaks one part of that match: too
    // many rows, the same number of columns with a different key, or too few columns.
    const struct
    {
        const char *name;
        ScheduleTableResult next;
    } cases[] = {
        {"one more row", result(3)},
        {"another key", result(2, {"a", "x", "c"})},
        {"one column less", result(2, {"a", "b"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        announced = 0;
        table->setOutOfDate(false);
        // Clearing the state can signal too, so the counter restarts here and counts only what
        // applyLiveResult emits.
        announced = 0;
        table->applyLiveResult(c.next);
        EXPECT_TRUE(table->isOutOfDate());
        EXPECT_EQ(announced, 1);
        EXPECT_EQ(child<TextObject>(table, map.bodyCellStart)->richText(), before) << "texts stay";
        // A rejected result does not replace the rows held, so texts and rows still describe the
        // same older data.
        EXPECT_EQ(table->liveRows().size(), 2);
    }
    EXPECT_EQ(doc.undoStackNames(), undo);
    EXPECT_FALSE(doc.isModified());

    // Losing a row still fits the slotRows but no longer matches them.
    table->setOutOfDate(false);
    // Unlike the cases above, this result is written to the children: row 1 has no data, so its
    // first cell, 3 past the body start, becomes empty while the table still turns stale.
    table->applyLiveResult(result(1));
    EXPECT_TRUE(table->isOutOfDate());
    EXPECT_TRUE(child<TextObject>(table, map.bodyCellStart + 3)->richText().isEmpty()) << "the last slot blank";
}

TEST_F(ScheduleTableObjectTest, FewerFlowColumnsThanBuiltHideTheRest)
{
    // The limit must be set before build(), since the number of flow columns is fixed there: 12
    // rows at 5 per column need 3.
    table->setMaxHeight(400);  // 5 slotRows per flow column
    build(result(12));
    EXPECT_EQ(table->builtFlowCols(), 3);
    const double third = child<RectangleObject>(table, 2)->location().x;
    EXPECT_GT(third, 0.0);
    // Eight rows still pack at 5 per column, as 5 and 3, so the table stays current. The third
    // column's shapes remain as children and are made invisible instead of being removed.
    table->applyLiveResult(result(8));
    EXPECT_FALSE(table->isOutOfDate());
    EXPECT_EQ(table->shownFlowColumns(), 2);
    EXPECT_DOUBLE_EQ(child<RectangleObject>(table, 2)->appearance().fillOpacity.value(), 0.0);
}

// Unreadable JSON, a root that is not an object or headers that are not an array give an empty
// grid. Inside a readable grid, a wrong-typed text becomes empty, a wrong-typed width becomes 0
// and a row that is not an array becomes an empty row, so positions are kept. Rows and widths are
// neither padded nor cut to the header count, so code indexing them by column must check their
// length.
TEST_F(ScheduleTableObjectTest, StoredGridsReadLeniently)
{
    const struct
    {
        const char *json;
        QStringList headers;
        QList<QStringList> rows;
        QList<double> widths;
    } cases[] = {
        {"", {}, {}, {}},
        {"not json", {}, {}, {}},
        {"[1,2]", {}, {}, {}},
        {R"({"headers":"A"})", {}, {}, {}},
        {R"({"headers":["A",3],"rows":[["1"],"x",[2,"b","c"]],"widths":[10,"w",null]})",
         {"A", ""}, {{"1"}, {}, {"", "b", "c"}}, {10, 0, 0}},
        {R"({"headers":["A","B"],"rows":[["1","2"],["3","4"],["5","6"]],"widths":[0,0]})",
         {"A", "B"}, {{"1", "2"}, {"3", "4"}, {"5", "6"}}, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        ScheduleTableObject grid;
        grid.setScheduleTableGrid(QString::fromUtf8(c.json));
        EXPECT_EQ(grid.headers(), c.headers);
        EXPECT_EQ(grid.bodyRows(), c.rows);
        EXPECT_EQ(grid.columnPxWidths(), c.widths);
        EXPECT_EQ(grid.columnCount(), c.headers.size());
    }
    auto *snapshot = doc.addObject<ScheduleTableObject>();
    snapshot->setScheduleTableGrid(QStringLiteral("{oops"));
    snapshot->buildChildren(&doc);
    EXPECT_EQ(snapshot->childrenLink().size(), 0);
}

// The list comparison fixes the order as well as the label and attribute name of each row, so
// adding, moving or renaming one fails here.
TEST_F(ScheduleTableObjectTest, TheAttributesPanelOffersTwelveRows)
{
    QStringList labels;
    for (const EditableAttribute &row : table->editableAttributes())
        labels.append(row.label + QLatin1Char('=') + row.attribute->name());
    EXPECT_EQ(labels, (QStringList{"Text Height=TextHeight", "Font=FontFamily", "Text Colour=TextColor",
                                   "Line Colour=LineColor", "Line Thickness=LineWidth", "Fill Colour=BackgroundColor",
                                   "Header Shading=HeaderBackground", "Show Header=ShowHeader", "Row Lines=RowLines",
                                   "Zebra Striping=Zebra", "Zebra Colour=ZebraColor", "Max Height=MaxHeight"}));
    // build() is not called in this test, so the transaction opened by SetUp is closed here.
    doc.commitTransaction();
}

} // namespace
