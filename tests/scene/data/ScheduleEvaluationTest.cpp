/*
 * Checks the evaluation of schedules, from reading one field up to finished tables. A test
 * typically hangs lighting devices on two pipes, describes columns, grouping and filters on a
 * ScheduleObject, and compares the rows that ScheduleQuery returns with expected strings. SetUp()
 * opens a transaction and TearDown() commits it, so a test that closes it must open another before
 * it ends. The longer tests compare two ways to the same result: cells with fieldDisplay() and
 * applyOptions(), sorted rows with a stable sort, and the incremental candidate set with a fresh
 * selection.
 */
#include "scene/data/paperwork/ScheduleQuery.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/FieldResolver.h"
#include "scene/data/paperwork/ScheduleExpr.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/SchedulePresets.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "tests/scene/data/RigTestFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>

using namespace VRO;

namespace {

// One lighting device as a brace list, so the order of the members matters. An empty host leaves
// the device unhung.
struct Fixture
{
    const char *host;
    const char *unit;
    const char *purpose;
    int channel;
    int universe;
    int address;
    double wattage;
};

// The document owns the objects; type and pipes are plain pointers into it and are valid as long
// as the document keeps those objects.
class ScheduleEvaluationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDocumentTypes();
        doc.openTransaction("Setup");
        // The type has to exist before a device is made, since fixture() takes the schema from it.
        type = ensureEquipmentObjectType(&doc, QStringLiteral("Lighting Device"));
        // The order fixes the indices that fixture() uses: pipes[0] is 1st Electric and pipes[1]
        // is 2nd Electric.
        for (const char *name : {"1st Electric", "2nd Electric"}) {
            auto *pipe = doc.addObject<RectangleObject>();
            pipe->setLabel(QString::fromUtf8(name));
            pipes.append(pipe);
        }
    }
    void TearDown() override { doc.commitTransaction(); }

    // Returns a device whose label is purpose plus unit, such as Spot1, by which tests recognise
    // it. The schema goes on before the values, because set() fails for an attribute that does not
    // exist.
    LightingDevice *fixture(const Fixture &f)
    {
        auto *device = doc.addObject<LightingDevice>(nullptr, type);
        device->applySchemaFromType(type);
        device->setLabel(QString::fromUtf8(f.purpose) + QString::fromUtf8(f.unit));
        set(device, "unitNumber", QString::fromUtf8(f.unit));
        set(device, "purpose", QString::fromUtf8(f.purpose));
        set(device, "channel", f.channel);
        set(device, "universe", f.universe);
        set(device, "address", f.address);
        set(device, "wattage", f.wattage);
        // The position is not a value on the device: a Connection of type hanging leads from it to
        // the pipe, and @host is read through that. Any host text other than 1st Electric leads to
        // the second pipe.
        if (f.host && *f.host) {
            auto *hanging = doc.addObject<Connection>();
            hanging->setConnectionType(QStringLiteral("hanging"));
            hanging->fromObject().setLink(device);
            hanging->toObject().setLink(QString::fromUtf8(f.host) == "1st Electric" ? pipes[0] : pipes[1]);
        }
        return device;
    }

    // Writes through the typed attribute class, converting the value to what that class holds. An
    // attribute of another class fails the test instead of being skipped. The function returns
    // void because ASSERT_NE and FAIL return from it, which ends this call but not the test that
    // made it.
    static void set(DocumentObject *object, const char *name, const QVariant &value)
    {
        Attribute *attribute = object->attributeByName(QLatin1String(name));
        ASSERT_NE(attribute, nullptr) << name;
        if (auto *text = dynamic_cast<AttributeString *>(attribute))
            text->setValue(value.toString());
        else if (auto *number = dynamic_cast<AttributeInt *>(attribute))
            number->setValue(value.toInt());
        else if (auto *real = dynamic_cast<AttributeFloat *>(attribute))
            real->setValue(value.toDouble());
        else {
            FAIL() << name << " has an unexpected type";
        }
    }

    // The standard rig: two pipes, five fixtures, inserted out of unit order.
    void rig()
    {
        // The first pipe carries 575 + 575 + 0 = 1150 and the second 750 + 750 = 1500, so the
        // whole rig has 2650. One purpose is written in small letters to show where case counts.
        fixture({"2nd Electric", "2", "Wash", 12, 2, 7, 750});
        fixture({"1st Electric", "10", "Spot", 3, 1, 1, 575});
        fixture({"1st Electric", "2", "spot", 4, 1, 20, 575});
        fixture({"2nd Electric", "1", "Wash", 11, 2, 1, 750});
        fixture({"1st Electric", "1", "Spot", 1, 1, 40, 0});
    }

    // Row mode 0 gathers objects into one row per distinct key, while 1 gives a row per object.
    // The object type narrows the selection to lighting devices, so pipes and schedules in the
    // same document stay out of the rows.
    ScheduleObject *schedule(int rowMode, const QList<ScheduleTableColumn> &columns)
    {
        auto *s = doc.addObject<ScheduleObject>();
        s->setScheduleObjectType(QStringLiteral("Lighting Device"));
        s->setRowMode(rowMode);
        s->setTableColumnList(columns);
        return s;
    }

    // An agg of 0 shows the field, 1 counts objects and 2 sums the field. A sort of 1 ascends, -1
    // descends and 0 leaves the column out of the sorting.
    static ScheduleTableColumn col(const char *key, int agg = 0, int sort = 0)
    {
        ScheduleTableColumn c;
        c.key = QString::fromUtf8(key);
        c.agg = agg;
        c.sort = sort;
        return c;
    }

    // Each row as "kind|label|cell,cell,...".
    static QStringList rowsOf(const ScheduleTableResult &result)
    {
        // The kind prints as a number: 0 for a group header, 1 for data, 2 for a subtotal and 3
        // for the total.
        QStringList out;
        for (const ScheduleTableRow &row : result.rows) {
            QStringList cells;
            for (const ScheduleCell &cell : row.cells)
                cells.append(cell.text);
            // Label and cells go in with a single arg() call, so a percent marker inside the label
            // is not taken for the place of the cells.
            out.append(QStringLiteral("%1|%2|%3").arg(int(row.kind)).arg(row.label, cells.join(',')));
        }
        return out;
    }

    Document doc;
    ObjectType *type = nullptr;
    QList<RectangleObject *> pipes;
};

