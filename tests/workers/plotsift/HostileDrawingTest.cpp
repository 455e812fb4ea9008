// Damaged and hostile drawings through the whole worker: an error document
// or a valid document, never a crash, a hang or invalid JSON. Also replays
// the fuzz corpus.
#include "DxfImportRun.h"
#include "JsonSyntax.h"
#include "platform/dwg/DxfTestText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace VRO::test;

namespace {

// Checks the syntax twice, with the strict JsonSyntax and then with Qt, and after that the shape
// that belongs to the exit code. The checks are EXPECTs, so a failure is recorded under the label
// in what and the caller's loop goes on to its next input.
QJsonObject expectValidDocument(const ImportResult &r, const std::string &what)
{
    EXPECT_TRUE(JsonSyntax::valid(r.document)) << what;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.document), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << what << ": " << error.errorString().toStdString();
    const QJsonObject o = doc.object();
    // A damaged file still gives the full drawing document with its eight keys. With other exit
    // codes the object must hold "error" and nothing else, so a half-written drawing next to an
    // error fails here.
    if (r.exitCode == 0 || r.exitCode == VRO::worker::kExitDamaged) {
        EXPECT_EQ(o.keys().size(), 8) << what;
    } else {
        EXPECT_EQ(o.keys(), QStringList{"error"}) << what;
    }
    return o;
}

// Builds a large input from one small record. The groups are turned into text once and that text
// is appended times over, so 20000 records cost little to make.
std::string repeated(const Groups &groups, int times)
{
    std::string one = text(groups), out;
    // The final size is known up front, so the string doesn't have to grow while the loop appends.
    out.reserve(one.size() * size_t(times));
    for (int i = 0; i < times; ++i)
        out += one;
    return out;
}

} // namespace

