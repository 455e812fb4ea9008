// The export worker run in process: its command line and failures, the
// records it writes (inspected in the drawing model) and the DXF file read
// back with our own reader.
#include "platform/dwg/DwgStorage.h"
#include "platform/dwg/dwg_api.h"
#include "workers/plotcast/EntityWriters.h"
#include "workers/plotcast/ExportRun.h"

#include "support/OddOutputs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace VRO::worker;

namespace {

// The worker is tested here at three depths. The PlotcastRun tests pass a command line through
// run, which calls runPlotcast and collects its diagnostics from a temporary file. The Writers
// tests skip the command line: the fixture makes an empty document, a test parses one record,
// calls one write function and looks at the newest entity. The last tests take the finished DXF
// file, either as bare code and value lines or loaded again into a ReadBack, so that what was
// converted can be compared with what was stored.
struct RunOutput {
    int code = -1;
    std::string diagnostics;
};

RunOutput run(const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    std::string name = "plotcast";
    argv.push_back(name.data());
    // The arguments are const and argv needs writable characters, so they are copied. The pointers
    // are taken only once the copy is complete, and both it and the name must outlive the call.
    std::vector<std::string> copy = args;
    for (std::string &a : copy)
        argv.push_back(a.data());
    std::FILE *sink = std::tmpfile();
    RunOutput out;
    // The program name counts too, so two arguments arrive as an argument count of 3.
    out.code = runPlotcast(static_cast<int>(argv.size()), argv.data(), sink);
    // The stream stands at its end after the worker's output, and C requires a repositioning
    // between writing and reading the same stream.
    std::rewind(sink);
    char buf[4096];
    size_t n;
    // Appending by length keeps null bytes that the diagnostics may contain.
    while ((n = std::fread(buf, 1, sizeof buf, sink)) > 0)
        out.diagnostics.append(buf, n);
    std::fclose(sink);
    return out;
}

// A failed open ends only this helper; the calling test runs on with the failure recorded. The
// file is closed on return, so the worker can read it at once.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The message is a piece to look for, not the whole diagnostics. The code also decides whether an
// output file must exist afterwards.
struct HostileCase {
    const char *name;
    QByteArray json; // empty with missingInput: no input file at all
    bool missingInput;
    int code;
    const char *message;
};

TEST(PlotcastRun, HostileAndDamagedInputs)
{
    // Byte arrays with a null inside need their length given, since a plain literal would end at
    // the null: 60 covers both documents and the three junk bytes. Counts include bad entries. The
    // seven wrong records are all skipped, among them "line", because type names are matched by
    // case. The four odd layers are all counted, but only the one with visible set to false is
    // hidden. A syntax error inside the top-level object fails the run, while a wrong kind of
    // value costs at most its own record.
    const HostileCase cases[] = {
        {"missing file", {}, true, 1, "plotcast: cannot open JSON file '"},
        {"empty file", "", false, 1, "plotcast: failed to parse JSON in '"},
        {"top-level array", "[]", false, 1, "failed to parse JSON"},
        {"top-level number", "12", false, 1, "failed to parse JSON"},
        {"cut in a string", "{\"entities\":[{\"type\":\"LI", false, 1, "failed to parse JSON"},
        {"trailing comma deep", "{\"entities\":[{\"type\":\"LINE\",\"x1\":[1,]}]}", false, 1, "failed to parse JSON"},
        {"nesting bomb", QByteArray("{\"a\":") + QByteArray(200000, '[') , false, 1, "failed to parse JSON"},
        {"no entities", "{\"layers\":[]}", false, 1, "plotcast: JSON has no 'entities' array"},
        {"entities not array", "{\"entities\":{}}", false, 1, "JSON has no 'entities' array"},
        {"binary junk", QByteArray("\x00\xff\xfe{", 4), false, 1, "failed to parse JSON"},
        // Bytes after the top-level object are not examined.
        {"trailing text", "{\"entities\":[]} trailing", false, 0, "plotcast: 0 entities exported, 0 skipped"},
        {"a second document and junk after the first",
         QByteArray("{\"entities\":[{\"type\":\"POINT\",\"x\":1,\"y\":2}]}{\"entities\":5}\x00\xff[", 60), false, 0,
         "plotcast: 1 entities exported, 0 skipped"},
        {"number read as far as it forms one",
         "{\"entities\":[{\"type\":\"LINE\",\"x1\":1.2.3,\"y1\":-,\"x2\":e5,\"y2\":+5}]}", false, 0,
         "plotcast: 1 entities exported, 0 skipped"},
        {"control byte in a string", QByteArray("{\"entities\":[{\"type\":\"LI\x01NE\"}]}"), false, 0,
         "plotcast: unknown entity type 'LI\x01NE' \xE2\x80\x94 skipping"},
        {"duplicate entities", "{\"entities\":[],\"entities\":3}", false, 0, "0 entities exported, 0 skipped"},
        {"records of every wrong kind", "{\"entities\":[1,\"x\",null,[],{},{\"type\":7},{\"type\":\"line\"}]}", false, 0,
         "0 entities exported, 7 skipped"},
        {"hostile type text", "{\"entities\":[{\"type\":\"%s%n\\n0\\nEOF\"}]}", false, 0,
         "unknown entity type '%s%n\n0\nEOF' \xE2\x80\x94 skipping"},
        {"huge counts and values", "{\"entities\":[{\"type\":\"LINE\",\"x1\":1e999,\"y1\":-1e999,\"x2\":0,\"y2\":0,"
                                   "\"rgb\":1e300,\"lw\":-1e300,\"a\":1e300}]}",
         false, 0, "1 entities exported, 0 skipped"},
        {"layers of wrong kinds", "{\"entities\":[],\"layers\":[1,{\"name\":5},{\"name\":\"\"},{\"visible\":false}]}", false, 0,
         "plotcast: 4 layers (1 hidden)"},
        {"a hidden layer named 0 counts but adds nothing",
         "{\"entities\":[],\"layers\":[{\"name\":\"0\",\"visible\":false},{\"name\":\"A\",\"visible\":false}]}", false, 0,
         "plotcast: 2 layers (2 hidden)"},
        {"a number of more than 64 characters",
         QByteArray("{\"entities\":[{\"type\":\"POINT\",\"y\":0,\"x\":1") + QByteArray(70, '0') + "}]}", false, 0,
         "plotcast: 1 entities exported, 0 skipped"},
        // A pair becomes one four-byte sequence: two halves of three bytes
        // each would not be UTF-8.
        {"an escaped surrogate pair and U+00E9", "{\"entities\":[{\"type\":\"\\ud83d\\ude00\\u00e9\"}]}", false, 0,
         "unknown entity type '\xF0\x9F\x98\x80\xC3\xA9' \xE2\x80\x94 skipping"},
    };
    for (const HostileCase &c : cases) {
        // A new folder for each case keeps an output file of an earlier case from satisfying or
        // spoiling the existence check.
        QTemporaryDir dir;
        const QString in = dir.filePath("in.json"), out = dir.filePath("out.dxf");
        if (!c.missingInput)
            writeFile(in, c.json);
        const RunOutput r = run({in.toStdString(), out.toStdString()});
        EXPECT_EQ(r.code, c.code) << c.name << "\n" << r.diagnostics;
        EXPECT_NE(r.diagnostics.find(c.message), std::string::npos) << c.name << "\n" << r.diagnostics;
        // A run that fails before writing leaves no file behind.
        EXPECT_EQ(QFile::exists(out), c.code == 0) << c.name;
    }
}

TEST(PlotcastRun, CommandLineNeedsExactlyTwoArguments)
{
    QTemporaryDir dir;
    const std::string out = dir.filePath("out.dxf").toStdString();
    // No argument, one and three: the counts on both sides of the right one, and the empty line.
    // The same path serves as input and output, so a file made by mistake would show up under that
    // name.
    for (const std::vector<std::string> &args : {std::vector<std::string>{}, {out}, {out, out, out}}) {
        const RunOutput r = run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.diagnostics, "Usage: plotcast <input.json> <output.dxf>\n");
        EXPECT_FALSE(QFile::exists(dir.filePath("out.dxf")));
    }
}

