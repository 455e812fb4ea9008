/*
 * Converts small drawings built in memory and compares the JSON record and the warnings that each
 * entity yields. Inserts, dimensions, leaders, viewports, images, wipeouts and underlays each get
 * a table of cases, which expectCases turns into one drawing per case, with the shared tables or
 * blocks before the entity and any objects after it. Records are compared as whole strings, so
 * field order, number format and left-out fields are all part of what is pinned. An entity that
 * cannot be placed must yield no record, and a warning only where the case lists one.
 */
#include "AnnotationRecords.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace VRO::test;

namespace {

// One entity as group code and value pairs, with the record it must give. The warnings must match
// in full and in order, so an empty list means the entity is converted or dropped in silence.
struct Case {
    const char *what;
    Groups entity;
    const char *record; // null: no record
    std::vector<std::string> warnings;
};

// Each case gets a fresh drawing, so no record or warning carries over from the case before. The
// tables text goes in front of the ENTITIES section and the objects text behind it.
void expectCases(const std::vector<Case> &cases, const std::string &tables, const std::string &objects = {})
{
    for (const Case &c : cases) {
        const Converted r = convertEntities(drawing(tables + section("ENTITIES", c.entity) + objects));
        if (c.record) {
            // Guards the access to the first record below. A failure leaves only this function:
            // the remaining cases of the call are skipped, while the calling test goes on.
            ASSERT_EQ(r.records.size(), 1u) << c.what;
            EXPECT_EQ(r.records[0], c.record) << c.what;
        } else {
            // The first record is read for the message only if there is one, since the list is
            // empty whenever the check holds.
            EXPECT_TRUE(r.records.empty()) << c.what << " " << (r.records.empty() ? "" : r.records[0]);
        }
        EXPECT_EQ(r.warnings, c.warnings) << c.what;
    }
}

} // namespace

// A block is found without regard to case and the record carries the spelling of its definition:
// *u12 comes out as *U12. A reference to a model space or paper space block, to an unknown block
// or to none is dropped. A scale that is absent becomes 1, but a stored 0 stays 0.
TEST(PlacementRecords, BlockReferences)
{
    // The first name holds a quote and a backslash to show the two forms of output: the JSON
    // record escapes both, while the warning text keeps them raw. The grid warning belongs to
    // known blocks only, so the unknown block with a column count of 2 stays silent.
    const std::string blocks = section("BLOCKS", {{0, "BLOCK"}, {2, "Spot \"A\\"}, {0, "ENDBLK"},
                                                  {0, "BLOCK"}, {2, "*U12"}, {0, "ENDBLK"},
                                                  {0, "BLOCK"}, {2, "*PAPER_SPACE2"}, {0, "ENDBLK"},
                                                  {0, "BLOCK"}, {2, "*Model_Space"}, {0, "ENDBLK"}});
    // An insert at y = 20 with a Y scale of 20 keeps it: each group is read
    // into its own field, so no value needs correcting.
    expectCases(
        {
            {"plain, scales as stored",
             {{0, "INSERT"}, {2, "*u12"}, {10, "10"}, {20, "20"}, {41, "2"}, {42, "20"}, {43, "0"}, {50, "90"}},
             "{\"type\":\"INSERT\",\"layer\":\"0\",\"blockName\":\"*U12\",\"x\":10,\"y\":20,\"rotationRad\":1.570796327,"
             "\"scaleX\":2,\"scaleY\":20,\"scaleZ\":0}",
             {}},
            {"grid",
             {{0, "INSERT"}, {2, "Spot \"A\\"}, {70, "4"}, {71, "3"}, {44, "5"}, {45, "5"}, {41, "-1"}},
             "{\"type\":\"INSERT\",\"layer\":\"0\",\"blockName\":\"Spot \\\"A\\\\\",\"x\":0,\"y\":0,\"rotationRad\":0,"
             "\"scaleX\":-1,\"scaleY\":1,\"scaleZ\":1}",
             {"MINSERT \"Spot \"A\\\" treated as single INSERT (grid not supported)"}},
            {"paper space block", {{0, "INSERT"}, {2, "*Paper_Space2"}}, nullptr, {}},
            {"model space block", {{0, "INSERT"}, {2, "*MODEL_SPACE"}}, nullptr, {}},
            {"unknown block", {{0, "INSERT"}, {2, "Nothing"}, {70, "2"}}, nullptr, {}},
            {"no block", {{0, "INSERT"}}, nullptr, {}},
        },
        blocks);
}