TEST_F(ScheduleEvaluationTest, NumbersAndKeysReadAsSpecified)
{
    // Whole numbers below 1e15 print all their digits, and the rest get up to six significant
    // digits, so 1234567.5 turns into 1.23457e+06. Negative zero loses its sign.
    const struct
    {
        double value;
        const char *text;
    } numbers[] = {
        {3.0, "3"},          {-0.0, "0"},           {999999999999999.0, "999999999999999"},
        {1e15, "1e+15"},     {0.1, "0.1"},          {1234567.5, "1.23457e+06"},
        {2.5, "2.5"},        {1.0 / 3.0, "0.333333"}, {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"}, {-12.0, "-12"}, {1e-5, "1e-05"},
    };
    for (const auto &n : numbers)
        EXPECT_EQ(ScheduleQuery::formatNumber(n.value), QString::fromUtf8(n.text)) << n.text;

    // The words type, layer, name and host mean built-in fields and gain an @, whatever their case
    // or the spaces around them. The whole word must match, so hosts stays a plain key.
    const struct
    {
        const char *key;
        const char *normal;
    } keys[] = {{"type", "@type"}, {" Layer ", "@layer"}, {"NAME", "@name"}, {"host", "@host"},
                {"@host", "@host"}, {" channel ", "channel"}, {"hosts", "hosts"}, {"", ""}};
    for (const auto &k : keys)
        EXPECT_EQ(ScheduleQuery::normalizeKey(QString::fromUtf8(k.key)), QString::fromUtf8(k.normal)) << k.key;

    // The word concat stands for List, and a text that names no aggregate, such as count or an
    // empty one, falls back to Sum. Filter operators are read with the same tolerance for case and
    // spaces, and enum values out of range are written as equals and sum.
    const struct
    {
        const char *text;
        ScheduleColumnSpec::Agg agg;
    } aggs[] = {{" Concat ", ScheduleColumnSpec::List}, {"count", ScheduleColumnSpec::Sum},
                {"MAX", ScheduleColumnSpec::Max},       {"min", ScheduleColumnSpec::Min},
                {"avg", ScheduleColumnSpec::Avg},       {"", ScheduleColumnSpec::Sum}};
    for (const auto &a : aggs)
        EXPECT_EQ(ScheduleColumnSpec::aggFromString(QString::fromUtf8(a.text)), a.agg) << a.text;
    EXPECT_EQ(ScheduleFilterSpec::opFromString("NOTEQUALS"), ScheduleFilterSpec::NotEquals);
    EXPECT_EQ(ScheduleFilterSpec::opFromString(" Greater "), ScheduleFilterSpec::Greater);
    EXPECT_EQ(ScheduleFilterSpec::opToString(ScheduleFilterSpec::Op(9)), "equals");
    EXPECT_EQ(ScheduleColumnSpec::aggToString(ScheduleColumnSpec::Agg(7)), "sum");

    LightingDevice *spot = fixture({"1st Electric", "7", "Spot", 42, 1, 5, 575});
    // A label made of digits shows that fieldNumber() reads a number from @name, whereas
    // attributeNumber() below refuses the same key.
    spot->setLabel(QStringLiteral("42"));
    bool ok = true;
    const struct
    {
        const char *key;
        const char *text;
        bool hasNumber;
        double number;
    } fields[] = {
        {"Host", "1st Electric", false, 0},
        {"name", "42", true, 42},
        {"@type", "Lighting Device", false, 0},
        {"channel", "42", true, 42},
        {"Unit_Number", "7", false, 0},  // loose names give text, not numbers
        {"unitNumber", "7", true, 7},
        {"wattage", "575", true, 575},
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.key);
        EXPECT_EQ(ScheduleQuery::fieldDisplay(spot, &doc, QString::fromUtf8(f.key)), QString::fromUtf8(f.text));
        const double number = ScheduleQuery::fieldNumber(spot, &doc, QString::fromUtf8(f.key), ok);
        // Where there is no number, ok turns false and the result is 0, so a caller has to look at
        // ok to tell that from a real zero.
        EXPECT_EQ(ok, f.hasNumber);
        EXPECT_EQ(number, f.number);
    }
    EXPECT_EQ(ScheduleQuery::attributeDisplay(spot, "@host"), QString()) << "the host needs the document";
    ScheduleQuery::attributeNumber(spot, "@name", ok);
    EXPECT_FALSE(ok);
    // The host is found through connections held by the document, so without a document the name
    // is empty.
    EXPECT_EQ(ScheduleQuery::hostName(spot, nullptr), QString());
}