TEST(PlotcastRun, UnwritableOutputFailsAndLeavesInputAlone)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.json");
    writeFile(in, "{\"entities\":[]}");
    // The parent folders do not exist, so opening fails although the input is good.
    const std::string out = dir.filePath("no/such/folder/out.dxf").toStdString();
    const RunOutput r = run({in.toStdString(), out});
    EXPECT_EQ(r.code, 1);
    // The position is kept to compare the order of the messages below.
    const size_t refused = r.diagnostics.find("plotcast: cannot open output '" + out + "' for writing\n");
    EXPECT_NE(refused, std::string::npos) << r.diagnostics;
    // The reason stands on a line of its own after it.
    EXPECT_NE(r.diagnostics.find("for writing\nplotcast: cannot create a file beside " + out + ": No such file or directory\n"),
              std::string::npos)
        << r.diagnostics;
    // The records were converted before the file was opened.
    EXPECT_LT(r.diagnostics.find("plotcast: 0 entities exported, 0 skipped\n"), refused) << r.diagnostics;
}

TEST(PlotcastRun, OutputThatIsNoPlainFileIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.json");
    // The record is valid, so the run gets as far as the output and fails for that reason alone.
    writeFile(in, "{\"entities\":[{\"type\":\"LINE\",\"x1\":0,\"y1\":0,\"x2\":10,\"y2\":0}]}");
    const VRO::test::OddOutputs odd(dir.path());
    // Without a minimum the loop could pass by running over an empty list.
    ASSERT_GE(odd.all().size(), 5u);
    for (const auto &output : odd.all()) {
        SCOPED_TRACE(output.name);
        // The state of the entry is taken before the run and compared after it, to show that the
        // refused output was neither replaced nor changed.
        const std::string before = VRO::test::OddOutputs::entry(output.path);
        // Hidden and system entries are listed as well, so a temporary file left beside the
        // output, or a special file that vanished, would change the list.
        const QStringList listed = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        const std::string out = output.path.toStdString();
        const RunOutput r = run({in.toStdString(), out});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.diagnostics.find("plotcast: cannot open output '" + out + "' for writing\nplotcast: "),
                  std::string::npos)
            << r.diagnostics;
        EXPECT_NE(r.diagnostics.find(output.kind), std::string::npos) << r.diagnostics;
        EXPECT_EQ(VRO::test::OddOutputs::entry(output.path), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), listed);
    }
}

