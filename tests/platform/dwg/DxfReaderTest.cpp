/*
 * Checks the model that the drawing readers build, from handles and owners down to single fields.
 * Tests usually write groups as text with section() and drawing(), read them into a Drawing and
 * look at its objects by type or by position, with expectConsistentModel() checking the links of
 * the model as a whole. Others call the readers on real paths, because refusing a pipe or a folder
 * depends on the file and not on its text. Those tests hold a Dwg_Data themselves, and must look
 * at the error detail before dwg_free() clears it.
 */
#include "platform/dwg/dwg.h"

#include "platform/dwg/DrawingChecks.h"
#include "platform/dwg/DxfTestText.h"
#include "support/BlockingPipe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace VRO::test;

} // namespace

// The input has no handles, owners or layer table, so the links checked below come from nesting,
// names and flags. This is the place to look when the order in which the reader creates objects
// changes.
TEST(DxfReader, Release12FileGetsHandlesOwnersAndBlockRecords)
{
    // The entities of "Door" lie between BLOCK and ENDBLK, vertices run up to their SEQEND, and
    // attributes follow the INSERT up to theirs. The INSERT spells the name "DOOR", and the
    // CIRCLE's group 67 moves it to paper space.
    const Drawing d(drawing(
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1009"}, {9, "$INSUNITS"}, {70, "6"}}) +
        section("BLOCKS", {{0, "BLOCK"}, {8, "0"}, {2, "$MODEL_SPACE"}, {70, "0"}, {10, "0"}, {20, "0"},
                           {0, "ENDBLK"}, {8, "0"},
                           {0, "BLOCK"}, {8, "0"}, {2, "Door"}, {70, "2"}, {10, "1.5"}, {20, "-2"}, {30, "0"},
                           {0, "LINE"}, {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                           {0, "ENDBLK"}, {8, "0"}}) +
        section("ENTITIES", {{0, "LINE"}, {8, "Walls"}, {10, "0"}, {20, "0"}, {11, "3"}, {21, "4"},
                             {0, "POLYLINE"}, {8, "0"}, {66, "1"}, {70, "1"},
                             {0, "VERTEX"}, {8, "0"}, {10, "1"}, {20, "2"}, {42, "0.5"},
                             {0, "VERTEX"}, {8, "0"}, {10, "3"}, {20, "4"},
                             {0, "SEQEND"}, {8, "0"},
                             {0, "INSERT"}, {8, "0"}, {66, "1"}, {2, "DOOR"}, {10, "5"}, {20, "6"}, {50, "90"},
                             {0, "ATTRIB"}, {8, "0"}, {2, "TAG"}, {1, "v"}, {70, "0"},
                             {0, "SEQEND"}, {8, "0"},
                             {0, "CIRCLE"}, {8, "0"}, {67, "1"}, {10, "0"}, {20, "0"}, {40, "2"}})));
    ASSERT_EQ(d.code, 0);
    expectConsistentModel(d.dwg);
    EXPECT_EQ(d.dwg.header.from_version, R_12);
    EXPECT_EQ(d.dwg.header_vars.INSUNITS, 6);

    // The file calls its block $MODEL_SPACE, yet it is found under the later name. Paper space is
    // in no block of the file, so the reader has to add its header.
    Dwg_Object *model = d.blockHeader("*Model_Space");
    Dwg_Object *paper = d.blockHeader("*Paper_Space");
    Dwg_Object *door = d.blockHeader("Door");
    ASSERT_TRUE(model && paper && door);
    // The cast is there because the function takes a non-const pointer, while the Drawing is
    // const.
    EXPECT_EQ(dwg_model_space_ref(const_cast<Dwg_Data *>(&d.dwg))->obj, model);
    EXPECT_DOUBLE_EQ(door->tio.object->tio.BLOCK_HEADER->base_pt.x, 1.5);
    EXPECT_DOUBLE_EQ(door->tio.object->tio.BLOCK_HEADER->base_pt.y, -2);
    EXPECT_EQ(door->tio.object->tio.BLOCK_HEADER->flag, 2);

    const auto lines = d.ofType(DWG_TYPE_LINE);
    ASSERT_EQ(lines.size(), 2u);
    // BLOCKS comes first in the file, so lines[0] is the one inside "Door" and lines[1] the one
    // from ENTITIES.
    EXPECT_EQ(Drawing::owner(lines[0]), door->handle.value);
    EXPECT_EQ(lines[0]->tio.entity->entmode, 0);
    EXPECT_EQ(Drawing::owner(lines[1]), model->handle.value);
    // No table defines "Walls"; the layer exists because an entity names it.
    EXPECT_STREQ(lines[1]->tio.entity->layer->obj->tio.object->tio.LAYER->name, "Walls");

    const auto polylines = d.ofType(DWG_TYPE_POLYLINE_2D);
    ASSERT_EQ(polylines.size(), 1u);
    const auto vertices = d.ofType(DWG_TYPE_VERTEX_2D);
    ASSERT_EQ(vertices.size(), 2u);
    for (const Dwg_Object *v : vertices)
        EXPECT_EQ(Drawing::owner(v), polylines[0]->handle.value);
    EXPECT_DOUBLE_EQ(vertices[0]->tio.entity->tio.VERTEX_2D->bulge, 0.5);
    // There are two SEQEND records. The first ends the vertices and belongs to the polyline; the
    // second ends the attributes of the INSERT.
    EXPECT_EQ(Drawing::owner(d.ofType(DWG_TYPE_SEQEND)[0]), polylines[0]->handle.value);

    const auto inserts = d.ofType(DWG_TYPE_INSERT);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0]->tio.entity->tio.INSERT->block_header->obj, door) << "block names match without case";
    EXPECT_NEAR(inserts[0]->tio.entity->tio.INSERT->rotation, M_PI / 2, 1e-15);
    EXPECT_EQ(Drawing::owner(d.ofType(DWG_TYPE_ATTRIB)[0]), inserts[0]->handle.value);
    EXPECT_EQ(Drawing::owner(d.ofType(DWG_TYPE_CIRCLE)[0]), paper->handle.value);
}

