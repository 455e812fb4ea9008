/*
 * Checks what surrounds an entity's own geometry: the layer name, the closing colour and line
 * weight fields, the tally of kinds that are not written, and the clip boundary nested in a
 * viewport. Most tests build a small FakeDrawing and call convert(), which empties the tally
 * first, so the counts read afterwards belong to that one conversion. The run-wide tally therefore
 * calls emitEntity directly with a map of its own. Style fields are tested on bare strings through
 * writeEntityStyle, and clip boundaries start from DXF text.
 */
#include "AnnotationRecords.h"
#include "FakeDrawing.h"

#include "workers/plotsift/EntityConversion.h"

#include <gtest/gtest.h>

#include <cstring>

using VRO::test::FakeDrawing;
using namespace VRO::worker;

// The type code says LINE but the supertype says object. The supertype decides, and the object
// does not appear in the tally of skipped entities either.
TEST(EntityFrame, ObjectWithoutEntityPartWritesAndCountsNothing)
{
    FakeDrawing d;
    d.nonGraphical(DWG_TYPE_LINE, "LINE");
    EXPECT_EQ(d.convert(0), "");
    EXPECT_TRUE(d.counts.empty());
}

// The three lines have a layer handle found in the table, a handle the table lacks, and no layer
// reference at all. The last two both fall back to "0". The quotes in the first name must come out
// escaped.
TEST(EntityFrame, LayerComesFromTheTableOrIsZero)
{
    FakeDrawing d;
    d.entity<Dwg_Entity_LINE>(DWG_TYPE_LINE, "LINE", 0x10);
    d.entity<Dwg_Entity_LINE>(DWG_TYPE_LINE, "LINE", 0x99);
    d.entity<Dwg_Entity_LINE>(DWG_TYPE_LINE, "LINE");
    const HandleTextTable layers = {{0x10, "Walls \"A\""}};
    EXPECT_EQ(d.convert(0, layers).substr(0, 42), "{\"type\":\"LINE\",\"layer\":\"Walls \\\"A\\\"\",\"star");
    EXPECT_EQ(d.convert(1, layers).substr(0, 30), "{\"type\":\"LINE\",\"layer\":\"0\",\"st");
    EXPECT_EQ(d.convert(2, layers).substr(0, 30), "{\"type\":\"LINE\",\"layer\":\"0\",\"st");
}

// A kind that is not converted is tallied under the object's name, not its type code, so two
// unknown entities with different names stay apart. Without a name it becomes "UNKNOWN". Codes 0
// and 100000 check that values outside the usual range are handled the same way. BLOCK and ENDBLK
// leave no trace at all.
TEST(EntityFrame, UnconvertedKindsAreCountedByName)
{
    const struct {
        uint32_t type;
        const char *name;
        const char *countedAs; // null: neither written nor counted
    } cases[] = {
        {DWG_TYPE_BLOCK, "BLOCK", nullptr},
        {DWG_TYPE_ENDBLK, "ENDBLK", nullptr},
        {DWG_TYPE_3DFACE, "3DFACE", "3DFACE"},
        {DWG_TYPE_DIMENSION_ORDINATE, "DIMENSION_ORDINATE", "DIMENSION_ORDINATE"},
        {DWG_TYPE_VERTEX_PFACE, "VERTEX_PFACE", "VERTEX_PFACE"},
        {DWG_TYPE_VERTEX_PFACE_FACE, "VERTEX_PFACE_FACE", "VERTEX_PFACE_FACE"},
        {DWG_TYPE_POLYLINE_PFACE, "POLYLINE_PFACE", "POLYLINE_PFACE"},
        {0, "ZERO", "ZERO"},
        {DWG_TYPE_TRACE, nullptr, "UNKNOWN"},
        {DWG_TYPE_UNKNOWN_ENT, "ACAD_TABLE", "ACAD_TABLE"},
        {DWG_TYPE_UNKNOWN_ENT, "ACAD_PROXY_ENTITY", "ACAD_PROXY_ENTITY"},
        {100000, "HUGE_CODE", "HUGE_CODE"},
    };
    for (const auto &c : cases) {
        FakeDrawing d;
        d.entity(c.type, c.name);
        EXPECT_EQ(d.convert(0), "") << c.type;
        if (c.countedAs) {
            ASSERT_EQ(d.counts.size(), 1u) << c.type;
            EXPECT_EQ(d.counts.count(c.countedAs), 1u) << c.type;
            EXPECT_EQ(d.counts.begin()->second, 1u);
        } else {
            EXPECT_TRUE(d.counts.empty()) << c.type;
        }
    }
}

TEST(EntityFrame, CountsAddUpOverARun)
{
    FakeDrawing d;
    d.entity(DWG_TYPE_3DFACE, "3DFACE");
    d.entity(DWG_TYPE_3DFACE, "3DFACE");
    d.entity(DWG_TYPE_DIMENSION_ORDINATE, "DIMENSION_ORDINATE");
    const Dwg_Data &dwg = d.data();
    SkippedTypeCounts counts;
    WarningList warnings;
    std::string result;
    // The same map is passed for every object, so the two 3DFACE entities add up to 2 instead of
    // starting again at 1.
    for (uint32_t i = 0; i < dwg.num_objects; ++i)
        emitEntity(result, dwg.object[i], dwg, {}, {}, {}, {}, {}, {}, {}, false, warnings, counts);
    EXPECT_EQ(counts["3DFACE"], 2u);
    EXPECT_EQ(counts["DIMENSION_ORDINATE"], 1u);
    EXPECT_TRUE(warnings.empty());
}