// Only linear, aligned and radius dimensions give records. Ordinate, angular and diameter ones are
// dropped without a warning, even when their style is known.
TEST(PlacementRecords, Dimensions)
{
    // Big sets every value, Plain holds values that mean "nothing special", and Zero holds zeros.
    // The style's group 340 names the text style by its handle, 11, and the romand.shx font of
    // that style comes out as Times New Roman.
    const std::string tables = section(
        "TABLES", {{0, "STYLE"}, {5, "11"}, {2, "Dimfont"}, {3, "romand.shx"},
                   {0, "DIMSTYLE"}, {105, "20"}, {2, "Big"}, {140, "2.5"}, {40, "10"}, {41, "0.25"}, {144, "0.5"},
                   {271, "0"}, {178, "1"}, {176, "256"}, {3, "mm"}, {340, "11"}, {78, "8"}, {277, "4"}, {45, "0.25"},
                   {0, "DIMSTYLE"}, {105, "21"}, {2, "Plain"}, {140, "2.5"}, {40, "0"}, {144, "1"}, {271, "2"},
                   {176, "0"}, {178, "0"}, {277, "0"},
                   {0, "DIMSTYLE"}, {105, "22"}, {2, "Zero"}, {140, "0"}, {41, "0"}, {144, "0"}, {271, "0"}, {277, "0"}});
    // The low bits of group 70 give the kind and 32 is a separate flag: 32 is linear (0) and 33 is
    // aligned (1).
    const Groups linear = {{0, "DIMENSION"}, {3, "Big"}, {70, "32"}, {10, "0"}, {20, "5"}, {11, "5"}, {21, "6"},
                           {13, "0"}, {23, "0"}, {14, "10"}, {24, "0"}, {50, "90"}, {42, "10"}, {1, "<> mm"}};
    // Sizes are multiplied by the style's overall scale: 2.5 * 10 = 25 for the text and 0.25 * 10
    // = 2.5 for the arrow. A scale of 0 counts as 1, so Plain keeps 2.5. A length factor of 1 or
    // 0, a zero size and an inherited colour are left out, but dimDec 0 is written, because no
    // decimals is a real setting. An unknown style drops just the style fields, and an aligned
    // dimension ignores its stored rotation.
    expectCases(
        {
            {"linear with every style value", linear,
             "{\"type\":\"DIMENSION_LINEAR\",\"layer\":\"0\",\"x1\":0,\"y1\":0,\"x2\":10,\"y2\":0,\"defX\":0,\"defY\":5,"
             "\"dimRotationRad\":1.570796327,\"measurement\":10,\"userText\":\"<> mm\",\"textMidX\":5,\"textMidY\":6,"
             "\"textHeight\":25,\"arrowSize\":2.5,\"fontFamily\":\"Times New Roman\",\"textColorRgb\":{\"r\":255,\"g\":0,"
             "\"b\":0},\"dimDec\":0,\"dimLFac\":0.5,\"dimRnd\":0.25,\"dimZin\":8,\"dimLUnit\":4,\"dimPost\":\"mm\"}",
             {}},
            // The arrow size the style leaves out is the format's default.
            {"aligned, scale 0, factor 1, inherited colours",
             {{0, "DIMENSION"}, {3, "plain"}, {70, "33"}, {13, "1"}, {14, "2"}, {50, "45"}},
             "{\"type\":\"DIMENSION_ALIGNED\",\"layer\":\"0\",\"x1\":1,\"y1\":0,\"x2\":2,\"y2\":0,\"defX\":0,\"defY\":0,"
             "\"measurement\":0,\"userText\":\"\",\"textMidX\":0,\"textMidY\":0,\"textHeight\":2.5,\"arrowSize\":0.18,"
             "\"dimDec\":2}",
             {}},
            {"radius, zero style values",
             {{0, "DIMENSION"}, {3, "Zero"}, {70, "4"}, {10, "20"}, {20, "20"}, {15, "23"}, {25, "24"}, {40, "1.5"},
              {42, "5"}, {1, " "}},
             "{\"type\":\"DIMENSION_RADIUS\",\"layer\":\"0\",\"defX\":20,\"defY\":20,\"arcX\":23,\"arcY\":24,"
             "\"leaderLen\":1.5,\"measurement\":5,\"userText\":\" \",\"textMidX\":0,\"textMidY\":0,\"dimDec\":0}",
             {}},
            {"unknown style",
             {{0, "DIMENSION"}, {3, "Missing"}, {70, "1"}},
             "{\"type\":\"DIMENSION_ALIGNED\",\"layer\":\"0\",\"x1\":0,\"y1\":0,\"x2\":0,\"y2\":0,\"defX\":0,\"defY\":0,"
             "\"measurement\":0,\"userText\":\"\",\"textMidX\":0,\"textMidY\":0}",
             {}},
            {"ordinate", {{0, "DIMENSION"}, {3, "Big"}, {70, "6"}}, nullptr, {}},
            {"angular", {{0, "DIMENSION"}, {3, "Big"}, {70, "2"}}, nullptr, {}},
            {"diameter", {{0, "DIMENSION"}, {3, "Big"}, {70, "3"}}, nullptr, {}},
        },
        tables);
}