TEST(DxfReader, PolylineKindsFollowTheirFlags)
{
    // The polyline's flag picks its kind and the vertex's flag picks the vertex kind. In a
    // polyface mesh 192 is 128 + 64 and marks a position, while 128 without 64 marks a face, so
    // testing bit 128 alone would mix the two.
    const struct {
        const char *polylineFlag;
        const char *vertexFlag;
        uint32_t polyline, vertex;
    } cases[] = {
        {"0", "0", DWG_TYPE_POLYLINE_2D, DWG_TYPE_VERTEX_2D},
        {"8", "32", DWG_TYPE_POLYLINE_3D, DWG_TYPE_VERTEX_3D},
        {"16", "64", DWG_TYPE_POLYLINE_MESH, DWG_TYPE_VERTEX_MESH},
        {"64", "192", DWG_TYPE_POLYLINE_PFACE, DWG_TYPE_VERTEX_PFACE},
        {"64", "128", DWG_TYPE_POLYLINE_PFACE, DWG_TYPE_VERTEX_PFACE_FACE},
    };
    for (const auto &c : cases) {
        const Drawing d(drawing(section("ENTITIES", {{0, "POLYLINE"}, {70, c.polylineFlag}, {0, "VERTEX"},
                                                     {70, c.vertexFlag}, {10, "1"}, {0, "SEQEND"}})));
        ASSERT_EQ(d.code, 0);
        // Object order follows the file: the polyline is object 0 and its vertex object 1.
        // Whatever the reader adds itself has to come after them.
        EXPECT_EQ(d.dwg.object[0].type, c.polyline) << c.polylineFlag;
        EXPECT_EQ(d.dwg.object[1].type, c.vertex) << c.vertexFlag;
        expectConsistentModel(d.dwg);
    }
}

// Counts are what the file stores, never what it declares.
TEST(DxfReader, LightweightPolylineListsHoldWhatWasStored)
{
    // Bulges are stored up to the last point that has one. With 0.5 on the second of three points,
    // num_bulges is 2 and the first entry is a filler; with a bulge on the first point it is 1. A
    // bulge or y before the first group 10 has no point to belong to and is dropped.
    const struct {
        Groups groups;
        uint32_t points, bulges;
        uint16_t flag;
    } cases[] = {
        {{{90, "1000"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}}, 2, 0, 0},
        {{{90, "2"}, {70, "1"}, {10, "0"}, {20, "0"}, {42, "1"}, {10, "1"}, {20, "1"}, {10, "2"}}, 3, 1, 512 | 16},
        {{{70, "129"}, {10, "0"}, {10, "1"}, {42, "0.5"}, {10, "2"}}, 3, 2, 512 | 256 | 16},
        {{{42, "9"}, {20, "5"}, {70, "0"}}, 0, 0, 0},
        {{{90, "-4"}}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        Groups groups = {{0, "LWPOLYLINE"}};
        groups.insert(groups.end(), c.groups.begin(), c.groups.end());
        const Drawing d(drawing(section("ENTITIES", groups)));
        // Reading object 0 relies on the polyline being the first object of the model, ahead of
        // the layer and block objects the reader may add.
        const Dwg_Entity_LWPOLYLINE *p = d.dwg.object[0].tio.entity->tio.LWPOLYLINE;
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->num_points, c.points);
        EXPECT_EQ(p->num_bulges, c.bulges);
        // The file's flag bits are moved: 1 (closed) becomes 512 and 128 becomes 256, while 16
        // says that bulges are present. So 129 = 128 + 1 with a bulge gives 512 | 256 | 16. The
        // mask leaves other bits unchecked.
        EXPECT_EQ(p->flag & (512 | 256 | 16), c.flag);
        expectConsistentModel(d.dwg);
    }
}