// A truss is its type until the designer names it: the Position column
// reads the name typed on it, and the truss's label where it has none.
TEST_F(ScheduleEvaluationTest, TheHostOfAHungFixtureIsTheTrussesNameWhereItHasOne)
{
    struct Case
    {
        const char *what;
        const char *positionName;
        const char *host;
    } const cases[] = {
        {"a named truss", "Truss 1", "Truss 1"},
        {"a name with spaces around", "  Truss 2 ", "Truss 2"},
        {"an unnamed truss", "", "Straight Truss"},
        {"a name of spaces only", "   ", "Straight Truss"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new truss and a new device for each case, so that a connection from an earlier case
        // cannot answer for a later one.
        RigMemberObject *truss = VRO::testing::makeTruss(&doc, QStringLiteral("Square"), 30000);
        ASSERT_NE(truss, nullptr);
        truss->setLabel(QStringLiteral("Straight Truss"));
        // The typed name sits on the object from twoD(), while the connection below leads to the
        // truss itself, so hostName() has to get from one to the other.
        VRO::testing::setSchemaText(truss->twoD(), QStringLiteral("positionName"), QString::fromUtf8(c.positionName));
        // The empty host makes fixture() skip its own connection; otherwise the device would hang
        // from a pipe as well.
        LightingDevice *spot = fixture({"", "1", "Spot", 1, 1, 1, 575});
        auto *hanging = doc.addObject<Connection>();
        hanging->setConnectionType(QStringLiteral("hanging"));
        hanging->fromObject().setLink(spot);
        hanging->toObject().setLink(truss);
        EXPECT_EQ(ScheduleQuery::hostName(spot, &doc), QString::fromUtf8(c.host));
        EXPECT_EQ(ScheduleQuery::fieldDisplay(spot, &doc, QStringLiteral("@host")), QString::fromUtf8(c.host));
    }
    // A host without the field keeps its label.
    LightingDevice *onPipe = fixture({"1st Electric", "2", "Spot", 2, 1, 2, 575});
    // This host is a plain rectangle whose label is the pipe's name.
    EXPECT_EQ(ScheduleQuery::hostName(onPipe, &doc), QStringLiteral("1st Electric"));
}

TEST_F(ScheduleEvaluationTest, IndividualRowsGroupSortAndTotal)
{
    rig();
    ScheduleTableColumn sum = col("wattage", 2);
    ScheduleObject *s = schedule(1, {col("unitNumber", 0, 1), col("purpose"), col("", 1), sum});
    // The spaces around the key are ignored, and @host makes the rows fall into one block per
    // pipe.
    s->setGroupKey(QStringLiteral(" @host "));
    const ScheduleTableResult result = ScheduleQuery::evaluateTable(s, &doc);
    EXPECT_TRUE(result.grouped);
    EXPECT_EQ(result.objectCount, 5);
    EXPECT_TRUE(result.filterError.isEmpty());
    ASSERT_EQ(result.columns.size(), 4);
    // A column without a header gets one made from its key, or Count where it counts objects and
    // has no key.
    EXPECT_EQ(result.columns[0].header, "Unit Number");
    EXPECT_EQ(result.columns[2].header, "Count");
    // Units sort by number as 1, 2, 10, whereas sorting as text would put 10 before 2. The count
    // is blank in data rows and appears in the subtotals: the first pipe has 3 devices and 0 + 575
    // + 575 = 1150. Subtotal and total rows carry their name in the first cell.
    EXPECT_EQ(rowsOf(result), (QStringList{
                                  "0|1st Electric|,,,",
                                  "1||1,Spot,,0",
                                  "1||2,spot,,575",
                                  "1||10,Spot,,575",
                                  "2|Subtotal|Subtotal,,3,1150",
                                  "0|2nd Electric|,,,",
                                  "1||1,Wash,,750",
                                  "1||2,Wash,,750",
                                  "2|Subtotal|Subtotal,,2,1500",
                                  "3|Total|Total,,5,2650",
                              }));
    // Counts are ints, sums doubles; data rows carry their objects.
    EXPECT_EQ(result.rows[4].cells[2].value, QVariant(3));
    EXPECT_EQ(result.rows[9].cells[3].value, QVariant(2650.0));
    EXPECT_EQ(doc.objectById(result.rows[1].objectId)->label(), "Spot1");
    // A group header stands for no single object, so its id finds nothing in the document.
    EXPECT_EQ(doc.objectById(result.rows[0].objectId), nullptr);

    // Descending purpose, stable among equal texts ("Spot" and "spot").
    s->setGroupKey(QString());
    // The rig inserts units 2, 10, 2, 1, 1. Within Wash and within Spot that order remains,
    // because a descending sort must not reverse rows that compare equal.
    s->setTableColumnList({col("purpose", 0, -1), col("unitNumber")});
    EXPECT_EQ(rowsOf(ScheduleQuery::evaluateTable(s, &doc)),
              (QStringList{"1||Wash,2", "1||Wash,1", "1||Spot,10", "1||spot,2", "1||Spot,1"}));
}

TEST_F(ScheduleEvaluationTest, SummarisedRowsCountAndSumPerDistinctKey)
{
    rig();
    // In row mode 0 the columns without an aggregate form the key, here the purpose, and the other
    // columns are worked out for each key.
    ScheduleObject *s = schedule(0, {col("purpose"), col("", 1), col("wattage", 2)});
    const ScheduleTableResult result = ScheduleQuery::evaluateTable(s, &doc);
    EXPECT_FALSE(result.grouped);
    // "Spot" and "spot" are two groups with no defined order between them.
    ASSERT_EQ(result.rows.size(), 4);
    EXPECT_EQ(rowsOf(result).last(), "3|Total|Total,5,2650");
    // Both spellings of spot sort before Wash, so Wash is row 2 whichever of them comes first: two
    // devices, 750 + 750 = 1500.
    EXPECT_EQ(rowsOf(result)[2], "1||Wash,2,1500");

    // No columns: the group keys, and a count in summarise mode.
    ScheduleObject *bare = schedule(0, {});
    // With neither columns nor keys, all five devices fall into a single row that holds the count,
    // followed by the total.
    EXPECT_EQ(rowsOf(ScheduleQuery::evaluateTable(bare, &doc)), (QStringList{"1||5", "3|Total|5"}));
    bare->setGroupKeyList({"purpose"});
    bare->setRowMode(1);
    const ScheduleTableResult individual = ScheduleQuery::evaluateTable(bare, &doc);
    ASSERT_EQ(individual.columns.size(), 1);
    EXPECT_EQ(individual.rows.size(), 5) << "no total without aggregates";

    // Precision: a sum column inherits the schedule's decimals unless it has its own.
    s->setUnitPrecision(2);
    // The count stays a plain 5, as the decimals apply to the sum column alone.
    EXPECT_EQ(rowsOf(ScheduleQuery::evaluateTable(s, &doc)).last(), "3|Total|Total,5,2650.00");
    ScheduleTableColumn own = col("wattage", 2);
    // 0 is a setting of its own and not the same as unset: it overrides the schedule's two
    // decimals.
    own.dp = 0;
    s->setTableColumnList({col("purpose"), col("", 1), own});
    EXPECT_EQ(rowsOf(ScheduleQuery::evaluateTable(s, &doc)).last(), "3|Total|Total,5,2650");
}

TEST_F(ScheduleEvaluationTest, FormatsAndFiltersShapeTheCells)
{
    fixture({"1st Electric", "1", "Spot", 1, 2, 7, 0});
    // This column has no key, so its cells are made from the format alone.
    ScheduleTableColumn address;
    ScheduleObject *s = schedule(1, {address});
    // A token runs from an opening brace to the next closing one, and an unknown key prints
    // nothing. So {a{universe}} looks up "a{universe", gives an empty text and leaves the last
    // brace. The prefix object. is accepted but Object. is not, and an opening brace without a
    // closing one stays as text. The raw value ignores the options: address 7 shows as 007 with
    // pad=3 but is kept as 7.
    const struct
    {
        const char *format;
        const char *display;
        const char *raw;
    } formats[] = {
        {"{universe}.{address|pad=3} {object.purpose} {Object.purpose} a{b", "2.007 Spot  a{b", "2.7 Spot  a{b"},
        // A column format is plain text: markup around a token is no rich
        // text whose style block hides it.
        {"<style>{universe}</style>.{address}", "<style>2</style>.7", "<style>2</style>.7"},
        {"<STYLE>{universe}</STYLE>", "<STYLE>2</STYLE>", "<STYLE>2</STYLE>"},
        {"<style>{universe}", "<style>2", "<style>2"},
        {"{a{universe}}", "}", "}"},
        {"{", "{", "{"},
        {"}{", "}{", "}{"},
        {"{}", "", ""},
        {"{|pad=3}x{{universe}", "x", "x"},
    };
    for (const auto &f : formats) {
        SCOPED_TRACE(f.format);
        address.format = QString::fromUtf8(f.format);
        s->setTableColumnList({address});
        const ScheduleTableResult result = ScheduleQuery::evaluateTable(s, &doc);
        ASSERT_EQ(result.rows.size(), 1);
        EXPECT_EQ(result.rows[0].cells[0].text, QString::fromUtf8(f.display));
        EXPECT_EQ(result.rows[0].cells[0].value, QVariant(QString::fromUtf8(f.raw)));
    }

    // Texts compare without regard to case, and host and type work without the @. A filter that
    // cannot be parsed keeps no row and explains itself in filterError, whereas one that merely
    // matches nothing leaves the error empty. The columns are returned either way, so a table
    // keeps its headings while a filter is being typed.
    const struct
    {
        const char *expression;
        int rows;
        const char *error;
    } filters[] = {
        {"", 1, ""},
        {"purpose = 'spot' and channel in [1, 2]", 1, ""},
        {"Host contains 'electric'", 1, ""},
        {"type = 'Lighting Device'", 1, ""},
        {"channel > 1", 0, ""},
        {"channel >", 0, "Expected a value or key in filter."},
    };
    for (const auto &f : filters) {
        SCOPED_TRACE(f.expression);
        s->setFilterExpr(QString::fromUtf8(f.expression));
        const ScheduleTableResult filtered = ScheduleQuery::evaluateTable(s, &doc);
        EXPECT_EQ(filtered.rows.size(), f.rows);
        EXPECT_EQ(filtered.objectCount, f.rows);
        EXPECT_EQ(filtered.filterError, QString::fromUtf8(f.error));
        EXPECT_EQ(filtered.columns.size(), 1);
    }
}

TEST_F(ScheduleEvaluationTest, TheInstrumentPresetShowsWholeAddressesAtAnyPrecision)
{
    fixture({"1st Electric", "1", "Spot", 5, 2, 7, 0});
    ScheduleObject *s = doc.addObject<ScheduleObject>();
    // Set beforehand to see what the preset resets: the source kind goes back to 0, while the id
    // list and the precision stay. With kind 0 the remaining id x does not narrow the selection,
    // as the device is still listed.
    s->setSourceKind(4);
    s->setSourceIdList({"x"});
    s->setUnitPrecision(2);
    SchedulePresets::applyInstrumentSchedule(s);
    EXPECT_EQ(s->sourceKind(), 0);
    EXPECT_EQ(s->sourceIdList(), QStringList{"x"});
    EXPECT_EQ(s->unitPrecision(), 2);
    const ScheduleTableResult result = ScheduleQuery::evaluateTable(s, &doc);
    ASSERT_EQ(result.rows.size(), 2);  // header, one fixture, no totals
    EXPECT_EQ(result.rows[0].label, "1st Electric");
    // Cell 5 is Address, whose own dp of 0 shields it from the schedule's two decimals. Cell 4 is
    // Channel, which has no dp of its own and so prints 5 as 5.00.
    EXPECT_EQ(result.rows[1].cells[5].text, "2.007");
    EXPECT_EQ(result.rows[1].cells[4].text, "5.00") << "other numbers keep the schedule's precision";
}

// A filter may name a column by the header it shows: "unit" reads the Unit
// column's unitNumber. A field of that name still comes first.
TEST_F(ScheduleEvaluationTest, FiltersNameColumnsByTheirHeaders)
{
    // Odd units are Spot and even ones Wash, three of each, with channel and address equal to the
    // unit. The temporary QByteArray lives until the call has ended, which is long enough because
    // fixture() copies the text.
    for (int unit = 1; unit <= 6; ++unit)
        fixture({"1st Electric", QByteArray::number(unit).constData(), unit % 2 ? "Spot" : "Wash", unit, 1, unit, 0});
    ScheduleObject *s = doc.addObject<ScheduleObject>();
    SchedulePresets::applyInstrumentSchedule(s);
    QList<ScheduleTableColumn> columns = s->tableColumnList();
    ScheduleTableColumn renamed;
    renamed.key = QStringLiteral("purpose");
    renamed.header = QStringLiteral("Channel"); // a header that names another field
    columns.append(renamed);
    s->setTableColumnList(columns);
    // There is no field called unit, so the word falls to the header Unit and its key unitNumber,
    // and units 4, 5 and 6 pass. The key also matches in its loose form unit_number, which picks
    // out unit 5.
    const struct
    {
        const char *expression;
        int objects;
    } filters[] = {
        {"unit >= 4", 3},
        {"UNIT < 3", 2},
        {"unitNumber >= 4", 3},
        {"unit_number = 5", 1},
        {"purpose = 'wash'", 3},
        {"channel = 2", 1}, // the field channel, not the column headed Channel
        {"address >= 4", 3},
        {"nothing >= 4", 0},
    };
    for (const auto &f : filters) {
        SCOPED_TRACE(f.expression);
        s->setFilterExpr(QString::fromUtf8(f.expression));
        const ScheduleTableResult filtered = ScheduleQuery::evaluateTable(s, &doc);
        EXPECT_EQ(filtered.objectCount, f.objects);
        // A word that is neither a field nor a header keeps no row, and says so.
        EXPECT_EQ(filtered.filterError.isEmpty(), f.objects > 0) << filtered.filterError.toStdString();
    }
}

TEST_F(ScheduleEvaluationTest, SummariesAggregateNumbersAndLists)
{
    rig();
    ScheduleObject *s = schedule(0, {});
    s->setGroupKeyList({"purpose"});
    // An entry without agg is a sum, and one without a label gets it from the key. Of the seven
    // entries five become columns: the aggregate without a key and the bare number 3 are dropped.
    s->setScheduleColumns(QStringLiteral(
        R"([{"key":"wattage"},{"key":"wattage","agg":"min"},{"key":"wattage","agg":"max","label":"Most"},)"
        R"({"key":"wattage","agg":"avg"},{"key":"unitNumber","agg":"concat"},{"agg":"max"},3])"));
    const ScheduleResult result = ScheduleQuery::evaluate(s, &doc);
    // The total counts objects and not rows: five devices end up in three groups, as Spot and spot
    // stay apart.
    EXPECT_EQ(result.total, 5);
    EXPECT_EQ(result.groupLabels, QStringList{"Purpose"});
    ASSERT_EQ(result.columns.size(), 5);
    EXPECT_EQ(result.columns[2].label, "Most");
    EXPECT_EQ(result.columns[0].label, "Wattage");
    ASSERT_EQ(result.rows.size(), 3);
    // Looked up by its group value, so the test does not depend on the order of the rows.
    const auto washRow = std::find_if(result.rows.cbegin(), result.rows.cend(),
                                      [](const ScheduleGroupRow &row) { return row.groupValues == QStringList{"Wash"}; });
    ASSERT_NE(washRow, result.rows.cend());
    const ScheduleGroupRow &wash = *washRow;
    // Sum, minimum, maximum, average and list over the two Wash devices of 750 each. The list
    // keeps the order of insertion, so unit 2 precedes unit 1.
    EXPECT_EQ(wash.values, (QList<QVariant>{1500.0, 750.0, 750.0, 750.0, QStringLiteral("2, 1")}));

    // Negative numbers only: the maximum does not start from 0.
    for (DocumentObject *object : ScheduleQuery::matchingObjects(s, &doc))
        set(object, "wattage", -5.0 - object->label().size());
    // The wattages are now -5 minus the length of the label, for example -10 for Wash2, so a
    // maximum that started from 0 would come out as 0 here.
    const ScheduleResult negative = ScheduleQuery::evaluate(s, &doc);
    for (const ScheduleGroupRow &row : negative.rows)
        EXPECT_LT(row.values[2].toDouble(), 0.0);
}

TEST_F(ScheduleEvaluationTest, AViewportBoundListsWhatItsCompletedScopeShows)
{
    rig();
    ScheduleObject *s = schedule(1, {col("unitNumber")});
    auto *viewport = doc.addObject<Viewport>();
    // From here on the link narrows the schedule, and a viewport without a completed scope counts
    // as showing nothing, not as showing everything.
    s->scheduleViewport().setLink(viewport);
    EXPECT_TRUE(ScheduleQuery::matchingObjects(s, &doc).isEmpty()) << "nothing until the scope completes";
    // A second schedule without a viewport lists all five devices and gives the reference order.
    const QList<DocumentObject *> all = ScheduleQuery::matchingObjects(schedule(1, {col("unitNumber")}), &doc);
    ASSERT_EQ(all.size(), 5);
    Viewport::ScopeSnapshot scope;
    // Recorded in reverse, so the check below shows that the result follows the reference order
    // and not the order of the scope records.
    for (DocumentObject *shown : {all[3], all[1]}) {
        Viewport::ScopeRecord record;
        record.objectId = shown->id();
        scope.records.append(record);
    }
    viewport->setScopeSnapshot(scope);
    ASSERT_TRUE(viewport->hasCompletedScopeSnapshot());
    EXPECT_EQ(ScheduleQuery::matchingObjects(s, &doc), (QList<DocumentObject *>{all[1], all[3]}));
    EXPECT_TRUE(ScheduleQuery::visibleInViewport(all[1], viewport));
    EXPECT_FALSE(ScheduleQuery::visibleInViewport(all[0], viewport));
    // A null viewport sets no limit, so the object counts as visible.
    EXPECT_TRUE(ScheduleQuery::visibleInViewport(all[0], nullptr));
}

TEST_F(ScheduleEvaluationTest, IncrementalCandidatesResolveLikeAFreshSelection)
{
    auto *stage = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Stage")));
    auto *other = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Other")));
    // Ends the transaction from SetUp(), because each step below opens one of its own.
    doc.commitTransaction();
    ScheduleObject *s = doc.addObject<ScheduleObject>();
    // Source kind 1 with the value Stage selects by design layer, so moving a deck between the two
    // layers makes it join or leave the selection.
    s->setSourceKind(1);
    s->setSourceValue(QStringLiteral("Stage"));
    ScheduleCandidateSet set;
    // Seeding takes the whole selection once. After that the set learns of changes through
    // onAdded(), onChanged() and onAboutToRemove(), and a change it is not told about would leave
    // it out of date.
    set.seed(s, &doc);
    // Expected order: seeded in document order, later joiners at the end.
    QList<UniqueId> expected = set.order;
    // The seed is fixed and the sequence of mt19937 is defined by the C++ standard, so the same
    // draws come up on each run and a failing step can be reached again.
    std::mt19937 random(58);
    QList<UniqueId> live;
    for (int step = 0; step < 400; ++step) {
        // 0 adds a deck, 1 moves one to the other layer, 2 removes one and 3 undoes. With no deck
        // left the step adds one whatever was drawn, which also keeps the modulo by live.size()
        // away from zero.
        const int action = int(random() % 4);
        doc.openTransaction("Step");
        if (action == 0 || live.isEmpty()) {
            auto *deck = doc.addObject<RectangleObject>(random() % 2 ? stage : other);
            live.append(deck->id());
            // The return value tells whether the deck joined the set, so a deck on the other layer
            // is not expected.
            if (set.onAdded(s, deck))
                expected.append(deck->id());
        } else if (action == 1) {
            auto *deck = qobject_cast<SceneObject *>(doc.objectById(live[int(random() % live.size())]));
            deck->designLayerLink().setLink(deck->designLayerLink().linkedObject() == stage ? other : stage);
            // Membership is noted before onChanged(), because joining or leaving is found by
            // comparing before and after. A deck that returns to Stage is expected at the end, not
            // at its old place.
            const bool was = set.ids.contains(deck->id());
            set.onChanged(s, deck);
            if (was && !set.ids.contains(deck->id()))
                expected.removeOne(deck->id());
            else if (!was && set.ids.contains(deck->id()))
                expected.append(deck->id());
        } else if (action == 2) {
            const UniqueId id = live.takeAt(int(random() % live.size()));
            // The set is told before the document removes the object, and it gets the id alone.
            set.onAboutToRemove(id);
            expected.removeOne(id);
            doc.removeObjects({id});
        } else {
            doc.commitTransaction();
            doc.undo();
            // Undo replays a step the set never saw: start over, as the
            // provider does for a change it cannot follow.
            live.clear();
            for (const auto &object : doc.objects())
                if (qobject_cast<RectangleObject *>(object.get()))
                    live.append(object->id());
            set.seed(s, &doc);
            // A fresh seed brings back the plain selection order, so the order built up from
            // earlier steps no longer applies.
            expected = set.order;
            // Skips the commit below, as this branch has already closed its transaction, and the
            // comparison, as the set has just been seeded.
            continue;
        }
        doc.commitTransaction();
        const QList<DocumentObject *> fresh = ScheduleQuery::matchingObjects(s, &doc);
        const QList<DocumentObject *> resolved = set.resolve(&doc);
        // Membership is compared without order, because a deck that left and came back stands at
        // the end of the incremental set but may stand elsewhere in a fresh selection. The exact
        // order is checked against expected further down.
        ASSERT_EQ(QSet<DocumentObject *>(resolved.begin(), resolved.end()),
                  QSet<DocumentObject *>(fresh.begin(), fresh.end()))
            << "step " << step;
        QList<UniqueId> order;
        for (const DocumentObject *object : resolved)
            order.append(object->id());
        ASSERT_EQ(order, expected) << "step " << step;
    }
    // TearDown() commits, so a transaction has to be open again.
    doc.openTransaction("Setup");
}

} // namespace

