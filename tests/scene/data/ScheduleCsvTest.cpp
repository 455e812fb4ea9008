/*
 * Checks how a ScheduleTableResult becomes CSV text, how that text reaches a file, and what the
 * two presets put on a ScheduleObject. The writer is fed tables built by hand with row() and
 * table(), so its tests need no document. write() returns the bytes and saveFile() stores them,
 * which lets the exact bytes be compared first and a saved file be read back by Python's csv
 * module. The preset test uses a real Document, since it looks at the undo step that the attribute
 * changes leave.
 */
#include "scene/data/paperwork/ScheduleCsv.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/Transaction.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/SchedulePresets.h"
#include "scene/data/paperwork/ScheduleTableResult.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// A cell is a pair of the text as shown and the raw value behind it. A group header gets its CSV
// text from the label, so its cells may stay empty.
ScheduleTableRow row(ScheduleRowKind kind, const QList<ScheduleCell> &cells, const QString &label = {})
{
    ScheduleTableRow out;
    out.kind = kind;
    out.cells = cells;
    out.label = label;
    return out;
}

ScheduleTableResult table(const QStringList &headers, const QList<ScheduleTableRow> &rows)
{
    // The number of headers fixes how many fields a record gets; shorter rows are filled up to it
    // with empty fields.
    ScheduleTableResult out;
    for (const QString &header : headers) {
        ScheduleTableColumnOut column;
        column.header = header;
        out.columns.append(column);
    }
    out.rows = rows;
    return out;
}

// The flags are, in order: header line, raw values instead of shown text, group header rows, and
// subtotals with totals. The cases below change one or two of them.
const ScheduleCsv::Options kPanel{true, false, true, true};