// A drawing filled in process by the writers, for the model fields they set.
class Writers : public ::testing::Test {
protected:
    // Each test gets a document of its own, so entity counts start at zero and layers made by one
    // test are unknown to the next.
    void SetUp() override
    {
        document = dwg_new_Document(R_2004, 0, 0);
        ASSERT_NE(document, nullptr);
        drawing.document = document;
        // The writers need the block header itself, so the generic object is unwrapped down to it
        // once here.
        drawing.modelSpace = dwg_model_space_object(document)->tio.object->tio.BLOCK_HEADER;
        sink = std::tmpfile();
        drawing.diagnostics = sink;
    }
    void TearDown() override
    {
        // dwg_free releases what the document holds but not the structure, which is why the delete
        // must follow it.
        dwg_free(document);
        delete document;
        // This closes whichever file is current, since a test may have replaced the one from
        // SetUp.
        std::fclose(sink);
    }
    // A parse error is only recorded, as the function has to return a value; the text is printed
    // so that a mistyped record can be told from a failing writer.
    JsonValue record(const char *json)
    {
        JsonValue v;
        EXPECT_TRUE(parseJsonDocument(json, v)) << json;
        return v;
    }
    // The last entity added, or null.
    Dwg_Object *last()
    {
        // The search runs backwards over everything created, because layers and image definitions
        // share this list with the entities and must be passed over.
        for (auto it = document->storage->created.rbegin(); it != document->storage->created.rend(); ++it)
            if ((*it)->supertype == DWG_SUPERTYPE_ENTITY)
                return *it;
        return nullptr;
    }
    // Counts entities alone, so new layers or image definitions do not change the number.
    int entityCount()
    {
        int n = 0;
        for (Dwg_Object *o : document->storage->created)
            n += o->supertype == DWG_SUPERTYPE_ENTITY;
        return n;
    }
    // Returns all text since the sink was made, not just that of the latest call. To judge one
    // call by itself, a test must put in a fresh file first.
    std::string messages()
    {
        std::rewind(sink);
        std::string s;
        char buf[1024];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, sink)) > 0)
            s.append(buf, n);
        return s;
    }
    Dwg_Data *document = nullptr;
    // Holds its own copy of the sink pointer, so whoever replaces the sink must set both.
    ExportDrawing drawing;
    std::FILE *sink = nullptr;
};

// The message is compared as a whole, so anything further a writer prints fails the case.
struct SkipCase {
    const char *json;
    bool (*write)(ExportDrawing &, const JsonValue &);
    const char *message;
};

TEST_F(Writers, MissingKeysSkipWithTheirMessage)
{
    // The keys decide, not the values: each record lacks one, or has a list that is empty, too
    // short or not an array. The second hatch does pass the check for loops, but [0,0,1,0,1] makes
    // only two whole points and "x" is no array, so no path is left and the other message appears.
    // The ellipse with major axis (0,0) has all its keys and is refused for its length.
    const SkipCase cases[] = {
        {R"({"x1":0,"y1":0,"x2":1})", writeLine, "plotcast: LINE missing x1/y1/x2/y2 \xE2\x80\x94 skipping\n"},
        {R"({"cx":0,"cy":0})", writeCircle, "plotcast: CIRCLE missing cx/cy/r \xE2\x80\x94 skipping\n"},
        {R"({"cx":0,"cy":0,"r":1,"start":0})", writeArc, "plotcast: ARC missing cx/cy/r/start/end \xE2\x80\x94 skipping\n"},
        {R"({"verts":[]})", writeLwpolyline, "plotcast: LWPOLYLINE missing/empty verts \xE2\x80\x94 skipping\n"},
        {R"({"verts":{}})", writeLwpolyline, "plotcast: LWPOLYLINE missing/empty verts \xE2\x80\x94 skipping\n"},
        {R"({"cx":0,"cy":0,"majorX":1,"majorY":0,"ratio":1,"start":0})", writeEllipse,
         "plotcast: ELLIPSE missing required fields \xE2\x80\x94 skipping\n"},
        {R"({"cx":0,"cy":0,"majorX":0,"majorY":0,"ratio":1,"start":0,"end":1})", writeEllipse,
         "plotcast: ELLIPSE zero-length major axis \xE2\x80\x94 skipping\n"},
        {R"({"x":0})", writePoint, "plotcast: POINT missing x/y \xE2\x80\x94 skipping\n"},
        {R"({"x":0,"y":0,"h":1})", writeText, "plotcast: TEXT missing x/y/h/text \xE2\x80\x94 skipping\n"},
        {R"({"pts":[[0,0],[1,1]]})", writeSolid, "plotcast: SOLID needs >=3 pts \xE2\x80\x94 skipping\n"},
        {R"({"loops":[]})", writeHatch, "plotcast: HATCH missing/empty loops \xE2\x80\x94 skipping\n"},
        {R"({"loops":[[0,0,1,0,1],"x"]})", writeHatch, "plotcast: HATCH produced no boundary paths \xE2\x80\x94 skipping\n"},
        {R"({"path":"a.png","px0":0,"sw":1})", writeImage, "plotcast: IMAGE missing path/px0/sw/sh \xE2\x80\x94 skipping\n"},
    };
    for (const SkipCase &c : cases) {
        // Each case starts with an empty file so that its message can be compared exactly. The old
        // file is closed and both pointers are moved; TearDown closes the last one.
        std::FILE *fresh = std::tmpfile();
        std::fclose(sink);
        sink = fresh;
        drawing.diagnostics = sink;
        EXPECT_FALSE(c.write(drawing, record(c.json))) << c.json;
        EXPECT_EQ(messages(), c.message) << c.json;
    }
    // A refused record must leave nothing half made behind, including hatch outlines.
    EXPECT_EQ(entityCount(), 0);
}