namespace {

// The definition of `key` in a copy of a schema, to change it.
AttributeDefinition *definitionIn(std::vector<AttributeDefinition> &definitions, const QString &key)
{
    // Goes depth first in schema order, so the first leaf with the key is returned. A definition
    // with children is a group: it is not matched itself, but its children are searched. The
    // pointer leads into the vector and may dangle once elements are inserted or erased.
    for (AttributeDefinition &definition : definitions) {
        if (definition.children.empty() && definition.key == key)
            return &definition;
        if (AttributeDefinition *found = definitionIn(definition.children, key))
            return found;
    }
    return nullptr;
}

// Removes the first leaf with the key, searching in the same order as definitionIn(), and tells
// whether there was one. It returns right after erase(), since that invalidates the loop's
// iterator; a later leaf with the same key stays.
bool removeDefinition(std::vector<AttributeDefinition> &definitions, const QString &key)
{
    for (auto it = definitions.begin(); it != definitions.end(); ++it) {
        if (it->children.empty() && it->key == key) {
            definitions.erase(it);
            return true;
        }
        if (removeDefinition(it->children, key))
            return true;
    }
    return false;
}

} // namespace

// Every cell of an evaluated table reads as the value layer shows the key:
// fieldDisplay() with its quantity, then the column's options. The rig mixes
// objects of the type's schema with objects whose schema gives a key another
// quantity or leaves it out, in runs and one by one, and texts that only
// look like numbers.
TEST_F(ScheduleEvaluationTest, CellsReadAsTheValueLayerShowsThem)
{
    // The schemas changed here are copies, so the type keeps its own definitions and devices
    // without a special schema still follow them.
    std::vector<AttributeDefinition> lengths = type->attributeDefinitions();
    ASSERT_NE(definitionIn(lengths, "channel"), nullptr);
    definitionIn(lengths, "channel")->quantity = QuantityKind::Length;
    ASSERT_NE(definitionIn(lengths, "address"), nullptr);
    definitionIn(lengths, "address")->quantity = QuantityKind::Angle;
    std::vector<AttributeDefinition> withoutUnit = type->attributeDefinitions();
    ASSERT_TRUE(removeDefinition(withoutUnit, "unitNumber"));
    // A second "channel" ahead of the first: the first leaf of a key counts,
    // though the type's place still holds one of that key.
    std::vector<AttributeDefinition> earlierChannel = type->attributeDefinitions();
    // Copied by value, because inserting into the vector moves its elements and would leave a
    // pointer from definitionIn() dangling.
    AttributeDefinition channelLength = *definitionIn(earlierChannel, "channel");
    channelLength.quantity = QuantityKind::Length;
    earlierChannel.insert(earlierChannel.begin(), channelLength);

    // Texts at the edge of being a number: leading zeros, signs, a space, an exponent, inf, and
    // more digits than an int can hold. The list repeats after 12 devices, the channels after 6.
    const char *const units[] = {"7", "007", "-0", "+5", " 12", "1e3", "inf", "Spot", "", "12345678901234567890", "-3", "2.50"};
    const int channels[] = {0, 42, -5, 2147483647, 10, 1000000};
    // One letter for each device: A keeps the type's schema, B makes channel a length and address
    // an angle, C leaves out the unit number and D has a second channel in front. Runs and quick
    // changes both occur, so a result wrongly carried over from the previous device would show.
    const char *const layouts = "AABACBBACAAADAABBBCCCABCDDABCAAAADB";
    for (int i = 0; layouts[i]; ++i) {
        auto *device = doc.addObject<LightingDevice>(nullptr, type);
        device->applySchemaFromType(type);
        if (layouts[i] == 'B')
            device->applySchema(lengths);
        else if (layouts[i] == 'C')
            device->applySchema(withoutUnit);
        else if (layouts[i] == 'D')
            device->applySchema(earlierChannel);
        device->setLabel(QStringLiteral("F%1").arg(i));
        set(device, "unitNumber", QString::fromUtf8(units[i % std::size(units)]));
        set(device, "purpose", i % 3 ? QStringLiteral("Spot") : QStringLiteral("Wash"));
        set(device, "channel", channels[i % std::size(channels)]);
        set(device, "universe", 1 + i % 4);
        set(device, "address", (i * 37) % 513);
        set(device, "wattage", i % 5 == 0 ? 0.1 * i : 575.0 + i);
    }

    // The last two are a loose name and the form of @type without its sign; they too have to match
    // what fieldDisplay() gives.
    const char *const keys[] = {"unitNumber", "channel", "address", "wattage", "purpose", "@name", "@type", "Unit Number", "type"};
    // Three precisions with and without units make six settings, tried on the same devices with a
    // new schedule for each.
    for (const int precision : {-1, 0, 2}) {
        for (const bool units : {false, true}) {
            SCOPED_TRACE(std::to_string(precision) + (units ? " with units" : ""));
            QList<ScheduleTableColumn> columns;
            for (const char *key : keys)
                columns.append(col(key));
            ScheduleTableColumn patch;
            // Three tokens in one column, one with an option and one with the object. prefix, so
            // formatted cells are held to the same rule as keyed ones.
            patch.format = QStringLiteral("{universe}.{address|pad=3}/{object.channel}");
            columns.append(patch);
            ScheduleObject *s = schedule(1, columns);
            s->setUnitPrecision(precision);
            s->setShowUnits(units);
            FieldOptions defaults;
            defaults.decimals = precision;
            defaults.showUnits = units;
            // Builds the expected text for one object and key: fieldDisplay() gives the plain text
            // and, through its last argument, the quantity, and applyOptions() then adds decimals
            // and units. The quantity is asked for each object anew, since two devices may give
            // channel different ones.
            auto plain = [&](const DocumentObject *object, const char *key, FieldOptions options) {
                QuantityKind kind = QuantityKind::None;
                const QString text = ScheduleQuery::fieldDisplay(object, &doc, QString::fromUtf8(key), &kind);
                return FieldResolver::applyOptions(text, options, kind);
            };
            // The schedule's defaults plus the three digits that pad=3 asks for; it is used for
            // the address token.
            FieldOptions padded = defaults;
            padded.leadingZeros = 3;

            const ScheduleTableResult result = ScheduleQuery::evaluateTable(s, &doc);
            // One row for each of the 35 letters: without a group key and without aggregates, no
            // group header, subtotal or total is added.
            ASSERT_EQ(result.rows.size(), qsizetype(std::strlen(layouts)));
            for (const ScheduleTableRow &row : result.rows) {
                const DocumentObject *object = doc.objectById(row.objectId);
                ASSERT_NE(object, nullptr);
                SCOPED_TRACE(object->label().toStdString());
                // Nine keyed columns and the formatted one at the end.
                ASSERT_EQ(row.cells.size(), qsizetype(std::size(keys)) + 1);
                for (std::size_t c = 0; c < std::size(keys); ++c) {
                    EXPECT_EQ(row.cells[qsizetype(c)].text, plain(object, keys[c], defaults)) << keys[c];
                    // The value is the text before decimals, units or padding are applied, so it
                    // must be the same under all six settings.
                    EXPECT_EQ(row.cells[qsizetype(c)].value,
                              QVariant(ScheduleQuery::fieldDisplay(object, &doc, QString::fromUtf8(keys[c]))))
                        << keys[c];
                }
                // Dot and slash come from the format itself, and each token is formatted on its
                // own before the parts are joined.
                EXPECT_EQ(row.cells.last().text, plain(object, "universe", defaults) + '.'
                                                     + plain(object, "address", padded) + '/'
                                                     + plain(object, "channel", defaults));
            }
        }
    }
}

