// vro.ops.paperwork.schedule_table and vro.ScheduleTable through real script
// runs: refusals before any change, rows and totals as the schedule engine
// evaluates the same definition, CSV that Python's csv module reads back
// unchanged, and a handle that outlives its table.
#include "InspectFixture.h"

#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "scene/data/paperwork/ScheduleCsv.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleQuery.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/paperwork/ScheduleTableResult.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/LightingDevice.h"

#include <QFile>
#include <QTemporaryDir>

using namespace inspecttest;

namespace {

// A plan holding three lighting devices, plus the Python prelude that lets a script refer to them.
// A test builds its own Rig, so the tables and undo entries of one test never reach another.
struct Rig : Plan
{
    Rig()
    {
        begin();
        // The creation order 3, 1, 2 differs from channel order, so a table that ignored its sort
        // would show it. The watts add up to 575 + 750 + 575 = 1900, the total expected further
        // down. The first purpose holds a comma, double quotes and a newline, the characters that
        // force quoting in CSV.
        const struct
        {
            int channel;
            double watts;
            const char *purpose;
        } rows[] = {{3, 575.0, "wash, \"warm\"\nfront"}, {1, 750.0, "key"}, {2, 575.0, "back"}};
        for (const auto &row : rows) {
            auto *f = doc.addObject<LightingDevice>();
            f->applySchema(equipmentSeedCatalog().resolvedSchema(QStringLiteral("Lighting Device")));
            setStored<AttributeInt>(f, "channel", row.channel);
            setStored<AttributeFloat>(f, "wattage", row.watts);
            setStored<AttributeString>(f, "purpose", QString::fromUtf8(row.purpose));
            // The id text goes unquoted into a Python list literal, so it has to be a valid Python
            // expression as it stands.
            fixtures << id(f);
        }
        end();
        // The closing newline matters: tests append their script text directly, and without it
        // their first statement would run into the assignment to P.
        names = QStringLiteral("FIXTURES = [%1]\nP = vro.ops.paperwork\n").arg(fixtures.join(QStringLiteral(", ")));
    }
    QStringList fixtures;
    QString names;
};

// Bad arguments must raise the listed exception type with the listed message. The cases walk
// through the arguments in turn: preset, source, columns, align, sort and place.
TEST(ScheduleTableBindings, RefusalsComeBeforeAnyChange)
{
    Rig r;
    // An empty source and one with two keys share the "exactly one of" message, while a single
    // unknown key gets "one of". The align values of 10 ** 30 and its negative fit no 64-bit
    // integer, yet must give the ordinary range message and not an overflow error. In the last
    // case the tuple (1,) is the second positional argument, the table's place.
    const Plan::Refusal cases[] = {
        {"ValueError", "preset must be 'instrument_schedule' or 'equipment_summary'", "P.schedule_table(['a'], preset='x')"},
        {"TypeError", "source must be a dict, e.g. {'class': 'Lighting-Moving Light'}", "P.schedule_table(['a'], source=5)"},
        {"ValueError", "source must name exactly one of 'type', 'layer', 'class', 'department' or 'ids'",
         "P.schedule_table(['a'], source={})"},
        {"ValueError", "source must name exactly one of 'type', 'layer', 'class', 'department' or 'ids'",
         "P.schedule_table(['a'], source={'layer': 'A', 'class': 'B'})"},
        {"ValueError", "source must name one of 'type', 'layer', 'class', 'department' or 'ids'",
         "P.schedule_table(['a'], source={'name': 'A'})"},
        {"TypeError", "columns must be a list of attribute keys or column dicts", "P.schedule_table('Channel')"},
        {"TypeError", "each schedule column is an attribute key or a dict {field, ...}", "P.schedule_table([5])"},
        {"ValueError", "a schedule column key cannot be empty", "P.schedule_table([''])"},
        {"ValueError", "each schedule column dict needs a 'field', 'format', 'count' or 'sum'",
         "P.schedule_table([{'header': 'H'}])"},
        {"ValueError", "align must be 0 (auto), 1 (left), 2 (centre) or 3 (right)",
         "P.schedule_table([{'field': 'a', 'align': 4}])"},
        {"ValueError", "align must be 0 (auto), 1 (left), 2 (centre) or 3 (right)",
         "P.schedule_table([{'field': 'a', 'align': 10 ** 30}])"},
        {"ValueError", "align must be 0 (auto), 1 (left), 2 (centre) or 3 (right)",
         "P.schedule_table([{'field': 'a', 'align': -10 ** 30}])"},
        {"ValueError", "align must be 'auto', 'left', 'center' or 'right'",
         "P.schedule_table([{'field': 'a', 'align': 'middle'}])"},
        {"ValueError", "sort must be 'asc', 'desc', 'none' or 1 / -1 / 0", "P.schedule_table([{'field': 'a', 'sort': 'up-ish'}])"},
        {"TypeError", "sort must be a list of column identifiers", "P.schedule_table(['Channel'], sort='Channel')"},
        {"TypeError", "each sort entry is a column identifier, a dict or a tuple", "P.schedule_table(['Channel'], sort=[5])"},
        {"ValueError", "sort names a column not in the table: Unit", "P.schedule_table(['Channel'], sort=['Unit'])"},
        {"ValueError", "schedule_table needs at least one column", "P.schedule_table([])"},
        {"ValueError", "schedule_table needs columns= (or a preset= that supplies them)", "P.schedule_table()"},
        {"ValueError", "expected (x, y) or (x, y, z)", "P.schedule_table(['Channel'], (1,))"},
    };
    r.expectRefused(r.names, cases);
}

// Checks one table from three sides: the values the script reads from the handle, the file as
// Python's csv module parses it, and the bytes the engine produces for the same definition.
TEST(ScheduleTableBindings, RowsTotalsAndCsvAgreeWithTheEngine)
{
    Rig r;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("schedule.csv"));
    // Counted after the Rig is built, so that the difference later is due to the script run alone.
    const int steps = r.doc.undoStackNames().size();
    // The call to arg() binds tighter than the +, so only the literal's %1 and %2 are filled in,
    // not the prelude. Sorting on the header Ch turns 3, 1, 2 into 1, 2, 3, which puts the 750 W
    // device in row 0 and the quoted purpose in row 2. The csv filter keeps lines whose first cell
    // is a channel, leaving out any other line such as totals. The unfinished filter 'channel =='
    // still yields a table, with no rows and an error text, and raises nothing.
    const ScriptResult result = r.run(r.names + QStringLiteral(R"PY(
import csv
t = P.schedule_table([{'field': 'channel', 'header': 'Ch'}, {'field': 'purpose', 'header': 'Purpose'},
                      {'field': 'wattage', 'header': 'W', 'sum': True}],
                     (0, 0), source={'ids': FIXTURES}, summarise=False, sort=[('Ch', 'asc')])
assert type(t) is vro.ScheduleTable and t.exists and t.error is None
assert not hasattr(vro.ops.paperwork, 'ScheduleTable')
rows = t.rows
# Detail cells hold the engine's texts; sums are numbers.
assert [row['Ch'] for row in rows] == ['1', '2', '3'], rows
assert rows[2]['Purpose'] == 'wash, "warm"\nfront', rows
assert rows[0]['W'] == '750', rows
assert t.totals == {'W': 1900.0} and isinstance(t.totals['W'], float), t.totals
assert t.size['width'] > 0 and t.size['height'] > 0 and isinstance(t.size['flow_columns'], int)
assert not t.out_of_date
t.to_csv('%1')
with open('%1', newline='', encoding='utf-8') as f:
    read = list(csv.reader(f))
assert read[0] == ['Ch', 'Purpose', 'W'], read
data = [line for line in read[1:] if line and line[0] in ('1', '2', '3')]
assert [line[1] for line in data] == ['key', 'back', 'wash, "warm"\nfront'], read
raises(RuntimeError, "could not open CSV file for writing: %2/none/x.csv", lambda: t.to_csv('%2/none/x.csv'))
# A device that accepts the open but not the bytes (a full disk) is a failure too.
raises(RuntimeError, "could not open CSV file for writing: /dev/full", lambda: t.to_csv('/dev/full'))
bad = P.schedule_table(['channel'], source={'ids': FIXTURES}, filter='channel ==')
assert bad.rows == [] and isinstance(bad.error, str) and bad.error
)PY").arg(path, dir.path()));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    // The script makes two tables, t and bad, but the whole run adds a single undo entry.
    EXPECT_EQ(r.doc.undoStackNames().size(), steps + 1);

    // The same definition through the engine writes the same file.
    ScheduleObject *definition = nullptr;
    // The table named bad is in the document too, so the search keeps the first definition it
    // finds. The check for three columns confirms that it is t's, since bad has only one.
    for (const auto &object : r.doc.objects())
        if (auto *table = qobject_cast<ScheduleTableObject *>(object.get()); table && !definition)
            definition = qobject_cast<ScheduleObject *>(table->scheduleLink().linkedObject());
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->tableColumnList().size(), 3);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so this compares raw bytes, line endings included.
    EXPECT_EQ(written.readAll(), ScheduleCsv::write(ScheduleQuery::evaluateTable(definition, &r.doc), {}));
}

