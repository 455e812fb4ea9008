/*
 * Runs small DXF texts and hand-built drawings through the import and checks the JSON document
 * that comes out, down to key order, escapes and warning texts. Most tests take text through
 * importDxfBytes and read the result back with parsed. A few fill a Dwg_Data themselves and call
 * writeImportDocument, or call a helper such as foldWarnings directly. The large fixture is split
 * over four section constants that refer to each other by handle: group 5 names a record and group
 * 330 its owner. A handle changed in one constant therefore changes the counts expected from the
 * others.
 */
#include "DxfImportRun.h"
#include "FakeDrawing.h"
#include "platform/dwg/DxfTestText.h"

#include "workers/common/DrawingText.h"
#include "workers/plotsift/ImportDocument.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace VRO::test;
using namespace VRO::worker;

namespace {

// On invalid JSON this records a failure with the whole document and returns an empty object, so
// the checks that follow in the caller fail as well.
QJsonObject parsed(const std::string &document)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(document), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << document;
    return doc.object();
}

// Turns a JSON array into a list that one EXPECT_EQ can compare whole, which checks the count, the
// order and the text of the warnings together.
QStringList strings(const QJsonArray &array)
{
    QStringList out;
    for (const QJsonValue &v : array)
        out << v.toString();
    return out;
}