TEST(DxfReader, MeshAndPolyfaceSizesNeverExceedWhatFollows)
{
    // Declared sizes are lowered to what follows but never raised. 1000 vertices and 500 faces
    // become 2 and 1; a declared 1 with two positions following stays 1. A 300 by 2 mesh with
    // three vertices keeps n and gets m = 3 / 2 = 1, so that m times n stays within the list. The
    // 7 by 0 mesh needs no vertices, so it stays, and n must not be used as a divisor there.
    const struct {
        Groups groups;
        uint16_t a, b; // polyface: vertices, faces; mesh: m, n
    } cases[] = {
        {{{0, "POLYLINE"}, {70, "64"}, {71, "1000"}, {72, "500"}, {0, "VERTEX"}, {70, "192"}, {0, "VERTEX"},
          {70, "192"}, {0, "VERTEX"}, {70, "128"}, {71, "1"}, {72, "2"}, {0, "SEQEND"}}, 2, 1},
        {{{0, "POLYLINE"}, {70, "64"}, {71, "1"}, {72, "0"}, {0, "VERTEX"}, {70, "192"}, {0, "VERTEX"},
          {70, "192"}, {0, "SEQEND"}}, 1, 0},
        {{{0, "POLYLINE"}, {70, "16"}, {71, "300"}, {72, "2"}, {0, "VERTEX"}, {70, "64"}, {0, "VERTEX"},
          {70, "64"}, {0, "VERTEX"}, {70, "64"}, {0, "SEQEND"}}, 1, 2},
        {{{0, "POLYLINE"}, {70, "16"}, {71, "2"}, {72, "2"}, {0, "VERTEX"}, {70, "64"}, {0, "VERTEX"},
          {70, "64"}, {0, "VERTEX"}, {70, "64"}, {0, "VERTEX"}, {70, "64"}, {0, "SEQEND"}}, 2, 2},
        {{{0, "POLYLINE"}, {70, "16"}, {71, "7"}, {72, "0"}, {0, "SEQEND"}}, 7, 0},
    };
    for (const auto &c : cases) {
        const Drawing d(drawing(section("ENTITIES", c.groups)));
        ASSERT_EQ(d.code, 0);
        const Dwg_Object_Entity &e = *d.dwg.object[0].tio.entity;
        // The type decides which member of tio is valid, so it is checked before either struct is
        // read.
        if (d.dwg.object[0].type == DWG_TYPE_POLYLINE_PFACE) {
            EXPECT_EQ(e.tio.POLYLINE_PFACE->numverts, c.a);
            EXPECT_EQ(e.tio.POLYLINE_PFACE->numfaces, c.b);
        } else {
            ASSERT_EQ(d.dwg.object[0].type, DWG_TYPE_POLYLINE_MESH);
            EXPECT_EQ(e.tio.POLYLINE_MESH->num_m_verts, c.a);
            EXPECT_EQ(e.tio.POLYLINE_MESH->num_n_verts, c.b);
        }
    }
}