// Every group 10 starts a new vertex and a missing 20 leaves its y at 0, so the second case gives
// [4,0] and [5,0]. The z values are dropped.
TEST(PlacementRecords, Leaders)
{
    // The vertex count in group 76 is not what decides: one case has no count and yields three
    // points, and another claims 5 with a single vertex and yields no record, as a line needs two.
    // No dimension style is given, so the arrow size is 0.
    expectCases(
        {
            {"two vertices", {{0, "LEADER"}, {71, "1"}, {76, "2"}, {10, "0"}, {20, "0"}, {30, "3"}, {10, "10"}, {20, "5"}},
             "{\"type\":\"LEADER\",\"layer\":\"0\",\"points\":[[0,0],[10,5]],\"arrowOn\":true,\"arrowSize\":0}", {}},
            {"arrow off", {{0, "LEADER"}, {71, "0"}, {10, "1"}, {20, "2"}, {30, "3"}, {10, "4"}, {10, "5"}},
             "{\"type\":\"LEADER\",\"layer\":\"0\",\"points\":[[1,2],[4,0],[5,0]],\"arrowOn\":false,\"arrowSize\":0}", {}},
            {"one vertex", {{0, "LEADER"}, {76, "5"}, {10, "1"}, {20, "2"}}, nullptr, {}},
        },
        {});
}