TEST(HostileDrawing, ErrorDocumentOrValidDocument)
{
    // The two headers differ in the release they declare, and that decides how the bytes of a name
    // are read. Under AC1009 the byte 0x80 comes out as the euro sign, while under AC1032 names
    // are taken as UTF-8 and bad sequences become U+FFFD.
    const std::string header12 = section("HEADER", {{9, "$ACADVER"}, {1, "AC1009"}});
    const std::string header18 = section("HEADER", {{9, "$ACADVER"}, {1, "AC1032"}});
    // A complete drawing with header, entities and end mark. The case "cut mid-section" uses the
    // first half of its bytes.
    const std::string full = drawing(header18 + section("ENTITIES", {{0, "LINE"}, {8, "A"}, {0, "CIRCLE"}, {40, "1"}}));
    const struct {
        const char *what;
        std::string bytes;
        int exitCode; // 1 an error document, 2 what a damaged file held
        const char *mustContain;
    } cases[] = {
        {"empty", "", 1, "Failed to read DXF: INVALIDDWG"},
        {"garbage", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 1, "{\"error\":\"Failed to read DXF: line 1 is not a group code\"}"},
        {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\x00", 22), 1, "Binary DXF"},
        {"cut mid-section", full.substr(0, full.size() / 2), 2, "DXF parse warnings: SECTIONNOTFOUND"},
        {"no end mark", section("ENTITIES", {{0, "LINE"}}), 2, "The DXF file ends without its end mark after line 8"},
        {"cut in the header", header18.substr(0, 30), 2, "The DXF file ends inside a section after line 6"},
        {"odd group codes", drawing(section("ENTITIES", {{0, "LINE"}, {-1, "x"}, {1234, "y"}, {999, "z"}})), 0, "\"LINE\""},
        {"text as a code", section("ENTITIES", {{0, "LINE"}}) + "ten\n10\n", 2, "DXF line 9 is not a group code; the drawing was read up to that line"},
        {"what comes before a damaged line is kept", text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"}, {10, "5"}}) + "1O\nx\n" + text({{0, "CIRCLE"}, {40, "1"}}) + "0\nENDSEC\n0\nEOF\n", 2,
         "\"entities\":[{\"type\":\"LINE\",\"layer\":\"0\",\"startX\":5,"},
        {"a code without its value", drawing(section("ENTITIES", {{0, "LINE"}})).substr(0, 0) + "0\nSECTION\n2\nENTITIES\n10", 2, "DXF line 5 is a group code without a value"},
        {"NaN, infinities and 1e308", drawing(section("ENTITIES", {{0, "LINE"}, {10, "nan"}, {0, "LINE"}, {11, "-1e999"}, {0, "LINE"}, {21, "inf"}, {0, "CIRCLE"}, {20, "NAN"},
                                                                {0, "LINE"}, {10, "1e308"}, {20, "1e-400"}})), 0,
         "\"entities\":[{\"type\":\"LINE\",\"layer\":\"0\",\"startX\":1e+308,\"startY\":0,"},
        {"NaN is reported", drawing(section("ENTITIES", {{0, "LINE"}, {10, "nan"}, {0, "LINE"}, {11, "-1e999"}})), 0,
         "\"warnings\":[\"Skipped 2 entities with a coordinate that is not a finite number\"]"},
        // A size, an angle or an extent that is no number is no 0 either: it is left unset and said to be.
        {"NaN angle", drawing(section("ENTITIES", {{0, "TEXT"}, {1, "A"}, {40, "2"}, {50, "nan"}})), 0,
         "1 value was not a finite number (a size, an angle or an extent) and left unset"},
        {"NaN angles", drawing(section("ENTITIES", {{0, "TEXT"}, {1, "A"}, {50, "nan"}, {0, "ARC"}, {40, "1"}, {50, "inf"}})), 0,
         "2 values were not a finite number (a size, an angle or an extent) and left unset"},
        {"control bytes in names", drawing(section("TABLES", {{0, "LAYER"}, {2, "a\x01\x1f\x7f\"\\b"}})), 0, "a\\u0001\\u001f\x7f\\\"\\\\b"},
        {"invalid UTF-8 in a release 2018 file", drawing(header18 + section("TABLES", {{0, "LAYER"}, {2, "x\xC0\xAF\xED\xA0\x80y"}})), 0, "x\xEF\xBF\xBD"},
        {"bytes in a release 12 file", drawing(header12 + section("TABLES", {{0, "LAYER"}, {2, "\x80\x81\xFF"}})), 0, "\xE2\x82\xAC\xC2\x81\xC3\xBF"},
        {"dangling owners and layers", drawing(section("ENTITIES", {{0, "LINE"}, {5, "A"}, {330, "BEEF"}, {0, "INSERT"}, {5, "B"}, {330, "C0FFEE"}, {2, "nothing"}})), 0, "\"entities\":[{\"type\":\"LINE\""},
        {"cyclic owners", drawing(section("ENTITIES", {{0, "INSERT"}, {5, "A"}, {330, "B"}, {0, "INSERT"}, {5, "B"}, {330, "A"}, {0, "LINE"}, {5, "C"}, {330, "C"}})), 0, "\"entities\":[]"},
        {"insert owning itself in model space", drawing(section("TABLES", {{0, "BLOCK_RECORD"}, {5, "1F"}, {2, "*Model_Space"}}) +
                                                        section("ENTITIES", {{0, "INSERT"}, {5, "1F"}, {330, "1F"}, {66, "1"}, {0, "ATTRIB"}, {330, "1F"}})), 0, "\"kind\":\"attrib\""},
        {"block cycle", drawing(section("BLOCKS", {{0, "BLOCK"}, {2, "A"}, {0, "INSERT"}, {2, "A"}, {0, "ENDBLK"}}) + section("ENTITIES", {{0, "INSERT"}, {2, "A"}})), 0, "\"name\":\"A\""},
        {"viewport clipped by itself", drawing(section("ENTITIES", {{0, "VIEWPORT"}, {5, "9"}, {67, "1"}, {90, "65536"}, {340, "9"}})), 0, "\"layouts\":[]"},
        {"huge string", drawing(section("TABLES", {{0, "LAYER"}, {2, std::string(4 << 20, 'x')}})), 0, "\"layers\":[{\"name\":\"xxxx"},
        {"many empty records", drawing(section("ENTITIES", {}) + repeated({{0, "SECTION"}, {2, "ENTITIES"}, {0, "ENDSEC"}}, 20000)), 0, "\"entities\":[]"},
        {"polylines without SEQEND", drawing(section("ENTITIES", {}) + section("ENTITIES", {}) +
                                             text({{0, "SECTION"}, {2, "ENTITIES"}}) +
                                             repeated({{0, "POLYLINE"}, {0, "VERTEX"}, {10, "1"}, {0, "LINE"}}, 20000) +
                                             text({{0, "ENDSEC"}, {0, "EOF"}})), 0, "\"points\":[[1,0]],\"bulges\":[0]"},
        {"declared counts beyond the stored", drawing(section("ENTITIES", {{0, "LWPOLYLINE"}, {90, "1000"}, {10, "1"}, {20, "2"}, {10, "3"}, {20, "4"}})), 0,
         "\"points\":[[1,2],[3,4]],\"bulges\":[0,0]"},
        {"bytes in a kind name", drawing(header18 + section("ENTITIES", {{0, "V\xff\xfeRTEX"}})), 0, "Skipped 1 V\xEF\xBF\xBD\xEF\xBF\xBDRTEX entity"},
        {"paper space by flag only", drawing(header12 + section("ENTITIES", {{0, "LINE"}, {67, "1"}, {11, "9"}})), 0, "\"layouts\":[{\"name\":\"*Paper_Space\""},
    };
    for (const auto &c : cases) {
        const ImportResult r = importDxfBytes(c.bytes);
        // The shape is checked against the exit code the import gave, and the next line checks
        // that code against the expected one. Both are needed, as an error document is valid in
        // itself even where a drawing was due.
        expectValidDocument(r, c.what);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what;
        // Prints the first 400 bytes at most on a failure, since the huge-string case alone
        // carries a name of 4 MiB.
        EXPECT_NE(r.document.find(c.mustContain), std::string::npos) << c.what << "\n" << r.document.substr(0, 400);
    }
}

// Corpus files have no expected result of their own. Each must end in either of the two document
// shapes, whichever its exit code calls for.
TEST(HostileDrawing, FuzzCorpusReplays)
{
    const QDir dir(QStringLiteral(VRO_TEST_DATA_DIR "/dxf/corpus"));
    // Sorted by name, so the files run in the same order each time.
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    // Without this, a missing or empty corpus folder would run the loop zero times and pass.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // The length is passed along with the pointer, because a corpus file may hold NUL bytes.
        // The view points into bytes, which lives until the end of this round of the loop.
        expectValidDocument(importDxfBytes(std::string_view(bytes.constData(), size_t(bytes.size()))), name.toStdString());
    }
}