TEST(DxfReader, EntityColoursLineweightsAndTransparency)
{
    // Without colour groups the index is 256, by layer, while 0 is by block. A true colour gets
    // 0xC2 in its top byte: 1056816 is 0x102030. Group 440 packs two values: 33554457 is
    // 0x02000019, which is type 2 and alpha 25.
    const struct {
        Groups groups;
        int16_t index;
        uint32_t rgb;
        // linewt is an index, not a width: 35 hundredths is entry 9 of the weight list and 211 is
        // entry 23. The codes -1, -2 and -3 become 29, 30 and 31, and a missing group gives 29
        // like -1.
        uint8_t alphaType, alpha, linewt;
    } cases[] = {
        {{}, 256, 0, 0, 0, 29},
        {{{62, "1"}}, 1, 0, 0, 0, 29},
        {{{62, "0"}}, 0, 0, 0, 0, 29},
        {{{420, "1056816"}}, 257, 0xC2102030, 0, 0, 29},
        {{{62, "5"}, {420, "255"}}, 5, 0xC20000FF, 0, 0, 29},
        {{{440, "33554457"}}, 256, 0, 2, 25, 29},
        {{{370, "35"}}, 256, 0, 0, 0, 9},
        {{{370, "211"}}, 256, 0, 0, 0, 23},
        {{{370, "-1"}}, 256, 0, 0, 0, 29},
        {{{370, "-2"}}, 256, 0, 0, 0, 30},
        {{{370, "-3"}}, 256, 0, 0, 0, 31},
        {{{370, "0"}}, 256, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        Groups groups = {{0, "LINE"}};
        groups.insert(groups.end(), c.groups.begin(), c.groups.end());
        const Drawing d(drawing(section("ENTITIES", groups)));
        ASSERT_EQ(d.code, 0);
        const Dwg_Object_Entity &e = *d.dwg.object[0].tio.entity;
        EXPECT_EQ(e.color.index, c.index);
        EXPECT_EQ(e.color.rgb, c.rgb);
        EXPECT_EQ(e.color.alpha_type, c.alphaType);
        EXPECT_EQ(e.color.alpha, c.alpha);
        EXPECT_EQ(e.linewt, c.linewt);
    }
}

TEST(DxfReader, LayerRecordsAndLayersNamedOnlyByEntities)
{
    // The negative colour -3 means a layer that is off with colour 3, and bit 4 of group 70 locks
    // it. The extended data value 33554508 is 0x0200004C, so type 2 and alpha 76. "OFF" must find
    // the layer "Off", and the POINT without group 8 needs layer "0".
    const Drawing d(drawing(
        section("HEADER", {{9, "$ACADVER"}, {1, "AC1018"}}) +
        section("TABLES", {{0, "TABLE"}, {2, "LAYER"},
                           {0, "LAYER"}, {5, "10"}, {2, "Off"}, {70, "4"}, {62, "-3"}, {370, "50"},
                           {1001, "AcCmTransparency"}, {1071, "33554508"},
                           {0, "LAYER"}, {5, "11"}, {2, "B\\U+00FChne \\U+03A9"}, {62, "7"}, {420, "1193046"},
                           {0, "ENDTAB"}}) +
        section("ENTITIES", {{0, "LINE"}, {8, "ghost"}, {0, "LINE"}, {8, "OFF"}, {0, "POINT"}})));
    ASSERT_EQ(d.code, 0);
    expectConsistentModel(d.dwg);
    const auto layers = d.ofType(DWG_TYPE_LAYER);
    ASSERT_EQ(layers.size(), 4u) << "two from the table, 'ghost' and '0' from the entities";
    const Dwg_Object_LAYER &off = *layers[0]->tio.object->tio.LAYER;
    EXPECT_TRUE(off.off);
    EXPECT_TRUE(off.locked);
    EXPECT_EQ(off.color.index, 3);
    EXPECT_EQ(off.linewt, 11);
    EXPECT_EQ(off.color.alpha_type, 2);
    EXPECT_EQ(off.color.alpha, 76);
    const Dwg_Object_LAYER &named = *layers[1]->tio.object->tio.LAYER;
    // U+00FC has a place in Windows-1252 and becomes the single byte 0xFC. U+03A9 has none, so its
    // escape stays in the text as written.
    EXPECT_STREQ(named.name, "B\xFChne \\U+03A9") << "Windows-1252 characters come back as their byte";
    EXPECT_EQ(named.color.rgb, 0xC2123456u);
    // Layers from the table keep their order, and the ones missing there are added as entities ask
    // for them: "ghost" for the first line, then "0" for the point.
    EXPECT_STREQ(layers[2]->tio.object->tio.LAYER->name, "ghost");
    EXPECT_STREQ(layers[3]->tio.object->tio.LAYER->name, "0");
    const auto lines = d.ofType(DWG_TYPE_LINE);
    EXPECT_EQ(lines[0]->tio.entity->layer->obj, layers[2]);
    EXPECT_EQ(lines[1]->tio.entity->layer->obj, layers[0]) << "layer names match without case";
}

TEST(DxfReader, Release2007StringsStayAsStored)
{
    const Drawing d(drawing(section("HEADER", {{9, "$ACADVER"}, {1, "AC1021"}}) +
                            section("TABLES", {{0, "LAYER"}, {2, "x\\U+00FC \xC3\xBC"}})));
    // From release 2007 on the strings are UTF-8, so neither the escape nor the two bytes of the ü
    // are converted. The AC1018 file in the test above has its escape decoded, so the header
    // version has to be known before names are read.
    EXPECT_STREQ(d.ofType(DWG_TYPE_LAYER)[0]->tio.object->tio.LAYER->name, "x\\U+00FC \xC3\xBC");
    EXPECT_EQ(d.dwg.header.version, R_2007);
}

TEST(DxfReader, DimensionStylesTakeTheirHandleFrom105)
{
    // "BOXBLANK" is no hexadecimal number. If group 5 were read as a handle here, the result code
    // would carry an error instead of 0. Style "B" has no group 105 and an empty group 5, so it
    // depends on the reader for its handle.
    const Drawing d(drawing(section("TABLES", {{0, "DIMSTYLE"}, {2, "A"}, {3, "mm"}, {5, "BOXBLANK"}, {105, "2F"},
                                               {0, "DIMSTYLE"}, {2, "B"}, {5, ""}})));
    EXPECT_EQ(d.code, 0) << "group 5 of a dimension style is an arrow block's name";
    expectConsistentModel(d.dwg);
    const auto styles = d.ofType(DWG_TYPE_DIMSTYLE);
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0]->handle.value, 0x2Fu);
    EXPECT_STREQ(styles[0]->tio.object->tio.DIMSTYLE->DIMPOST, "mm");
}

TEST(DxfReader, DimensionStyleValuesLeftOutAreTheFormatsDefaults)
{
    // "Bare" leaves its values out and gets the defaults; "Set" stores zeros for the scale, the
    // length factor and the decimals. A stored 0 must survive, so the reader can't use 0 as a sign
    // that a value is missing.
    const Drawing d(drawing(section("TABLES", {{0, "DIMSTYLE"}, {105, "30"}, {2, "Bare"},
                                               {0, "DIMSTYLE"}, {105, "31"}, {2, "Set"}, {40, "0"}, {41, "2.5"},
                                               {140, "3.5"}, {144, "0"}, {271, "0"}, {277, "6"}})));
    ASSERT_EQ(d.code, 0);
    const auto styles = d.ofType(DWG_TYPE_DIMSTYLE);
    ASSERT_EQ(styles.size(), 2u);
    const struct {
        double scale, arrow, text, factor;
        // The rows stand in the order of the styles in the file: "Bare" first, then "Set". The
        // loop compares them by index, and the size check above protects that access.
        int decimals, units;
    } expected[] = {{1, 0.18, 0.18, 1, 4, 2}, {0, 2.5, 3.5, 0, 0, 6}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Dwg_Object_DIMSTYLE &s = *styles[i]->tio.object->tio.DIMSTYLE;
        EXPECT_DOUBLE_EQ(s.DIMSCALE, expected[i].scale);
        EXPECT_DOUBLE_EQ(s.DIMASZ, expected[i].arrow);
        EXPECT_DOUBLE_EQ(s.DIMTXT, expected[i].text);
        EXPECT_DOUBLE_EQ(s.DIMLFAC, expected[i].factor);
        EXPECT_EQ(s.DIMDEC, expected[i].decimals);
        EXPECT_EQ(s.DIMLUNIT, expected[i].units);
    }
}