// Layer 11 puts several rules into one record: colour -1 is index 1 on a layer switched off, flag
// 4 locks it, and its name needs JSON escapes for a quote and a tab. Its transparency value
// 33554532 is 0x02000064, whose low byte 0x64 gives the alpha 100. Layer 12 has the true colour
// 16744448, or 0xFF8000, which must win over its index 7. Block records 1F to 24 are the owners
// that the other sections name.
const std::string kTables = section("TABLES", {
    {0, "TABLE"}, {2, "LAYER"},
    {0, "LAYER"}, {5, "10"}, {2, "0"}, {62, "7"}, {370, "-3"},
    {0, "LAYER"}, {5, "11"}, {2, "Q\"\tT"}, {70, "4"}, {62, "-1"}, {370, "35"},
    {1001, "AcCmTransparency"}, {1071, "33554532"},
    {0, "LAYER"}, {5, "12"}, {2, "Caf\xE9"}, {62, "7"}, {420, "16744448"},
    {0, "ENDTAB"},
    {0, "TABLE"}, {2, "BLOCK_RECORD"},
    {0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*Model_Space"},
    {0, "BLOCK_RECORD"}, {5, "20"}, {2, "*Paper_Space"},
    {0, "BLOCK_RECORD"}, {5, "21"}, {2, "*Paper_Space0"},
    {0, "BLOCK_RECORD"}, {5, "22"}, {2, "*Paper_Space1"},
    {0, "BLOCK_RECORD"}, {5, "23"}, {2, "Seat"},
    {0, "BLOCK_RECORD"}, {5, "24"}, {2, "Origin"},
    {0, "ENDTAB"}});

// Seat, record 23, holds one attribute definition with flag 0 and one with the constant flag 2,
// and only the second is drawn. Its insert of Origin has an ATTRIB under handle 34, which is not
// listed among the entities of Seat. Origin has a base point with only Z set. Record 21 gets a
// line but no LAYOUT, and record 22 has no content at all.
const std::string kBlocks = section("BLOCKS", {
    {0, "BLOCK"}, {5, "30"}, {330, "23"}, {2, "Seat"}, {10, "0"}, {20, "5"},
    {0, "ATTDEF"}, {5, "31"}, {330, "23"}, {100, "AcDbEntity"}, {100, "AcDbText"}, {70, "0"},
    {100, "AcDbAttributeDefinition"}, {2, "ROW"}, {70, "0"},
    {0, "ATTDEF"}, {5, "32"}, {330, "23"}, {100, "AcDbEntity"}, {100, "AcDbAttributeDefinition"}, {70, "2"},
    {0, "CIRCLE"}, {5, "33"}, {330, "23"}, {8, "0"}, {40, "1"},
    {0, "INSERT"}, {5, "34"}, {330, "23"}, {2, "Origin"}, {66, "1"},
    {0, "ATTRIB"}, {5, "35"}, {330, "34"}, {70, "0"},
    {0, "SEQEND"}, {5, "36"}, {330, "34"},
    {0, "ENDBLK"}, {5, "37"}, {330, "23"},
    {0, "BLOCK"}, {5, "38"}, {330, "24"}, {2, "Origin"}, {10, "0"}, {20, "0"}, {30, "4"},
    {0, "ENDBLK"}, {5, "39"}, {330, "24"},
    {0, "BLOCK"}, {5, "3A"}, {330, "21"}, {2, "*Paper_Space0"},
    {0, "LINE"}, {5, "3B"}, {330, "21"}, {11, "210"},
    {0, "ENDBLK"}, {5, "3C"}, {330, "21"}});

const std::string kEntities = section("ENTITIES", {
    {0, "LINE"}, {5, "40"}, {330, "0"}, {8, "Caf\xE9"}, {10, "-1"},
    {0, "LINE"}, {5, "41"}, {330, "1F"}, {8, "Q\"\tT"}, {11, "1"},
    {0, "INSERT"}, {5, "42"}, {330, "1F"}, {2, "Seat"}, {66, "1"},
    {0, "ATTRIB"}, {5, "43"}, {330, "42"}, {70, "0"},
    {0, "ATTRIB"}, {5, "44"}, {330, "42"}, {70, "0"},
    {0, "SEQEND"}, {5, "45"}, {330, "42"},
    {0, "3DFACE"}, {5, "46"}, {330, "1F"},
    {0, "myThing"}, {5, "47"}, {330, "1F"},
    {0, "CIRCLE"}, {5, "50"}, {330, "20"}, {40, "5"},
    {0, "VIEWPORT"}, {5, "51"}, {330, "20"}, {90, "65536"}, {340, "52"},
    {0, "LWPOLYLINE"}, {5, "52"}, {330, "20"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}});

// The last group 330, after the AcDbLayout marker, ties the layout to block record 20; the 330
// near the top is the record's own owner. The extents hold one huge but finite value, 1e308, which
// is kept, and one nan, which must come out as null and be counted in a warning.
const std::string kObjects = section("OBJECTS", {
    {0, "LAYOUT"}, {5, "60"}, {330, "1"}, {100, "AcDbPlotSettings"}, {40, "7.5"}, {44, "297"}, {45, "210"},
    {72, "1"}, {73, "3"}, {142, "1"}, {143, "50"}, {100, "AcDbLayout"}, {1, "Front Sheet"}, {71, "1"},
    {10, "-1"}, {20, "-2"}, {11, "420"}, {21, "297"}, {14, "1e308"}, {24, "nan"}, {330, "20"}});

// The default AC1018 is release 2004, in which the byte 0xE9 of the layer name is read as
// Windows-1252. The same byte under a release that uses UTF-8 would give a replacement character.
std::string fullDrawing(const char *acadver = "AC1018")
{
    return drawing(section("HEADER", {{9, "$ACADVER"}, {1, acadver}, {9, "$INSUNITS"}, {70, "4"}}) + kTables +
                   kBlocks + kEntities + kObjects);
}

} // namespace