TEST_F(Writers, ValuesOfOtherKindsReadAsDefaults)
{
    // A key that is present counts even if its value is of the wrong kind, so this line is written
    // and not skipped: "3" and null both read as 0.
    ASSERT_TRUE(writeLine(drawing, record(R"({"x1":"3","y1":1,"x2":2,"y2":null})")));
    const Dwg_Entity_LINE &line = *last()->tio.entity->tio.LINE;
    EXPECT_EQ(line.start.x, 0);
    EXPECT_EQ(line.start.y, 1);
    EXPECT_EQ(line.end.x, 2);
    EXPECT_EQ(line.end.y, 0);

    // A circle of radius 0 is accepted, unlike an ellipse whose major axis has no length.
    ASSERT_TRUE(writeCircle(drawing, record(R"({"cx":1,"cy":2,"r":0})")));
    EXPECT_EQ(last()->tio.entity->tio.CIRCLE->radius, 0);

    // Defaults depend on the field: a bad ratio gives 1 and a bad end angle a full turn, so the
    // result is a whole circle of radius 5 around the centre.
    ASSERT_TRUE(writeEllipse(drawing, record(R"({"cx":0,"cy":0,"majorX":3,"majorY":4,"ratio":"x","start":0,"end":"x"})")));
    const Dwg_Entity_ELLIPSE &e = *last()->tio.entity->tio.ELLIPSE;
    EXPECT_EQ(e.axis_ratio, 1);
    EXPECT_EQ(e.end_angle, 6.283185307179586);
    EXPECT_EQ(e.sm_axis.x, 3);
    EXPECT_EQ(e.sm_axis.y, 4);
}

TEST_F(Writers, PolylineBulgesAndClosing)
{
    // The 5 is no vertex, yet it keeps its place as the point (0,0), so three entries always give
    // three points here. As no bulge differs from zero, none are stored and the bulge flag 0x10
    // stays clear.
    ASSERT_TRUE(writeLwpolyline(drawing, record(R"({"closed":1,"verts":[[0,0,0],[1,0,0],5]})")));
    const Dwg_Entity_LWPOLYLINE &flat = *last()->tio.entity->tio.LWPOLYLINE;
    EXPECT_EQ(flat.flag & 0x200, 0) << "only the boolean true closes";
    EXPECT_EQ(flat.flag & 0x10, 0);
    EXPECT_EQ(flat.num_bulges, 0u);
    ASSERT_EQ(flat.num_points, 3u);
    EXPECT_EQ(flat.points[2].x, 0);
    EXPECT_EQ(flat.points[2].y, 0);

    // One bulge other than zero is enough to store a value for each vertex; [1,1] has no third
    // number and gets 0.
    ASSERT_TRUE(writeLwpolyline(drawing, record(R"({"closed":true,"verts":[[0,0,0],[1,0,0.5],[1,1]]})")));
    const Dwg_Entity_LWPOLYLINE &bulged = *last()->tio.entity->tio.LWPOLYLINE;
    EXPECT_NE(bulged.flag & 0x200, 0);
    EXPECT_NE(bulged.flag & 0x10, 0);
    ASSERT_EQ(bulged.num_bulges, 3u);
    EXPECT_EQ(bulged.bulges[0], 0);
    EXPECT_EQ(bulged.bulges[1], 0.5);
    EXPECT_EQ(bulged.bulges[2], 0);
}