TEST(DxfReader, VersionsFromTheHeader)
{
    // An unknown version string gives R_INVALID; it isn't rounded to the newest known release and
    // isn't treated like a missing header, which means release 12.
    const struct {
        const char *acadver;
        DWG_VERSION_TYPE version;
    } cases[] = {{"AC1009", R_12}, {"AC1014", R_14},  {"AC1015", R_2000}, {"AC1018", R_2004},
                 {"AC1021", R_2007}, {"AC1024", R_2010}, {"AC1027", R_2013}, {"AC1032", R_2018},
                 {"AC9999", R_INVALID}};
    {
        const Drawing d(drawing(section("ENTITIES", {{0, "LINE"}})));
        EXPECT_EQ(d.dwg.header.from_version, R_12) << "a file without a header is a release 12 file";
    }
    for (const auto &c : cases) {
        const Drawing d(drawing(section("HEADER", {{9, "$ACADVER"}, {1, c.acadver}})));
        // Both fields are checked because a DXF file sets them to the same release.
        EXPECT_EQ(d.dwg.header.version, c.version) << c.acadver;
        EXPECT_EQ(d.dwg.header.from_version, c.version) << c.acadver;
    }
}

TEST(DxfReader, HandlesOwnersAndReferencesAreResolvedNeverTrusted)
{
    // Each line tests another way for a handle to go wrong: "1a" repeats "1A" as the same number,
    // FFFF is the handle of no object, 2B names itself, and 0 can't serve as a handle. In the
    // LAYOUT, groups 1 and 330 occur more than once, and the subclass marker before them decides
    // their field.
    const Drawing d(drawing(
        section("TABLES", {{0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*Model_Space"}}) +
        section("ENTITIES", {{0, "LINE"}, {5, "1A"}, {330, "1F"},
                             {0, "LINE"}, {5, "1a"}, {330, "FFFF"},
                             {0, "LINE"}, {5, "2B"}, {330, "2B"},
                             {0, "LINE"}, {5, "0"}, {102, "{ACAD_REACTORS"}, {330, "1A"}, {102, "}"}, {330, "1F"},
                             {0, "VIEWPORT"}, {5, "30"}, {90, "65536"}, {340, "2B"},
                             {0, "VIEWPORT"}, {5, "31"}, {90, "65536"}, {340, "DEAD"}}) +
        section("OBJECTS", {{0, "LAYOUT"}, {5, "40"}, {330, "1"}, {100, "AcDbPlotSettings"}, {1, "setup"},
                            {44, "420"}, {100, "AcDbLayout"}, {1, "Sheet"}, {71, "2"}, {330, "1F"}})));
    ASSERT_EQ(d.code, 0);
    expectConsistentModel(d.dwg);
    const auto lines = d.ofType(DWG_TYPE_LINE);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]->handle.value, 0x1Au);
    EXPECT_NE(lines[1]->handle.value, 0x1Au) << "a repeated handle gets a fresh one";
    // The first object keeps a contested handle, so references to 1A still reach the first line
    // after the second one was renumbered.
    EXPECT_EQ(dwg_resolve_handle(&d.dwg, 0x1A), lines[0]);
    // A dangling owner keeps its number while obj is null. The number alone is therefore no proof
    // that the owner exists.
    EXPECT_EQ(lines[1]->tio.entity->ownerhandle->absolute_ref, 0xFFFFu);
    EXPECT_EQ(lines[1]->tio.entity->ownerhandle->obj, nullptr);
    // Because an owner chain can lead back to its start, code that climbs it needs a stop of its
    // own besides reaching null.
    EXPECT_EQ(lines[2]->tio.entity->ownerhandle->obj, lines[2]) << "an entity may name itself as owner";
    EXPECT_EQ(Drawing::owner(lines[3]), 0x1Fu) << "reactor references are not the owner";
    EXPECT_NE(lines[3]->handle.value, 0u);

    const auto viewports = d.ofType(DWG_TYPE_VIEWPORT);
    EXPECT_EQ(viewports[0]->tio.entity->tio.VIEWPORT->clip_boundary->obj, lines[2]);
    EXPECT_EQ(viewports[1]->tio.entity->tio.VIEWPORT->clip_boundary->obj, nullptr);

    const auto layouts = d.ofType(DWG_TYPE_LAYOUT);
    ASSERT_EQ(layouts.size(), 1u);
    const Dwg_Object_LAYOUT &layout = *layouts[0]->tio.object->tio.LAYOUT;
    EXPECT_STREQ(layout.layout_name, "Sheet");
    EXPECT_STREQ(layout.plotsettings.page_setup_name, "setup");
    EXPECT_EQ(layout.tab_order, 2);
    EXPECT_DOUBLE_EQ(layout.plotsettings.paper_width, 420);
    // The first group 330 is the layout's owner; the one after AcDbLayout is the block it shows,
    // checked below as 0x1F. Storing both in one field would lose the owner.
    EXPECT_EQ(Drawing::owner(layouts[0]), 1u);
    ASSERT_NE(layout.block_header, nullptr);
    EXPECT_EQ(layout.block_header->absolute_ref, 0x1Fu);
}

TEST(DxfReader, GeometryGroupsLandInTheirFields)
{
    const Drawing d(drawing(section(
        "ENTITIES", {{0, "ARC"}, {10, "1"}, {20, "2"}, {40, "3"}, {50, "180"}, {51, "-90"}, {230, "-1"},
                     {0, "ELLIPSE"}, {10, "1"}, {11, "3"}, {21, "0"}, {31, "4"}, {40, "0.5"}, {41, "0.25"},
                     {0, "SOLID"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}, {12, "0"}, {22, "1"},
                     {0, "XLINE"}, {10, "1"}, {20, "2"}, {11, "0"}, {21, "1"}})));
    ASSERT_EQ(d.code, 0);
    const Dwg_Entity_ARC &arc = *d.dwg.object[0].tio.entity->tio.ARC;
    // The arc's angles go from degrees to radians and keep their sign: -90 becomes -pi/2 and isn't
    // turned into 3 pi/2.
    EXPECT_DOUBLE_EQ(arc.start_angle, M_PI);
    EXPECT_DOUBLE_EQ(arc.end_angle, -M_PI / 2);
    EXPECT_DOUBLE_EQ(arc.extrusion.z, -1);
    const Dwg_Entity_ELLIPSE &ellipse = *d.dwg.object[1].tio.entity->tio.ELLIPSE;
    EXPECT_DOUBLE_EQ(ellipse.sm_axis.z, 4);
    // Ellipse parameters are in radians already, so 0.25 stays 0.25. Converting them like the
    // arc's angles would be wrong.
    EXPECT_DOUBLE_EQ(ellipse.start_angle, 0.25);
    EXPECT_DOUBLE_EQ(ellipse.end_angle, 2 * M_PI) << "an ellipse without an end parameter is whole";
    const Dwg_Entity_SOLID &solid = *d.dwg.object[2].tio.entity->tio.SOLID;
    // Group 13 is missing, so the fourth corner repeats the third, (0, 1). Left at (0, 0), it
    // would fall on the first corner.
    EXPECT_DOUBLE_EQ(solid.corner4.y, 1) << "three corners make a triangle";
    EXPECT_EQ(d.dwg.object[3].type, DWG_TYPE_XLINE);
    EXPECT_DOUBLE_EQ(d.dwg.object[3].tio.entity->tio.XLINE->vector.y, 1);
}

TEST(DxfReader, LineweightIndexesAndHundredths)
{
    // The position in this list is the stored index, so both directions are checked with one
    // table: index 9 is 35 hundredths, and 35 gives 9 again.
    const int16_t hundredths[24] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50,
                                    53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    for (uint8_t i = 0; i < 24; ++i) {
        EXPECT_EQ(dxf_cvt_lweight(i), hundredths[i]);
        EXPECT_EQ(dxf_revcvt_lweight(hundredths[i]), i);
    }
    EXPECT_EQ(dxf_cvt_lweight(29), -1);
    EXPECT_EQ(dxf_cvt_lweight(30), -2);
    EXPECT_EQ(dxf_cvt_lweight(31), -3);
    // 17 lies between 15 at index 4 and 18 at index 5; 18 is nearer. Above the largest weight the
    // last index is used, and -9, below the known negative codes, gives the same 31 as -3.
    EXPECT_EQ(dxf_revcvt_lweight(17), 5) << "a value between two weights takes the nearer";
    EXPECT_EQ(dxf_revcvt_lweight(5000), 23);
    EXPECT_EQ(dxf_revcvt_lweight(-9), 31);
}

TEST(DxfReader, FilesThatCannotBeReadSaySo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string missing = dir.filePath("missing.dxf").toStdString();
    // One Dwg_Data serves several reads here, with dwg_free() between them, so a failed read must
    // leave it in a state that can be freed and filled again.
    Dwg_Data dwg;
    EXPECT_EQ(dxf_read_file(missing.c_str(), &dwg), DWG_ERR_IOERROR);
    dwg_free(&dwg);
    EXPECT_EQ(dwg_read_file(missing.c_str(), &dwg), DWG_ERR_IOERROR);
    dwg_free(&dwg);

    const std::string dwgPath = dir.filePath("plan.dwg").toStdString();
    // Six bytes of version signature are enough: the call has to get past the file checks and fail
    // at starting Node.js, not at reading a drawing.
    std::FILE *f = std::fopen(dwgPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("AC1032", f);
    std::fclose(f);
    // Without node the DWG reader says what is missing.
    const std::string noNode = dir.filePath("no-node").toStdString();
    // The path leads into the new temporary folder, where no such program was made, so the result
    // doesn't depend on whether the computer has Node.js. The variable is unset right after the
    // read, before any check, so that it doesn't reach later tests in the same process.
    setenv("VRO_DWG_NODE", noNode.c_str(), 1);
    const int code = dwg_read_file(dwgPath.c_str(), &dwg);
    unsetenv("VRO_DWG_NODE");
    // DWG_ERR_CRITICAL is a mask of several bits, so the test asks whether one of them is set and
    // doesn't compare the whole code.
    EXPECT_NE(code & DWG_ERR_CRITICAL, 0);
    ASSERT_NE(dwg.error_detail, nullptr);
    EXPECT_STREQ(dwg.error_detail, "DWG drawings are read with Node.js, which is not installed on this computer. "
                 "Install Node.js, or save the drawing as DXF and import that.");
    dwg_free(&dwg);
    EXPECT_EQ(dwg.error_detail, nullptr);
    EXPECT_EQ(dwg.num_objects, 0u);
}

// Both readers are given only plain files of a size they can hold: a pipe, a
// device, a folder or a drawing past the cap is refused at once, with why.
TEST(DxfReader, PipesDevicesFoldersAndHugeFilesAreRefusedUnread)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath("pipe.dxf");
    ASSERT_TRUE(VRO::test::makePipe(pipe));
    // The link gives the pipe a second name that ends in .dwg. A check that looked at the link
    // itself instead of its target would miss the pipe.
    ASSERT_TRUE(QFile::link(pipe, dir.filePath("pipe.dwg")));
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder.dxf"));
    {
        // Sparse: costs no disk.
        QFile huge(dir.filePath("huge.dxf"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // One byte past the cap: 512 << 20 is 536870912, so this is the smallest size that has to
        // be refused. The ll suffix keeps the shift in 64 bits.
        ASSERT_TRUE(huge.resize((512ll << 20) + 1));
    }
    const char *const notPlain = "Failed to read the drawing: it is not a plain file (a folder, pipe or device)";
    const struct {
        QString path;
        const char *detail;
    } cases[] = {
        {pipe, notPlain},
        {dir.filePath("pipe.dwg"), notPlain},
        {"/dev/zero", notPlain},
        {dir.filePath("folder.dxf"), notPlain},
        {dir.filePath("huge.dxf"), "Failed to read the drawing: it is larger than 512 MB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::string path = QFile::encodeName(c.path).toStdString();
        // Each path goes to both readers, whatever its ending, because both have to refuse it with
        // the same words.
        for (const auto read : {&dxf_read_file, &dwg_read_file}) {
            Dwg_Data dwg;
            // Opening a pipe that nobody writes to can block for good, and /dev/zero has no end,
            // so the call runs through boundedBesidePipe() rather than directly.
            EXPECT_EQ(VRO::test::boundedBesidePipe(pipe, [&] { return read(path.c_str(), &dwg); }), DWG_ERR_IOERROR);
            EXPECT_STREQ(dwg.error_detail ? dwg.error_detail : "", c.detail);
            EXPECT_EQ(dwg.num_objects, 0u);
            dwg_free(&dwg);
        }
    }
}

// Damaged and hostile input: an error code or a consistent model, never a
// crash, a hang or an unbounded allocation.
TEST(DxfReader, DamagedAndHostileInput)
{
    // A name of 1 MiB, used as a layer name below: a long string alone is no reason to fail.
    const std::string bigName(1 << 20, 'N');
    // The cut rows find their places in this text by searching for "CIRCLE" and "EOF" and adding
    // fixed offsets, so they depend on the exact layout that drawing() writes.
    const std::string good = drawing(section("ENTITIES", {{0, "LINE"}, {10, "1"}, {0, "CIRCLE"}, {40, "2"}}));
    // Rows with zero bytes pass a length to std::string, since the literal would otherwise end at
    // the first zero. The 22 for the binary DXF signature counts its last zero byte too.
    const struct {
        const char *what;
        std::string bytes;
        bool critical;
        // A 0 here demands nothing of the code; further bits may be set without failing the row,
        // as only the listed ones are compared.
        int bits; // non-critical bits expected set
        // A lower limit, not an exact count, because the reader adds objects such as layers and
        // block headers. "NaN and huge" expects 0 since its one entity is left out.
        size_t minObjects;
    } cases[] = {
        {"empty", "", true, DWG_ERR_INVALIDDWG, 0},
        {"blank lines", "\n\n\n", true, DWG_ERR_INVALIDDWG, 0},
        {"garbage", "hello world\nthis is no drawing\n", true, DWG_ERR_INVALIDDWG, 0},
        {"binary bytes", std::string("\x00\xff\x13\x37\n\x01", 6), true, DWG_ERR_INVALIDDWG, 0},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\x00", 22), true, DWG_ERR_NOTYETSUPPORTED, 0},
        {"no sections", text({{0, "LINE"}, {10, "1"}}), true, DWG_ERR_INVALIDDWG, 0},
        {"cut in a record", good.substr(0, good.find("CIRCLE") + 8), false, DWG_ERR_SECTIONNOTFOUND, 2},
        {"cut after a code", good.substr(0, good.find("CIRCLE") + 10), false, DWG_ERR_SECTIONNOTFOUND, 2},
        {"no EOF", good.substr(0, good.find("EOF") - 2), false, 0, 2},
        {"section without name", text({{0, "SECTION"}, {0, "LINE"}, {0, "ENDSEC"}}), false, 0, 0},
        {"text as group code", section("ENTITIES", {{0, "LINE"}}) + "abc\n1\n", false, DWG_ERR_INVALIDTYPE, 1},
        {"code out of range", section("ENTITIES", {{0, "LINE"}}) + "99999999999\n1\n", false, DWG_ERR_INVALIDTYPE, 1},
        {"odd group codes", drawing(section("ENTITIES", {{0, "LINE"}, {-5, "x"}, {9999, "y"}, {1071, "z"}, {10, "2"}})), false, 0, 1},
        {"bad numbers", drawing(section("ENTITIES", {{0, "LINE"}, {10, "one"}, {62, "red"}, {70, "1e99"}})), false, DWG_ERR_VALUEOUTOFBOUNDS, 1},
        // An entity with a value that is no finite number is left out (and counted below).
        {"NaN and huge", drawing(section("ENTITIES", {{0, "CIRCLE"}, {10, "nan"}, {20, "1e308"}, {40, "1e999"}, {30, "-inf"}})), false, 0, 0},
        {"bad handles", drawing(section("ENTITIES", {{0, "LINE"}, {5, "xyz"}, {330, "-1"}})), false, DWG_ERR_INVALIDHANDLE, 1},
        {"huge handle", drawing(section("ENTITIES", {{0, "LINE"}, {5, "FFFFFFFFFFFFFFFF"}, {0, "LINE"}})), false, 0, 2},
        {"handle too long", drawing(section("ENTITIES", {{0, "LINE"}, {5, "1FFFFFFFFFFFFFFFF"}})), false, DWG_ERR_INVALIDHANDLE, 1},
        {"huge string", drawing(section("TABLES", {{0, "LAYER"}, {2, bigName}})), false, 0, 1},
        {"declared counts", drawing(section("ENTITIES", {{0, "LWPOLYLINE"}, {90, "2147483647"}, {10, "0"}})), false, 0, 1},
        {"vertices without polyline", drawing(section("ENTITIES", {{0, "VERTEX"}, {0, "VERTEX"}, {70, "32"}, {0, "SEQEND"}})), false, 0, 3},
        {"block without end", drawing(section("BLOCKS", {{0, "BLOCK"}, {2, "A"}, {0, "LINE"}}) + section("ENTITIES", {{0, "INSERT"}, {2, "A"}})), false, 0, 3},
        {"nameless block", drawing(section("BLOCKS", {{0, "BLOCK"}, {0, "ENDBLK"}})), false, 0, 2},
        {"block owned by a line", drawing(section("ENTITIES", {{0, "LINE"}, {5, "A"}}) + section("BLOCKS", {{0, "BLOCK"}, {330, "A"}, {2, "B"}})), false, 0, 2},
        {"unknown sections and records", drawing(section("NONSENSE", {{0, "LINE"}}) + section("OBJECTS", {{0, "MYTHING"}, {5, "9"}})), false, 0, 1},
        {"nested sections", text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {0, "SECTION"}, {2, "ENTITIES"}, {0, "ARC"}, {0, "ENDSEC"}}), false, 0, 2},
        {"CR LF and blanks", "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n 10\r\n  4.5 \r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n", false, 0, 1},
        {"value with zero byte", drawing(section("TABLES", {{0, "LAYER"}, {2, std::string("a\0b", 3)}})), false, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Drawing d(c.bytes);
        EXPECT_EQ((d.code & DWG_ERR_CRITICAL) != 0, c.critical) << std::hex << d.code;
        EXPECT_EQ(d.code & c.bits, c.bits) << std::hex << d.code;
        // A critical code promises no usable model, so neither the object count nor the links are
        // checked in that case.
        if (c.critical)
            continue;
        EXPECT_GE(d.dwg.num_objects, c.minObjects);
        expectConsistentModel(d.dwg);
    }
    // Never placed at 0: counted for the warning instead; a too small
    // magnitude is 0 and stays.
    const Drawing nonFinite(drawing(section("ENTITIES", {{0, "CIRCLE"}, {10, "nan"}, {0, "LINE"}, {11, "1e999"},
                                                         {0, "LINE"}, {10, "1e-400"}, {0, "ARC"}, {220, "-INF"}})));
    // Three of the four entities are dropped, for "nan", "1e999" and "-INF". The line with
    // "1e-400" stays because that value underflows to 0, which is finite.
    EXPECT_EQ(nonFinite.dwg.num_nonfinite_skipped, 3u);
    // Dropped entities are reported by their count and not by this bit, which the "bad numbers"
    // row expects for text that isn't a number.
    EXPECT_EQ(nonFinite.code & DWG_ERR_VALUEOUTOFBOUNDS, 0);
    expectConsistentModel(nonFinite.dwg);
}

TEST(DxfReader, ReadsDrawingsAgainAfterFree)
{
    Dwg_Data dwg;
    const std::string a = drawing(section("ENTITIES", {{0, "LINE"}}));
    ASSERT_EQ(dxf_read_memory(a.data(), a.size(), &dwg), 0);
    const std::string b = drawing(section("ENTITIES", {{0, "LINE"}, {0, "ARC"}}));
    // There is no dwg_free() between the two reads, so the reader has to release the old model
    // itself. The second drawing has an ARC as object 1, which the first lacked, so the check
    // below can't pass on leftovers.
    ASSERT_EQ(dxf_read_memory(b.data(), b.size(), &dwg), 0) << "a second read releases the first";
    EXPECT_EQ(dwg.object[1].type, DWG_TYPE_ARC);
    dwg_free(&dwg);
    // Freeing twice must do no harm: the first call has to leave storage null so that the second
    // finds nothing to release.
    dwg_free(&dwg);
    EXPECT_EQ(dwg.storage, nullptr);
}
