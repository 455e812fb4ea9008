/*
 * Checks the grids computed for schedules and the tables drawn from them, on a document filled
 * with lighting fixtures. A test adds fixtures and a schedule in set-up steps, then reads the
 * grid's headers, rows and widths, or makes a table and looks it up by id. A live table follows
 * its schedule and can be updated, while a static one holds a grid of its own. Changes run through
 * expectStep(), which gets the name of the undo step they should leave, or nullptr where none
 * should appear. Fixture order matters, since listed rows without a sort, and tied ones, are
 * expected in that order.
 */
#include "ops/ScheduleOps.h"

#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleQuery.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/rig/EquipmentObject.h"

#include "tests/ops/OpsTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

class ScheduleOpsTest : public OpsTest
{
protected:
    // Fixtures with a purpose and a unit number, in this insertion order.
    void addFixtures(const QList<QPair<QString, QString>> &purposeAndUnit)
    {
        setUpStep([&] {
            for (const auto &[purpose, unit] : purposeAndUnit) {
                LightingDevice *fixture = makeFixture(&doc);
                // The name matches the type makeSchedule() asks for, and is what the @type column
                // is expected to print.
                fixture->objectTypeLink().setLink(ensureEquipmentObjectType(&doc, QStringLiteral("Lighting Device")));
                setText(fixture, "purpose", purpose);
                setText(fixture, "unitNumber", unit);
                fixture->setLabel(purpose + QLatin1Char('-') + unit);
            }
        });
    }

    // A fatal assertion leaves just the function it stands in, so a missing attribute, or one that
    // is no string, fails here before the null pointer is used, while the calling loop goes on.
    static void setText(DocumentObject *object, const char *name, const QString &value)
    {
        auto *attribute = dynamic_cast<AttributeString *>(object->attributeByName(QLatin1String(name)));
        ASSERT_NE(attribute, nullptr) << name;
        attribute->setValue(value);
    }

    // Row mode 0 groups equal rows and adds a Count column; 1 gives a row per object. The schedule
    // gets a set-up step of its own, closed before the pointer is returned.
    ScheduleObject *makeSchedule(const QList<ScheduleTableColumn> &columns, int rowMode)
    {
        ScheduleObject *schedule = nullptr;
        setUpStep([&] {
            schedule = doc.addObject<ScheduleObject>();
            schedule->setScheduleObjectType(QStringLiteral("Lighting Device"));
            schedule->setTableColumnList(columns);
            schedule->setRowMode(rowMode);
        });
        return schedule;
    }

    // The sign of sort gives the direction: positive ascending, negative descending, 0 for a
    // column that is not sorted by. Filter, format and aggregate keep their defaults.
    static ScheduleTableColumn column(const QString &key, qint32 sort = 0, double width = 0.0)
    {
        ScheduleTableColumn c;
        c.key = key;
        c.sort = sort;
        c.width = width;
        return c;
    }

    struct Grid
    {
        bool ok = false;
        QList<QString> headers;
        QList<QList<QString>> rows;
        QList<double> widths;
    };

    // Keeps the return value in ok, so that a refused schedule can be told from one that matches
    // nothing: neither has rows, but the second is ok and still has headers.
    Grid gridOf(const ScheduleObject *schedule)
    {
        Grid grid;
        grid.ok = Ops::scheduleGrid(schedule, &doc, grid.headers, grid.rows, grid.widths);
        return grid;
    }
};

// A column with a format but no key. The grids below expect a blank header and blank cells for it,
// yet it keeps its place, so that headers, cells and widths stay aligned by index.
ScheduleTableColumn formatOnly()
{
    ScheduleTableColumn c;
    c.format = QStringLiteral("{purpose}");
    return c;
}

} // namespace