TEST(PlacementRecords, Viewports)
{
    const std::string tables = section("TABLES", {{0, "LAYER"}, {5, "30"}, {2, "Frozen A"},
                                                  {0, "LAYER"}, {5, "31"}, {2, "Frozen B"}});
    // The status 98400 is 65536 + 32768 + 96, so it includes the clip bit. With no group 340 to
    // name a boundary, the expected record still has no clip.
    const Groups view = {{0, "VIEWPORT"}, {67, "1"}, {10, "100"}, {20, "50"}, {40, "120"}, {41, "80"}, {69, "2"},
                         {12, "10"}, {22, "20"}, {45, "50"}, {17, "1"}, {27, "2"}, {37, "3"}, {16, "0"}, {26, "0"},
                         {36, "1"}, {51, "90"}, {90, "98400"}};
    // Appends to the base viewport instead of replacing values. The cases rely on a repeated
    // single-valued group taking its last value: a second 40 of 0 makes the width 0. The 331
    // groups are a list, so each one adds a layer.
    auto with = [&](const Groups &extra) {
        Groups g = view;
        g.insert(g.end(), extra.begin(), extra.end());
        return g;
    };
    const std::string head = "{\"type\":\"VIEWPORT\",\"layer\":\"0\",\"cx\":100,\"cy\":50,\"width\":120,\"height\":80,"
                             "\"viewCtrX\":10,\"viewCtrY\":20,\"viewSize\":50,\"targetX\":1,\"targetY\":2,\"targetZ\":3,"
                             "\"dirX\":0,\"dirY\":0,\"dirZ\":1,\"twist\":1.570796327,\"status\":98400,";
    const std::string plain = head + "\"frozenLayers\":[]}";
    // The names follow the order of the 331 handles. FFFF and 0 match no layer and are skipped
    // without a warning.
    const std::string frozen = head + "\"frozenLayers\":[\"Frozen A\",\"Frozen B\"]}";
    // The cases hold bare pointers into plain and frozen, which is fine because both strings
    // outlive this call. An overall viewport, with number 1, and one whose width or height is not
    // positive yield no record.
    expectCases(
        {
            {"no frozen layers", view, plain.c_str(), {}},
            {"frozen, one unknown", with({{331, "FFFF"}, {331, "30"}, {331, "0"}, {331, "31"}}), frozen.c_str(), {}},
            {"overall viewport", with({{69, "1"}}), nullptr, {}},
            {"zero width", with({{40, "0"}}), nullptr, {}},
            {"negative height", with({{41, "-1"}}), nullptr, {}},
        },
        tables);

    // The clip bit alone: the record stays, without "clip".
    const Converted bitOnly = convertOne({{0, "VIEWPORT"}, {40, "1"}, {41, "1"}, {90, "65536"}});
    ASSERT_EQ(bitOnly.records.size(), 1u);
    EXPECT_EQ(bitOnly.records[0].find("clip"), std::string::npos);

    // The boundary comes after the viewport in the drawing, so its handle can be resolved only
    // once all entities are known.
    const Converted clipped = convertOne({{0, "VIEWPORT"}, {5, "A0"}, {40, "1"}, {41, "1"}, {90, "65536"}, {340, "A1"},
                                          {0, "LWPOLYLINE"}, {5, "A1"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}});
    // The polyline is written twice: inside the viewport's clip and as a record of its own.
    ASSERT_EQ(clipped.records.size(), 2u);
    EXPECT_NE(clipped.records[0].find(",\"clip\":{\"type\":\"LWPOLYLINE\""), std::string::npos) << clipped.records[0];

    // Viewports clipped by each other, and by themselves, end.
    const Converted cycle = convertOne({{0, "VIEWPORT"}, {5, "B0"}, {40, "1"}, {41, "1"}, {90, "65536"}, {340, "B1"},
                                        {0, "VIEWPORT"}, {5, "B1"}, {40, "2"}, {41, "2"}, {90, "65536"}, {340, "B0"},
                                        {0, "VIEWPORT"}, {5, "B2"}, {40, "3"}, {41, "3"}, {90, "65536"}, {340, "B2"}});
    // Each of the three viewports keeps its own record. Following the handles without a stop would
    // go from B0 to B1 and back for ever, so a finished conversion is itself part of the check.
    ASSERT_EQ(cycle.records.size(), 3u);
    for (const std::string &r : cycle.records) {
        QJsonParseError error;
        QJsonDocument::fromJson(QByteArray::fromStdString(r), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << r;
    }
    // B0 still gets B1 as its clip, since only the way back to B0 is cut. B2 names itself, so
    // there is nothing left to clip with.
    EXPECT_NE(cycle.records[0].find("\"clip\":{\"type\":\"VIEWPORT\""), std::string::npos);
    EXPECT_EQ(cycle.records[2].find("clip"), std::string::npos);
}

TEST(PlacementRecords, ImagesWipeoutsAndUnderlays)
{
    // An underlay is written only if its PDF exists on disk, so the test needs a real file. Images
    // are not checked this way: pics/stage.png is never created and still gives a record.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath("plan.pdf");
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n");
    // Closing writes the buffered bytes out before a conversion looks at the file.
    file.close();
    const std::string pdfPath = pdf.toStdString();
    // Definition 71 has no path, 80 points to a file that does not exist, 81 asks for page 3, and
    // 82 names no page and so gets page 1.
    const std::string objects = section("OBJECTS", {{0, "IMAGEDEF"}, {5, "70"}, {1, "pics/stage.png"},
                                                    {0, "IMAGEDEF"}, {5, "71"},
                                                    {0, "PDFDEFINITION"}, {5, "80"}, {1, "nowhere/plan 2.pdf"},
                                                    {0, "PDFDEFINITION"}, {5, "81"}, {1, pdfPath}, {2, "3"},
                                                    {0, "PDFDEFINITION"}, {5, "82"}, {1, pdfPath}});
    const Groups image = {{0, "IMAGE"}, {10, "1"}, {20, "2"}, {11, "0.1"}, {21, "0"}, {12, "0"}, {22, "0.1"},
                          {13, "640"}, {23, "480"}};
    // Takes the groups by copy, so the shared image stays as it is. As with the viewports, an
    // appended group wins: the second 13, of 0, overrides 640.
    auto with = [](Groups g, const Groups &extra) {
        g.insert(g.end(), extra.begin(), extra.end());
        return g;
    };
    // The path goes into the expected JSON as it is, which holds as long as the temporary folder's
    // name has no quote or backslash.
    const std::string found3 = "{\"type\":\"PDFUNDERLAY\",\"layer\":\"0\",\"path\":\"" + pdfPath +
                               "\",\"page\":3,\"ix\":5,\"iy\":6,\"sx\":2,\"sy\":3,\"angle\":1.570796327}";
    const std::string found1 = "{\"type\":\"PDFUNDERLAY\",\"layer\":\"0\",\"path\":\"" + pdfPath +
                               "\",\"page\":1,\"ix\":0,\"iy\":0,\"sx\":1,\"sy\":1,\"angle\":0}";
    // Bit 1 of group 70 decides whether an image or wipeout shows: 7 does, 6 and 0 do not. Wipeout
    // corners are offsets from the centre with y pointing down: (-0.5,-0.5) gives x = 10 + (-0.5 +
    // 0.5) * 100 = 10 and y = 20 + (0.5 + 0.5) * 50 = 70. Images without a usable path or pixel
    // size are dropped in silence, while a missing PDF is reported with its path, or with "unknown
    // path" when there is no definition.
    expectCases(
        {
            {"image", with(image, {{70, "7"}, {340, "70"}}),
             "{\"type\":\"IMAGE\",\"layer\":\"0\",\"path\":\"pics/stage.png\",\"px0\":1,\"py0\":2,\"ux\":0.1,\"uy\":0,"
             "\"vx\":0,\"vy\":0.1,\"sw\":640,\"sh\":480}",
             {}},
            {"image hidden", with(image, {{70, "6"}, {340, "70"}}), nullptr, {}},
            {"image without path", with(image, {{70, "1"}, {340, "71"}}), nullptr, {}},
            {"image without definition", with(image, {{70, "1"}}), nullptr, {}},
            {"image of no pixels", with(image, {{70, "1"}, {340, "70"}, {13, "0"}}), nullptr, {}},
            {"wipeout",
             {{0, "WIPEOUT"}, {10, "10"}, {20, "20"}, {11, "100"}, {21, "0"}, {12, "0"}, {22, "50"}, {70, "7"},
              {91, "4"}, {14, "-0.5"}, {24, "-0.5"}, {14, "0.5"}, {24, "-0.5"}, {14, "0.5"}, {24, "0.5"}, {14, "-0.5"},
              {24, "0.5"}},
             "{\"type\":\"WIPEOUT\",\"layer\":\"0\",\"verts\":[[10,70],[110,70],[110,20],[10,20]]}", {}},
            {"wipeout hidden", {{0, "WIPEOUT"}, {70, "0"}, {14, "0"}, {24, "0"}}, nullptr, {}},
            {"wipeout without vertices", {{0, "WIPEOUT"}, {70, "1"}, {91, "4"}}, nullptr, {}},
            {"underlay found, page 3",
             {{0, "PDFUNDERLAY"}, {340, "81"}, {10, "5"}, {20, "6"}, {41, "2"}, {42, "3"}, {50, "90"}}, found3.c_str(), {}},
            {"underlay found, no page", {{0, "PDFUNDERLAY"}, {340, "82"}}, found1.c_str(), {}},
            {"underlay missing", {{0, "PDFUNDERLAY"}, {340, "80"}}, nullptr,
             {"Skipped 1 PDFUNDERLAY: referenced PDF not found (nowhere/plan 2.pdf)"}},
            {"underlay without definition", {{0, "PDFUNDERLAY"}}, nullptr,
             {"Skipped 1 PDFUNDERLAY: referenced PDF not found (unknown path)"}},
        },
        {}, objects);
}