// Works on the raw text, because QJsonObject sorts its keys and can't show the order in which they
// were written.
TEST(ImportDocument, EightKeysInOrderOnOneCompactLine)
{
    const ImportResult r = importDxfBytes(fullDrawing());
    ASSERT_EQ(r.exitCode, 0);
    // The one tab in the drawing's names must be escaped too, but a line break is what would split
    // the document for a reader that takes it line by line.
    EXPECT_EQ(r.document.find('\n'), std::string::npos);
    // Anchored at both ends, so nothing may stand before or after the object. Only dwgReadMs may
    // be negative.
    const QRegularExpression shape(
        "^\\{\"dwgVersion\":\"2004\",\"insunits\":4,\"layers\":\\[.*\\],\"assets\":\\[.*\\],\"entities\":\\[.*\\],"
        "\"layouts\":\\[.*\\],\"warnings\":\\[.*\\],\"timings\":\\{\"dwgReadMs\":-?\\d+,\"prepassMs\":\\d+,"
        "\"layersMs\":\\d+,\"assetsMs\":\\d+,\"entitiesMs\":\\d+,\"workerTotalMs\":\\d+\\}\\}$");
    EXPECT_TRUE(shape.match(QString::fromStdString(r.document)).hasMatch()) << r.document;
    const QJsonObject doc = parsed(r.document);
    const QJsonObject t = doc["timings"].toObject();
    const char *order[] = {"dwgReadMs", "prepassMs", "layersMs", "assetsMs", "entitiesMs", "workerTotalMs"};
    // The timings are running marks and not separate durations: each one must be at least as large
    // as the one before it, with workerTotalMs last.
    for (size_t i = 1; i < std::size(order); ++i)
        EXPECT_LE(t[order[i - 1]].toInteger(), t[order[i]].toInteger()) << order[i];
}

TEST(ImportDocument, LayerRecords)
{
    const ImportResult r = importDxfBytes(fullDrawing());
    const QJsonArray layers = parsed(r.document)["layers"].toArray();
    ASSERT_EQ(layers.size(), 3);
    // Compared as text to pin the key order and the closing brace right after "lw": a layer
    // without a transparency value gets no "alpha" key. Colour index 7 is written as black, and
    // line weight -3 as "L".
    EXPECT_NE(r.document.find("{\"name\":\"0\",\"visible\":true,\"locked\":false,\"color\":{\"r\":0,\"g\":0,\"b\":0},"
                              "\"lw\":\"L\"}"),
              std::string::npos);
    // Traced from layer 11: colour -1 gives visible false and the red of index 1, flag 4 gives
    // locked true, and the low byte of 33554532 gives alpha 100.
    EXPECT_NE(r.document.find("{\"name\":\"Q\\\"\\tT\",\"visible\":false,\"locked\":true,\"color\":{\"r\":255,\"g\":0,"
                              "\"b\":0},\"lw\":35,\"alpha\":100}"),
              std::string::npos)
        << r.document;
    EXPECT_EQ(layers[2].toObject()["name"].toString(), QStringLiteral("Caf\u00e9")) << "a release 2004 byte is Windows-1252";
    EXPECT_EQ(layers[2].toObject()["color"].toObject()["g"].toInt(), 128) << "true colour";
    EXPECT_EQ(r.document.find("_dbg"), std::string::npos);

    // The second argument turns on the verbose output, which adds a "_dbg" object to each layer.
    // Without it the text must not occur in the document.
    const QJsonArray verbose = parsed(importDxfBytes(fullDrawing(), true).document)["layers"].toArray();
    for (const QJsonValue &layer : verbose)
        EXPECT_TRUE(layer.toObject().contains("_dbg"));
    // The debug object keeps the whole transparency value, not just the 100 taken from it.
    EXPECT_EQ(verbose[1].toObject()["_dbg"].toObject()["color_alpha_raw"].toInteger(), 33554532);
    // The file says -1, but the index arrives as 1: the sign has by then been turned into the
    // layer's visibility.
    EXPECT_EQ(verbose[1].toObject()["_dbg"].toObject()["color_index"].toInt(), 1);
}

