// The pieces between a DWG file and our model: the bounded JSON reader of
// the helper's output, the helper run (time limit, output bound, missing
// programs) and dwg_read_file's answers to a helper that misbehaves. Fake
// helpers stand in for node here; the real one runs in plotsift's DWG tests.
#include "platform/dwg/DwgHelper.h"
#include "platform/dwg/ModelJson.h"
#include "platform/dwg/ModelToDxf.h"
#include "platform/dwg/dwg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

using namespace VRO::DwgModel;

TEST(DwgModelJson, RefusesDamagedAndHostileDocuments)
{
    const std::string deep(100, '[');
    // The control character case is an ordinary literal because a raw string would keep \x01 as
    // four characters. The number of 100 digits is correct JSON grammar and is refused all the
    // same.
    const struct {
        const char *name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"unterminated object", R"({"a":1)"},
        {"unterminated string", R"({"a":"x)"},
        {"missing colon", R"({"a" 1})"},
        {"trailing comma", R"([1,])"},
        {"text after", R"({} x)"},
        {"bad literal", R"([tru])"},
        {"bad number", R"([1.2.3])"},
        {"bad escape", R"(["\q"])"},
        {"short unicode escape", R"(["\u12"])"},
        {"control character", std::string("[\"a\x01\"]")},
        {"nested too deeply", deep},
        {"endless number", "[" + std::string(100, '1') + "]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Value v;
        std::string error;
        EXPECT_FALSE(parse(c.text, v, error));
        EXPECT_FALSE(error.empty());
        // After a failure the value must read as absent, so a caller cannot mistake a half-read
        // document for a result.
        EXPECT_FALSE(v.present());
    }
}

TEST(DwgModelJson, ReadsValuesEscapesAndCountsBounds)
{
    Value v;
    std::string error;
    // The string mixes a simple escape, a two-byte character and a surrogate pair: d83d and de00
    // combine to U+1F600, which is F0 9F 98 80 in UTF-8.
    ASSERT_TRUE(parse(R"( {"n": -1.5e2, "s": "a\"\u00e9\ud83d\ude00\n", "b": true, "z": null, "a": [1, {"k": "v"}]} )", v,
                      error))
        << error;
    EXPECT_DOUBLE_EQ(v["n"].number(), -150);
    EXPECT_EQ(v["s"].string(), "a\"\xC3\xA9\xF0\x9F\x98\x80\n");
    EXPECT_TRUE(v["b"].boolean());
    // A null and a missing key look the same to the caller, and asking for a missing key is not an
    // error.
    EXPECT_FALSE(v["z"].present());
    EXPECT_FALSE(v["missing"].present());
    ASSERT_EQ(v["a"].items().size(), 2u);
    EXPECT_EQ(v["a"].items()[1]["k"].string(), "v");

    Limits small;
    // The four numbers alone exceed a limit of three, whether or not the array around them is
    // counted.
    small.maxValues = 3;
    EXPECT_FALSE(parse("[1,2,3,4]", v, error, small));
    EXPECT_NE(error.find("too many"), std::string::npos);
}

