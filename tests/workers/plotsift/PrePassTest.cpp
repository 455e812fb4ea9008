/*
 * Builds small DXF drawings as text, parses them in memory and checks the lookup tables that
 * runPrePass derives from them. Entries are looked up by handle, and the handles are the
 * hexadecimal values the text itself assigns, so group 5 with "A1" is found under 0xA1. The entity
 * table holds pointers into the parsed drawing, which therefore has to stay alive as long as the
 * tables are used. The test of space blocks also runs a whole import, to show what the tables lead
 * to in the finished document.
 */
#include "DxfImportRun.h"
#include "platform/dwg/DxfTestText.h"

#include "workers/plotsift/PrePass.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace VRO::test;
using namespace VRO::worker;

namespace {

// Owns one parsed drawing: the constructor fills it, the destructor frees it. Keep it as a local
// object and do not copy it, as a copy would hold the same pointers and free them again. A read
// error fails the test without leaving the constructor.
struct Read {
    Dwg_Data dwg;
    explicit Read(const std::string &bytes) { EXPECT_EQ(dxf_read_memory(bytes.data(), bytes.size(), &dwg), 0); }
    ~Read() { dwg_free(&dwg); }
    // Finds a block whose handle the text does not assign, such as the model space the reader
    // provides. The first exact match counts, and 0 means there is none, so callers check for 0
    // first. The type is tested before the name because BLOCK_HEADER is valid only for that object
    // type.
    uint64_t handleOf(const char *name) const
    {
        for (uint32_t i = 0; i < dwg.num_objects; ++i)
            if (dwg.object[i].type == DWG_TYPE_BLOCK_HEADER &&
                std::string(dwg.object[i].tio.object->tio.BLOCK_HEADER->name) == name)
                return dwg.object[i].handle.value;
        return 0;
    }
};

} // namespace

TEST(PrePass, StyleDimensionStyleAndImageTables)
{
    // The dimension style carries its handle in group 105, unlike the other entries with their
    // group 5, and refers to the text style through group 340.
    const Read r(drawing(section(
        "TABLES", {{0, "STYLE"}, {5, "A1"}, {2, "Standard"}, {40, "0"}, {3, "romans.shx"},
                   {0, "STYLE"}, {5, "A2"}, {2, "Fixed"}, {40, "2.5"}, {3, ""},
                   {0, "DIMSTYLE"}, {105, "B1"}, {2, "Plan"}, {140, "0.18"}, {40, "50"}, {41, "0.2"}, {340, "A1"},
                   {178, "1"}, {176, "256"}, {271, "3"}, {144, "10"}, {45, "0.5"}, {78, "8"}, {277, "4"}, {3, "<> mm"}}) +
        section("OBJECTS", {{0, "IMAGEDEF"}, {5, "C1"}, {1, "..\\img\\floor.png"}, {0, "IMAGEDEF"}, {5, "C2"}, {1, ""}})));
    const PrePassTables t = runPrePass(r.dwg, "plan.dxf", false);
    // A height of 0 is entered as it is, so a style without a fixed height can be told from an
    // unknown style, which has no entry.
    EXPECT_EQ(t.styleHeights.at(0xA1), 0);
    EXPECT_EQ(t.styleHeights.at(0xA2), 2.5);
    // The table holds a font family to display, not the file name: romans.shx is replaced by a
    // family.
    EXPECT_EQ(t.styleFonts.at(0xA1), "Times New Roman");
    EXPECT_EQ(t.styleFonts.count(0xA2), 0u) << "a style without a font file has no family";
    const DimStyleEntry &d = t.dimensionStyles.at(0xB1);
    EXPECT_EQ(d.textHeight, 0.18);
    EXPECT_EQ(d.scale, 50);
    EXPECT_EQ(d.arrowSize, 0.2);
    EXPECT_EQ(d.textStyle, 0xA1u);
    // Colours are stored as finished JSON text. Index 1 in group 178 gives red, while 256 in group
    // 176 names no colour of its own and leaves the string empty.
    EXPECT_EQ(d.textColor, "{\"r\":255,\"g\":0,\"b\":0}");
    EXPECT_EQ(d.lineColor, "");
    EXPECT_EQ(d.decimals, 3);
    EXPECT_EQ(d.linearFactor, 10);
    EXPECT_EQ(d.rounding, 0.5);
    EXPECT_EQ(d.zeroSuppression, 8);
    EXPECT_EQ(d.linearUnits, 4);
    EXPECT_EQ(d.postfix, "<> mm");
    EXPECT_EQ(t.imagePaths.at(0xC1), "..\\img\\floor.png") << "kept as stored";
    // An empty path makes no entry, so a lookup that succeeds yields a path with text in it.
    EXPECT_EQ(t.imagePaths.count(0xC2), 0u);
}