// A layer the drawing hides, by switching it off or by freezing it, is
// written as one that is not visible.
TEST(ImportDocument, OffAndFrozenLayersAreNotVisible)
{
    // Flags and colour are strings because they go straight into the group list as DXF text.
    struct Case
    {
        const char *name;
        const char *flags;
        const char *colour;
        bool visible;
    };
    // Two separate things hide a layer, bit 1 of the flags and a negative colour, and either is
    // enough. Bits 2 and 4 must not hide it, so a test for flags other than 0 would fail the last
    // two cases.
    const Case cases[] = {
        {"on and thawed", "0", "7", true},
        {"off", "0", "-7", false},
        {"frozen", "1", "7", false},
        {"frozen and off", "1", "-7", false},
        {"locked only", "4", "7", true},
        {"frozen in new viewports only", "2", "7", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tables = section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {5, "10"},
                                                      {2, "Stage"}, {70, c.flags}, {62, c.colour}, {0, "ENDTAB"}});
        const ImportResult r = importDxfBytes(drawing(section("HEADER", {{9, "$ACADVER"}, {1, "AC1018"}}) + tables));
        const QJsonArray layers = parsed(r.document)["layers"].toArray();
        // An ASSERT, since the next line reads the first layer and has nothing to read in an empty
        // array.
        ASSERT_EQ(layers.size(), 1) << r.document;
        EXPECT_EQ(layers[0].toObject()["visible"].toBool(), c.visible) << r.document;
    }
}

// Tests layerColor alone, with pairs of index and rgb that a DXF text would not easily produce.
TEST(ImportDocument, LayerColourRule)
{
    // The top byte of rgb chooses the rule. With 0xC2 the lower three bytes are the colour and
    // beat the index, so 0xC2FF8000 gives 255, 128, 0 despite index 1. With 0xC3 the low byte is
    // an index, so 0xC3000005 gives blue. With index 256 a small rgb such as 3 is read as an index
    // and gives green, but 0x103 is too large for one and gives grey. Grey 128 is also the answer
    // to the indexes -4 and 300, so a sign has to be taken off before the call.
    const struct {
        int16_t index;
        uint32_t rgb;
        int r, g, b;
    } cases[] = {
        {1, 0xC2FF8000, 255, 128, 0}, {7, 0, 0, 0, 0},         {256, 0, 128, 128, 128},
        {1, 0, 255, 0, 0},            {0, 0xC3000005, 0, 0, 255}, {0, 0xC3000007, 0, 0, 0},
        {256, 0x00000003, 0, 255, 0}, {256, 0x00000103, 128, 128, 128}, {-4, 0, 128, 128, 128},
        {300, 0, 128, 128, 128},
    };
    for (const auto &c : cases) {
        Dwg_Color color;
        color.index = c.index;
        color.rgb = c.rgb;
        // Filled by reference. They have no starting value, so every path through layerColor has
        // to set all three.
        uint8_t r, g, b;
        layerColor(color, r, g, b);
        // The message shows rgb in hexadecimal, so the deciding top byte can be read at once.
        EXPECT_EQ(r, c.r) << c.index << " " << std::hex << c.rgb;
        EXPECT_EQ(g, c.g) << c.index << " " << std::hex << c.rgb;
        EXPECT_EQ(b, c.b) << c.index << " " << std::hex << c.rgb;
    }
}