// The fields are spliced in before a final closing brace, always led by a comma, which is why "{}"
// yields "{,". Text that does not end in a brace comes back unchanged, including an empty string
// and one with a trailing space. Line weight codes are translated (23 gives 211, 9 gives 35), and
// 24, 29, 30 and 255 all give "L".
TEST(EntityFrame, StyleFieldsCloseEveryRecord)
{
    FakeDrawing d;
    d.entity<Dwg_Entity_POINT>(DWG_TYPE_POINT, "POINT");
    Dwg_Object &o = d.last();
    Dwg_Object_Entity &e = *o.tio.entity;
    const struct {
        int16_t index;
        uint8_t linewt;
        bool verbose;
        const char *in;
        const char *out;
    } cases[] = {
        {256, 29, false, "{\"type\":\"X\"}", "{\"type\":\"X\",\"color\":\"L\",\"lw\":\"L\"}"},
        {1, 23, false, "{}", "{,\"color\":{\"r\":255,\"g\":0,\"b\":0},\"lw\":211}"},
        {0, 0, false, "{\"a\":1}", "{\"a\":1,\"color\":\"K\",\"lw\":0}"},
        {7, 30, false, "{\"a\":1}", "{\"a\":1,\"color\":\"W\",\"lw\":\"L\"}"},
        {7, 24, false, "{\"a\":1}", "{\"a\":1,\"color\":\"W\",\"lw\":\"L\"}"},
        {7, 255, false, "{\"a\":1}", "{\"a\":1,\"color\":\"W\",\"lw\":\"L\"}"},
        {-5, 9, true, "{\"a\":1}",
         "{\"a\":1,\"color\":{\"r\":0,\"g\":0,\"b\":0,\"a\":25},\"lw\":35,\"_dbg\":{\"color_index\":-5,"
         "\"color_alpha_type\":2,\"color_alpha\":25,\"color_alpha_raw\":33554457}}"},
        {1, 0, false, "", ""},
        {1, 0, false, "{\"a\":1} ", "{\"a\":1} "},
        {1, 0, true, "[1]", "[1]"},
    };
    for (const auto &c : cases) {
        // Starting from a fresh colour keeps the alpha of a verbose case from leaking into the
        // next one.
        e.color = Dwg_Color();
        e.color.index = c.index;
        if (c.verbose) {
            // The three alpha fields agree with each other: the top byte of 0x02000019 is 2 and
            // the low byte 0x19 is 25. The raw value appears in decimal as 33554457.
            e.color.alpha_raw = 0x02000019;
            e.color.alpha_type = 2;
            e.color.alpha = 25;
        }
        e.linewt = c.linewt;
        EXPECT_EQ(writeEntityStyle(c.in, o, c.verbose), c.out) << c.in;
    }
}

// The frame converts a viewport's clip boundary only when it is another
// entity; the nested record is used as it stands, without style fields.
TEST(EntityFrame, ClipBoundaryIsConvertedOnlyWhenItIsAnotherEntity)
{
    using namespace VRO::test;
    // The layer has a handle of its own, 13, so that a boundary can point at something that exists
    // but is not an entity.
    const std::string tables = section("TABLES", {{0, "LAYER"}, {5, "13"}, {2, "Frame"}});
    // The circle carries a colour and a line weight so that their absence from the nested record
    // means something. It follows the viewport in the drawing and also gets a record of its own,
    // hence two records in every case.
    auto viewport = [](const char *boundary) {
        return Groups{{0, "VIEWPORT"}, {5, "A0"}, {40, "4"}, {41, "3"}, {90, "65536"}, {340, boundary},
                      {0, "CIRCLE"}, {5, "A1"}, {8, "Frame"}, {62, "1"}, {370, "50"}, {10, "1"}, {20, "2"},
                      {40, "5"}};
    };
    const struct {
        const char *what;
        const char *boundary;
        const char *clip; // null: no "clip" key
    } cases[] = {
        {"a circle", "A1", ",\"clip\":{\"type\":\"CIRCLE\",\"layer\":\"Frame\",\"cx\":1,\"cy\":2,\"radius\":5}}"},
        {"a layer, no entity", "13", nullptr},
        {"a handle nothing has", "FFF", nullptr},
        {"the viewport itself", "A0", nullptr},
    };
    for (const auto &c : cases) {
        const Converted r = convertOne(viewport(c.boundary), tables);
        ASSERT_EQ(r.records.size(), 2u) << c.what;
        const std::string &record = r.records[0];
        if (c.clip) {
            // The length is asserted first because the subtraction below is unsigned: a shorter
            // record would wrap around and make substr throw.
            ASSERT_GE(record.size(), std::strlen(c.clip)) << c.what;
            EXPECT_EQ(record.substr(record.size() - std::strlen(c.clip)), c.clip) << c.what;
        } else {
            EXPECT_EQ(record.find("clip"), std::string::npos) << c.what << ": " << record;
        }
        EXPECT_TRUE(r.skipped.empty()) << c.what;
        EXPECT_TRUE(r.warnings.empty()) << c.what;
    }
}
