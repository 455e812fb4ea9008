/*
 * Converts text entities and compares the resulting JSON records as complete strings, so key
 * order, number format and the absence of optional keys are fixed along with the values. Most
 * cases pass through convertOne, which takes the groups of one entity and, where needed, the
 * tables section with the styles; records and warnings come back separately. The last test feeds
 * entities to a FakeDrawing directly. One global, narrowTextIsUtf8, reaches into the conversion,
 * and the test that sets it has to put it back to false.
 */
#include "AnnotationRecords.h"
#include "FakeDrawing.h"
#include "workers/common/DrawingJson.h"
#include "workers/common/DrawingText.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using namespace VRO::test;

namespace {

// Two styles for the two height rules: "Fixed" has a height that stands in for an entity's 0,
// while "Free" has height 0 and supplies only its font.
const std::string kStyles = section("TABLES", {{0, "STYLE"}, {5, "11"}, {2, "Fixed"}, {40, "3.5"}, {3, "romans.shx"},
                                               {0, "STYLE"}, {5, "12"}, {2, "Free"}, {40, "0"}, {3, "Arial"},
                                               {0, "LAYER"}, {5, "13"}, {2, "Notes"}});

// Returns the single record. With none it returns an empty string, so the comparison fails instead
// of reading past the end; with several the size check fails and the first is returned.
std::string only(const Converted &c)
{
    EXPECT_EQ(c.records.size(), 1u);
    return c.records.empty() ? std::string() : c.records[0];
}

} // namespace