// Follows the handles of the fixture into the three places an entity can end up: a block in
// "assets", the drawing's own "entities", or a layout.
TEST(ImportDocument, AssetsModelSpaceAndLayouts)
{
    const QJsonObject doc = parsed(importDxfBytes(fullDrawing()).document);

    const QJsonArray assets = doc["assets"].toArray();
    // Only Seat and Origin remain of the six block records; the model space and the three
    // paper-space blocks are left out.
    ASSERT_EQ(assets.size(), 2) << "the space blocks are not assets";
    const QJsonObject seat = assets[0].toObject();
    EXPECT_EQ(seat["name"].toString(), "Seat");
    EXPECT_EQ(seat["baseX"].toDouble(), 0);
    EXPECT_EQ(seat["baseY"].toDouble(), 5);
    // Only the constant attribute definition is drawn; the insert of
    // another block stays a reference.
    ASSERT_EQ(seat["entities"].toArray().size(), 3);
    EXPECT_EQ(seat["entities"][0]["type"].toString(), "DYNTEXT");
    EXPECT_EQ(seat["entities"][0]["kind"].toString(), "attdef");
    EXPECT_EQ(seat["entities"][1]["type"].toString(), "CIRCLE");
    EXPECT_EQ(seat["entities"][2]["blockName"].toString(), "Origin");
    const QJsonObject origin = assets[1].toObject();
    EXPECT_FALSE(origin.contains("baseX")) << "a base point at 0,0 (whatever its Z) is left out";
    EXPECT_FALSE(origin.contains("baseY"));

    // Owned entities first, then the ownerless ones.
    // An insert's attributes follow its record.
    const QJsonArray entities = doc["entities"].toArray();
    ASSERT_EQ(entities.size(), 5);
    EXPECT_EQ(entities[0]["layer"].toString(), "Q\"\tT");
    EXPECT_EQ(entities[1]["type"].toString(), "INSERT");
    EXPECT_EQ(entities[1]["blockName"].toString(), "Seat");
    EXPECT_EQ(entities[2]["kind"].toString(), "attrib");
    EXPECT_EQ(entities[3]["kind"].toString(), "attrib");
    EXPECT_EQ(entities[4]["startX"].toDouble(), -1);

    const QJsonArray layouts = doc["layouts"].toArray();
    // There are three paper-space records, of which *Paper_Space1 holds nothing.
    ASSERT_EQ(layouts.size(), 2) << "an empty paper-space block gives no layout";
    const QJsonObject front = layouts[0].toObject();
    EXPECT_EQ(front.keys().size(), 23);
    EXPECT_EQ(front["name"].toString(), "Front Sheet");
    EXPECT_EQ(front["tabOrder"].toInt(), 1);
    EXPECT_EQ(front["paperW"].toDouble(), 297);
    EXPECT_EQ(front["marginL"].toDouble(), 7.5);
    EXPECT_EQ(front["paperUnit"].toInt(), 1);
    EXPECT_EQ(front["rotation"].toInt(), 3);
    EXPECT_EQ(front["scaleDen"].toDouble(), 50);
    EXPECT_EQ(front["limMinY"].toDouble(), -2);
    // 1e308 is large but still a finite number, so it passes through unchanged, unlike the nan
    // next to it.
    EXPECT_EQ(front["extMinX"].toDouble(), 1e308);
    EXPECT_TRUE(front["extMinY"].isNull()) << "not-a-number is left unset, not written as 0";
    const QJsonArray frontEntities = front["entities"].toArray();
    // The viewport record itself is not in this list either; only the circle is.
    ASSERT_EQ(frontEntities.size(), 1) << "the viewport's clip boundary is not listed";
    EXPECT_EQ(frontEntities[0]["type"].toString(), "CIRCLE");
    const QJsonObject second = layouts[1].toObject();
    // Qt returns the keys sorted, so this checks which keys exist and not their order in the text.
    EXPECT_EQ(second.keys(), QStringList({"entities", "name"})) << "no LAYOUT: name and entities only";
    // Without a LAYOUT to give a title, the name of the block record is used.
    EXPECT_EQ(second["name"].toString(), "*Paper_Space0");

    // Skipped kinds come first and the count of unusable numbers after them. That one value is the
    // nan in the layout's extents.
    EXPECT_EQ(strings(doc["warnings"].toArray()),
              QStringList({"Skipped 1 3DFACE entity (not yet supported)",
                           "Skipped 1 myThing entity (not yet supported)",
                           "1 value was not a finite number (a size, an angle or an extent) and left unset"}));
}