// Sorting ranks each distinct text once; the rows must come out exactly as
// a stable sort comparing every pair naturally would place them, including
// texts that compare equal and digits outside ASCII.
TEST_F(ScheduleEvaluationTest, SortedRowsMatchAPairwiseNaturalSort)
{
    struct Case
    {
        const char *label;
        QStringList units;
    };
    // In the second list 007, 7 and 07 compare equal, as do the spellings of Spot, so insertion
    // order alone can separate them. The last list needs digits recognised by their Unicode value
    // and not just as 0 to 9.
    const std::vector<Case> cases{
        {"digits and letters", {"a10", "a9", "A9", "a09", "b", "", "10", "9x", "x:1", "a9", "09", "9"}},
        {"equal under case and zeros", {"Spot", "spot", "SPOT", "007", "7", "07", "spot"}},
        {"punctuation around digits", {"1-2", "1.2", "1:2", "1/2", "12", "1 2", "#1", "~1"}},
        {"digits outside ASCII", {QStringLiteral("\u0667"), QStringLiteral("\u0660\u0667"), QStringLiteral("\u0663"),
                                  QStringLiteral("\u0665x"), QStringLiteral("7"), QStringLiteral("\u0664")}},
    };
    for (const Case &c : cases) {
        for (const int direction : {1, -1}) {
            SCOPED_TRACE(std::string(c.label) + (direction > 0 ? " ascending" : " descending"));
            // Each list and direction gets a document of its own, so no device from another case
            // can enter the rows.
            Document local;
            local.openTransaction("Setup");
            ObjectType *localType = ensureEquipmentObjectType(&local, QStringLiteral("Lighting Device"));
            for (qsizetype i = 0; i < c.units.size(); ++i) {
                auto *device = local.addObject<LightingDevice>(nullptr, localType);
                device->applySchemaFromType(localType);
                // The label is the insertion index, and the @name column shows it; without it, two
                // rows with the same unit text could change places unnoticed.
                device->setLabel(QString::number(i));
                set(device, "unitNumber", c.units[i]);
            }
            auto *s = local.addObject<ScheduleObject>();
            s->setScheduleObjectType(QStringLiteral("Lighting Device"));
            s->setRowMode(1);
            s->setTableColumnList({col("unitNumber", 0, direction), col("@name")});
            QList<qsizetype> expected(c.units.size());
            std::iota(expected.begin(), expected.end(), 0);
            // Sorts indices and not texts, so the original position survives. For descending order
            // the comparison is turned round instead of the result being reversed, and ties
            // therefore keep their insertion order in both directions.
            std::stable_sort(expected.begin(), expected.end(), [&](qsizetype a, qsizetype b) {
                const int order = ScheduleQuery::naturalCompare(c.units[a], c.units[b]);
                return direction > 0 ? order < 0 : order > 0;
            });
            QStringList want;
            for (const qsizetype i : expected)
                want.append(QStringLiteral("1||%1,%2").arg(c.units[i]).arg(i));
            EXPECT_EQ(rowsOf(ScheduleQuery::evaluateTable(s, &local)), want);
            local.commitTransaction();
        }
    }
}