TEST(TextRecords, TextAndAttributeRecords)
{
    // The label is printed on failure, as the records are long and look alike.
    struct Case {
        const char *what;
        Groups entity;
        const char *record;
    };
    // The style name is matched without regard to case: "fixed" finds "Fixed" and takes its height
    // 3.5 for the entity's 0. An own height of 2 wins over the style, and the unknown style
    // "Nowhere" gives no fontFamily. Rotation turns from degrees into radians, 90 into
    // 1.570796327. Justification adds halign, valign, ax and ay, with x and y still at the
    // insertion point. html is escaped and an underline left open is closed, but defaultValue
    // keeps the plain "x&y". A prompt key appears only if there is a prompt.
    const Case cases[] = {
        {"degree sign, no justification",
         {{0, "TEXT"}, {8, "Notes"}, {10, "100"}, {20, "50"}, {40, "2.5"}, {1, "20%%d"}},
         "{\"type\":\"TEXT\",\"layer\":\"Notes\",\"x\":100,\"y\":50,\"html\":\"<p>20\xC2\xB0</p>\",\"height\":2.5,"
         "\"rotationRad\":0}"},
        {"height from the style, family from its font",
         {{0, "TEXT"}, {7, "fixed"}, {40, "0"}, {1, "a<b"}, {50, "90"}},
         "{\"type\":\"TEXT\",\"layer\":\"0\",\"x\":0,\"y\":0,\"html\":\"<p>a&lt;b</p>\",\"height\":3.5,"
         "\"rotationRad\":1.570796327,\"fontFamily\":\"Times New Roman\"}"},
        {"own height kept",
         {{0, "TEXT"}, {7, "Fixed"}, {40, "2"}},
         "{\"type\":\"TEXT\",\"layer\":\"0\",\"x\":0,\"y\":0,\"html\":\"<p></p>\",\"height\":2,\"rotationRad\":0,"
         "\"fontFamily\":\"Times New Roman\"}"},
        {"centred",
         {{0, "TEXT"}, {7, "Nowhere"}, {10, "1"}, {11, "4"}, {21, "5"}, {72, "1"}, {40, "1"}},
         "{\"type\":\"TEXT\",\"layer\":\"0\",\"x\":1,\"y\":0,\"html\":\"<p></p>\",\"height\":1,\"rotationRad\":0,"
         "\"halign\":1,\"valign\":0,\"ax\":4,\"ay\":5}"},
        {"attribute",
         {{0, "ATTRIB"}, {100, "AcDbText"}, {10, "1"}, {20, "2"}, {40, "0"}, {7, "Free"}, {1, "A%%u1"},
          {100, "AcDbAttribute"}, {2, "SEAT"}, {70, "8"}},
         "{\"type\":\"DYNTEXT\",\"layer\":\"0\",\"kind\":\"attrib\",\"x\":1,\"y\":2,\"html\":\"<p>A<u>1</u></p>\","
         "\"height\":0,\"rotationRad\":0,\"fontFamily\":\"Arial\",\"tag\":\"SEAT\",\"flags\":8}"},
        {"definition without prompt",
         {{0, "ATTDEF"}, {100, "AcDbText"}, {40, "1"}, {1, "x&y"}, {100, "AcDbAttributeDefinition"}, {2, "ROW"},
          {70, "2"}},
         "{\"type\":\"DYNTEXT\",\"layer\":\"0\",\"kind\":\"attdef\",\"x\":0,\"y\":0,\"html\":\"<p>x&amp;y</p>\","
         "\"height\":1,\"rotationRad\":0,\"tag\":\"ROW\",\"defaultValue\":\"x&y\",\"flags\":2}"},
        {"definition with prompt and style font",
         {{0, "ATTDEF"}, {100, "AcDbText"}, {7, "Fixed"}, {40, "1"}, {100, "AcDbAttributeDefinition"}, {2, "T"},
          {3, "Which?"}},
         "{\"type\":\"DYNTEXT\",\"layer\":\"0\",\"kind\":\"attdef\",\"x\":0,\"y\":0,\"html\":\"<p></p>\",\"height\":1,"
         "\"rotationRad\":0,\"fontFamily\":\"Times New Roman\",\"tag\":\"T\",\"prompt\":\"Which?\",\"defaultValue\":\"\","
         "\"flags\":0}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(only(convertOne(c.entity, kStyles)), c.record) << c.what;
}

// rawMtext keeps the source with its codes, its backslashes doubled only by JSON, while html holds
// the rendered text. The keys runs and blocks carry what html leaves out and are absent when there
// is nothing to carry.
TEST(TextRecords, MtextRecords)
{
    struct Case {
        const char *what;
        Groups entity;
        const char *record;
    };
    // Run positions count characters with one for a paragraph break: "ab", break and "cd" give
    // length 5, and width 0.8 becomes stretch 80. Tracking 2 becomes 200, and runs may cover the
    // same range. If entity and style both give height 0, an absolute \H3.5 supplies it, but \H2x
    // has nothing to multiply and leaves 0. Group 3 is joined in front of group 1. The direction
    // (0,1) gives a rotation of 1.570796327. Font sizes in html are the height divided by 25.4, so
    // 3.5 gives 0.1378.
    const Case cases[] = {
        {"runs",
         {{0, "MTEXT"}, {8, "Notes"}, {10, "10"}, {20, "20"}, {40, "2.5"}, {41, "50"}, {71, "1"}, {1, "\\W0.8;ab\\Pcd"}},
         "{\"type\":\"MTEXT\",\"layer\":\"Notes\",\"x\":10,\"y\":20,\"html\":\"<p>ab</p><p>cd</p>\",\"rawMtext\":"
         "\"\\\\W0.8;ab\\\\Pcd\",\"width\":50,\"height\":2.5,\"rotationRad\":0,\"attachment\":1,\"runs\":[{\"start\":0,"
         "\"length\":5,\"stretch\":80}]}"},
        {"height from the text",
         {{0, "MTEXT"}, {7, "Free"}, {40, "0"}, {1, "{\\H3.5;A}"}},
         "{\"type\":\"MTEXT\",\"layer\":\"0\",\"x\":0,\"y\":0,\"html\":\"<p><span style=\\\"font-size:0.1378pt\\\">A</span>"
         "</p>\",\"rawMtext\":\"{\\\\H3.5;A}\",\"width\":0,\"height\":3.5,\"rotationRad\":0,\"attachment\":1}"},
        {"relative height stays 0",
         {{0, "MTEXT"}, {40, "0"}, {1, "{\\H2x;A}"}},
         "{\"type\":\"MTEXT\",\"layer\":\"0\",\"x\":0,\"y\":0,\"html\":\"<p>A</p>\",\"rawMtext\":\"{\\\\H2x;A}\","
         "\"width\":0,\"height\":0,\"rotationRad\":0,\"attachment\":1}"},
        {"style height, direction up, blocks",
         {{0, "MTEXT"}, {7, "Fixed"}, {11, "0"}, {21, "1"}, {71, "5"}, {3, "\\pqc;"}, {1, "x\\P\\pi-2,l2,t4,8;y"}},
         "{\"type\":\"MTEXT\",\"layer\":\"0\",\"x\":0,\"y\":0,\"html\":\"<p>x</p><p>y</p>\",\"rawMtext\":"
         "\"\\\\pqc;x\\\\P\\\\pi-2,l2,t4,8;y\",\"width\":0,\"height\":3.5,\"rotationRad\":1.570796327,\"attachment\":5,"
         "\"blocks\":[{\"index\":0,\"alignment\":\"c\"},{\"index\":1,\"textIndent\":-2,\"leftMargin\":2,\"tabStops\":[4,8]}]}"},
        {"rotation by angle, empty text",
         {{0, "MTEXT"}, {40, "1"}, {50, "180"}},
         "{\"type\":\"MTEXT\",\"layer\":\"0\",\"x\":0,\"y\":0,\"html\":\"<p></p>\",\"rawMtext\":\"\",\"width\":0,"
         "\"height\":1,\"rotationRad\":3.141592654,\"attachment\":1}"},
        {"fixed pitch and tracking keys",
         {{0, "MTEXT"}, {40, "1"}, {1, "{\\fCourier|p1;\\T2;ab}"}},
         "{\"type\":\"MTEXT\",\"layer\":\"0\",\"x\":0,\"y\":0,\"html\":\"<p><span style=\\\"font-family:Courier;\\\">ab"
         "</span></p>\",\"rawMtext\":\"{\\\\fCourier|p1;\\\\T2;ab}\",\"width\":0,\"height\":1,\"rotationRad\":0,"
         "\"attachment\":1,\"runs\":[{\"start\":0,\"length\":2,\"fixedPitch\":true},{\"start\":0,\"length\":2,"
         "\"tracking\":200}]}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(only(convertOne(c.entity, kStyles)), c.record) << c.what;
}

TEST(TextRecords, MtextWarnings)
{
    const std::string release12 = section("HEADER", {{9, "$ACADVER"}, {1, "AC1009"}});
    const std::string release2018 = section("HEADER", {{9, "$ACADVER"}, {1, "AC1032"}});
    // Charset 134 together with two bytes above 0x7F. The warning needs both, and a file whose
    // text is not UTF-8.
    const std::string nonWestern = "{\\fSimSun|c134;\xB2\xE2}";
    const std::string warning = "MTEXT on layer \"A\": non-Western \\f|c charset detected in pre-R2007 file; text "
                                "decoded as Windows-1252 may be incorrect.";
    // header sets the release in the file, utf8 the decoding switch; the two are set together by
    // hand because the conversion here takes the switch from the global.
    struct Case {
        const char *what;
        std::string header;
        std::string text;
        bool utf8;
        std::vector<std::string> warnings;
    };
    // The three silent charset cases each take away one condition: the non-ASCII bytes, the narrow
    // encoding or the non-Western charset. Oblique codes are counted per text, so two of them give
    // one warning with the number 2.
    const Case cases[] = {
        {"narrow Windows-1252", release12, nonWestern, false, {warning}},
        {"only ASCII", release12, "{\\fSimSun|c134;ab}", false, {}},
        {"UTF-8 release", release2018, nonWestern, true, {}},
        {"western charset", release12, "{\\fArial|c0;\xE9}", false, {}},
        {"two oblique codes", release12, "\\Q10;a\\Q5;b", false,
         {"2 \\Q oblique angle code(s) on layer \"A\" ignored (Qt limitation \xE2\x80\x94 no per-fragment slant)"}},
    };
    for (const Case &c : cases) {
        // Has to be set before the conversion, which decodes the text.
        VRO::worker::narrowTextIsUtf8 = c.utf8;
        const Converted r =
            convertEntities(drawing(c.header + section("ENTITIES", {{0, "MTEXT"}, {8, "A"}, {40, "1"}, {1, c.text}})));
        // Reset before the checks, so that later tests start from the same state.
        VRO::worker::narrowTextIsUtf8 = false;
        // The whole list is compared, so an unexpected extra warning fails the case as well.
        EXPECT_EQ(r.warnings, c.warnings) << c.what;
    }
}

// The oblique warning is cut to 127 bytes, never inside a character: a cut
// em dash would make the document unreadable.
TEST(TextRecords, LongLayerNamesCutTheObliqueWarningAtACharacter)
{
    // The lengths move the em dash across the limit. The text before the name has 37 bytes and the
    // part between name and dash 25. With 62 letters the dash fills bytes 124 to 126, counted from
    // 0, and just fits. With 63 it would need byte 127, so the warning ends after 125 bytes. At 55
    // letters the full text is already 143 bytes long, so a cut happens in each round.
    for (size_t length = 55; length <= 70; ++length) {
        const std::string layer(length, 'L');
        const Converted r = convertOne({{0, "MTEXT"}, {8, layer}, {40, "1"}, {1, "\\Qx"}});
        ASSERT_EQ(r.warnings.size(), 1u);
        const std::string &w = r.warnings[0];
        EXPECT_LE(w.size(), 127u);
        // The lower limit keeps the cut from dropping much more than the broken character.
        EXPECT_GE(w.size(), 124u);
        // fromUtf8() puts U+FFFD in place of a malformed sequence, so its absence shows that no
        // character was split.
        EXPECT_FALSE(QString::fromUtf8(w.data(), qsizetype(w.size())).contains(QChar(0xFFFD))) << length;
        // QJsonDocument accepts an object or an array at the top level, not a bare string, hence
        // the brackets.
        std::string array = "[";
        VRO::worker::appendJsonStringTo(array, w);
        const QByteArray json = QByteArray::fromStdString(array + "]");
        QJsonParseError error;
        QJsonDocument::fromJson(json, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << length;
    }
}

TEST(TextRecords, MultileaderRecords)
{
    // Puts the groups in the order the reader depends on: context, then roots, then the closing
    // 301, then the entity's own groups. The same code means different things on the two sides of
    // that 301; group 42 is the text rotation inside the context and the arrow size after it.
    auto leader = [](const Groups &roots, const Groups &context, const Groups &entity) {
        Groups g = {{0, "MULTILEADER"}, {8, "Notes"}, {300, "CONTEXT_DATA{"}};
        g.insert(g.end(), context.begin(), context.end());
        g.insert(g.end(), roots.begin(), roots.end());
        g.push_back({301, "}"});
        g.insert(g.end(), entity.begin(), entity.end());
        return g;
    };
    // A root at (10,5) with direction (1,0) and dogleg length 2.5, holding one leader line that
    // ends at the root. Group 304 opens a line inside a root, but is the text itself in the
    // context.
    const Groups root = {{302, "LEADER{"}, {290, "1"}, {291, "1"}, {10, "10"}, {20, "5"}, {11, "1"}, {21, "0"},
                         {40, "2.5"}, {304, "LEADER_LINE{"}, {10, "0"}, {20, "0"}, {10, "10"}, {20, "5"}, {305, "}"},
                         {303, "}"}};
    const Groups text = {{41, "2.5"}, {140, "0"}, {290, "1"}, {304, "Note"}, {12, "13"}, {22, "5"}, {42, "0"}};
    struct Case {
        const char *what;
        Groups entity;
        const char *record;
    };
    // The dogleg runs from the root point along the vector times the length: (10,5) to (12.5,5).
    // The vector is not normalised, so 0.5 times 4 moves x from 1 to 3. Flag 291 at 0 or a length
    // of 0 adds no dogleg, while a root without lines still gives its own. An arrow size in the
    // context wins over the entity's, 4 over 1; a context value of 0 falls back to the entity's
    // 1.8. In the text, \H2x doubles height 3 to 6, which gives 0.2362.
    const Case cases[] = {
        {"one root with dogleg and text", leader(root, text, {{42, "1.8"}}),
         "{\"type\":\"MULTILEADER\",\"layer\":\"Notes\",\"lines\":[[0,0,10,5],[10,5,12.5,5]],\"arrowSize\":1.8,\"text\":"
         "{\"html\":\"<p>Note</p>\",\"x\":13,\"y\":5,\"height\":2.5,\"rotationRad\":0}}"},
        {"two roots, no dogleg, context arrow",
         leader({{302, "LEADER{"}, {304, "LEADER_LINE{"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "1"}, {305, "}"},
                 {303, "}"}, {302, "LEADER{"}, {291, "0"}, {40, "5"}, {304, "LEADER_LINE{"}, {10, "2"}, {20, "2"},
                 {10, "3"}, {20, "3"}, {305, "}"}, {303, "}"}},
                {{140, "4"}}, {{42, "1"}}),
         "{\"type\":\"MULTILEADER\",\"layer\":\"Notes\",\"lines\":[[0,0,1,1],[2,2,3,3]],\"arrowSize\":4}"},
        {"dogleg of length 0 and half vector",
         leader({{302, "LEADER{"}, {291, "1"}, {10, "1"}, {20, "1"}, {11, "0.5"}, {21, "0"}, {40, "4"}, {303, "}"},
                 {302, "LEADER{"}, {291, "1"}, {40, "0"}, {304, "LEADER_LINE{"}, {10, "0"}, {20, "0"}, {10, "1"},
                 {20, "0"}, {305, "}"}, {303, "}"}},
                {{290, "1"}, {304, "{\\H2x;A}"}, {41, "3"}}, {}),
         "{\"type\":\"MULTILEADER\",\"layer\":\"Notes\",\"lines\":[[1,1,3,1],[0,0,1,0]],\"arrowSize\":0,\"text\":{\"html\":"
         "\"<p><span style=\\\"font-size:0.2362pt\\\">A</span></p>\",\"x\":0,\"y\":0,\"height\":3,\"rotationRad\":0}}"},
        {"single-vertex line, no dogleg", leader({{302, "LEADER{"}, {304, "LEADER_LINE{"}, {10, "0"}, {20, "0"},
                                                  {305, "}"}, {303, "}"}}, text, {}), nullptr},
        {"no roots", leader({}, text, {}), nullptr},
    };
    for (const Case &c : cases) {
        const Converted r = convertOne(c.entity);
        // A null record means the entity is dropped: a line with a single vertex has no segment to
        // draw, and text alone does not keep a leader. The drop is silent, as the warnings are
        // checked in both branches.
        if (c.record) {
            EXPECT_EQ(only(r), c.record) << c.what;
        } else {
            EXPECT_TRUE(r.records.empty()) << c.what;
        }
        EXPECT_TRUE(r.warnings.empty()) << c.what;
    }
}

// These kinds must be passed over quietly: an empty result, nothing counted and no warning.
TEST(TextRecords, KindsWithoutTheirRecordGiveNothing)
{
    FakeDrawing d;
    const std::pair<uint32_t, const char *> kinds[] = {
        {DWG_TYPE_TEXT, "TEXT"},     {DWG_TYPE_ATTRIB, "ATTRIB"}, {DWG_TYPE_ATTDEF, "ATTDEF"},
        {DWG_TYPE_MTEXT, "MTEXT"},   {DWG_TYPE_MULTILEADER, "MULTILEADER"}, {DWG_TYPE_SPLINE, "SPLINE"},
        {DWG_TYPE_INSERT, "INSERT"}, {DWG_TYPE_DIMENSION_RADIUS, "DIMENSION_RADIUS"}, {DWG_TYPE_HATCH, "HATCH"},
        {DWG_TYPE_LEADER, "LEADER"}, {DWG_TYPE_VIEWPORT, "VIEWPORT"}, {DWG_TYPE_IMAGE, "IMAGE"},
        {DWG_TYPE_WIPEOUT, "WIPEOUT"}, {DWG_TYPE_PDFUNDERLAY, "PDFUNDERLAY"},
    };
    // The entities go in first and in table order, so the index i below names both the entity in
    // the drawing and its label in kinds.
    for (const auto &[type, name] : kinds)
        d.entity(type, name, 0, false);
    for (size_t i = 0; i < std::size(kinds); ++i) {
        EXPECT_EQ(d.convert(i), "") << kinds[i].second;
        EXPECT_TRUE(d.counts.empty()) << kinds[i].second;
        EXPECT_TRUE(d.warnings.empty()) << kinds[i].second;
    }
}