// A field is quoted when it holds a comma, a quote or a line break, and a quote inside is doubled,
// so a lone quote becomes four. Spaces, tabs and semicolons call for no quotes. Records end in CR
// LF, the last one too, while a bare LF inside a field is kept.
TEST(ScheduleCsvTest, RecordsAreQuotedAndEndedAsRfc4180Asks)
{
    using K = ScheduleRowKind;
    const ScheduleTableResult grouped =
        table({"Position", "Count"}, {row(K::GroupHeader, {{}, {}}, "1st Electric"),
                                      row(K::Data, {{"a,b", "a,b"}, {"\"", "\""}}),
                                      row(K::Data, {{"line\nbreak", {}}, {" pad\t;", {}}}),
                                      row(K::Subtotal, {{"Subtotal", "Subtotal"}, {"2", 2}}, "Subtotal"),
                                      row(K::Total, {{"Total", "Total"}, {"2", 2}}, "Total")});
    // Raw mode prints the values, so 12.00 becomes 12 and a third gets ten digits. A record whose
    // one field is empty is written as a pair of quotes, since a blank line could not be told from
    // a record without fields. With no columns there is no field to quote, and header, data row
    // and group row give three bare line ends.
    const struct
    {
        const char *name;
        ScheduleTableResult table;
        ScheduleCsv::Options options;
        QByteArray csv;
    } cases[] = {
        {"the panel's flags", grouped, kPanel,
         "Position,Count\r\n1st Electric,\r\n\"a,b\",\"\"\"\"\r\n\"line\nbreak\", pad\t;\r\nSubtotal,2\r\nTotal,2\r\n"},
        {"without group rows", grouped, {true, false, false, true},
         "Position,Count\r\n\"a,b\",\"\"\"\"\r\n\"line\nbreak\", pad\t;\r\nSubtotal,2\r\nTotal,2\r\n"},
        {"without totals or header", grouped, {false, false, true, false},
         "1st Electric,\r\n\"a,b\",\"\"\"\"\r\n\"line\nbreak\", pad\t;\r\n"},
        {"raw values", table({"Sum", "Count", "Text", "Empty"},
                             {row(K::Data, {{"12.00", 12.0}, {"3", 3}, {"shown", "raw"}, {"", {}}}),
                              row(K::Total, {{"2.50", 2.5}, {"", 1e20}, {"", 1.0 / 3.0}})}),
         {false, true, true, true}, "12,3,raw,\r\n2.5,1e+20,0.3333333333,\r\n"},
        {"short rows are padded", table({"A", "B", "C"}, {row(K::Data, {{"x", {}}})}), kPanel, "A,B,C\r\nx,,\r\n"},
        {"an empty single field stays a record", table({""}, {row(K::Data, {{"", {}}}), row(K::Data, {})}), kPanel,
         "\"\"\r\n\"\"\r\n\"\"\r\n"},
        {"no columns give empty lines", table({}, {row(K::Data, {}), row(K::GroupHeader, {}, "G")}), kPanel,
         "\r\n\r\n\r\n"},
        {"UTF-8 without a byte order mark", table({"Farbe"}, {row(K::Data, {{"Grün ✓", {}}})}), kPanel,
         "Farbe\r\nGr\xc3\xbcn \xe2\x9c\x93\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScheduleCsv::write(c.table, c.options), c.csv);
    }
}

TEST(ScheduleCsvTest, PythonsCsvReaderGetsTheSameCellsBack)
{
    using K = ScheduleRowKind;
    // The first list is the header. The second is what a group row must look like when read back:
    // its label, then empty fields up to the column count.
    const QList<QStringList> cells{{"Position", "Note", ""},
                                   {"1st Electric", "", ""},
                                   {"a,b", "say \"hi\"", "x\r\ny"},
                                   {" lead", "trail ", "Grün"},
                                   {"", "", ""}};
    QList<ScheduleTableRow> rows;
    rows.append(row(K::GroupHeader, {}, cells[1][0]));
    // Starts at 2 because lists 0 and 1, the header and the group row, are already placed.
    for (int r = 2; r < cells.size(); ++r) {
        QList<ScheduleCell> out;
        for (const QString &text : cells[r])
            out.append({text, text});
        rows.append(row(K::Data, out));
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("schedule.csv");
    ASSERT_TRUE(ScheduleCsv::saveFile(path, ScheduleCsv::write(table(cells[0], rows), kPanel)));
    QProcess python;
    // The path follows the -c script and so arrives as sys.argv[1]. The empty newline argument
    // keeps Python from translating the CR LF inside a quoted field, and json.dumps escapes
    // non-ASCII letters, so the output does not depend on the console's encoding.
    python.start(QStringLiteral("python3"),
                 {"-c", "import csv,json,sys\n"
                        "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                        "    print(json.dumps(list(csv.reader(f))))",
                  path});
    // This is false as well when python3 cannot be started, so the test needs it on the search
    // path.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray read = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    QList<QStringList> back;
    for (const QJsonValue &record : read) {
        QStringList fields;
        for (const QJsonValue &field : record.toArray())
            fields.append(field.toString());
        back.append(fields);
    }
    EXPECT_EQ(back, cells);
}

TEST(ScheduleCsvTest, AFailedSaveLeavesTheEarlierFileAndSaysSo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("kept.csv");
    ASSERT_TRUE(ScheduleCsv::saveFile(path, "old\r\n"));
    // Two ways to fail: here the parent folders do not exist, below the target name belongs to a
    // folder. saveFile() reports both through its return value and creates no folders.
    EXPECT_FALSE(ScheduleCsv::saveFile(dir.filePath("missing/folder/x.csv"), "new\r\n"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    EXPECT_FALSE(ScheduleCsv::saveFile(dir.filePath("taken"), "new\r\n")) << "a folder is no file";
    // Opened without the Text flag, so that the CR LF is compared as stored.
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old\r\n");
}

TEST(SchedulePresetsTest, PresetsWriteTheirColumnsAndRecordEachAttributeOnce)
{
    registerDocumentTypes();
    Document doc;
    doc.openTransaction("Setup");
    auto *schedule = doc.addObject<ScheduleObject>();
    // Precision and units are set in a step of their own, so the next undo step holds the preset's
    // changes alone. They also act as markers, as neither preset may touch them.
    schedule->setUnitPrecision(3);
    schedule->setShowUnits(true);
    doc.commitTransaction();

    doc.openTransaction("Preset");
    SchedulePresets::applyInstrumentSchedule(schedule);
    // The second call finds the values already in place and must add no snapshot to the open
    // transaction.
    SchedulePresets::applyInstrumentSchedule(schedule);
    doc.commitTransaction();
    const Transaction *step = doc.undoTransactionAt(int(doc.undoStackNames().size()) - 1);
    QStringList recorded;
    for (const Transaction::AttributeSnapshot &s : step->snapshots())
        recorded.append(s.propertyName);
    EXPECT_EQ(recorded, (QStringList{"Label", "ScheduleObjectType", "ScheduleRowMode", "ScheduleGroupKey",
                                     "ScheduleTableColumns"}))
        << "unchanged attributes are not recorded, changed ones once";
    // The JSON is compared as text, so key order and left-out defaults count too. Address has no
    // key: it is built from a format, and its dp of 0 keeps the schedule's decimals out of the
    // address.
    EXPECT_EQ(schedule->attributeByName("ScheduleTableColumns")->toVariant().toString(),
              R"([{"header":"Position","key":"@host"},{"header":"Unit","key":"unitNumber","sort":1},)"
              R"({"header":"Type","key":"@type"},{"header":"Purpose","key":"purpose"},)"
              R"({"header":"Channel","key":"channel"},)"
              R"({"dp":0,"format":"{universe}.{address|pad=3}","header":"Address","key":""},)"
              R"({"header":"Mode","key":"mode"},{"header":"Colour","key":"colour"}])");
    EXPECT_EQ(schedule->tableColumnList().size(), 8);

    // Applied on top of the instrument preset: row mode, group key and object type must go back to
    // 0 and empty, or the summary would inherit the earlier grouping.
    SchedulePresets::applyEquipmentSummary(schedule);
    EXPECT_EQ(schedule->label(), "Equipment Summary");
    EXPECT_EQ(schedule->rowMode(), 0);
    EXPECT_TRUE(schedule->groupKey().isEmpty());
    EXPECT_TRUE(schedule->scheduleObjectType().isEmpty());
    EXPECT_EQ(schedule->unitPrecision(), 3);
    EXPECT_TRUE(schedule->showUnits());
    EXPECT_EQ(schedule->attributeByName("ScheduleTableColumns")->toVariant().toString(),
              R"([{"header":"Type","key":"@type"},{"header":"Make","key":"manufacturer"},)"
              R"({"header":"Model","key":"model"},{"agg":1,"header":"Count","key":""}])");
    EXPECT_EQ(schedule->tableColumnList().size(), 4);
    // A null schedule must be accepted; there is nothing to compare, the call just has to return.
    SchedulePresets::applyEquipmentSummary(nullptr);
}

} // namespace