// Passes result codes straight to writeImportDocument with an empty drawing, so only the code, the
// settings and the detail text decide what is written.
TEST(ImportDocument, ReadResults)
{
    // The code is a set of bits, and the names are listed from the lowest bit up: 0x1001 is 0x1
    // and 0x1000 and gives "WRONGCRC, IOERROR". In 0x4101 the bit 0x4000 has no name and is left
    // out. One fatal bit is enough for an error document, while 0x1, 0x100 and 0x400 alone only
    // warn. A detail text replaces the whole generated message and is escaped like other strings.
    const struct {
        int code;
        bool dxf;
        const char *detail;
        const char *document; // null: a drawing document
        const char *firstWarning;
    } cases[] = {
        {0x1001, false, nullptr, "{\"error\":\"Failed to read DWG: WRONGCRC, IOERROR\"}", nullptr},
        {0x1001, true, nullptr, "{\"error\":\"Failed to read DXF: WRONGCRC, IOERROR\"}", nullptr},
        {0x200, true, nullptr, "{\"error\":\"Failed to read DXF: PAGENOTFOUND\"}", nullptr},
        {0x2040, true, nullptr, "{\"error\":\"Failed to read DXF: VALUEOUTOFBOUNDS, OUTOFMEM\"}", nullptr},
        {0x802, false, "Say \"why\".", "{\"error\":\"Say \\\"why\\\".\"}", nullptr},
        // A DXF file is read by our own reader, not the DWG library.
        {0x400, true, nullptr, nullptr, "DXF parse warnings: INTERNALERROR"},
        {0x4101, true, nullptr, nullptr, "DXF parse warnings: WRONGCRC, SECTIONNOTFOUND"},
        {0x400, false, nullptr, nullptr, "LibreDWG parse warnings: INTERNALERROR"},
    };
    for (const auto &c : cases) {
        Dwg_Data dwg;
        dwg.error_detail = c.detail;
        ImportSettings settings;
        settings.dxf = c.dxf;
        std::string document;
        const int exitCode =
            writeImportDocument(dwg, c.code, settings, std::chrono::steady_clock::now(), 0, nullptr, document);
        if (c.document) {
            EXPECT_EQ(exitCode, 1);
            EXPECT_EQ(document, c.document);
        } else {
            // Warnings from the reader alone leave the exit code at 0 here, and the drawing
            // document is still written.
            EXPECT_EQ(exitCode, 0);
            const QJsonObject doc = parsed(document);
            // No version was set in the Dwg_Data, so the label falls back to "Unknown".
            EXPECT_EQ(doc["dwgVersion"].toString(), "Unknown");
            EXPECT_EQ(doc["warnings"][0].toString().toStdString(), c.firstWarning);
        }
    }
}

// Handle 0 is the key of the ownerless entities; an insert without a handle
// must not take them all as its attributes.
TEST(ImportDocument, InsertWithoutHandleOwnsNothing)
{
    FakeDrawing d;
    // The entity that would be lost: with no owner it is filed under 0, the same value the two
    // inserts are about to get as their handle.
    d.entity<Dwg_Entity_LINE>(DWG_TYPE_LINE, "LINE")->end = {1, 1, 0};
    d.entity<Dwg_Entity_INSERT>(DWG_TYPE_INSERT, "INSERT");
    // last() is the entity just added, so the handle must be cleared before another one is added.
    d.last().handle.value = 0;
    d.entity<Dwg_Entity_INSERT>(DWG_TYPE_MINSERT, "MINSERT");
    d.last().handle.value = 0;
    std::string document;
    ASSERT_EQ(writeImportDocument(d.data(), 0, {}, std::chrono::steady_clock::now(), 0, nullptr, document), 0);
    const QJsonObject doc = parsed(document);
    // The one record is the line. Had an insert claimed it as an attribute, it would be missing
    // from the model space.
    EXPECT_EQ(doc["entities"].toArray().size(), 1) << "inserts of no block give no record";
    EXPECT_EQ(strings(doc["warnings"].toArray()), QStringList());
}

