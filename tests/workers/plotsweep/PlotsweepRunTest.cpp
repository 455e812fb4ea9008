// The batch report tool run in process: the report text byte for byte, which
// files of a folder it takes and in which order, what it counts, and how each
// failure of the folders and the report file ends the run. Drawings are read
// with the DWG helper switched off, so every read fails the same way here;
// the program suite reads the real samples.
#include "platform/dwg/dwg.h"
#include "workers/common/DrawingText.h"
#include "workers/plotsweep/SweepRun.h"

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VRO::worker;
namespace fs = std::filesystem;

namespace {

// What one in-process run gave: its return code and everything it wrote to the two streams handed
// to it.
struct SweepOutput {
    int code = -1;
    std::string out, err;
};

// Takes over the stream: it is closed here and must not be used afterwards.
std::string drain(std::FILE *f)
{
    std::string text;
    // The run leaves the position at the end of what it wrote, so without going back the loop
    // would read nothing.
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

// Calls the tool's entry point directly, with temporary files in place of stdout and stderr. The
// default root does not exist, so a case that leaves out the output folder has to pass a root of
// its own.
SweepOutput sweep(const std::vector<std::string> &args, const std::string &root = "/nonexistent-root")
{
    // Owns the characters argv points into, with the program name first as in main. It must be
    // complete before argv is filled, because growing it could move the strings and leave the
    // pointers dangling.
    std::vector<std::string> copy{"plotsweep"};
    copy.insert(copy.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : copy)
        argv.push_back(a.data());
    std::FILE *out = std::tmpfile();
    std::FILE *err = std::tmpfile();
    SweepOutput r;
    r.code = runPlotsweep(static_cast<int>(argv.size()), argv.data(), out, err, root);
    r.out = drain(out);
    r.err = drain(err);
    return r;
}

// The content is a run of "x" and no drawing: only name and size matter to these tests. A failed
// ASSERT here returns from this helper alone; the calling test goes on.
void writeFile(const QString &path, qsizetype bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(QByteArray(bytes, 'x'));
}

// The marker text keeps a file that cannot be opened apart from one that is there but empty.
std::string readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

// The fixed top of every report, spelled out here instead of taken from the tool, so that a
// changed column or alignment fails the comparisons.
const std::string kHead = "# DWG Batch Conversion Report\n\n"
                          "| File | Version | Size (KB) | Status | Layers | Block Defs | Total Ents | Lines | Circles "
                          "| Arcs | Polylines | Inserts | Texts | Hatches | Splines | Other |\n"
                          "|------|---------|----------:|--------|-------:|----------:|-----------:|------:|--------:"
                          "|-----:|----------:|--------:|------:|--------:|--------:|------:|\n";

class PlotsweepRun : public ::testing::Test
{
protected:
    // Without node every read is an IOERROR: the same answer on every machine.
    void SetUp() override { qputenv("VRO_DWG_NODE", "/nonexistent/node"); }
    // The variable belongs to the whole process, so it is taken away again after each test.
    void TearDown() override { qunsetenv("VRO_DWG_NODE"); }
    // A new folder for each test, removed with its content when the fixture goes.
    QTemporaryDir dir;
};

TEST(PlotsweepReport, RowsStatusesNotesAndSummaryByteForByte)
{
    DrawingSummary ok;
    ok.fileName = "plan.dwg";
    ok.version = "2018";
    ok.sizeKb = 12;
    ok.readOk = true;
    ok.layers = 2;
    ok.blockDefs = 1;
    // Nine different numbers, so swapped columns would show; they add up to the 45 expected under
    // Total Ents.
    ok.entities = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Copies readOk, 2 layers and 1 definition from the first summary; together with an error text
    // that makes the row OK* and not FAIL.
    DrawingSummary warned = ok;
    warned.fileName = "B \"x\".dwg";
    warned.version = "2000";
    warned.sizeKb = 0;
    warned.errorText = "WRONGCRC, INVALIDHANDLE";
    warned.entities = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    // Version, counts and readOk keep their defaults, which must print as Unknown, zeros and FAIL.
    DrawingSummary failed;
    failed.fileName = "broken.dwg";
    failed.sizeKb = 3;
    failed.errorText = "IOERROR";

    struct Case {
        std::vector<DrawingSummary> summaries;
        std::string body;
    };
    // A drawing read with warnings counts as converted, hence 2 and 1 for the three rows. Each
    // summary with an error text gets a note after the totals, failed or not, while the clean one
    // gets none.
    const Case cases[] = {
        {{}, "\n**Converted:** 0  |  **Failed:** 0\n"},
        {{ok, warned, failed},
         "| plan.dwg | 2018 | 12 | OK | 2 | 1 | 45 | 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 |\n"
         "| B \"x\".dwg | 2000 | 0 | OK* | 2 | 1 | 1 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 1 |\n"
         "| broken.dwg | Unknown | 3 | FAIL | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |\n"
         "\n**Converted:** 2  |  **Failed:** 1\n"
         "\n> \\* B \"x\".dwg: WRONGCRC, INVALIDHANDLE\n"
         "\n> \\* broken.dwg: IOERROR\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reportText(c.summaries), kHead + c.body);
}

TEST(PlotsweepReport, VersionLabelsAndQuotedPaths)
{
    // The last three codes are there for the fallback: a release without a label of its own must
    // read Unknown, even when the library has a name for it.
    const std::pair<uint32_t, const char *> labels[] = {
        {R_14, "R14"},   {R_2000, "2000"}, {R_2004, "2004"}, {R_2007, "2007"},    {R_2010, "2010"},
        {R_2013, "2013"}, {R_2018, "2018"}, {R_13, "Unknown"}, {R_INVALID, "Unknown"}, {R_2000b, "Unknown"},
    };
    for (const auto &[code, label] : labels)
        EXPECT_STREQ(versionLabel(code), label) << code;

    // The expected forms: backslashes doubled, inner quotes escaped, and a byte that is not UTF-8,
    // here 0xFF, replaced by the three bytes of U+FFFD.
    const std::pair<const char *, const char *> paths[] = {
        {"/tmp/out/conversion_report.md", R"("/tmp/out/conversion_report.md")"},
        {R"(C:\out\plans)", R"("C:\\out\\plans")"},
        {R"(/a "b"/c)", R"("/a \"b\"/c")"},
        {"/bad/\xFF.dwg", "\"/bad/\xEF\xBF\xBD.dwg\""},
    };
    for (const auto &[path, quoted] : paths)
        EXPECT_EQ(quotedPath(path), quoted) << path;
}

// A drawing model built by hand: the counting rules without any reader.
struct HandDrawing {
    std::vector<Dwg_Object> objects;
    // These are held by pointer because the objects store raw addresses of them: the vectors may
    // grow, but the records stay where they are.
    std::vector<std::unique_ptr<Dwg_Object_Object>> parts;
    std::vector<std::unique_ptr<Dwg_Object_BLOCK_HEADER>> blocks;
    std::vector<std::unique_ptr<Dwg_Object_Entity>> entities;
    Dwg_Data data;

    // Adds an entity of the given type and links it to an entity part, as the supertype tells a
    // reader to expect in the union.
    void entity(uint32_t type)
    {
        Dwg_Object o;
        o.type = o.fixedtype = type;
        o.supertype = DWG_SUPERTYPE_ENTITY;
        entities.push_back(std::make_unique<Dwg_Object_Entity>());
        o.tio.entity = entities.back().get();
        objects.push_back(o);
    }
    // Adds a non-graphical object. A block header can lack its name in two ways: a null blockName
    // gives a record without a name, and withRecord false leaves the whole object part null.
    void object(uint32_t type, const char *blockName = nullptr, bool withRecord = true)
    {
        Dwg_Object o;
        o.type = o.fixedtype = type;
        parts.push_back(std::make_unique<Dwg_Object_Object>());
        if (type == DWG_TYPE_BLOCK_HEADER && withRecord) {
            blocks.push_back(std::make_unique<Dwg_Object_BLOCK_HEADER>());
            // The library's field is a plain char pointer, so the const has to go; the names
            // passed in are string literals and must not be written to or freed.
            blocks.back()->name = const_cast<char *>(blockName);
            parts.back()->tio.BLOCK_HEADER = blocks.back().get();
        }
        o.tio.object = withRecord ? parts.back().get() : nullptr;
        objects.push_back(o);
    }
    // Call this last: it hands out the address of the objects' storage, which a further entity()
    // or object() may move.
    const Dwg_Data &done()
    {
        data.num_objects = static_cast<uint32_t>(objects.size());
        data.object = objects.data();
        return data;
    }
};

TEST(PlotsweepCount, LayersNamedBlocksAndEntitiesByKind)
{
    HandDrawing d;
    d.object(DWG_TYPE_LAYER);
    d.object(DWG_TYPE_LAYER);
    // Only Chair can count here: the other names start with an asterisk or are empty.
    for (const char *name : {"*Model_Space", "*Paper_Space", "*U12", "*D3", "Chair", ""})
        d.object(DWG_TYPE_BLOCK_HEADER, name);
    // A record without a name, and on the next line no object part at all: the count must get past
    // both without reading through null.
    d.object(DWG_TYPE_BLOCK_HEADER, nullptr);
    d.object(DWG_TYPE_BLOCK_HEADER, nullptr, false);
    d.object(DWG_TYPE_LAYOUT);
    d.object(DWG_TYPE_DICTIONARY);
    // Wherever an entity is owned it counts; the type number decides the kind.
    const uint32_t kinds[] = {
        DWG_TYPE_LINE,         DWG_TYPE_LINE,        DWG_TYPE_CIRCLE,     DWG_TYPE_ARC,   DWG_TYPE_POLYLINE_2D,
        DWG_TYPE_POLYLINE_3D,  DWG_TYPE_LWPOLYLINE,  DWG_TYPE_INSERT,     DWG_TYPE_MINSERT, DWG_TYPE_TEXT,
        DWG_TYPE_MTEXT,        DWG_TYPE_HATCH,       DWG_TYPE_SPLINE,     DWG_TYPE_ELLIPSE, DWG_TYPE_POINT,
        DWG_TYPE_DIMENSION_LINEAR, DWG_TYPE_BLOCK,   DWG_TYPE_ENDBLK,     DWG_TYPE_UNKNOWN_ENT, DWG_TYPE_IMAGE,
    };
    for (uint32_t type : kinds)
        d.entity(type);
    DrawingSummary s;
    countObjects(d.done(), s);
    EXPECT_EQ(s.layers, 2);
    EXPECT_EQ(s.blockDefs, 1) << "only Chair: layouts, anonymous, empty and missing names are not definitions";
    // In report order: 2 lines, 1 circle, 1 arc, 3 polylines (2D, 3D and lightweight), INSERT with
    // MINSERT, TEXT with MTEXT, 1 hatch, 1 spline. Ellipse, point, dimension, the block's begin
    // and end, the unknown entity and the image make the 7 under Other.
    EXPECT_EQ(s.entities, (std::array<int32_t, 9>{2, 1, 1, 3, 2, 2, 1, 1, 7}));
    EXPECT_EQ(s.totalEntities(), 20);
}

TEST_F(PlotsweepRun, TakesDrawingFilesOfOneLevelInOrdinalOrder)
{
    // Upper and mixed case extensions are to be taken; longer or missing extensions, a bare ".dwg"
    // and a trailing blank are not. A.dwg and a.dwg both appear, so the temporary folder must lie
    // on a case-sensitive file system.
    for (const char *name : {"b.dwg", "A.dwg", "a.dwg", "PLAN.DWG", "plan.Dwg", "plan.dwg.bak", "plan.dwgx",
                             "plan.dxf", ".dwg", "dwg", "x.dwg "})
        writeFile(dir.filePath(name), 10);
    // A drawing one level down shows that the search does not descend.
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
    writeFile(dir.filePath("sub/inner.dwg"), 10);

    std::error_code error;
    std::vector<std::string> names;
    for (const fs::path &p : selectDrawings(dir.path().toStdString(), error))
        names.push_back(p.filename().string());
    EXPECT_FALSE(error);
    // Order by character value, where capitals come before small letters: PLAN.DWG stands before
    // a.dwg, and plan.Dwg comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"A.dwg", "PLAN.DWG", "a.dwg", "b.dwg", "plan.Dwg"}));
}

TEST_F(PlotsweepRun, EveryFailedReadIsAFailRowWithItsSize)
{
    // Neither "out" nor "deeper" exists yet, so the tool has to make the whole path.
    const QString in = dir.filePath("in"), out = dir.filePath("out/deeper");
    ASSERT_TRUE(QDir().mkpath(in));
    // The three sizes sit at the rounding edges: 1023 bytes give 0 KB, 1024 give 1 and 2047 still
    // give 1.
    writeFile(in + "/small.dwg", 1023);
    writeFile(in + "/one.dwg", 1024);
    writeFile(in + "/two.DWG", 2047);
    // A folder named like a drawing cannot be sized: a failed read, not the end.
    ASSERT_TRUE(QDir().mkpath(in + "/folder.dwg"));

    const SweepOutput r = sweep({in.toStdString(), out.toStdString()});
    // A run in which no drawing could be read still ends with 0.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    const std::string report =
        kHead + "| folder.dwg | Unknown | 0 | FAIL | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |\n"
                "| one.dwg | Unknown | 1 | FAIL | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |\n"
                "| small.dwg | Unknown | 0 | FAIL | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |\n"
                "| two.DWG | Unknown | 1 | FAIL | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 | 0 |\n"
                "\n**Converted:** 0  |  **Failed:** 4\n"
                "\n> \\* folder.dwg: IOERROR\n\n> \\* one.dwg: IOERROR\n\n> \\* small.dwg: IOERROR\n"
                "\n> \\* two.DWG: IOERROR\n";
    EXPECT_EQ(r.out, "Processing: folder.dwg ... FAILED (IOERROR)\n"
                     "Processing: one.dwg ... FAILED (IOERROR)\n"
                     "Processing: small.dwg ... FAILED (IOERROR)\n"
                     "Processing: two.DWG ... FAILED (IOERROR)\n"
                     "\nReport written to: \"" + out.toStdString() + "/conversion_report.md\"\n\n" + report);
    // The file must hold the same text that was printed after the progress lines.
    EXPECT_EQ(readFile(out + "/conversion_report.md"), report);
}

TEST_F(PlotsweepRun, FolderArgumentsAndTheirFailures)
{
    const std::string root = dir.path().toStdString();
    const std::string in = root + "/in";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(in)));
    writeFile(dir.filePath("a-file"), 3);
    // A folder under the report's own name, so the output folder is fine but the report cannot be
    // opened as a file.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("blocked/conversion_report.md")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("full")));
    // Writes to /dev/full fail with "no space left", which tests a write that fails after the open
    // has worked.
    ASSERT_TRUE(QFile::link("/dev/full", dir.filePath("full/conversion_report.md")));
    // What an empty input folder must give: the head without rows and both totals at 0.
    const std::string empty = kHead + "\n**Converted:** 0  |  **Failed:** 0\n";

    struct Case {
        const char *what;
        std::vector<std::string> args;
        int code;
        std::string out, err;
        const char *report; // relative to the root; null: none may exist
    };
    // Two kinds of failure: a folder that cannot be made or read ends the run with 1 and prints
    // nothing, while an unwritable report file leaves the code at 0, still prints the report and
    // only drops the line naming the file.
    const Case cases[] = {
        {"one argument: the default output folder under the root", {in}, 0,
         "\nReport written to: \"" + root + "/tests/importing/dxf-exports/conversion_report.md\"\n\n" + empty, "",
         "tests/importing/dxf-exports/conversion_report.md"},
        {"arguments after the second are ignored", {in, root + "/o3", "extra", "more"}, 0,
         "\nReport written to: \"" + root + "/o3/conversion_report.md\"\n\n" + empty, "", "o3/conversion_report.md"},
        {"backslashes are doubled in the message", {in, root + R"(/w\in)"}, 0,
         "\nReport written to: \"" + root + R"(/w\\in/conversion_report.md")" + "\n\n" + empty, "",
         R"(w\in/conversion_report.md)"},
        {"an output folder that is a file", {in, root + "/a-file"}, 1, "",
         "Could not create output directory: \"" + root + "/a-file\"\n", nullptr},
        {"an output folder below a file", {in, root + "/a-file/sub"}, 1, "",
         "Could not create output directory: \"" + root + "/a-file/sub\"\n", nullptr},
        {"a report path that is a folder", {in, root + "/blocked"}, 0, "\n" + empty, "Could not write report file.\n",
         nullptr},
        {"a report file on a full disk", {in, root + "/full"}, 0, "\n" + empty, "Could not write report file.\n",
         nullptr},
        {"an input folder that does not exist", {root + "/missing", root + "/o4"}, 1, "",
         "Could not read input directory: \"" + root + "/missing\"\n", nullptr},
    };
    for (const Case &c : cases) {
        const SweepOutput r = sweep(c.args, root);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        if (c.report) {
            EXPECT_EQ(readFile(dir.filePath(QString::fromUtf8(c.report))), empty) << c.what;
        }
    }
    // With the input missing there is no report, not even an empty one.
    EXPECT_FALSE(QFile::exists(dir.filePath("o4/conversion_report.md")));
    EXPECT_TRUE(QFileInfo(dir.filePath("o4")).isDir()) << "the output folder is made before the input is listed";
}

// What may lie under the report's name: the report lands only on a plain file
// or a new name, written whole, and the run never waits on what it finds.
TEST_F(PlotsweepRun, APlantedReportNameIsNeitherWaitedOnNorWrittenThrough)
{
    const std::string root = dir.path().toStdString();
    const std::string in = root + "/in";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(in)));
    const std::string fifo = root + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Five bytes of other content, so the linked case can tell a replaced file from an untouched
    // one.
    writeFile(dir.filePath("elsewhere.md"), 5);
    // A writer let go from a FIFO below gets EPIPE instead of ending the suite.
    ::signal(SIGPIPE, SIG_IGN);
    const std::string empty = kHead + "\n**Converted:** 0  |  **Failed:** 0\n";

    struct Case {
        const char *what;
        const char *folder;
        const char *plant; // what conversion_report.md is made as
        bool written;
    };
    // Only the last case may write. The others lead to something that is not a plain file, or to a
    // target whose folder does not exist.
    const Case cases[] = {
        {"a FIFO under the report's name", "fifo-here", "fifo", false},
        {"a link to a FIFO", "fifo-link", "link:fifo", false},
        {"a link to an endless device", "zero-link", "link:/dev/zero", false},
        {"a link to a folder", "folder-link", "link:in", false},
        {"a dangling link", "dangling", "link:gone/none.md", false},
        {"a link to a plain file is followed and the file replaced whole", "file-link", "link:elsewhere.md", true},
    };
    for (const Case &c : cases) {
        const std::string folder = root + "/" + c.folder;
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        const std::string report = folder + "/conversion_report.md";
        const std::string plant = c.plant;
        if (plant == "fifo") {
            ASSERT_EQ(::mkfifo(report.c_str(), 0600), 0) << c.what;
        } else {
            // Drops the five characters of "link:". "link:fifo" becomes the fifo under the root,
            // while "link:/dev/zero" is absolute already and stays as it is.
            std::string target = plant.substr(5);
            if (target.front() != '/')
                target = root + "/" + target;
            ASSERT_EQ(::symlink(target.c_str(), report.c_str()), 0) << c.what;
        }
        // Atomic because this thread polls it while the other sets it. The result r needs no such
        // care, as it is read only after the join.
        std::atomic<bool> done{false};
        SweepOutput r;
        // The run gets a thread of its own, so a run stuck in an open can be noticed after 10
        // seconds and named.
        std::thread run([&] {
            r = sweep({in, folder}, root);
            done = true;
        });
        const bool ended = VRO::test::waitUntil([&] { return done.load(); }, 10000);
        if (!ended) {
            // A writer waiting on a FIFO is let go by a reader, so the
            // thread can be joined and the case reported.
            for (const std::string &f : {report, fifo}) {
                // Opening for reading with O_NONBLOCK returns at once, and a writer blocked in its
                // open on the same FIFO can then go on. Both names are tried because the stuck
                // writer may be on the planted FIFO or on the linked one.
                const int reader = ::open(f.c_str(), O_RDONLY | O_NONBLOCK);
                if (reader >= 0)
                    ::close(reader);
            }
        }
        // Must come before any look at r, and before the std::thread goes: destroying one that is
        // still joinable ends the process.
        run.join();
        EXPECT_TRUE(ended) << c.what << ": the run waited on the report's name";
        EXPECT_EQ(r.code, 0) << c.what;
        if (c.written) {
            EXPECT_EQ(r.err, "") << c.what;
            EXPECT_EQ(readFile(dir.filePath("elsewhere.md")), empty) << c.what;
            struct stat link {};
            // lstat does not follow links, so this shows that the link itself is still there: the
            // new text went to elsewhere.md and did not take the link's place.
            EXPECT_TRUE(::lstat(report.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) << c.what;
        } else {
            // The same outcome as any other unwritable report: one message, the report still
            // printed and code 0.
            EXPECT_EQ(r.err, "Could not write report file.\n") << c.what;
            EXPECT_EQ(r.out, "\n" + empty) << c.what;
        }
        // Nothing but the planted name is left in the folder: no temporary file.
        EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("conversion_report.md")})
            << c.what;
    }
}

} // namespace
