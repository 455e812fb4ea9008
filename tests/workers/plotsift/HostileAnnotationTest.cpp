// Damaged and hostile texts, hatches, splines, leaders and viewports through
// the whole worker: a valid document every time, in bounded time and memory.
#include "DxfImportRun.h"
#include "JsonSyntax.h"
#include "platform/dwg/DxfTestText.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace VRO::test;

namespace {

// The groups are turned into text once and that text is repeated, so a case with 20000 vertices
// stays cheap to build.
std::string many(const Groups &groups, int times)
{
    const std::string one = text(groups);
    std::string out;
    for (int i = 0; i < times; ++i)
        out += one;
    return out;
}

// Wraps ready-made group text in an ENTITIES section. Taking a string instead of groups lets a
// case join the output of text() and many() freely.
std::string entities(const std::string &body) { return drawing(text({{0, "SECTION"}, {2, "ENTITIES"}}) + body + text({{0, "ENDSEC"}})); }

} // namespace

// Each case must end with exit code 0 and a well-formed document, whatever became of the entity.
// The marker text then tells the outcomes apart: the entity's type when it is kept, an empty
// entity list when it is dropped, or the wording of the warning.
TEST(HostileAnnotations, ValidDocumentsFromHostileEntities)
{
    // Ten thousand groups are opened and only three closed, so the text ends deep inside the
    // nesting, after height, width and tracking codes with odd values.
    const std::string nested = std::string(10000, '{') + "\\H2x;\\W9;\\T-1e300;x" + std::string(3, '}');
    struct Case {
        const char *what;
        std::string dxf;
        // This is searched for in the raw JSON, so it has to be escaped as it is there: a text of
        // one backslash appears as two in the document and as four in the source.
        const char *mustContain;
    };
    // Counts stated in the drawings often disagree with what follows, such as 99999999 hatch paths
    // announced and 20000 given. The two wipeout cases differ in range: 1e300 still fits a double
    // and is kept, whereas 1e400 does not. The latter is reported as one skipped entity, not once
    // per vertex.
    const Case cases[] = {
        {"10 000 nested braces", entities(text({{0, "MTEXT"}, {40, "1"}, {1, nested}})), "\"type\":\"MTEXT\""},
        {"codes cut off", entities(text({{0, "MTEXT"}, {1, "\\H"}, {0, "MTEXT"}, {1, "\\U+D83D\\U+"}, {0, "MTEXT"},
                                         {1, "{\\S1/"}, {0, "MTEXT"}, {1, "\\"}})),
         "\"rawMtext\":\"\\\\\""},
        {"text codes of every byte", entities(text({{0, "TEXT"}, {1, "%%0%%1%%127%%128%%255%%999%%"}})), "\"TEXT\""},
        {"endless arc edge", entities(text({{0, "HATCH"}, {91, "1"}, {92, "1"}, {72, "2"}, {40, "1"}, {50, "0"},
                                            {51, "1e300"}, {73, "1"}, {72, "2"}, {50, "-inf"}, {51, "inf"}})),
         "\"type\":\"HATCH\""},
        {"many hatch paths", entities(text({{0, "HATCH"}, {91, "99999999"}}) +
                                      many({{92, "2"}, {72, "1"}, {10, "0"}, {42, "1e308"}, {10, "1"}}, 20000)),
         "\"type\":\"HATCH\""},
        {"edges before any path", entities(text({{0, "HATCH"}, {91, "1"}, {72, "2"}, {10, "1"}, {92, "0"}, {72, "9"},
                                                 {72, "4"}, {42, "1"}, {21, "1"}})),
         "\"entities\":[]"},
        {"spline of huge degree", entities(text({{0, "SPLINE"}, {71, "65535"}, {73, "99999"}, {40, "0"}, {10, "1"}})),
         "Skipped malformed SPLINE on layer 0"},
        {"spline of many points", entities(text({{0, "SPLINE"}, {71, "3"}, {40, "0"}, {40, "0"}, {40, "0"}}) +
                                           many({{40, "1"}, {10, "1"}, {20, "2"}}, 20000) +
                                           text({{40, "2"}, {40, "2"}, {40, "2"}, {40, "2"}})),
         "\"type\":\"SPLINE\""},
        {"multileader markers out of order",
         entities(text({{0, "MULTILEADER"}, {305, "}"}, {303, "}"}, {304, "LEADER_LINE{"}, {302, "LEADER{"},
                        {300, "CONTEXT_DATA{"}, {300, "CONTEXT_DATA{"}, {302, "LEADER{"}, {302, "LEADER{"},
                        {304, "LEADER_LINE{"}, {10, "1"}, {10, "2"}, {305, "}"}, {301, "}"}, {290, "1"}})),
         "\"type\":\"MULTILEADER\""},
        {"leader of one point", entities(text({{0, "LEADER"}, {76, "1000000"}, {10, "1"}})), "\"entities\":[]"},
        {"viewport with many frozen layers",
         entities(text({{0, "VIEWPORT"}, {67, "1"}, {40, "1"}, {41, "1"}}) + many({{331, "ZZ"}, {331, "FFFFFFFFFFFFFFFFF"}}, 5000)),
         "\"frozenLayers\":[]"},
        {"dimension without style", entities(text({{0, "DIMENSION"}, {70, "4"}, {3, ""}, {1, "\xFF"}})),
         "DIMENSION_RADIUS"},
        {"insert of itself", drawing(text({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "X"}, {0, "INSERT"},
                                           {2, "X"}, {70, "9"}, {71, "9"}, {0, "ENDBLK"}, {0, "ENDSEC"}})),
         "MINSERT \\\"X\\\" treated as single INSERT"},
        {"wipeout of many vertices", entities(text({{0, "WIPEOUT"}, {70, "1"}}) + many({{14, "3"}, {24, "1e300"}}, 20000)),
         "\"type\":\"WIPEOUT\""},
        // Vertices that are no finite numbers have no place: the entity is left out and said to be.
        {"wipeout of vertices that are no numbers", entities(text({{0, "WIPEOUT"}, {70, "1"}}) + many({{14, "nan"}, {24, "1e400"}}, 20000)),
         "Skipped 1 entity with a coordinate that is not a finite number"},
    };
    for (const Case &c : cases) {
        const ImportResult r = importDxfBytes(c.dxf);
        EXPECT_EQ(r.exitCode, 0) << c.what;
        // The document is checked by two independent parsers; the second, from Qt, also supplies
        // an error text for the failure message.
        EXPECT_TRUE(JsonSyntax::valid(r.document)) << c.what;
        QJsonParseError error;
        QJsonDocument::fromJson(QByteArray::fromStdString(r.document), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << c.what << ": " << error.errorString().toStdString();
        // Only the first 600 characters are printed, since documents from the repeated cases can
        // be very long.
        EXPECT_NE(r.document.find(c.mustContain), std::string::npos) << c.what << "\n" << r.document.substr(0, 600);
    }
}