TEST_F(ScheduleOpsTest, GridsGroupOrListTheMatchingObjects)
{
    addFixtures({{"Wash", "3"}, {"Spot", "1"}, {"Wash", "7"}});
    // Equipment that is no lighting device: it must add no row and raise no count.
    setUpStep([&] { doc.addObject<EquipmentObject>(); });
    struct Case
    {
        const char *name;
        QList<ScheduleTableColumn> columns;
        int rowMode;
        QList<QString> headers;
        QList<QList<QString>> rows;
        QList<double> widths;
    };
    // In the grouped case the two Wash fixtures fold into one row with count 2, and Spot comes
    // before Wash although it was added later. In the last case unitNumber is the first column
    // with a sort, so the rows run 7, 3, 1; sorting by @name instead would start with Spot-1.
    const Case cases[] = {
        {"grouped with an empty-key column between keyed ones",
         {column("purpose", 0, 25), formatOnly(), column("@type", 0, 40)},
         0,
         {"Purpose", "", "Object Type", "Count"},
         {{"Spot", "", "Lighting Device", "1"}, {"Wash", "", "Lighting Device", "2"}},
         {25, 0, 40, 0}},
        {"one row per object in document order",
         {column("@name"), formatOnly(), column("unitNumber")},
         1,
         {"Name", "", "Unit Number"},
         {{"Wash-3", "", "3"}, {"Spot-1", "", "1"}, {"Wash-7", "", "7"}},
         {0, 0, 0}},
        {"first sorting column decides, descending",
         {column("purpose"), column("unitNumber", -1), column("@name", 1)},
         1,
         {"Purpose", "Unit Number", "Name"},
         {{"Wash", "7", "Wash-7"}, {"Wash", "3", "Wash-3"}, {"Spot", "1", "Spot-1"}},
         {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Grid grid = gridOf(makeSchedule(c.columns, c.rowMode));
        EXPECT_TRUE(grid.ok);
        EXPECT_EQ(grid.headers, c.headers);
        EXPECT_EQ(grid.rows, c.rows);
        EXPECT_EQ(grid.widths, c.widths);
    }
}

TEST_F(ScheduleOpsTest, SortColumnsCompareNumbersByValue)
{
    // Compared as text, 10 would come before 9. B and D share the value 9, which shows what
    // happens to ties.
    addFixtures({{"A", "10"}, {"B", "9"}, {"C", "9.5"}, {"D", "9"}});
    Grid grid = gridOf(makeSchedule({column("unitNumber", 1), column("purpose")}, 1));
    EXPECT_EQ(grid.rows, (QList<QList<QString>>{{"9", "B"}, {"9", "D"}, {"9.5", "C"}, {"10", "A"}}))
        << "equal cells keep the document order";
    grid = gridOf(makeSchedule({column("unitNumber", 5), column("purpose")}, 0));
    EXPECT_EQ(grid.rows.front(), (QList<QString>{"9", "B", "1"})) << "any positive sort value sorts ascending";
    EXPECT_EQ(grid.rows.back(), (QList<QString>{"10", "A", "1"}));
}

TEST_F(ScheduleOpsTest, ANumberMeetsATextAsText)
{
    // "12 mm" is not a number, so the pair is compared as text and '1' puts it before "9". By
    // value, or left in document order, 9 would come first.
    addFixtures({{"A", "9"}, {"B", "12 mm"}});
    const Grid grid = gridOf(makeSchedule({column("unitNumber", 1)}, 1));
    EXPECT_EQ(grid.rows, (QList<QList<QString>>{{"12 mm"}, {"9"}}));
}

TEST_F(ScheduleOpsTest, ColumnFiltersNarrowTheGrid)
{
    addFixtures({{"Wash", "3"}, {"Spot", "1"}, {"Wash", "7"}});
    ScheduleTableColumn purpose = column("purpose");
    purpose.filterOp = QStringLiteral("equals");
    // Written in lower case on purpose: "equals" is expected to match "Wash" regardless of case.
    // The unitNumber column has no filter and so drops nothing.
    purpose.filterValue = QStringLiteral("wash");
    const Grid grid = gridOf(makeSchedule({purpose, column("unitNumber")}, 1));
    EXPECT_EQ(grid.rows, (QList<QList<QString>>{{"Wash", "3"}, {"Wash", "7"}}));
}

TEST_F(ScheduleOpsTest, RefusedGridsEmptyTheirOutputs)
{
    ScheduleObject *noColumns = makeSchedule({}, 0);
    // An aggregate with no key has nothing to work on, which refuses the whole grid rather than
    // leaving one column blank.
    ScheduleObject *sumWithoutKey = makeSchedule({[] {
        ScheduleTableColumn c;
        c.agg = 2;
        return c;
    }()}, 0);
    // The casts give the list a single element type; a bare nullptr beside ScheduleObject pointers
    // would not let it be deduced.
    for (const ScheduleObject *schedule : {static_cast<const ScheduleObject *>(nullptr),
                                           static_cast<const ScheduleObject *>(noColumns), 
                                           static_cast<const ScheduleObject *>(sumWithoutKey)}) {
        // Filled beforehand, so that a refusal which merely leaves its outputs alone fails the
        // test.
        QList<QString> headers{"stale"};
        QList<QList<QString>> rows{{"stale"}};
        QList<double> widths{1};
        EXPECT_FALSE(Ops::scheduleGrid(schedule, &doc, headers, rows, widths));
        EXPECT_TRUE(headers.isEmpty() && rows.isEmpty() && widths.isEmpty());
    }
    // This test adds no fixtures, so the schedule is valid but matches nothing.
    const Grid empty = gridOf(makeSchedule({column("purpose")}, 0));
    EXPECT_TRUE(empty.ok) << "no matching objects is still a grid";
    // Without candidates no attribute offers a label, so the key stands.
    EXPECT_EQ(empty.headers, (QList<QString>{"purpose", "Count"}));
    EXPECT_TRUE(empty.rows.isEmpty());
}

TEST_F(ScheduleOpsTest, StaticTablesHoldTheirGrid)
{
    UniqueId tableId;
    Ops::ScheduleTableSize size;
    expectStep("Insert Schedule Table", [&] {
        // The second row is one cell short. It is stored as given, without padding, while the
        // drawn table still counts as two rows by two columns.
        ScheduleTableObject *table = Ops::createScheduleTableFromGrid(&doc, {"A", "B"}, {{"1", "x"}, {"2"}}, {0, 50}, {100, 200});
        ASSERT_NE(table, nullptr);
        tableId = table->id();
        // The size of the layout just made; a table brought back by redo
        // has not been laid out.
        size = Ops::scheduleTableSize(table);
    });
    auto *table = byId<ScheduleTableObject>(tableId);
    EXPECT_FALSE(table->isLive());
    EXPECT_EQ(table->scheduleTableGrid(),
              QStringLiteral("{\"headers\":[\"A\",\"B\"],\"rows\":[[\"1\",\"x\"],[\"2\"]],\"widths\":[0,50]}"));
    expectVec(table->location(), {100, 200, 0});
    EXPECT_EQ(table->childrenLink().size(), ScheduleTableObject::expectedChildCount(2, 2));
    // The width is the sum of the two columns; the height is three rows of 60, the header and two
    // body rows.
    EXPECT_DOUBLE_EQ(size.width, 300.0 + 200.0);
    EXPECT_DOUBLE_EQ(size.height, 3 * 60.0);
    EXPECT_EQ(size.flowColumns, 1);

    const Ops::ScheduleTableSize none = Ops::scheduleTableSize(nullptr);
    EXPECT_EQ(none.width, 0.0);
    EXPECT_EQ(none.height, 0.0);
    EXPECT_EQ(none.flowColumns, 0);

    expectStep("Insert Schedule Table", [&] {
        tableId = Ops::createScheduleTableFromGrid(&doc, {"Only"}, {}, {}, {0, 0})->id();
    });
    EXPECT_EQ(byId<ScheduleTableObject>(tableId)->childrenLink().size(), 3) << "outline, band and one header";
    // Rows without a header are refused, while a header without rows, just above, makes a table.
    // The infinite position below is refused too, and a refusal leaves no undo step.
    expectStep(nullptr, [&] { EXPECT_EQ(Ops::createScheduleTableFromGrid(&doc, {}, {{"x"}}, {}, {0, 0}), nullptr); });
    expectStep(nullptr, [&] {
        EXPECT_EQ(Ops::createScheduleTableFromGrid(&doc, {"A"}, {}, {}, {std::numeric_limits<double>::infinity(), 0}),
                  nullptr);
    });
}

TEST_F(ScheduleOpsTest, ScheduleTablesAreLiveOrStatic)
{
    addFixtures({{"Wash", "3"}, {"Spot", "1"}});
    ScheduleObject *schedule = makeSchedule({column("purpose"), column("unitNumber")}, 1);
    const UniqueId scheduleId = schedule->id();
    UniqueId liveId, staticId;
    expectStep("Insert Schedule Table",
               [&] { liveId = Ops::createScheduleTable(&doc, schedule, {0, 0}, true)->id(); });
    // The schedule is looked up again by id, not reached through the pointer from before the
    // previous step.
    expectStep("Insert Schedule Table",
               [&] { staticId = Ops::createScheduleTable(&doc, byId<ScheduleObject>(scheduleId), {0, 0}, false)->id(); });
    auto *live = byId<ScheduleTableObject>(liveId);
    EXPECT_TRUE(live->isLive());
    EXPECT_TRUE(live->scheduleTableGrid().isEmpty());
    // A live table stores no grid text, so its shape is read from what was built. The arguments of
    // expectedLiveChildCount() are flow columns, body rows and columns, here 1, 2 and 2.
    EXPECT_EQ(live->builtColCount(), 2);
    EXPECT_EQ(live->builtRowsPerCol(), 2);
    EXPECT_EQ(live->builtFlowCols(), 1);
    EXPECT_EQ(live->childrenLink().size(), ScheduleTableObject::expectedLiveChildCount(1, 2, 2));
    auto *frozen = byId<ScheduleTableObject>(staticId);
    EXPECT_FALSE(frozen->isLive());
    EXPECT_EQ(frozen->bodyRows(), (QList<QStringList>{{"Wash", "3"}, {"Spot", "1"}}));

    ScheduleObject *noColumns = makeSchedule({}, 0);
    // Both kinds refuse alike: no schedule, a schedule without columns, or no document.
    for (bool liveFlag : {true, false}) {
        expectStep(nullptr, [&] { EXPECT_EQ(Ops::createScheduleTable(&doc, nullptr, {0, 0}, liveFlag), nullptr); });
        expectStep(nullptr, [&] { EXPECT_EQ(Ops::createScheduleTable(&doc, noColumns, {0, 0}, liveFlag), nullptr); });
        EXPECT_EQ(Ops::createScheduleTable(nullptr, byId<ScheduleObject>(scheduleId), {0, 0}, liveFlag), nullptr);
    }
}

TEST_F(ScheduleOpsTest, UpdatesRebuildLiveTablesOnly)
{
    addFixtures({{"Wash", "3"}});
    const UniqueId scheduleId = makeSchedule({column("purpose")}, 1)->id();
    UniqueId liveId, staticId;
    setUpStep([&] {
        liveId = Ops::createScheduleTable(&doc, byId<ScheduleObject>(scheduleId), {0, 0}, true)->id();
        staticId = Ops::createScheduleTableFromGrid(&doc, {"A"}, {{"1"}}, {}, {0, 0})->id();
    });
    // Added after the tables were made, so the update has to take the live one from one row to
    // three.
    addFixtures({{"Spot", "4"}, {"Spot", "5"}});
    expectStep("Update Table", [&] { Ops::updateScheduleTable(&doc, byId<ScheduleTableObject>(liveId)); });
    EXPECT_EQ(byId<ScheduleTableObject>(liveId)->builtRowsPerCol(), 3);
    EXPECT_EQ(byId<ScheduleTableObject>(liveId)->childrenLink().size(),
              ScheduleTableObject::expectedLiveChildCount(1, 3, 1));
    expectStep(nullptr, [&] { Ops::updateScheduleTable(&doc, byId<ScheduleTableObject>(staticId)); });
    expectStep(nullptr, [&] { Ops::updateScheduleTable(&doc, nullptr); });

    // Deleting the schedule unlinks the table; undoing the deletion links it again.
    setUpStep([&] { doc.removeObject(scheduleId); });
    expectStep(nullptr, [&] { Ops::updateScheduleTable(&doc, byId<ScheduleTableObject>(liveId)); });
    // This takes back the deletion just because the update before it left no step; otherwise the
    // undo would hit that update instead.
    doc.undo();
    expectStep("Update Table", [&] { Ops::updateScheduleTable(&doc, byId<ScheduleTableObject>(liveId)); });

    const QStringList before = doc.undoStackNames();
    // With a transaction already open, the update must join it: it neither commits it nor adds an
    // "Update Table" step, so the stack grows by "Panel" alone.
    doc.openTransaction("Panel");
    Ops::updateScheduleTable(&doc, byId<ScheduleTableObject>(liveId));
    EXPECT_TRUE(doc.hasActiveTransaction());
    doc.commitTransaction();
    EXPECT_EQ(doc.undoStackNames(), before + QStringList{"Panel"});
}

TEST_F(ScheduleOpsTest, TableColumnsReadLeniently)
{
    ScheduleObject schedule;
    // Text that is no array gives no columns, and a bad entry costs just itself: in "[3,{...}]"
    // the number is skipped and the object kept. A keyless entry is dropped unless something else,
    // here agg, gives it a purpose. A dp of 2.5 or 1e300 fits no integer and falls back to -1; a
    // sort given as a string falls back to 0.
    const struct
    {
        const char *json;
        int columns;
        int dp;
        int sort;
    } cases[] = {
        {"", 0, -1, 0},
        {"{\"key\":\"x\"}", 0, -1, 0},
        {"[{\"key\":\"\"}]", 0, -1, 0},
        {"[{\"key\":\"\",\"agg\":1}]", 1, -1, 0},
        {"[{\"key\":\"purpose\",\"dp\":2.5}]", 1, -1, 0},
        {"[{\"key\":\"x\",\"sort\":\"1\"}]", 1, -1, 0},
        {"[3,{\"key\":\"x\",\"sort\":-1,\"dp\":0}]", 1, 0, -1},
        {"[{\"key\":\"x\",\"dp\":1e300}]", 1, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        // Sets the stored text directly, past setTableColumnList(). The same schedule serves all
        // cases, so a read must not keep columns of the case before.
        schedule.attributeByName("ScheduleTableColumns")->fromVariant(QString::fromUtf8(c.json));
        const QList<ScheduleTableColumn> columns = schedule.tableColumnList();
        ASSERT_EQ(columns.size(), c.columns);
        if (c.columns) {
            EXPECT_EQ(columns.front().dp, c.dp);
            EXPECT_EQ(columns.front().sort, c.sort);
        }
    }
    ScheduleTableColumn plain;
    // Settings at their defaults are left out when written, so a plain column shrinks to its key.
    // Group keys below are written with their empty entry, which is dropped on reading.
    schedule.setTableColumnList({plain});
    EXPECT_EQ(schedule.attributeByName("ScheduleTableColumns")->toVariant().toString(), QStringLiteral("[{\"key\":\"\"}]"));
    schedule.setGroupKeyList({"a", "", "b"});
    EXPECT_EQ(schedule.attributeByName("ScheduleGroupKeys")->toVariant().toString(), QStringLiteral("[\"a\",\"\",\"b\"]"));
    EXPECT_EQ(schedule.groupKeyList(), (QStringList{"a", "b"}));
}

// The children an update replaces belong to the caller's step, and a table
// whose schedule is missing from its file still updates, to an empty table.
TEST_F(ScheduleOpsTest, UpdatesReplaceChildrenInTheCallersStepAndEmptyAnOrphanedTable)
{
    addFixtures({{"Wash", "3"}});
    const UniqueId scheduleId = makeSchedule({column("purpose")}, 1)->id();
    UniqueId liveId;
    setUpStep([&] { liveId = Ops::createScheduleTable(&doc, byId<ScheduleObject>(scheduleId), {0, 0}, true)->id(); });
    // The ids are kept in order, since the undo below must restore these same children and not
    // build similar ones.
    const std::vector<UniqueId> before = byId<ScheduleTableObject>(liveId)->childrenLink().ids();
    addFixtures({{"Spot", "4"}});
    doc.openTransaction("Panel");
    Ops::updateScheduleTable(&doc, byId<ScheduleTableObject>(liveId));
    doc.commitTransaction();
    EXPECT_EQ(byId<ScheduleTableObject>(liveId)->builtRowsPerCol(), 2);
    // Undoes "Panel" alone. The Spot fixture was added in an earlier step and stays, so the old
    // children come from the undo, not from a fresh layout.
    doc.undo();
    EXPECT_EQ(byId<ScheduleTableObject>(liveId)->childrenLink().ids(), before);
    for (const UniqueId &id : before)
        EXPECT_NE(doc.objectById(id), nullptr);
    doc.redo();

    setUpStep([&] {
        // Overwriting the link's text differs from deleting the schedule, which unlinks the table
        // and makes an update do nothing. Here the table must still count as live, or the update
        // below would leave it alone.
        byId<ScheduleTableObject>(liveId)->scheduleLink().fromVariant(UniqueId().toString());
    });
    ASSERT_TRUE(byId<ScheduleTableObject>(liveId)->isLive());
    expectStep("Update Table", [&] { Ops::updateScheduleTable(&doc, byId<ScheduleTableObject>(liveId)); });
    // An empty table has no children at all, not even the outline and header that a table without
    // rows keeps.
    EXPECT_EQ(byId<ScheduleTableObject>(liveId)->childrenLink().size(), 0);
}