TEST_F(Writers, SolidCornersInZigZagOrder)
{
    // The input goes around the outline, while a SOLID stores its last two corners crosswise. So
    // corner3 takes the fourth point (0,1) and corner4 the third (1,1); in input order the shape
    // would cross itself. The fifth point is ignored.
    ASSERT_TRUE(writeSolid(drawing, record(R"({"pts":[[0,0],[1,0],[1,1],[0,1],[9,9]]})")));
    const Dwg_Entity_SOLID &quad = *last()->tio.entity->tio.SOLID;
    EXPECT_EQ(quad.corner3.x, 0);
    EXPECT_EQ(quad.corner3.y, 1);
    EXPECT_EQ(quad.corner4.x, 1);
    EXPECT_EQ(quad.corner4.y, 1);
    // A triangle has no fourth point, so the third one, (2,2), fills both last corners.
    ASSERT_TRUE(writeSolid(drawing, record(R"({"pts":[[0,0],[2,0],[2,2]]})")));
    const Dwg_Entity_SOLID &tri = *last()->tio.entity->tio.SOLID;
    EXPECT_EQ(tri.corner3.x, 2);
    EXPECT_EQ(tri.corner4.x, 2);
    EXPECT_EQ(tri.corner4.y, 2);
}

// The json is a fragment that is set into a point record. The alpha here is the stored
// transparency, which runs opposite to the opacity "a" of the input.
struct ColourCase {
    const char *json;
    uint32_t rgb;
    bool trueColour;
    bool transparency;
    uint8_t alpha;
};

TEST_F(Writers, ColourAndTransparency)
{
    // Stored alpha is 255 minus the opacity: 128 gives 127, and -10 is first raised to 0 and gives
    // 255. Full opacity, or a value that is no number, stores no transparency at all. For rgb the
    // low 24 bits count, so 16777216 (0x1000000) becomes 0, and "red" also reads as 0; both still
    // set a true colour because the key is there.
    const ColourCase cases[] = {
        {R"("a":255)", 0, false, false, 0},          {R"("a":0)", 0, false, true, 255},
        {R"("a":-10)", 0, false, true, 255},         {R"("a":128)", 0, false, true, 127},
        {R"("a":"x")", 0, false, false, 0},          {R"("rgb":16777216)", 0, true, false, 0},
        {R"("rgb":16711935)", 0xFF00FF, true, false, 0}, {R"("rgb":"red")", 0, true, false, 0},
    };
    for (const ColourCase &c : cases) {
        const std::string json = std::string(R"({"x":0,"y":0,)") + c.json + "}";
        ASSERT_TRUE(writePoint(drawing, record(json.c_str())));
        const Dwg_Color &colour = last()->tio.entity->color;
        EXPECT_EQ((colour.flag & 0x80) != 0, c.trueColour) << json;
        if (c.trueColour) {
            EXPECT_EQ(colour.index, 257) << json;
            EXPECT_EQ(colour.rgb, c.rgb) << json;
            EXPECT_EQ(colour.method, 0xC2) << json;
        }
        EXPECT_EQ((colour.flag & 0x20) != 0, c.transparency) << json;
        if (c.transparency) {
            EXPECT_EQ(colour.alpha, c.alpha) << json;
            EXPECT_EQ(colour.alpha_type, 3) << json;
            // The raw form joins type and value: for opacity 128 it is 0x0300007F.
            EXPECT_EQ(colour.alpha_raw, 0x03000000u | c.alpha) << json;
        }
    }
}

TEST_F(Writers, LayersAreAddedOnceAndEmptyMeansZero)
{
    // An empty name and the number 7 further down both fall back to layer "0", so neither adds a
    // layer.
    ASSERT_TRUE(writePoint(drawing, record(R"({"x":0,"y":0,"layer":""})")));
    ASSERT_TRUE(writePoint(drawing, record(R"({"x":0,"y":0,"layer":"Rig"})")));
    ASSERT_TRUE(writePoint(drawing, record(R"({"x":0,"y":0,"layer":"Rig"})")));
    ASSERT_TRUE(writePoint(drawing, record(R"({"x":0,"y":0,"layer":7})")));
    int layers = 0;
    for (Dwg_Object *o : document->storage->created)
        layers += o->fixedtype == DWG_TYPE_LAYER;
    EXPECT_EQ(layers, 2); // "0" and "Rig"
    // The set remembers only layers that the writers added; "0" comes with the document and is not
    // in it.
    EXPECT_EQ(drawing.createdLayers, (std::set<std::string>{"Rig"}));
}