TEST(PrePass, PdfDefinitionsPageAndPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Opening for writing creates the file, and the temporary QFile closes it at once. Empty files
    // are enough, because resolving a path does not depend on the content.
    QFile(dir.filePath("beside.pdf")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("here.pdf")).open(QIODevice::WriteOnly);
    const std::string here = dir.filePath("here.pdf").toStdString();
    // The page is read like a C number: leading blanks and trailing letters are passed over, so "
    // 7x" gives 7. Text without a number, values below 1 and an overflowing number give page 1. A
    // stored path that exists is used as it is. Otherwise its last part, after "/" or "\", is
    // looked for beside the drawing, and the result is empty if that fails too.
    const struct {
        std::string file;
        const char *page; // null: no page group
        int expectedPage;
        std::string resolved;
    } cases[] = {
        {here, "3", 3, here},
        {here, "0", 1, here},
        {here, "-4", 1, here},
        {here, "abc", 1, here},
        {here, nullptr, 1, here},
        {here, "", 1, here},
        {here, " 7x", 7, here},
        {here, "99999999999999999999", 1, here},
        {"C:\\gone\\folder\\beside.pdf", "2", 2, dir.filePath("beside.pdf").toStdString()},
        {"/gone/folder/beside.pdf", nullptr, 1, dir.filePath("beside.pdf").toStdString()},
        {"/gone/folder/missing.pdf", nullptr, 1, ""},
    };
    for (const auto &c : cases) {
        Groups groups = {{0, "PDFDEFINITION"}, {5, "D1"}, {1, c.file}};
        // A null page leaves the group out, while "" writes it with an empty value. These are
        // different inputs to the reader and both must end at page 1.
        if (c.page)
            groups.push_back({2, c.page});
        const Read r(drawing(section("OBJECTS", groups)));
        // plan.dxf does not exist in the folder; only the folder part of this path matters here.
        const PrePassTables t = runPrePass(r.dwg, dir.filePath("plan.dxf").toStdString(), false);
        const PdfDefinition &p = t.pdfDefinitions.at(0xD1);
        // The stored path stays unchanged even where another file was found for it.
        EXPECT_EQ(p.storedPath, c.file);
        EXPECT_EQ(p.page, c.expectedPage) << (c.page ? c.page : "(none)");
        EXPECT_EQ(p.resolvedPath, c.resolved) << c.file;
    }
    // A backslash is part of a file name here: the drawing's folder ends at
    // its last "/" alone.
    {
        const Read r(drawing(section("OBJECTS", {{0, "PDFDEFINITION"}, {5, "D1"}, {1, "/gone/beside.pdf"}})));
        EXPECT_EQ(runPrePass(r.dwg, dir.filePath("old\\plan.dxf").toStdString(), false)
                      .pdfDefinitions.at(0xD1)
                      .resolvedPath,
                  dir.filePath("beside.pdf").toStdString());
    }
    const Read noFolder(drawing(section("OBJECTS", {{0, "PDFDEFINITION"}, {5, "D1"}, {1, "/gone/beside.pdf"}})));
    EXPECT_EQ(runPrePass(noFolder.dwg, "plan.dxf", false).pdfDefinitions.at(0xD1).resolvedPath, "")
        << "a drawing path without a folder looks nowhere else";
}