// A fixture without a channel (0: consoles count from 1) reads as an empty
// cell, as its tag shows it; in a formatted column too, and the Instrument
// Schedule's own Channel column.
TEST_F(ScheduleEvaluationTest, AChannelOfZeroIsAnEmptyCell)
{
    fixture({"1st Electric", "1", "Spot", 0, 1, 1, 575});
    fixture({"1st Electric", "2", "Spot", 101, 1, 20, 575});
    ScheduleTableColumn formatted;
    formatted.format = QStringLiteral("ch {channel}");
    // Shows the channel by its key, by its name with a capital, and inside a format, where the
    // text around the token remains. With no aggregate there is no total row. The second device
    // proves that the blank comes from the zero, since 101 is printed in all three places.
    ScheduleObject *s = schedule(0, {col("unitNumber", 0, 1), col("channel"), col("Channel"), formatted});
    EXPECT_EQ(rowsOf(ScheduleQuery::evaluateTable(s, &doc)),
              (QStringList{"1||1,,,ch ", "1||2,101,101,ch 101"}));

    auto *preset = doc.addObject<ScheduleObject>();
    SchedulePresets::applyInstrumentSchedule(preset);
    const ScheduleTableResult table = ScheduleQuery::evaluateTable(preset, &doc);
    // Starts at -1 to mark a column that was not found; the check after the loop ends the test
    // before that value could be used as an index.
    qsizetype channel = -1;
    for (qsizetype i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].header == QStringLiteral("Channel"))
            channel = i;
    ASSERT_NE(channel, -1) << "the Instrument Schedule has a Channel column";
    QStringList channels;
    // The preset groups by position, so the group header row has to be passed over.
    for (const ScheduleTableRow &row : table.rows)
        if (row.kind == ScheduleRowKind::Data)
            channels.append(row.cells[channel].text);
    // The preset sorts by unit, so the device with channel 0 comes first.
    EXPECT_EQ(channels, (QStringList{"", "101"}));
}