TEST_F(Writers, HatchKeepsItsBoundaryPolylines)
{
    // The first loop has three points. The second has two and is dropped. The third has nine
    // numbers, of which the last has no partner and is ignored, leaving four points.
    ASSERT_TRUE(writeHatch(drawing, record(R"({"layer":"Fill","rgb":255,"a":0,"loops":[[0,0,4,0,4,4],[1,1,2,1],[5,5,6,5,6,6,5,6,9]]})")));
    const Dwg_Entity_HATCH &hatch = *last()->tio.entity->tio.HATCH;
    ASSERT_EQ(hatch.num_paths, 2u);
    EXPECT_EQ(hatch.paths[0].num_segs_or_paths, 3u);
    EXPECT_EQ(hatch.paths[1].num_segs_or_paths, 4u);
    EXPECT_EQ(entityCount(), 3); // two closed outlines and the hatch
    const Dwg_Object_Entity &fill = *last()->tio.entity;
    // The input opacity 0 is stored as full transparency.
    EXPECT_EQ(fill.color.alpha, 255);
    EXPECT_EQ(fill.color.rgb, 255u);
    ASSERT_NE(fill.layer, nullptr);
    // The reference must already be resolved to its object, because the name is read through it.
    ASSERT_NE(fill.layer->obj, nullptr);
    EXPECT_STREQ(fill.layer->obj->tio.object->tio.LAYER->name, "Fill");
    // The outlines stay as entities of their own: closed, on the hatch's
    // layer and in its colour, without its transparency.
    for (Dwg_Object *o : document->storage->created) {
        if (o->supertype != DWG_SUPERTYPE_ENTITY || o->fixedtype != DWG_TYPE_LWPOLYLINE)
            continue;
        const Dwg_Object_Entity &outline = *o->tio.entity;
        EXPECT_NE(outline.tio.LWPOLYLINE->flag & 0x200, 0);
        EXPECT_EQ(outline.color.flag & 0x20, 0);
        EXPECT_EQ(outline.color.index, 257);
        EXPECT_EQ(outline.color.rgb, 255u);
        ASSERT_NE(outline.layer, nullptr);
        // Comparing handles shows that outline and hatch share one layer, not two of the same
        // name.
        EXPECT_EQ(outline.layer->absolute_ref, fill.layer->absolute_ref);
    }
}

TEST_F(Writers, ImagesGetDefinitionsInOrderAndSmallSizesAreSkipped)
{
    // The clip rectangle ends half a pixel inside the size: 4 and 2 give 3.5 and 1.5.
    ASSERT_TRUE(writeImage(drawing, record(R"({"path":"p_images/a.png","px0":1,"py0":2,"ux":0.5,"uy":0,"vx":0,"vy":-0.5,"sw":4,"sh":2})")));
    const Dwg_Entity_IMAGE &image = *last()->tio.entity->tio.IMAGE;
    EXPECT_EQ(image.pt0.x, 1);
    EXPECT_EQ(image.pt0.y, 2);
    EXPECT_EQ(image.uvec.x, 0.5);
    EXPECT_EQ(image.vvec.y, -0.5);
    EXPECT_EQ(image.image_size.x, 4);
    EXPECT_EQ(image.display_props, 3);
    ASSERT_EQ(image.num_clip_verts, 2u);
    EXPECT_EQ(image.clip_verts[1].x, 3.5);
    EXPECT_EQ(image.clip_verts[1].y, 1.5);
    ASSERT_NE(image.imagedef, nullptr);
    ASSERT_NE(image.imagedef->obj, nullptr);
    EXPECT_STREQ(image.imagedef->obj->tio.object->tio.IMAGEDEF->file_path, "p_images/a.png");

    // Defaults of the pixel vectors: one pixel along x, one along y.
    ASSERT_TRUE(writeImage(drawing, record(R"({"path":"b.png","px0":0,"sw":1,"sh":1})")));
    EXPECT_EQ(last()->tio.entity->tio.IMAGE->uvec.x, 1);
    EXPECT_EQ(last()->tio.entity->tio.IMAGE->vvec.y, 1);

    // A side below one pixel, an empty path, and a height that is 0 or reads as 0 because it is a
    // string all refuse the image.
    for (const char *json : {R"({"path":"c.png","px0":0,"sw":0.5,"sh":3})", R"({"path":"","px0":0,"sw":5,"sh":3})",
                             R"({"path":"c.png","px0":0,"sw":5,"sh":"3"})", R"({"path":"c.png","px0":0,"sw":5,"sh":0})"}) {
        EXPECT_FALSE(writeImage(drawing, record(json))) << json;
    }
    // The sink has not been replaced in this test, so this covers the two written images as well.
    EXPECT_EQ(messages(), "") << "small or unnamed images are skipped silently";
    EXPECT_EQ(entityCount(), 2);
}