// A folder that looks like an installed helper, and a fake node program.
class FakeHelper : public ::testing::Test {
protected:
    // Each test gets its own fixture and so its own folder, which is removed with it.
    QTemporaryDir dir;
    // Paths as the code under test receives them. Nothing exists at node until a test calls
    // fakeNode.
    std::string node, helper, drawing;

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on a half-built folder.
        ASSERT_TRUE(dir.isValid());
        helper = dir.filePath("helper").toStdString();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("helper/node_modules/@mlightcad/libredwg-web")));
        write(dir.filePath("helper/read-dwg.mjs"), "");
        // The helper counts as installed only with its library beside the script;
        // MissingPiecesAreNamed uses a folder without it.
        write(dir.filePath("helper/node_modules/@mlightcad/libredwg-web/package.json"), "{}");
        drawing = dir.filePath("drawing.dwg").toStdString();
        // The file holds a release tag and nothing else. Whatever model a test sees comes from the
        // fake node's output, not from here.
        write(QString::fromStdString(drawing), "AC1018");
        node = dir.filePath("node").toStdString();
        // These variables lead findNode, findHelperScript and dwg_read_file to the fakes. They
        // belong to the whole process, so TearDown has to remove them before other tests run.
        setenv("VRO_DWG_HELPER", helper.c_str(), 1);
        setenv("VRO_DWG_NODE", node.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VRO_DWG_HELPER");
        unsetenv("VRO_DWG_NODE");
    }
    // Replaces earlier content, which lets a loop write a new script for each case. The QFile
    // closes on return, so the bytes are in the file before the script is started.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Builds a shell script that is started in place of node with node's arguments, which it is
    // free to ignore. The owner keeps write permission because later calls write to the same file
    // again.
    void fakeNode(const QByteArray &shell)
    {
        write(QString::fromStdString(node), "#!/bin/sh\n" + shell + "\n");
        QFile::setPermissions(QString::fromStdString(node), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

TEST_F(FakeHelper, ArgumentsNameTheBaselineCompilerTheHeapLimitTheScriptAndTheFile)
{
    // "$@" keeps each argument whole and printf puts each on its own line, so the output shows
    // exactly where one argument ends and the next begins.
    fakeNode("printf '%s\\n' \"$@\"");
    HelperLimits limits;
    limits.heapMegabytes = 321;
    const HelperRun run = runHelper(findNode(), findHelperScript(), drawing, limits);
    ASSERT_EQ(run.status, HelperRun::Status::Ok);
    // Order matters as well as content: node takes options only in front of the script, and passes
    // whatever follows the script on to it.
    EXPECT_EQ(run.output, "--liftoff-only\n--max-old-space-size=321\n" + helper + "/read-dwg.mjs\n" + drawing + "\n");
}

TEST_F(FakeHelper, AHangingHelperIsStoppedAtTheTimeLimit)
{
    fakeNode("sleep 30");
    HelperLimits limits;
    limits.seconds = 1;
    const auto start = std::chrono::steady_clock::now();
    const HelperRun run = runHelper(findNode(), findHelperScript(), drawing, limits);
    EXPECT_EQ(run.status, HelperRun::Status::TimedOut);
    // The margin allows for a slow machine yet stays far below the 30 seconds of sleep, so passing
    // shows that the run was cut off and not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(FakeHelper, EndlessOutputIsCutAtItsBound)
{
    fakeNode("yes");
    HelperLimits limits;
    // 1 << 20 is 1048576 bytes, which yes exceeds almost at once, so the size bound is reached
    // before any sensible time limit.
    limits.maxOutputBytes = 1 << 20;
    const HelperRun run = runHelper(findNode(), findHelperScript(), drawing, limits);
    EXPECT_EQ(run.status, HelperRun::Status::TooLarge);
    // Output cut at the bound is dropped whole; a partial document is not handed on.
    EXPECT_TRUE(run.output.empty());
}

TEST_F(FakeHelper, MisbehavingHelpersGiveAClearFailure)
{
    // The error 2176 is 2048 + 128, the two bits named beside it. That script also exits with 2,
    // so the bits must be taken from the output even when the helper reports failure.
    const struct {
        const char *name;
        QByteArray shell;
        int criticalBits;
        const char *detail; // null: the reading library's own error bits speak
    } cases[] = {
        {"crash", "kill -SEGV $$", DWG_ERR_INTERNALERROR, "Failed to read DWG: the DWG helper stopped without a result"},
        {"garbage", "echo '{not json'", DWG_ERR_INTERNALERROR, "Failed to read DWG: the DWG helper stopped without a result"},
        {"no error code", "echo '{\"model\":{}}'", DWG_ERR_INTERNALERROR,
         "Failed to read DWG: the DWG helper stopped without a result"},
        {"critical library error", "echo '{\"error\":2176}'; exit 2", DWG_ERR_INVALIDDWG | DWG_ERR_CLASSESNOTFOUND, nullptr},
        {"unknown release", "echo '{\"error\":0,\"version\":{\"hdr\":\"XX\"},\"model\":{}}'", DWG_ERR_INVALIDDWG, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fakeNode(c.shell);
        Dwg_Data dwg;
        const int code = dwg_read_file(drawing.c_str(), &dwg);
        // All the listed bits must be set, but others may be set too.
        EXPECT_EQ(code & c.criticalBits, c.criticalBits) << code;
        EXPECT_NE(code & DWG_ERR_CRITICAL, 0);
        if (c.detail) {
            EXPECT_STREQ(dwg.error_detail, c.detail);
        } else {
            EXPECT_EQ(dwg.error_detail, nullptr);
        }
        // Runs after failed reads as well, and after the last look at error_detail, which belongs
        // to the model being freed.
        dwg_free(&dwg);
    }
}

TEST_F(FakeHelper, MissingPiecesAreNamed)
{
    const char *const kNoNode = "DWG drawings are read with Node.js, which is not installed on this computer. "
                                "Install Node.js, or save the drawing as DXF and import that.";
    const char *const kNoHelper = "The DWG reader that comes with Tarnwick is missing from its folder. "
                                  "Reinstall Tarnwick, or save the drawing as DXF and import that.";
    // A node that starts is in place, so each case lacks just the piece it names. If the helper
    // were run after all, its answer {} holds no error code and would lead to a different message.
    fakeNode("echo '{}'");
    const struct {
        const char *name;
        const char *variable;
        std::string value;
        const char *detail;
    } cases[] = {
        {"no node", "VRO_DWG_NODE", dir.filePath("nowhere/node").toStdString(), kNoNode},
        {"no helper folder", "VRO_DWG_HELPER", dir.filePath("nowhere").toStdString(), kNoHelper},
        {"helper without its library", "VRO_DWG_HELPER", dir.filePath("bare").toStdString(), kNoHelper},
    };
    // This folder has the script but no node_modules, and must be reported just like a folder that
    // is missing altogether.
    QDir().mkpath(dir.filePath("bare"));
    write(dir.filePath("bare/read-dwg.mjs"), "");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Copied into a string because setenv may invalidate the pointer from getenv. It cannot be
        // null here, since SetUp sets both variables.
        const std::string saved = std::getenv(c.variable);
        setenv(c.variable, c.value.c_str(), 1);
        Dwg_Data dwg;
        EXPECT_NE(dwg_read_file(drawing.c_str(), &dwg) & DWG_ERR_CRITICAL, 0);
        EXPECT_STREQ(dwg.error_detail, c.detail);
        dwg_free(&dwg);
        // Puts the working path back, so that the next case again has a single missing piece.
        setenv(c.variable, saved.c_str(), 1);
    }
}

// The library read entities that the model or its conversion lost: an empty
// drawing would hide the loss, so the read fails; a drawing that holds none
// reads as empty.
TEST_F(FakeHelper, EntitiesReadButAllLostIsAFailure)
{
    // entityObjects is the count the helper reports, and entities is what its model delivers. The
    // read fails when the count is above zero and nothing usable arrives: 12 against none fails,
    // 40 against one line passes. A count of null gives nothing to compare, so that drawing reads
    // as empty.
    const struct {
        const char *name;
        const char *entityObjects;
        const char *entities;
        bool fails;
    } cases[] = {
        {"all dropped from the model", "12", "", true},
        {"only kinds the conversion does not know", "2",
         R"({"type":"NO_SUCH_KIND","handle":"20","ownerBlockRecordSoftId":"1F","layer":"0"})", true},
        {"an empty drawing", "0", "", false},
        {"no count from an older helper", "null", "", false},
        {"one of many read", "40",
         R"({"type":"LINE","handle":"20","ownerBlockRecordSoftId":"1F","layer":"0",)"
         R"("startPoint":{"x":0,"y":0,"z":0},"endPoint":{"x":1,"y":0,"z":0}})",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The quotes around the first JSON stop the shell from expanding anything in the text. The
        // closing JSON has to stand alone at the start of its line, or the shell would not see the
        // end of the document.
        fakeNode(QByteArray(R"(cat <<'JSON'
{"error":0,"version":{"hdr":"AC1018"},"entityObjects":)") + c.entityObjects + R"(,"model":{"header":{},
 "tables":{"LAYER":{"entries":[{"handle":"10","name":"0","standardFlag":0,"colorIndex":7,"lineweight":31}]},
  "BLOCK_RECORD":{"entries":[{"handle":"1F","name":"*Model_Space","flags":0,"basePoint":{"x":0,"y":0,"z":0},
   "entities":[)" + c.entities + R"(]}]}},"objects":{}}}
JSON)");
        Dwg_Data dwg;
        const int code = dwg_read_file(drawing.c_str(), &dwg);
        if (c.fails) {
            EXPECT_NE(code & DWG_ERR_INVALIDDWG, 0) << code;
            EXPECT_STREQ(dwg.error_detail, "Failed to read DWG: the drawing holds entities, but none of them could be read");
        } else {
            EXPECT_EQ(code & DWG_ERR_CRITICAL, 0) << code;
            EXPECT_EQ(dwg.error_detail, nullptr);
        }
        dwg_free(&dwg);
    }
}

// A file cut short can leave the library only its warning bits and a model
// without one record: that is a failed read that gives the library's reason,
// not an empty drawing. A drawing with a layer and nothing else is empty.
TEST_F(FakeHelper, AModelWithoutAnyRecordIsAFailureWithTheLibrarysReason)
{
    // The tables are present but hold no entries, so the model has a normal shape and not a single
    // record.
    const char *const emptyTables = R"("tables":{"APPID":{"entries":[]},"BLOCK_RECORD":{"entries":[]},)"
                                    R"("LAYER":{"entries":[]},"VPORT":{"entries":[]}})";
    // 69 is 64 + 4 + 1, and the message names the bits from lowest to highest. The last case
    // carries the same warning 64 as the first but has one layer, and it succeeds: what decides is
    // the lack of records, not the warning.
    const struct {
        const char *name;
        const char *error;
        const char *entityObjects;
        std::string tables;
        const char *reason; // null: the read succeeds
    } cases[] = {
        {"cut short, bounds warning", "64", "0", emptyTables, "(VALUEOUTOFBOUNDS)"},
        {"cut short, several warnings", "69", "0", emptyTables, "(WRONGCRC, UNHANDLEDCLASS, VALUEOUTOFBOUNDS)"},
        {"no warning at all", "0", "0", emptyTables, "(no reason given)"},
        {"no tables member", "64", "0", R"("tables":{})", "(VALUEOUTOFBOUNDS)"},
        {"tables of another type", "64", "0", R"("tables":[1,2])", "(VALUEOUTOFBOUNDS)"},
        {"one layer", "64", "0",
         R"("tables":{"LAYER":{"entries":[{"handle":"10","name":"0","standardFlag":0,"colorIndex":7,"lineweight":31}]}})",
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fakeNode(QByteArray(R"(cat <<'JSON'
{"error":)") + c.error + R"(,"version":{"hdr":"AC1021"},"entityObjects":)" + c.entityObjects +
                 R"(,"model":{"header":{},)" + QByteArray::fromStdString(c.tables) + R"(,"objects":{}}}
JSON)");
        Dwg_Data dwg;
        const int code = dwg_read_file(drawing.c_str(), &dwg);
        if (c.reason) {
            EXPECT_NE(code & DWG_ERR_CRITICAL, 0) << code;
            // Must be fatal, because building a std::string from a null pointer is undefined.
            ASSERT_NE(dwg.error_detail, nullptr);
            const std::string detail = dwg.error_detail;
            // rfind with position 0 can match only at the very start, so this tests the prefix
            // without searching the whole text.
            EXPECT_EQ(detail.rfind("Failed to read DWG: ", 0), 0u) << detail;
            EXPECT_NE(detail.find(c.reason), std::string::npos) << detail;
            EXPECT_NE(detail.find("damaged or cut short"), std::string::npos) << detail;
        } else {
            EXPECT_EQ(code & DWG_ERR_CRITICAL, 0) << code;
            EXPECT_EQ(dwg.error_detail, nullptr);
        }
        dwg_free(&dwg);
    }
}

// Layer "0" claims to be locked but has flag 0, while "Locked" has flag 4, the lock bit of a DXF
// layer. The line's layer name contains line breaks followed by 0 and LINE, which would begin a
// second line entity if they reached the DXF text unchanged.
TEST_F(FakeHelper, AModelFillsTheDrawingWithItsReleaseAndTheLibrarysWarnings)
{
    // Layer "locked" comes from the stored flag, not the model's own field;
    // text that cannot break a DXF line breaks nothing.
    fakeNode(R"(cat <<'JSON'
{"error":1,"version":{"hdr":"AC1018"},"model":{"header":{"INSUNITS":4},
 "tables":{"LAYER":{"entries":[
   {"handle":"10","name":"0","standardFlag":0,"colorIndex":7,"locked":true,"frozen":false,"off":false,"lineweight":31},
   {"handle":"11","name":"Locked","standardFlag":4,"colorIndex":-3,"locked":true,"frozen":true,"off":true,"lineweight":31}]},
  "BLOCK_RECORD":{"entries":[{"handle":"1F","name":"*Model_Space","flags":0,"basePoint":{"x":0,"y":0,"z":0},
   "entities":[{"type":"LINE","handle":"20","ownerBlockRecordSoftId":"1F","layer":"Locked\n0\nLINE","colorIndex":1,
     "lineweight":29,"startPoint":{"x":1,"y":2,"z":0},"endPoint":{"x":3,"y":4,"z":0}}]}]}},
 "objects":{}}}
JSON)");
    Dwg_Data dwg;
    const int code = dwg_read_file(drawing.c_str(), &dwg);
    EXPECT_EQ(code & DWG_ERR_CRITICAL, 0);
    EXPECT_NE(code & DWG_ERR_WRONGCRC, 0) << "the library's warning bits reach the caller";
    // AC1018 is the release tag of the 2004 format.
    EXPECT_EQ(dwg.header.version, R_2004);
    EXPECT_EQ(dwg.header.from_version, R_2004);
    EXPECT_EQ(dwg.header_vars.INSUNITS, 4);
    int namedLayers = 0, lines = 0;
    for (uint32_t i = 0; i < dwg.num_objects; ++i) {
        const Dwg_Object &o = dwg.object[i];
        if (o.type == DWG_TYPE_LAYER) {
            const Dwg_Object_LAYER *l = o.tio.object->tio.LAYER;
            // Adds one for each of the two layers from the JSON. Layers with other names are not
            // counted, yet the checks below still require them to be unlocked, thawed and on.
            namedLayers += std::string(l->name) == "0" || std::string(l->name) == "Locked";
            const bool isLocked = std::string(l->name) == "Locked";
            EXPECT_EQ(l->locked, isLocked) << l->name;
            EXPECT_EQ(l->frozen, isLocked);
            EXPECT_EQ(l->off, isLocked);
        } else if (o.type == DWG_TYPE_LINE) {
            ++lines;
            const Dwg_Entity_LINE *line = o.tio.entity->tio.LINE;
            EXPECT_DOUBLE_EQ(line->start.x, 1);
            EXPECT_DOUBLE_EQ(line->end.y, 4);
        }
    }
    EXPECT_EQ(namedLayers, 2);
    EXPECT_EQ(lines, 1) << "a line break in a name must not start a new record";
    dwg_free(&dwg);
}

} // namespace