// The names are sorted by byte value, not alphabetically: '3' is 0x33, 'A' 0x41, 'T' 0x54, '_'
// 0x5F and 'l' 0x6C, so lower case comes last.
TEST(ImportDocument, SkippedKindsInByteOrder)
{
    FakeDrawing d;
    // TEXT occurs twice with another kind in between, to show that equal names are counted
    // together and get the plural "entities".
    for (const char *name : {"lower", "TEXT", "3DFACE", "TEXT", "ACAD_TABLE", "_x"})
        d.entity(DWG_TYPE_UNKNOWN_ENT, name);
    std::string document;
    writeImportDocument(d.data(), 0, {}, std::chrono::steady_clock::now(), 0, nullptr, document);
    EXPECT_EQ(strings(parsed(document)["warnings"].toArray()),
              QStringList({"Skipped 1 3DFACE entity (not yet supported)",
                           "Skipped 1 ACAD_TABLE entity (not yet supported)",
                           "Skipped 2 TEXT entities (not yet supported)", "Skipped 1 _x entity (not yet supported)",
                           "Skipped 1 lower entity (not yet supported)"}));
}

// Repeated warnings become one with a count, placed where the first of them stood: a, b, a, a
// gives "a (x3)" and then "b".
TEST(ImportDocument, WarningsFoldToFirstOccurrence)
{
    // In the last case the text already ends in "(x2)". It is treated as plain text and not added
    // up, so two of them give "x (x2) (x2)".
    const struct {
        std::vector<std::string> in, out;
    } cases[] = {
        {{}, {}},
        {{"a"}, {"a"}},
        {{"a", "b", "a", "a"}, {"a (x3)", "b"}},
        {{"b", "a", "b"}, {"b (x2)", "a"}},
        {{"x (x2)", "x (x2)"}, {"x (x2) (x2)"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(foldWarnings(c.in), c.out);
}

// The extension is what follows the last dot of the file name, in upper or lower case. Only '/'
// separates folders: "a/.dxf" is a name that starts with its dot and has no extension, whereas in
// "old\.dxf" the backslash is part of the name and the extension counts.
TEST(ImportDocument, ReaderFromTheExtension)
{
    const struct {
        const char *path;
        bool dxf;
    } cases[] = {
        {"plan.dxf", true},        {"PLAN.DXF", true},        {"a/b.c/Plan.DxF", true},   {"C:\\x.y\\p.dXf", true},
        {"plan.dwg", false},       {"plan", false},           {"plan.dxf.bak", false},    {".dxf", false},
        {"dir.dxf/plan", false},   {"dir.dxf\\plan", false},  {"a.b.dxf", true},          {"", false},
        {"--verbose", false},      {"old\\.dxf", true},      {"a/.dxf", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isDxfPath(c.path), c.dxf) << c.path;
}

// Numbers without a label give "Unknown", and so does R_12, although it is a known release.
TEST(ImportDocument, VersionLabels)
{
    const struct {
        uint32_t version;
        const char *label;
    } cases[] = {{R_14, "R14"},   {R_2000, "2000"}, {R_2004, "2004"}, {R_2007, "2007"}, {R_2010, "2010"},
                 {R_2013, "2013"}, {R_2018, "2018"}, {24, "Unknown"},   {R_12, "Unknown"}, {0, "Unknown"}};
    // Compares the characters, as EXPECT_EQ would compare the two pointers.
    for (const auto &c : cases)
        EXPECT_STREQ(versionLabel(c.version), c.label) << c.version;
}

TEST(ImportDocument, Release2007NamesAreUtf8AndCheckedAsSuch)
{
    // The first name is two characters of three bytes each. The second ends in 0xE9, which opens a
    // three-byte sequence that never comes, so it must be replaced and not passed on.
    const std::string dxf =
        drawing(section("HEADER", {{9, "$ACADVER"}, {1, "AC1032"}}) +
                section("TABLES", {{0, "LAYER"}, {2, "\xE8\x88\x9E\xE5\x8F\xB0"}, {0, "LAYER"}, {2, "bad\xE9"}}));
    const QJsonArray layers = parsed(importDxfBytes(dxf).document)["layers"].toArray();
    ASSERT_EQ(layers.size(), 2);
    EXPECT_EQ(layers[0]["name"].toString(), QString::fromUtf8("\xE8\x88\x9E\xE5\x8F\xB0"));
    EXPECT_EQ(layers[1]["name"].toString(), QStringLiteral("bad\ufffd"));
    // The flag is set per drawing, not left from the previous one.
    const std::string older = drawing(section("HEADER", {{9, "$ACADVER"}, {1, "AC1015"}}) +
                                      section("TABLES", {{0, "LAYER"}, {2, "bad\xE9"}}));
    // The same byte 0xE9 is a letter in this older release. This has to run after the UTF-8
    // drawing, or a flag left set would go unnoticed.
    EXPECT_EQ(parsed(importDxfBytes(older).document)["layers"][0]["name"].toString(), QStringLiteral("bad\u00e9"));
}

// A writer that names an owner the drawing does not hold must not make its
// model-space entities vanish; what is left out is said, with its count.
TEST(ImportDocument, EntitiesUnderUnknownOwners)
{
    // A spline given only by its three fit points, (0,0), (5,3) and (10,0), with the handle and
    // the owner left open, since the owner is what the cases vary.
    const auto spline = [](const char *handle, const char *owner) {
        return Groups{{0, "SPLINE"}, {5, handle}, {330, owner}, {8, "0"}, {70, "8"}, {71, "2"}, {11, "0"}, {21, "0"},
                      {11, "5"},     {21, "3"},   {11, "10"},  {21, "0"}};
    };
    struct Case {
        const char *what;
        Groups entities;
        int drawn;
        QStringList warnings;
    };
    // An owner that nothing in the drawing has puts the entity into the model space without a
    // warning. An owner that exists but can't hold entities, such as the layer with handle 10,
    // gets it left out and counted. So does an unknown owner when group 67 marks the entity as
    // paper space, because the layout it belongs to can't be told.
    const Case cases[] = {
        {"two splines under a handle nothing has", [&] {
             Groups g = spline("70", "AB");
             const Groups second = spline("71", "AB");
             g.insert(g.end(), second.begin(), second.end());
             return g;
         }(), 2, {}},
        {"the model space's own", spline("70", "1F"), 1, {}},
        {"under a layer, which owns no entities",
         spline("70", "10"), 0,
         {"Left out 1 entity whose owner is neither the model space, a layout nor a block of the drawing"}},
        {"a paper-space line under a handle nothing has",
         Groups{{0, "LINE"}, {5, "70"}, {330, "AB"}, {67, "1"}, {11, "1"}}, 0,
         {"Left out 1 entity whose owner is neither the model space, a layout nor a block of the drawing"}},
    };
    // Handle 10 is the layer and 1F the model space. No record may use AB, which stands for the
    // unknown owner in the cases.
    const std::string tables = section("TABLES", {{0, "TABLE"}, {2, "LAYER"}, {0, "LAYER"}, {5, "10"}, {2, "0"},
                                                  {0, "ENDTAB"}, {0, "TABLE"}, {2, "BLOCK_RECORD"},
                                                  {0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*Model_Space"},
                                                  {0, "ENDTAB"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QJsonObject doc =
            parsed(importDxfBytes(drawing(tables + section("ENTITIES", c.entities))).document);
        EXPECT_EQ(doc["entities"].toArray().size(), c.drawn);
        // The lists are compared whole, so an empty one also checks that nothing was said about
        // entities that were drawn.
        EXPECT_EQ(strings(doc["warnings"].toArray()), c.warnings);
    }
}