TEST(PrePass, SpaceBlocksByExactName)
{
    // Five blocks differ in the case and ending of their names. Group 330 gives each line its
    // owner, and the end x of 1 to 4 tells the lines apart later.
    const Read r(drawing(section("TABLES", {{0, "BLOCK_RECORD"}, {5, "10"}, {2, "*MODEL_SPACE"},
                                            {0, "BLOCK_RECORD"}, {5, "11"}, {2, "*Paper_Space"},
                                            {0, "BLOCK_RECORD"}, {5, "12"}, {2, "*PAPER_SPACE7"},
                                            {0, "BLOCK_RECORD"}, {5, "13"}, {2, "*Paper_Space3"},
                                            {0, "BLOCK_RECORD"}, {5, "14"}, {2, ""}}) +
                         section("ENTITIES", {{0, "LINE"}, {330, "10"}, {11, "1"},
                                              {0, "LINE"}, {330, "12"}, {11, "2"},
                                              {0, "LINE"}, {330, "13"}, {11, "3"},
                                              {0, "LINE"}, {330, "11"}, {11, "4"}})));
    const PrePassTables t = runPrePass(r.dwg, "plan.dxf", false);
    EXPECT_EQ(t.modelSpaceHandle, 0u) << "the name must match exactly";
    // A number after "*Paper_Space" is accepted, but the upper-case spelling in block 0x12 is not.
    // The handles come in drawing order.
    EXPECT_EQ(t.paperSpaceBlocks, (std::vector<uint64_t>{0x11, 0x13}));
    EXPECT_EQ(t.blockNames.at(0x14), "") << "an empty name is entered too";

    // Model space then comes from the reading library; the upper-case paper
    // space is neither a layout nor an asset.
    ImportResult result = importDxfBytes(drawing(
        section("TABLES", {{0, "BLOCK_RECORD"}, {5, "10"}, {2, "*MODEL_SPACE"}, {0, "BLOCK_RECORD"}, {5, "11"},
                           {2, "*Paper_Space"}, {0, "BLOCK_RECORD"}, {5, "12"}, {2, "*PAPER_SPACE7"},
                           {0, "BLOCK_RECORD"}, {5, "13"}, {2, "*Paper_Space3"}}) +
        section("ENTITIES", {{0, "LINE"}, {330, "10"}, {11, "1"}, {0, "LINE"}, {330, "12"}, {11, "2"},
                             {0, "LINE"}, {330, "13"}, {11, "3"}, {0, "LINE"}, {330, "11"}, {11, "4"}})));
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(result.document)).object();
    // The one entity is the line with end x 1, owned by block 10, although the table above had no
    // model space. The line of block 12 turns up in neither entities, assets nor layouts.
    ASSERT_EQ(doc["entities"].toArray().size(), 1);
    EXPECT_EQ(doc["entities"][0]["endX"].toDouble(), 1);
    EXPECT_TRUE(doc["assets"].toArray().isEmpty());
    const QJsonArray layouts = doc["layouts"].toArray();
    ASSERT_EQ(layouts.size(), 2);
    EXPECT_EQ(layouts[0]["name"].toString(), "*Paper_Space");
    EXPECT_EQ(layouts[1]["name"].toString(), "*Paper_Space3");
}

TEST(PrePass, EntitiesGroupedByOwnerWithoutVerticesAndSequenceEnds)
{
    // Flag 8 makes the first polyline a 3D one and flag 64 the second a polyface mesh. The mesh
    // has two vertex records, one with flags 192 and one with 128.
    const Read r(drawing(section("ENTITIES", {{0, "POLYLINE"}, {70, "8"}, {0, "VERTEX"}, {0, "SEQEND"},
                                              {0, "POLYLINE"}, {70, "64"}, {0, "VERTEX"}, {70, "192"},
                                              {0, "VERTEX"}, {70, "128"}, {0, "SEQEND"}, {0, "LINE"}})));
    const PrePassTables t = runPrePass(r.dwg, "plan.dxf", false);
    const uint64_t model = r.handleOf("*Model_Space");
    ASSERT_NE(model, 0u);
    std::vector<uint32_t> kinds;
    for (const Dwg_Object *o : t.entitiesByOwner.at(model))
        kinds.push_back(o->type);
    // Drawing order is kept, and neither vertices nor sequence ends are listed among the entities
    // of the model space.
    EXPECT_EQ(kinds, (std::vector<uint32_t>{DWG_TYPE_POLYLINE_3D, DWG_TYPE_POLYLINE_PFACE, DWG_TYPE_LINE}));
    const uint64_t pface = t.entitiesByOwner.at(model)[1]->handle.value;
    // Two entries for two vertices: the SEQEND that closes the mesh is left out here as well.
    ASSERT_EQ(t.entitiesByOwner.at(pface).size(), 2u) << "polyface vertices stay under their polyline";
    // The 3D polyline has no entry at all, not an empty list, so at() on its handle would throw.
    EXPECT_EQ(t.entitiesByOwner.count(t.entitiesByOwner.at(model)[0]->handle.value), 0u);
}