// Owns a drawing filled by dxf_read_file and frees its contents at the end. The pointers its
// methods return lead into that drawing and must not be used after it is gone.
struct ReadBack {
    Dwg_Data dwg;
    ~ReadBack() { dwg_free(&dwg); }
    // Keeps the order of the object table, which lets a test tell two entities of one type apart
    // by position.
    std::vector<const Dwg_Object *> entities(uint32_t type) const
    {
        std::vector<const Dwg_Object *> out;
        for (uint32_t i = 0; i < dwg.num_objects; ++i)
            if (dwg.object[i].supertype == DWG_SUPERTYPE_ENTITY && dwg.object[i].fixedtype == type)
                out.push_back(&dwg.object[i]);
        return out;
    }
    const Dwg_Object_LAYER *layer(const char *name) const
    {
        for (uint32_t i = 0; i < dwg.num_objects; ++i)
            if (dwg.object[i].fixedtype == DWG_TYPE_LAYER && std::strcmp(dwg.object[i].tio.object->tio.LAYER->name, name) == 0)
                return dwg.object[i].tio.object->tio.LAYER;
        return nullptr;
    }
    // A missing or unresolved layer reference gives an empty string, so a comparison fails plainly
    // and no null pointer is followed.
    static std::string layerOf(const Dwg_Object *o)
    {
        const Dwg_Object_Ref *ref = o->tio.entity->layer;
        return ref && ref->obj ? ref->obj->tio.object->tio.LAYER->name : "";
    }
};

// The image dictionary is made once and names the definitions in the order
// of their images, each entry pointing at the definition its image uses.
TEST(PlotcastRun, ImageDefinitionsAreNumberedInOneDictionary)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.json"), out = dir.filePath("out.dxf");
    writeFile(in, R"({"entities":[
        {"type":"IMAGE","path":"first.png","px0":0,"py0":0,"sw":4,"sh":2},
        {"type":"IMAGE","path":"small.png","px0":0,"py0":0,"sw":0.5,"sh":2},
        {"type":"IMAGE","path":"second.png","px0":5,"py0":0,"sw":8,"sh":8}]})");
    const RunOutput r = run({in.toStdString(), out.toStdString()});
    ASSERT_EQ(r.code, 0) << r.diagnostics;
    // The image 0.5 wide is skipped and must not use up a number: second.png becomes VRO_IMAGE_2,
    // and there is no third entry.
    EXPECT_NE(r.diagnostics.find("plotcast: 2 entities exported, 1 skipped"), std::string::npos) << r.diagnostics;

    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines;
    // Trimming removes the padding of group codes and any carriage return, so lines can be
    // compared directly.
    for (const QByteArray &line : file.readAll().split('\n'))
        lines << line.trimmed();
    // Code/value pairs; the value after the given code, from `from` on.
    auto valueAfter = [&](int from, const char *code, const QByteArray &value) {
        // Steps by pairs, so a value that looks like a code is not taken for one. This needs a
        // start index that is a code line; the index returned is one too and can serve as the next
        // start.
        for (int i = from; i + 1 < lines.size(); i += 2)
            if (lines[i] == code && lines[i + 1] == value)
                return i;
        return -1;
    };
    EXPECT_EQ(lines.count("ACAD_IMAGE_DICT"), 1);
    const int one = valueAfter(0, "3", "VRO_IMAGE_1"), two = valueAfter(0, "3", "VRO_IMAGE_2");
    ASSERT_NE(one, -1) << "VRO_IMAGE_1 is in the dictionary";
    ASSERT_GT(two, one);
    EXPECT_EQ(valueAfter(0, "3", "VRO_IMAGE_3"), -1);
    // An entry is four lines: code 3, the name, the code of the reference and the handle. The
    // handle is therefore three lines after the index found.
    const QByteArray firstDef = lines[one + 3], secondDef = lines[two + 3];
    // Each image's definition (340) is the entry of its position.
    int image = valueAfter(0, "0", "IMAGE");
    ASSERT_NE(image, -1) << "a first IMAGE";
    EXPECT_NE(valueAfter(image, "340", firstDef), -1);
    // Starting one pair further on avoids finding the first image again.
    image = valueAfter(image + 2, "0", "IMAGE");
    ASSERT_NE(image, -1) << "a second IMAGE";
    EXPECT_NE(valueAfter(image, "340", secondDef), -1);
    const int firstDefinition = valueAfter(0, "5", firstDef);
    ASSERT_NE(firstDefinition, -1) << "the first definition's handle";
    // The line before the handle's code is the value of the pair in front of it, which here is the
    // type name of the object.
    EXPECT_EQ(lines[firstDefinition - 1], "IMAGEDEF");
    EXPECT_NE(valueAfter(firstDefinition, "1", "first.png"), -1);
}