// What a column list and a sort list leave in the definition's first column.
TEST(ScheduleTableBindings, ColumnsAndSortsAreStoredAsRead)
{
    // The columns and sort members are Python source pasted into the call; direction and align are
    // the stored values expected. Huge integers count by sign, so 10 ** 30 gives 1, and True
    // counts as 1. A sort list overrides the column's own setting: 'asc' followed by -10 ** 40
    // ends as -1, and a dir of 0 ends as 0. Column names match in any case, and a dict entry with
    // the unmatched header 'x' is still found through its field.
    const struct
    {
        const char *columns;
        const char *sort;
        int direction;
        int align;
    } cases[] = {
        {"[{'field': 'channel', 'sort': 10 ** 30}]", "None", 1, 0},
        {"[{'field': 'channel', 'sort': -10 ** 30}]", "None", -1, 0},
        {"[{'field': 'channel', 'sort': True, 'align': True}]", "None", 1, 1},
        {"[{'field': 'channel', 'sort': 'DOWN', 'align': 3}]", "None", -1, 3},
        {"[{'field': 'channel', 'align': 'CENTRE'}]", "[('Channel', 10 ** 40)]", 1, 2},
        {"[{'field': 'channel', 'sort': 'asc'}]", "[{'field': 'CHANNEL', 'dir': -10 ** 40}]", -1, 0},
        {"[{'field': 'channel', 'sort': 'asc'}]", "({'header': 'x', 'field': 'channel', 'dir': 0},)", 0, 0},
        // Iterable through __getitem__ alone, as Python allows.
        {"Indexed(['channel'])", "Indexed([('channel', 'desc')])", -1, 0},
    };
    for (const auto &c : cases) {
        Rig r;
        // Indexed has neither __iter__ nor __len__. Python then iterates by calling __getitem__
        // with 0, 1 and so on until the inner list raises IndexError.
        const ScriptResult result = r.run(r.names + QStringLiteral(R"PY(
class Indexed:
    def __init__(self, items): self.items = items
    def __getitem__(self, i): return self.items[i]
P.schedule_table(%1, source={'ids': FIXTURES}, sort=%2)
)PY").arg(QLatin1String(c.columns), QLatin1String(c.sort)));
        ASSERT_TRUE(result.ok) << c.columns << " " << c.sort << "\n" << result.error.toStdString();
        // The Rig is new for each case and the script makes one table, so there is a single
        // schedule to find and the loop needs no early exit.
        ScheduleObject *definition = nullptr;
        for (const auto &object : r.doc.objects())
            if (auto *found = qobject_cast<ScheduleObject *>(object.get()))
                definition = found;
        ASSERT_TRUE(definition) << c.columns;
        const QList<ScheduleTableColumn> columns = definition->tableColumnList();
        ASSERT_EQ(columns.size(), 1) << c.columns;
        EXPECT_EQ(columns[0].sort, c.direction) << c.columns << " " << c.sort;
        EXPECT_EQ(columns[0].align, c.align) << c.columns << " " << c.sort;
    }
}

// The handle is parked on the builtins module, which lets a second run reach it after the table
// has gone.
TEST(ScheduleTableBindings, AHandleOutlivesItsTable)
{
    Rig r;
    const ScriptResult made = r.run(r.names + "import builtins\n"
                                              "builtins.kept = P.schedule_table(['channel'], source={'ids': FIXTURES})\n");
    ASSERT_TRUE(made.ok) << made.error.toStdString();
    // Undoing one step is enough, because a run's changes form one undo entry.
    r.doc.undo();
    // On the stale handle, exists and id still answer while rows raises. The final del keeps the
    // handle from lingering in builtins for later runs.
    const ScriptResult after = r.run(QStringLiteral(R"PY(
import builtins
t = builtins.kept
assert t.exists is False and isinstance(t.id, str)
raises(RuntimeError, 'the schedule table no longer exists (deleted or undone)', lambda: t.rows)
del builtins.kept
)PY"));
    EXPECT_TRUE(after.ok) << after.error.toStdString();
}

// Without `at`, a table made on a sheet goes where the panel's "Insert on
// sheet" puts it, clear of a viewport over its usual spot; where nothing
// holds it the call raises and leaves neither table nor schedule behind; an
// `at` given is kept.
TEST(ScheduleTableBindings, OnASheetATableWithoutAPlaceGoesClearOfWhatTheSheetShows)
{
    struct Case
    {
        const char *name;
        // The crop is 10000 mm wide, so a scale of 50 draws it 200 mm wide, from -70 to 130 in x
        // around 30. A scale of 5 draws it 2000 mm wide.
        double scale; // of a 10 m crop centred on the table's usual spot
        const char *at;
        bool placed;
        // Read only when placed is true; the case that places nothing leaves the loop before the
        // overlap check.
        bool clear;
    };
    const Case cases[] = {
        {"a viewport over its spot", 50.0, "", true, true},
        {"a viewport over the whole paper", 5.0, "", false, false},
        {"an explicit place over the viewport", 50.0, ", at=(30, -30)", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        const ScriptResult framed = r.run(
            r.names + QStringLiteral("P.create_viewport(crop=((-5000, -5000), (5000, 5000)), sheet='Sheet 1', "
                                     "scale=%1, at=(30, -30))\n")
                          .arg(c.scale));
        ASSERT_TRUE(framed.ok) << framed.error.toStdString();
        // Taken after the viewport exists, so the later comparison covers just the schedule_table
        // call.
        const size_t objectsBefore = r.doc.objects().size();
        // The script catches the ValueError itself, so the run succeeds whether or not the table
        // fits, and anything left behind is down to the call and not to a failed run. Another
        // exception type or message would fail the run. Whether a table was placed is decided by
        // the counts below.
        const ScriptResult made = r.run(
            r.names + QStringLiteral("with doc.on_canvas('Sheet 1'):\n"
                                     "    try:\n"
                                     "        P.schedule_table(['channel'], source={'ids': FIXTURES}%1)\n"
                                     "    except ValueError as e:\n"
                                     "        assert 'does not fit on this sheet' in str(e), str(e)\n")
                          .arg(QString::fromLatin1(c.at)));
        ASSERT_TRUE(made.ok) << made.error.toStdString();
        QList<ScheduleTableObject *> tables;
        QList<Viewport *> viewports;
        int schedules = 0;
        for (const auto &object : r.doc.objects()) {
            if (auto *t = qobject_cast<ScheduleTableObject *>(object.get()))
                tables << t;
            if (auto *v = qobject_cast<Viewport *>(object.get()))
                viewports << v;
            schedules += qobject_cast<ScheduleObject *>(object.get()) ? 1 : 0;
        }
        // These two counts must hold before first() is called on either list.
        ASSERT_EQ(viewports.size(), 1);
        ASSERT_EQ(tables.size(), c.placed ? 1 : 0);
        EXPECT_EQ(schedules, c.placed ? 1 : 0);
        if (!c.placed) {
            // Nor any of the table's cells.
            EXPECT_EQ(r.doc.objects().size(), objectsBefore);
            continue;
        }
        const QRectF table = tables.first()->worldBounds().normalized();
        // Rectangles that only share an edge do not intersect in Qt, so a table flush against the
        // viewport counts as clear. With an explicit place the overlap is expected to remain.
        EXPECT_EQ(!table.intersects(viewports.first()->worldBounds().normalized()), c.clear)
            << table.x() << "," << table.y() << " " << table.width() << "x" << table.height();
    }
}

} // namespace