TEST(PlotcastRun, WrittenDrawingReadsBackWithOurReader)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.json"), out = dir.filePath("out.dxf");
    // The layer list names Hidden twice, first invisible and then visible. Both entries are
    // counted, giving three layers, but only one as hidden. The last text holds lines that look
    // like DXF groups, to show that text cannot break out of its value.
    writeFile(in, R"({"entities":[
        {"type":"LINE","layer":"Walls","x1":0,"y1":0,"x2":10,"y2":-5,"rgb":16711680,"lw":25},
        {"type":"CIRCLE","layer":"0","cx":5,"cy":5,"r":2},
        {"type":"ARC","layer":"Arcs","cx":1,"cy":1,"r":3,"start":5.783185307179586,"end":1.5},
        {"type":"LWPOLYLINE","layer":"Walls","closed":true,"verts":[[0,0,0],[4,0,0.5],[4,4,0]]},
        {"type":"TEXT","layer":"Text","x":1,"y":2,"h":0.5,"rot":0.5,"text":"B\u00fchne\nzwei","rgb":0,"a":128},
        {"type":"POINT","x":7,"y":8},
        {"type":"TEXT","layer":"Odd\n0\nEOF","x":0,"y":0,"h":1,"text":"a\r\n0\nEOF\n  0\nSECTION"}],
      "layers":[{"name":"Walls","visible":true},{"name":"Hidden","visible":false},{"name":"Hidden","visible":true}]})");
    const RunOutput r = run({in.toStdString(), out.toStdString()});
    ASSERT_EQ(r.code, 0) << r.diagnostics;
    EXPECT_NE(r.diagnostics.find("plotcast: 3 layers (1 hidden)"), std::string::npos);
    EXPECT_NE(r.diagnostics.find("plotcast: 7 entities exported, 0 skipped"), std::string::npos);

    ReadBack back;
    // Only critical errors fail the test; other bits the reader may report are let through.
    ASSERT_EQ(dxf_read_file(out.toLocal8Bit().constData(), &back.dwg) & DWG_ERR_CRITICAL, 0);
    EXPECT_EQ(back.dwg.header.from_version, R_2004);

    const auto lines = back.entities(DWG_TYPE_LINE);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ReadBack::layerOf(lines[0]), "Walls");
    EXPECT_EQ(lines[0]->tio.entity->tio.LINE->end.y, -5);
    // The mask leaves the three colour bytes, without whatever the reader keeps above them.
    EXPECT_EQ(lines[0]->tio.entity->color.rgb & 0xFFFFFF, 0xFF0000u);
    // The model stores a line weight in coded form, so it is converted before it is compared with
    // the 25 of the input.
    EXPECT_EQ(dxf_cvt_lweight(lines[0]->tio.entity->linewt), 25);

    const auto arcs = back.entities(DWG_TYPE_ARC);
    ASSERT_EQ(arcs.size(), 1u);
    // The start lies beyond the end, as the arc passes through angle zero; the two must come back
    // unswapped. DXF stores arc angles in degrees, hence a small tolerance after converting there
    // and back.
    EXPECT_NEAR(arcs[0]->tio.entity->tio.ARC->start_angle, 5.783185307179586, 1e-12);
    EXPECT_NEAR(arcs[0]->tio.entity->tio.ARC->end_angle, 1.5, 1e-12);

    const auto polylines = back.entities(DWG_TYPE_LWPOLYLINE);
    ASSERT_EQ(polylines.size(), 1u);
    const Dwg_Entity_LWPOLYLINE &pl = *polylines[0]->tio.entity->tio.LWPOLYLINE;
    EXPECT_NE(pl.flag & 0x200, 0);
    ASSERT_EQ(pl.num_points, 3u);
    ASSERT_GE(pl.num_bulges, 2u);
    EXPECT_EQ(pl.bulges[1], 0.5);

    const auto texts = back.entities(DWG_TYPE_TEXT);
    ASSERT_EQ(texts.size(), 2u) << "line breaks in texts and layer names cannot start groups";
    // DXF carries a line break as ^J, and the reader keeps that form.
    EXPECT_EQ(ReadBack::layerOf(texts[1]), "Odd^J0^JEOF");
    // The carriage return and line feed after "a" become a single ^J, and the two spaces before
    // the second 0 are kept.
    EXPECT_STREQ(texts[1]->tio.entity->tio.TEXT->text_value, "a^J0^JEOF^J  0^JSECTION");
    EXPECT_EQ(ReadBack::layerOf(texts[0]), "Text");
    EXPECT_NEAR(texts[0]->tio.entity->tio.TEXT->rotation, 0.5, 1e-12);
    // The writers store 127 as transparency for this record; the file holds 255 - 127 = 128, and
    // the reader hands that on unchanged.
    EXPECT_EQ(texts[0]->tio.entity->color.alpha, 128) << "DXF carries the opacity";

    EXPECT_EQ(back.entities(DWG_TYPE_CIRCLE).size(), 1u);
    EXPECT_EQ(back.entities(DWG_TYPE_POINT).size(), 1u);
    ASSERT_NE(back.layer("Hidden"), nullptr);
    // The later visible entry of the same name does not switch the layer on again.
    EXPECT_TRUE(back.layer("Hidden")->off);
    ASSERT_NE(back.layer("Walls"), nullptr);
    EXPECT_FALSE(back.layer("Walls")->off);
    // Arcs is missing from the layer list, so it exists only because a record names it.
    EXPECT_NE(back.layer("Arcs"), nullptr);
}

} // namespace
