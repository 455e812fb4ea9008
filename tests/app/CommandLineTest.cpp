/*
 * Runs dispatchCommandLine() inside the test process and checks which option it picks, the values
 * it hands to that option's routine, the exit code and the text on both standard streams. Before
 * each test the fixture registers a recording routine for every option listed in validCalls(), so
 * the real jobs do not start; run() then fills in the document path, captures the streams and
 * gathers the result. The recorder is one static object: a test that looks at its call after
 * several runs has to clear it before each, or a refused command line would show the call before
 * it. Tests steer the recorder through the code it returns and an action it runs. The last test
 * needs no fixture and works on the command registry directly.
 */
#include "app/BuiltInCommands.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/cli/CommandRegistry.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "settings/AppConfig.h"
#include "settings/ConfigFile.h"
#include "support/OddOutputs.h"
#include "support/PrivateHome.h"
#include "support/StdStreamCapture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QSettings>
#include <QSize>
#include <QTemporaryDir>
#include <QTimer>

#include <map>
#include <optional>

using namespace VRO;
using VRO::test::OddOutputs;

namespace {

// Every option answers through a recorder that keeps what dispatch handed it.
struct Recorder
{
    // Empty as long as no routine was reached, which is how a refused command line is told from an
    // accepted one.
    std::optional<cli::Call> call;
    // What each option's recorder returns. It is looked up at call time, so a test can change an
    // entry after SetUp() and before run().
    std::map<QString, int> codes;
    // Runs after the call is stored and before the code is returned. Dispatch is still under way
    // at that point, so a test can look at the window the call carries.
    std::function<void(const cli::Call &)> action;
};

// A static rather than a member of the fixture: the registered routines stay in the registry after
// a test has ended, and gtest makes a new fixture object for every test.
Recorder &recorder()
{
    static Recorder r;
    return r;
}

// The options whose recorder answers 73 instead of 0 unless a test says otherwise. The nonzero
// code keeps a bench from waiting in the event loop, and it also shows that the routine's own code
// came through.
const QStringList kWindowOptions = {QStringLiteral("--perf-gen"), QStringLiteral("--perf-gen-rig"),
                                    QStringLiteral("--perf-interact"), QStringLiteral("--perf-bench"),
                                    QStringLiteral("--perf-transform"), QStringLiteral("--perf-lifecycle")};

// What one run left behind. The code is empty when dispatch found no option to run, which is
// different from an exit code of 0.
struct Outcome
{
    std::optional<int> code;
    std::optional<int> endedWith; // the code a process-ending option ended with
    QByteArray out;
    QByteArray err;
};

// Holds a temporary folder with an empty document in it and the recorders for all options. Tests
// call run() with the words that follow the program name.
class CommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerDocumentTypes();
        ASSERT_TRUE(m_dir.isValid());
        m_doc = m_dir.filePath(QStringLiteral("test.VRO"));
        // Opening for writing creates the file. It stays empty, because the benches ask only that
        // the document exists and the recorder takes the place of the job that would read it.
        QFile file(m_doc);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Drops the call, the codes and the action of the test before. An action may hold
        // references to that test's locals, so it must not survive into this one.
        recorder() = Recorder{};
        for (const QString &option : allOptions()) {
            // An interactive bench that returns 0 would enter the event loop.
            recorder().codes[option] = kWindowOptions.contains(option) ? 73 : 0;
            // The option is captured by value, as the routine is called long after this loop
            // variable is gone. The recorder is not captured but fetched on each call.
            cli::registerCommand(option, [option](const cli::Call &call) {
                recorder().call = call;
                if (recorder().action)
                    recorder().action(call);
                return recorder().codes[option];
            });
        }
    }

    // Takes the first word of each valid call, so an option added to validCalls() gets its
    // recorder without another list to keep up.
    static QStringList allOptions()
    {
        QStringList out;
        for (const auto &row : validCalls())
            out << row.first();
        return out;
    }

    // One well-formed call per option, in the order options are tested.
    static QList<QStringList> validCalls()
    {
        // A placeholder that run() replaces with the path of the file made in SetUp(). This
        // function is static and cannot know that path.
        const QString doc = QStringLiteral("@doc");
        // The order matters to EarlierOptionRunsWhereverItStands: of two neighbours on one command
        // line, the upper one here has to run. A new option therefore goes in at the place where
        // dispatch tests for it, and the count of 43 in that test changes with it.
        return {
            {"--gdtf-to-library", "dir"}, {"--refresh-thumbnails", "lib.db"},
            {"--publish-library", "cat.db", "--out", "stage"}, {"--export-starter-styles", "cat.db"},
            {"--export-generic-truss", "cat.db"}, {"--nest-lighting-folders", "cat.db"}, {"--usage-selftest"},
            {"--python-run", "s.py"}, {"--python-selftest"}, {"--dmx-patch-test"}, {"--title-block-layout-test"},
            {"--generate-templates", "out"}, {"--title-block-sheet-test"}, {"--gdtf-place-test", "7"},
            {"--gdtf-place-transform-test", "7"}, {"--hlr-fixture", "out.VRO"}, {"--mesh-topo-diag", "f.gdtf"},
            {"--svg-build-vro", "in.svg", "out.vro"}, {"--gdtf-build-vro", "in.gdtf", "out.vro"},
            {"--gdtf-live-2d-test", "in.gdtf", "out.png"}, {"--zorder-test", "outdir"}, {"--alt-dup-3d-test"},
            {"--tilted-pair-test"}, {"--stage-deck-test"}, {"--group-3d-test"}, {"--alt-dup-3d-perf"},
            {"--equipment-interaction-perf"}, {"--export-png", "in.VRO", "out.png"},
            {"--export-png-3d", "in.VRO", "out.png"}, {"--export-png-2d", "in.VRO", "out.png"},
            {"--proj-depth-debug", "out.png"}, {"--export-dxf", "in.VRO", "out.dxf"},
            {"--scene-manifest", "in.VRO", "out.json"}, {"--mvr-roundtrip-test"}, {"--mvr-import-test"},
            {"--export-mvr"}, {"--store-roundtrip", "in.VRO"}, {"--perf-gen", "out.VRO"},
            {"--perf-gen-rig", "out.VRO"}, {"--perf-interact", "--doc", doc, "--scenario", "place"},
            {"--perf-bench", "out.csv", "--doc", doc}, {"--perf-transform", "out.csv", "--doc", doc},
            {"--perf-lifecycle", "out.csv", "--doc", doc},
        };
    }

    Outcome run(QStringList args)
    {
        // The list is taken by value, so the test tables keep their placeholders and can be run
        // again. Lists without a placeholder pass through unchanged.
        args.replaceInStrings(QStringLiteral("@doc"), m_doc);
        // Dispatch expects the program name as the first element, as QCoreApplication::arguments()
        // gives it. The test tables leave it out.
        args.prepend(QStringLiteral("Tarnwick"));
        Outcome outcome;
        DispatchHooks hooks;
        // Takes the place of ending the process: the code is noted and control comes back, so the
        // test program lives on. An empty endedWith afterwards means that the hook was not called.
        hooks.endProcess = [&outcome](int code) { outcome.endedWith = code; };
        // Both streams are taken over just before dispatch and read out right after it, so each
        // Outcome holds the text of its own run only.
        StdStreamCapture err(stderr);
        StdStreamCapture out(stdout);
        outcome.code = dispatchCommandLine(args, hooks);
        outcome.out = out.take();
        outcome.err = err.take();
        return outcome;
    }

    // Made anew for each test and removed with its contents at the end, so files written here
    // cannot reach another test.
    QTemporaryDir m_dir;
    QString m_doc;
};

// An invalid QVariant serves as the marker. Rows that write QVariant() in place of the name mean
// the same.
const QVariant kAbsent; // the value must not be handed over at all

// One command line and what has to come of it. A code below 0 means that dispatch must return no
// code at all. The values list only the keys that matter to the row, so others may be handed over
// unchecked, and a null text leaves that stream unchecked.
struct ValueCase
{
    const char *name;
    QStringList args;
    int code;
    const char *runs; // the option whose routine runs; nullptr: none
    QVariantMap values;
    const char *errText = nullptr;
    const char *outText = nullptr;
};

} // namespace

// A bad value can end in three ways, and which one depends on the option: it falls back to a
// default, it is refused with 64 and a message, or it is taken as it stands. An output led by one
// hyphen shows the difference: --export-png refuses "-out.png" with its usage, while
// --export-png-2d hands it over. The rows pin these choices, so making the options alike breaks
// some of them.
TEST_F(CommandLine, ValuesFollowEachOptionsRules)
{
    // Printed by --export-png when a value is missing, also when --size is the last word. A value
    // that is present but wrong gets a message of its own instead.
    const char *pngUsage = "Usage: Tarnwick --export-png <dwg> <png> [--size WxH] [--scale N] [--quick]\n";
    // Some defaults hang on more than one thing. For --seconds "2.5" is no integer and gives 15,
    // while "4" gives 4.0. For --perf-gen the count falls back to 10000, but to 100 once --type is
    // given: "12x" with CircleObject yields 100, "0" without a type yields 10000. --hold-seconds 3
    // is below the minimum and becomes 40, not the minimum itself.
    const std::vector<ValueCase> cases = {
        // benches and generators
        {"seconds read as an integer", {"--perf-bench", "o.csv", "--doc", "@doc", "--seconds", "2.5"}, 73,
         "--perf-bench", {{"seconds", 15.0}, {"warmup", 100}, {"maxFrames", 3000}, {"output", "o.csv"}}},
        {"max frames below the minimum", {"--perf-bench", "o.csv", "--doc", "@doc", "--max-frames", "0",
                                          "--warmup", "-1", "--seconds", "4", "--view3d"}, 73,
         "--perf-bench", {{"maxFrames", 3000}, {"warmup", 100}, {"seconds", 4.0}, {"view3d", true}}},
        {"bench in the 3D view", {"--perf-bench", "o.csv", "--doc", "@doc", "--view3d"}, 73,
         "--perf-bench", {{"view3d", true}, {"moveOne", false}, {"hiddenLine", false}}},
        {"bench without a document", {"--perf-bench", "o.csv", "--doc", "missing.VRO"}, 64, nullptr, {},
         "(the test document must exist -- create one with --perf-gen)\n"},
        {"bench output that is an option", {"--perf-bench", "--doc", "@doc"}, 64, nullptr, {}},
        {"bench output led by one hyphen", {"--perf-bench", "-o.csv", "--doc", "@doc"}, 64, nullptr, {},
         "Usage: Tarnwick --perf-bench <out.csv> --doc <test.VRO> [--config <name>] [--seconds N] [--warmup N] "
         "[--max-frames N] [--view3d] [--hidden-line]\n"},
        {"bench label led by a hyphen, a number of no digits", {"--perf-bench", "o.csv", "--doc", "@doc", "--config",
                                                                "-x", "--warmup", "0", "--seconds", "4e9",
                                                                "--max-frames", "1", "--hidden-line"}, 73,
         "--perf-bench", {{"config", ""}, {"warmup", 0}, {"seconds", 15.0}, {"maxFrames", 1}, {"view3d", false},
                          {"hiddenLine", true}}},
        // A count past its limit is refused, past 32 bits too.
        {"bench seconds past 32 bits", {"--perf-bench", "o.csv", "--doc", "@doc", "--seconds", "4294967297"}, 64,
         nullptr, {}, "--seconds is at most 3600\n"},
        {"hold below the minimum", {"--perf-interact", "--doc", "@doc", "--scenario", "place", "--hold-seconds", "3"},
         73, "--perf-interact", {{"holdSeconds", 40}, {"scenario", "place"}}},
        {"interaction without a scenario", {"--perf-interact", "--doc", "@doc"}, 64, nullptr, {},
         "(the test document must exist -- create one with --perf-gen* )\n"},
        {"transform on a generated fixture", {"--perf-transform", "o.csv", "--gen-count", "5", "--delta", "-3"}, 73,
         "--perf-transform", {{"genCount", 5}, {"delta", 5000.0}, {"fraction", 1.0}, {"repeats", 10}}},
        {"transform with neither document nor count", {"--perf-transform", "o.csv", "--gen-count", "0"}, 64, nullptr,
         {}, "  --gen-count N     build a synthetic N-object fixture in-memory (no file needed)\n"},
        {"transform with a missing document and a count",
         {"--perf-transform", "o.csv", "--doc", "missing.VRO", "--gen-count", "2", "--fraction", "0.5"}, 73,
         "--perf-transform", {{"genCount", 2}, {"fraction", 0.5}}},
        {"lifecycle defaults", {"--perf-lifecycle", "o.csv", "--doc", "@doc", "--repeats", "x"}, 73,
         "--perf-lifecycle", {{"repeats", 5}, {"warmup", 1}}},
        {"generator with a type", {"--perf-gen", "o.VRO", "--type", "LineObject"}, 73, "--perf-gen",
         {{"count", 100}, {"type", "LineObject"}}},
        {"generator count not positive", {"--perf-gen", "o.VRO", "--count", "0"}, 73, "--perf-gen",
         {{"count", 10000}}},
        {"generator without output", {"--perf-gen", "--count", "5"}, 64, nullptr, {},
         "Usage: Tarnwick --perf-gen <out.VRO>"},
        {"generator count negative", {"--perf-gen", "o.VRO", "--count", "-5"}, 73, "--perf-gen", {{"count", 10000}}},
        {"generator count not a number, with a type", {"--perf-gen", "o.VRO", "--count", "12x", "--type", "CircleObject"},
         73, "--perf-gen", {{"count", 100}, {"type", "CircleObject"}}},
        {"generator count as last element", {"--perf-gen", "o.VRO", "--count"}, 73, "--perf-gen", {{"count", 10000}}},
        {"generator as last element", {"--count", "5", "--perf-gen"}, 64, nullptr, {},
         "Usage: Tarnwick --perf-gen <out.VRO> [--count N] [--type <TypeName>] [--threed] [--instancing] "
         "[--instancing-mixed] [--hlr] [--gdtf-dir <dir>]\n"},
        {"generator flags and values anywhere",
         {"--hlr", "--perf-gen", "o.VRO", "--threed", "--rand", "--no-text", "--instancing", "--instancing-mixed",
          "--gdtf-dir", "fixtures", "--count", "7"},
         73, "--perf-gen",
         {{"output", "o.VRO"}, {"count", 7}, {"type", ""}, {"threed", true}, {"rand", true}, {"noText", true},
          {"instancing", true}, {"instancingMixed", true}, {"hlr", true}, {"gdtfDir", "fixtures"}}},
        {"generator values led by a hyphen are missing",
         {"--perf-gen", "o.VRO", "--type", "-LineObject", "--gdtf-dir", "-x"}, 73, "--perf-gen",
         {{"type", ""}, {"gdtfDir", ""}, {"count", 10000}, {"threed", false}, {"hlr", false}}},
        {"generator flags differing in case are not set", {"--perf-gen", "o.VRO", "--HLR", "--Threed"}, 73,
         "--perf-gen", {{"threed", false}, {"hlr", false}}},
        {"rig generator without a folder", {"--perf-gen-rig", "r.VRO"}, 73, "--perf-gen-rig",
         {{"gdtfDir", ""}, {"fixtures", 1000}, {"count", 2000}}},
        // exports
        {"png with one value", {"--export-png", "only.VRO"}, 64, nullptr, {}, pngUsage},
        {"png output led by a hyphen", {"--export-png", "in.VRO", "-out.png"}, 64, nullptr, {}, pngUsage},
        {"png defaults", {"--export-png", "in.VRO", "out.png"}, 0, "--export-png",
         {{"size", QSize(1920, 1080)}, {"scale", kAbsent}, {"quick", false}}},
        {"png size and scale", {"--size", "800x600", "--export-png", "in.VRO", "out.png", "--scale", "2.5", "--quick"},
         0, "--export-png", {{"size", QSize(800, 600)}, {"scale", 2.5}, {"quick", true}}},
        {"png size upper-case X", {"--export-png", "a", "b", "--size", "12X5"}, 64, nullptr, {},
         "--size must be WxH (e.g. 1920x1080)\n"},
        {"png size with a sign", {"--export-png", "a", "b", "--size", "+12x5"}, 64, nullptr, {},
         "--size must be WxH (e.g. 1920x1080)\n"},
        {"png size as last element", {"--export-png", "a", "b", "--size"}, 64, nullptr, {}, pngUsage},
        {"png scale 0", {"--export-png", "a", "b", "--scale", "0"}, 64, nullptr, {},
         "--scale must be a positive number\n"},
        {"png scale negative", {"--export-png", "a", "b", "--scale", "-2"}, 64, nullptr, {},
         "--scale must be a positive number\n"},
        {"png scale a word", {"--export-png", "a", "b", "--scale", "big"}, 64, nullptr, {},
         "--scale must be a positive number\n"},
        {"png scale infinite", {"--export-png", "a", "b", "--scale", "inf"}, 64, nullptr, {},
         "--scale must be a positive number\n"},
        {"3d size message", {"--export-png-3d", "a", "b", "--size", "12X5"}, 64, nullptr, {},
         "--size must be WxH (e.g. 1280x960)\n"},
        {"3d usage has two lines", {"--export-png-3d", "a"}, 64, nullptr, {},
         "       [--render-mode shaded|hidden-line] [--stroke-bias <su>]\n"},
        {"3d defaults", {"--export-png-3d", "a", "b", "--render-mode", "wire", "--scale", "0"}, 0, "--export-png-3d",
         {{"size", QSize(1280, 960)}, {"view", "iso"}, {"renderMode", -1}, {"strokeBias", -1.0}, {"orbit", 0},
          {"orbitPitch", -35.264}, {"white", false}}},
        {"3d values", {"--export-png-3d", "a", "b", "--render-mode", "hidden-line", "--view", "-top", "--orbit", "x",
                       "--orbit-pitch", "y", "--stroke-bias", "2", "--white"}, 0, "--export-png-3d",
         {{"renderMode", 1}, {"view", "-top"}, {"orbit", 0}, {"orbitPitch", 0.0}, {"strokeBias", 2.0},
          {"white", true}}},
        {"plan image takes a hyphen-led output", {"--export-png-2d", "in.VRO", "-out.png", "--size", "big"}, 0,
         "--export-png-2d", {{"output", "-out.png"}, {"size", QSize(1280, 960)}, {"padding", 0.05}}},
        {"plan image size as last element", {"--export-png-2d", "in.VRO", "out.png", "--padding", "x", "--size"}, 0,
         "--export-png-2d", {{"size", QSize(1280, 960)}, {"padding", 0.0}}},
        {"plan image with one value", {"--export-png-2d", "in.VRO"}, 64, nullptr, {},
         "Usage: Tarnwick --export-png-2d <in.VRO> <png> [--size WxH] [--with-grid] [--white] [--rhi]\n"},
        {"depth crop of two numbers", {"--proj-depth-debug", "d.png", "--crop", "1,2", "--size", "0x5"}, 0,
         "--proj-depth-debug", {{"crop", QRectF()}, {"size", QSize(1280, 960)}}},
        {"depth crop", {"--proj-depth-debug", "d.png", "--crop", "10,,20,5"}, 0, "--proj-depth-debug",
         {{"crop", QRectF(5, 15, 10, 10)}}},
        {"depth crop of zero half", {"--proj-depth-debug", "d.png", "--crop", "10,20,0"}, 0, "--proj-depth-debug",
         {{"crop", QRectF()}}},
        {"dxf scale a word", {"--export-dxf", "a", "b.dxf", "--scale", "x"}, 64, nullptr, {},
         "--scale must be a positive number\n"},
        {"manifest scale", {"--scene-manifest", "a", "b.json", "--scale", "0.5"}, 0, "--scene-manifest",
         {{"scale", 0.5}}},
        {"round trip of an option", {"--store-roundtrip", "-x"}, 64, nullptr, {},
         "Usage: Tarnwick --store-roundtrip <in.VRO>\n"},
        // forwarded tests
        {"hlr scene missing", {"--hlr-fixture", "o.VRO", "--scene"}, 64, nullptr, {},
         "--scene needs a value: grid | crossing | assembly\n"},
        {"hlr scene after the output", {"--hlr-fixture", "o.VRO", "--scene", "crossing"}, 0, "--hlr-fixture",
         {{"meshesDir", ""}, {"scene", "crossing"}}},
        {"zorder folder led by two hyphens", {"--zorder-test", "--out"}, 64, nullptr, {},
         "Usage: Tarnwick --zorder-test <outDir>"},
        {"zorder folder empty", {"--zorder-test", "", "--scene", "dense"}, 64, nullptr, {},
         "Usage: Tarnwick --zorder-test <outDir>"},
        {"zorder folder led by one hyphen", {"--zorder-test", "-out", "--size", "10x"}, 0, "--zorder-test",
         {{"outDir", "-out"}, {"size", QSize(1600, 1000)}, {"scene", "overlap"}}},
        {"zorder scene empty", {"--zorder-test", "out", "--scene", "", "--size", "800x600"}, 0, "--zorder-test",
         {{"scene", "overlap"}, {"size", QSize(800, 600)}}},
        {"zorder scene leading out of the folder", {"--zorder-test", "out", "--scene", "../../../../x"}, 64, nullptr,
         {}, "Usage: Tarnwick --zorder-test <outDir>"},
        {"zorder scene an absolute path", {"--zorder-test", "out", "--scene", "/tmp/x"}, 64, nullptr, {},
         "Usage: Tarnwick --zorder-test <outDir>"},
        {"zorder scene with a backslash", {"--zorder-test", "out", "--scene", "..\\x"}, 64, nullptr, {},
         "Usage: Tarnwick --zorder-test <outDir>"},
        {"zorder scene of dots alone stays in the folder", {"--zorder-test", "out", "--scene", ".."}, 0,
         "--zorder-test", {{"scene", ".."}}},
        {"zorder scene and baseline taken whatever they begin with",
         {"--zorder-test", "out", "--scene", "--x", "--baseline", "-b"}, 0, "--zorder-test",
         {{"scene", "--x"}, {"baseline", "-b"}}},
        {"live 2d width past 32 bits", {"--gdtf-live-2d-test", "a", "b", "--size", "99999999999x5"}, 0,
         "--gdtf-live-2d-test", {{"size", QSize(0, 5)}}},
        {"dup perf count only", {"--alt-dup-3d-perf", "--count", "4"}, 0, "--alt-dup-3d-perf",
         {{"rowId", "gdtf-1C8C3DB6-A31F-4220-BD67-99035290B312"}, {"count", 4}}},
        {"dup perf hyphen-led id", {"--alt-dup-3d-perf", "-x"}, 0, "--alt-dup-3d-perf", {{"rowId", "-x"}, {"count", 1}}},
        {"transform test takes the option as id", {"--gdtf-place-transform-test", "--out-db", "p.db"}, 0,
         "--gdtf-place-transform-test", {{"rowId", "--out-db"}, {"outDb", "p.db"}}},
        {"build angles: a minus is a sign, a flag at the end sets nothing",
         {"--gdtf-build-vro", "in.gdtf", "out.vro", "--pan", "-45", "--tilt"}, 0, "--gdtf-build-vro",
         {{"pan", -45.0}, {"tilt", QVariant()}, {"meshDeleteTest", false}, {"input", "in.gdtf"}}},
        {"build flag before the option, hyphen-led input", {"--gdtf-mesh-delete-test", "--gdtf-build-vro", "-in.gdtf",
         "o.vro"}, 0, "--gdtf-build-vro", {{"meshDeleteTest", true}, {"input", "-in.gdtf"}, {"pan", QVariant()}}},
        {"transform test without id", {"--gdtf-place-transform-test"}, 64, nullptr, {}, nullptr,
         "Usage: Tarnwick --gdtf-place-transform-test <rowId> [--out-db <db>]\n"},
        {"transform test with an empty id", {"--gdtf-place-transform-test", "", "--out-db", "p.db"}, 64, nullptr, {},
         nullptr, "Usage: Tarnwick --gdtf-place-transform-test <rowId> [--out-db <db>]\n"},
        {"tilted pair fixture path", {"--tilted-pair-test", "t.VRO"}, 0, "--tilted-pair-test", {{"path", "t.VRO"}}},
        {"tilted pair with a hyphen-led word saves nothing", {"--tilted-pair-test", "-t.VRO"}, 0, "--tilted-pair-test",
         {{"path", ""}}},
        // library commands and scripts
        {"jobs negative", {"--gdtf-to-library", "dir", "--jobs", "-3"}, 0, "--gdtf-to-library", {{"jobs", -3}}},
        {"jobs a word", {"--gdtf-to-library", "-dir", "--jobs", "many"}, 0, "--gdtf-to-library",
         {{"jobs", 0}, {"source", ""}}},
        {"catalogue version", {"--publish-library", "c.db", "--catalog-version", "5000000000"}, 0,
         "--publish-library", {{"catalogVersion", qint64(5000000000)}, {"out", ""}}},
        {"starter styles without catalogue", {"--export-starter-styles", "-c"}, 64, nullptr, {}, nullptr,
         "Usage: Tarnwick --export-starter-styles <catalog.db>\n"},
        {"templates into a hyphen-led folder", {"--generate-templates", "-odd"}, 0, "--generate-templates",
         {{"outDir", "-odd"}}},
        {"script without path", {"--python-run"}, 2, nullptr, {}, "usage: --python-run <file.py> [args...]\n"},
        {"script arguments", {"--python-run", "s.py", "--gdtf-to-library", "dir"}, 0, "--python-run",
         {{"script", "s.py"}, {"scriptArguments", QStringList{"s.py", "--gdtf-to-library", "dir"}}}},
        {"option in other letter case", {"--Export-PNG", "a", "b"}, -1, nullptr, {}},
    };
    // Three results worth tracing: the crop "10,,20,5" drops the empty part and reads centre 10,20
    // with half size 5, which gives the rectangle from 5,15 with sides of 10. The width
    // 99999999999 does not fit an int and becomes 0, so the size is 0 by 5. The catalogue version
    // 5000000000 does survive, as it is held in 64 bits.
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a refused row would still see the routine reached by the row before.
        recorder().call.reset();
        const Outcome outcome = run(c.args);
        // Only the row with the option in other letter case uses this: option names are
        // case-sensitive, so dispatch finds nothing to run and returns no code.
        if (c.code < 0) {
            EXPECT_FALSE(outcome.code.has_value());
        } else {
            // An assertion and not an expectation, because the next line reads the value. It ends
            // the whole test, not just the row.
            ASSERT_TRUE(outcome.code.has_value());
            EXPECT_EQ(*outcome.code, c.code);
        }
        // The routine must not have been reached. The message reads the stored call, which works
        // because gtest builds it only on failure, and failure here means that there is a call.
        if (!c.runs) {
            EXPECT_FALSE(recorder().call.has_value()) << "reached " << recorder().call->option.toStdString();
        } else {
            ASSERT_TRUE(recorder().call.has_value());
            EXPECT_EQ(recorder().call->option, QString::fromLatin1(c.runs));
            // Goes through the expected values and not through those handed over, so a new key in
            // a call does not break the rows that do not mention it.
            for (auto it = c.values.cbegin(); it != c.values.cend(); ++it) {
                const QVariantMap &got = recorder().call->values;
                // The marker asks for the key itself to be missing. With --tilt as the last word
                // the map must hold no "tilt" at all, so that the routine can tell "not given"
                // from an angle of 0.
                if (!it.value().isValid()) {
                    EXPECT_FALSE(got.contains(it.key())) << it.key().toStdString();
                    continue;
                }
                ASSERT_TRUE(got.contains(it.key())) << it.key().toStdString();
                // Floating-point values are compared with gtest's tolerance of a few units in the
                // last place. Everything else, sizes, rectangles and string lists included, goes
                // through QVariant's own equality.
                if (it.value().typeId() == QMetaType::Double) {
                    EXPECT_DOUBLE_EQ(got.value(it.key()).toDouble(), it.value().toDouble()) << it.key().toStdString();
                } else {
                    EXPECT_EQ(got.value(it.key()), it.value()) << it.key().toStdString() << " = "
                                                               << got.value(it.key()).toString().toStdString();
                }
            }
        }
        // A search and not a comparison, so a row can quote a single line of a longer usage text.
        if (c.errText) {
            EXPECT_TRUE(outcome.err.contains(c.errText)) << outcome.err.toStdString();
        }
        if (c.outText) {
            EXPECT_TRUE(outcome.out.contains(c.outText)) << outcome.out.toStdString();
        }
    }
}

// Of the values tried only "1" switches moveOne on; "0", "yes" and an empty variable leave it off.
// The row with --move-one shows that an unknown flag is passed over without an error and without
// effect.
TEST_F(CommandLine, BenchOfOneMoveIsSwitchedFromTheEnvironment)
{
    struct Case
    {
        const char *name;
        const char *environment; // nullptr: unset
        QStringList extra;
        bool moveOne;
    };
    const std::vector<Case> cases = {
        {"unset", nullptr, {}, false},
        {"switched on", "1", {}, true},
        {"switched off", "0", {}, false},
        {"a word", "yes", {}, false},
        {"empty", "", {}, false},
        {"no flag on the command line switches it", nullptr, {"--move-one"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The variable is removed explicitly for the unset rows, as the test program may have
        // inherited one from the shell that started it.
        if (c.environment)
            qputenv("VRO_PERF_BENCH_MOVE_ONE", c.environment);
        else
            qunsetenv("VRO_PERF_BENCH_MOVE_ONE");
        recorder().call.reset();
        const Outcome outcome = run(QStringList{"--perf-bench", "o.csv", "--doc", "@doc", "--view3d"} + c.extra);
        // Removed before the checks, because a failed ASSERT_TRUE leaves the function at once and
        // the variable would then stay set for the tests that follow.
        qunsetenv("VRO_PERF_BENCH_MOVE_ONE");
        EXPECT_EQ(outcome.code, 73);
        ASSERT_TRUE(recorder().call.has_value());
        EXPECT_EQ(recorder().call->values.value(QStringLiteral("moveOne")).toBool(), c.moveOne);
    }
    // The switch leaves the usage text as it is.
    qputenv("VRO_PERF_BENCH_MOVE_ONE", "1");
    // Refused for want of a document. The whole text is compared here, not searched, so that any
    // mention of the switch in the usage would show.
    const Outcome refused = run({"--perf-bench", "o.csv"});
    qunsetenv("VRO_PERF_BENCH_MOVE_ONE");
    EXPECT_EQ(refused.code, 64);
    EXPECT_EQ(refused.err.toStdString(),
              "Usage: Tarnwick --perf-bench <out.csv> --doc <test.VRO> [--config <name>] [--seconds N] [--warmup N] "
              "[--max-frames N] [--view3d] [--hidden-line]\n"
              "(the test document must exist -- create one with --perf-gen)\n");
}

// A value over its limit is refused with 64 and never lowered to the limit. The error text has to
// hold both the line that names the limit and the usage of the option, and the routine must not
// run.
TEST_F(CommandLine, ValuesPastTheirLimitsAreRefusedWithTheUsage)
{
    // Shared by all options that take an image size. There are two limits: 16385x1 has few pixels
    // but breaks the one on the side, while 8192x8193 keeps to the side and has 8192 pixels too
    // many.
    const char *sizeLimit = "--size is at most 16384 a side and 67108864 pixels in all (e.g. 8192x8192)\n";
    struct Case
    {
        const char *name;
        QStringList args;
        const char *limit;  // the line that names the limit; nullptr: accepted
        const char *usage;  // a line of the option's usage text
        QVariantMap values; // what an accepted call hands over
    };
    // 16384x4096 is exactly 67108864 pixels and passes, so the limits themselves are allowed.
    // 46341 squared is 2147488281, just past the largest 32-bit int, so a pixel count worked out
    // in int would overflow. 99999999999 does not fit an int at all and still has to be reported
    // as over the limit, not as unreadable. Several bench rows give no document and expect the
    // limit line all the same, so a missing document must not hide it.
    const std::vector<Case> cases = {
        {"png side", {"--export-png", "a", "b", "--size", "46341x46341"}, sizeLimit,
         "Usage: Tarnwick --export-png <dwg> <png>"},
        {"png one side too long", {"--export-png", "a", "b", "--size", "16385x1"}, sizeLimit,
         "  --size WxH   at most 16384 a side and 67108864 pixels in all\n"},
        {"png at the limit", {"--export-png", "a", "b", "--size", "16384x4096"}, nullptr, nullptr,
         {{"size", QSize(16384, 4096)}}},
        {"plan image", {"--export-png-2d", "a", "b", "--size", "46341x46341"}, sizeLimit,
         "Usage: Tarnwick --export-png-2d <in.VRO> <png>"},
        {"plan image one pixel too many", {"--export-png-2d", "a", "b", "--size", "8192x8193"}, sizeLimit,
         "Usage: Tarnwick --export-png-2d <in.VRO> <png>"},
        {"3d image", {"--export-png-3d", "a", "b", "--size", "30000x30000"}, sizeLimit,
         "Usage: Tarnwick --export-png-3d <in.VRO> <png>"},
        {"3d orbit", {"--export-png-3d", "a", "b", "--orbit", "2147483647"}, "--orbit is at most 3600 frames\n",
         "  --orbit N    N frames around the scene into the folder <png>, at most 3600\n"},
        {"3d orbit past 32 bits", {"--export-png-3d", "a", "b", "--orbit", "99999999999"},
         "--orbit is at most 3600 frames\n", "Usage: Tarnwick --export-png-3d <in.VRO> <png>"},
        {"3d orbit at the limit", {"--export-png-3d", "a", "b", "--orbit", "3600"}, nullptr, nullptr,
         {{"orbit", 3600}}},
        {"zorder image", {"--zorder-test", "out", "--size", "60000x60000"}, sizeLimit,
         "Usage: Tarnwick --zorder-test <outDir>"},
        {"live 2d image", {"--gdtf-live-2d-test", "a", "b", "--size", "20000x20000"}, sizeLimit,
         "Usage: Tarnwick --gdtf-live-2d-test <in.gdtf> <out.png>"},
        {"depth image", {"--proj-depth-debug", "d.png", "--size", "20000x20000"}, sizeLimit,
         "Usage: Tarnwick --proj-depth-debug <png>"},
        {"generated objects", {"--perf-gen", "o.VRO", "--count", "2147483647"}, "--count is at most 10000000\n",
         "  --count N    at most 10000000 objects\n"},
        {"generated objects past 32 bits", {"--perf-gen", "o.VRO", "--count", "99999999999"},
         "--count is at most 10000000\n", "Usage: Tarnwick --perf-gen <out.VRO>"},
        {"generated objects at the limit", {"--perf-gen", "o.VRO", "--count", "10000000"}, nullptr, nullptr,
         {{"count", 10000000}}},
        {"rig fixtures", {"--perf-gen-rig", "r.VRO", "--fixtures", "2147483647"},
         "--count and --fixtures are at most 10000000\n", "Usage: Tarnwick --perf-gen-rig <out.VRO>"},
        {"transform fixture", {"--perf-transform", "o.csv", "--gen-count", "2147483647"},
         "--gen-count is at most 10000000\n", "                    at most 10000000 objects\n"},
        {"duplications", {"--alt-dup-3d-perf", "--count", "2147483647"}, "--count is at most 10000\n",
         "Usage: Tarnwick --alt-dup-3d-perf [<rowId>] [--count N]\n"},
        {"duplications past 32 bits", {"--alt-dup-3d-perf", "row", "--count", "99999999999"},
         "--count is at most 10000\n", "  --count N    duplications, at most 10000\n"},
        {"duplications at the limit", {"--alt-dup-3d-perf", "row", "--count", "10000"}, nullptr, nullptr,
         {{"count", 10000}, {"rowId", "row"}}},
        {"held interaction", {"--perf-interact", "--hold-seconds", "3601"}, "--hold-seconds is at most 3600\n",
         "Usage: Tarnwick --perf-interact"},
        {"frame bench seconds", {"--perf-bench", "o.csv", "--seconds", "2147483647"}, "--seconds is at most 3600\n",
         "Usage: Tarnwick --perf-bench <out.csv>"},
        {"frame bench warm-up", {"--perf-bench", "o.csv", "--warmup", "100001"}, "--warmup is at most 100000\n",
         "Usage: Tarnwick --perf-bench <out.csv>"},
        {"frame bench frames", {"--perf-bench", "o.csv", "--max-frames", "99999999999"},
         "--max-frames is at most 1000000\n", "Usage: Tarnwick --perf-bench <out.csv>"},
        {"transform repeats", {"--perf-transform", "o.csv", "--gen-count", "20", "--repeats", "10001"},
         "--repeats is at most 10000\n", "Usage: Tarnwick --perf-transform <out.csv>"},
        {"transform stride", {"--perf-transform", "o.csv", "--gen-count", "20", "--stride", "2147483647"},
         "--stride is at most 10000000\n", "--select-count K at most 10000000\n"},
        {"transform selection", {"--perf-transform", "o.csv", "--gen-count", "20", "--select-count", "10000001"},
         "--select-count is at most 10000000\n", "Usage: Tarnwick --perf-transform <out.csv>"},
        {"lifecycle repeats", {"--perf-lifecycle", "o.csv", "--repeats", "1001"},
         "--repeats and --warmup are at most 1000\n", "Usage: Tarnwick --perf-lifecycle <out.csv>"},
        {"lifecycle warm-up", {"--perf-lifecycle", "o.csv", "--warmup", "2147483647"},
         "--repeats and --warmup are at most 1000\n", "  --repeats N and --warmup N   at most 1000 each\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder().call.reset();
        const Outcome outcome = run(c.args);
        // Holds for both kinds of row: an accepted call returns the recorder's code and a refused
        // one returns 64.
        ASSERT_TRUE(outcome.code.has_value());
        // A row without a limit line is one that has to be accepted. It checks the values handed
        // over and skips the refusal checks below.
        if (!c.limit) {
            ASSERT_TRUE(recorder().call.has_value()) << outcome.err.toStdString();
            // No separate check for presence is needed here: a missing key gives an invalid
            // QVariant, which equals none of the listed values.
            for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
                EXPECT_EQ(recorder().call->values.value(it.key()), it.value()) << it.key().toStdString();
            continue;
        }
        EXPECT_EQ(*outcome.code, 64);
        EXPECT_FALSE(recorder().call.has_value()) << "reached " << recorder().call->option.toStdString();
        EXPECT_TRUE(outcome.err.contains(c.limit)) << outcome.err.toStdString();
        EXPECT_TRUE(outcome.err.contains(c.usage)) << outcome.err.toStdString();
        // A refusal returns its code and leaves the hook alone. That holds for --perf-gen and
        // --zorder-test too, although both end the process through the hook once their routine has
        // run.
        EXPECT_FALSE(outcome.endedWith.has_value());
    }
}

// An output path that cannot be written as a plain file has to be found out before any work is
// done. For each such path and each option the test checks the code, the reason on standard error,
// the option's own line on standard output, and that the path is left as it was.
TEST_F(CommandLine, OutputsThatAreNoPlainFileAreRefusedBeforeTheRoutine)
{
    const OddOutputs odd(m_dir.path());
    // Guards the loops below, which would pass without checking anything if the list were empty.
    ASSERT_GE(odd.all().size(), 5u);
    struct Call
    {
        QStringList args;
        int code;
        const char *line; // on standard output, "@out" the path, "@why" the reason; nullptr: nothing
    };
    // The first six options answer 3 and the last three answer 1, each with its own wording on
    // standard output, so scripts that read either see the failure in that option's terms. The
    // inputs named here are not created by the test; the refusal has to come from the output
    // alone.
    const std::vector<Call> calls = {
        {{"--export-png", "in.dxf", "@out"}, 3, "export-png: failed to save @out\n"},
        {{"--export-png-2d", "in.VRO", "@out"}, 3, "export-png-2d: failed to save @out\n"},
        {{"--export-png-3d", "in.VRO", "@out"}, 3, "export-png-3d: failed to save @out\n"},
        {{"--export-dxf", "in.dxf", "@out"}, 3, "export-dxf: export failed: @why\n"},
        {{"--scene-manifest", "in.dxf", "@out"}, 3, "scene-manifest: cannot write @out\n"},
        {{"--proj-depth-debug", "@out"}, 3, "proj-depth-debug: failed to save @out\n"},
        {{"--gdtf-live-2d-test", "in.gdtf", "@out"}, 1, nullptr},
        {{"--svg-build-vro", "in.svg", "@out"}, 1, nullptr},
        {{"--hlr-fixture", "@out"}, 1, "FAIL: open @out: @why\n"},
    };
    for (const auto &output : odd.all()) {
        for (const Call &c : calls) {
            QStringList call = c.args;
            SCOPED_TRACE(output.name + " as the output of " + call.first().toStdString());
            call.replaceInStrings(QStringLiteral("@out"), output.path);
            recorder().call.reset();
            // Notes what stands at the path before the run, to be compared after it. A refusal
            // that replaced, emptied or removed the entry would show as a difference.
            const std::string before = OddOutputs::entry(output.path);
            const Outcome outcome = run(call);
            EXPECT_EQ(outcome.code, c.code);
            EXPECT_FALSE(recorder().call.has_value());
            // For --export-png the error text has to begin with "--export-png: cannot write the
            // output: " and go on with the path. The kind of the entry may stand anywhere in it.
            const QByteArray reasonLine = (call.first() + ": cannot write the output: ").toUtf8();
            EXPECT_TRUE(outcome.err.startsWith(reasonLine + output.path.toUtf8())) << outcome.err.toStdString();
            EXPECT_TRUE(outcome.err.contains(output.kind)) << outcome.err.toStdString();
            if (c.line) {
                // What follows the prefix, less the final newline, is the reason, path included.
                // Options whose line holds "@why" have to repeat that reason word for word on
                // standard output.
                const QByteArray why = outcome.err.mid(reasonLine.size()).chopped(1);
                EXPECT_EQ(outcome.out.toStdString(),
                          QString::fromLatin1(c.line)
                              .replace(QStringLiteral("@why"), QString::fromUtf8(why))
                              .replace(QStringLiteral("@out"), output.path)
                              .toStdString());
            } else {
                // These options print nothing on standard output when refused, so the exit code
                // and standard error are all a caller gets.
                EXPECT_TRUE(outcome.out.isEmpty()) << outcome.out.toStdString();
            }
            EXPECT_EQ(OddOutputs::entry(output.path), before);
        }
    }
    // An orbit writes into a folder of frames.
    recorder().call.reset();
    // The path is an existing folder, and with --orbit that is what the option wants, so the check
    // for a plain file must not apply.
    EXPECT_EQ(run({"--export-png-3d", "in.VRO", m_dir.path(), "--orbit", "4"}).code, 0);
    EXPECT_TRUE(recorder().call.has_value());
    // All views write beside the path, "<stem>_<view>.<suffix>": the path
    // itself may be anything.
    for (const auto &output : odd.all()) {
        SCOPED_TRACE(output.name + " as the stem of all views");
        recorder().call.reset();
        const Outcome outcome = run({"--export-png-3d", "in.VRO", output.path, "--view", "all"});
        EXPECT_EQ(outcome.code, 0) << outcome.err.toStdString();
        ASSERT_TRUE(recorder().call.has_value());
        // The path is handed over just as it was given. Forming the name for each view is left to
        // the routine.
        EXPECT_EQ(recorder().call->values.value(QStringLiteral("output")).toString(), output.path);
    }
    // Not with an orbit: its frames go into the folder the path names.
    recorder().call.reset();
    // With both options given the orbit decides what the path means, so an existing folder is
    // accepted here as well.
    EXPECT_EQ(run({"--export-png-3d", "in.VRO", m_dir.path(), "--view", "all", "--orbit", "2"}).code, 0);
    EXPECT_TRUE(recorder().call.has_value());
}

// When a command line holds two options, the one dispatch tests first has to run, whichever stands
// first. The table in validCalls() is in that order, so comparing each entry with the next covers
// the whole chain.
TEST_F(CommandLine, EarlierOptionRunsWhereverItStands)
{
    const QList<QStringList> calls = validCalls();
    // Pins the length of the table, so an option added or dropped does not go by unnoticed.
    ASSERT_EQ(calls.size(), 43);
    // The bound stops one short, as each step also reads the next entry: 43 calls make 42 pairs.
    // One pair is skipped and the rest run in both orders, which gives 82 runs.
    for (qsizetype i = 0; i + 1 < calls.size(); ++i) {
        // A script run takes everything after it; that case has its own test.
        if (calls[i + 1].first() == QLatin1String("--python-run"))
            continue;
        // The round with the later option in front is the telling one: a dispatch that went by
        // position would pick the wrong routine there.
        for (const bool laterFirst : {true, false}) {
            SCOPED_TRACE(calls[i].join(QLatin1Char(' ')).toStdString() + (laterFirst ? " (second)" : " (first)"));
            recorder().call.reset();
            const Outcome outcome = run(laterFirst ? calls[i + 1] + calls[i] : calls[i] + calls[i + 1]);
            ASSERT_TRUE(recorder().call.has_value());
            EXPECT_EQ(recorder().call->option, calls[i].first());
            // The code has to belong to the same option as the call: 73 for the options in
            // kWindowOptions, 0 for the others.
            EXPECT_EQ(outcome.code, recorder().codes[calls[i].first()]);
        }
    }
}

// Everything after the script path belongs to the script. In the first two rows an option that
// dispatch tests before --python-run stands among those words and must not run. In the third it
// stands in front of --python-run, is an option like any other and wins. In the last row the
// script runs although it comes second, because --dmx-patch-test is tested after --python-run.
TEST_F(CommandLine, ScriptArgumentsAreNotOptions)
{
    struct Case
    {
        QStringList args;
        const char *runs;
    };
    const std::vector<Case> cases = {
        {{"--python-run", "s.py", "--gdtf-to-library", "dir"}, "--python-run"},
        {{"--python-run", "s.py", "--usage-selftest"}, "--python-run"},
        {{"--gdtf-to-library", "dir", "--python-run", "s.py"}, "--gdtf-to-library"},
        // Options after rows 1-7 keep their order.
        {{"--python-run", "s.py", "--dmx-patch-test"}, "--python-run"},
        {{"--dmx-patch-test", "--python-run", "s.py"}, "--python-run"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        recorder().call.reset();
        // The outcome is not looked at, as only the choice of routine matters here.
        run(c.args);
        ASSERT_TRUE(recorder().call.has_value());
        EXPECT_EQ(recorder().call->option, QString::fromLatin1(c.runs));
    }
}

// Every routine's code comes back from dispatch unchanged. Some options also end the process with
// it, and for those the hook has to get the same code.
TEST_F(CommandLine, RoutineCodeIsTheExitCode)
{
    struct Case
    {
        QStringList args;
        int routineCode;
        // The code the hook has to receive, or nothing where the hook must not be called.
        std::optional<int> ended;
    };
    // The z-order test and the two generators go through the hook, even when the code is 0 as in
    // the rig row. The frame bench is left at 73, since a 0 would send it into the event loop and
    // the test would not come back.
    const std::vector<Case> cases = {
        {{"--mvr-roundtrip-test"}, 5, std::nullopt},
        {{"--export-dxf", "a", "b"}, 4, std::nullopt},
        {{"--zorder-test", "out"}, 9, 9},
        {{"--perf-gen", "o.VRO"}, 70, 70},
        {{"--perf-gen-rig", "o.VRO"}, 0, 0},
        {{"--perf-bench", "o.csv", "--doc", "@doc"}, 73, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Has to be set before run(), because the recorder reads it during the call. The first
        // word of each row is the option.
        recorder().codes[c.args.first()] = c.routineCode;
        const Outcome outcome = run(c.args);
        // Compares an optional with a plain int: an empty optional equals no number, so a missing
        // code fails here without a check of its own.
        EXPECT_EQ(outcome.code, c.routineCode);
        EXPECT_EQ(outcome.endedWith, c.ended);
    }
}

// Looks at the window from inside the routine, where it is known to exist. Each of these options
// has to get a MainWindow in bench mode, shown or hidden as the job needs it.
TEST_F(CommandLine, BenchWindowsAreBenchModeWindows)
{
    struct Case
    {
        QStringList args;
        bool shown;
        QSize size;
    };
    // The generator gets a window that is not shown, so its size is left open. The interaction run
    // uses a smaller window than the two benches, and these sizes have to stay fixed for results
    // to be comparable.
    const std::vector<Case> cases = {
        {{"--perf-gen", "o.VRO"}, false, QSize()},
        {{"--perf-interact", "--doc", "@doc", "--scenario", "place"}, true, QSize(1600, 1000)},
        {{"--perf-bench", "o.csv", "--doc", "@doc"}, true, QSize(1920, 1080)},
        {{"--perf-lifecycle", "o.csv", "--doc", "@doc"}, true, QSize(1920, 1080)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.first().toStdString());
        bool seen = false;
        // Set anew for each row, as it refers to that row's locals. A failed ASSERT_NE leaves only
        // this lambda and not the test; seen then stays false and the check after run() reports it
        // too.
        recorder().action = [&](const cli::Call &call) {
            auto *window = qobject_cast<MainWindow *>(call.window);
            ASSERT_NE(window, nullptr);
            seen = true;
            EXPECT_TRUE(window->benchMode);
            EXPECT_EQ(window->isVisible(), c.shown);
            if (c.shown) {
                EXPECT_EQ(window->size(), c.size);
            }
        };
        run(c.args);
        // Without this a command line that never reached the routine would pass, as all other
        // checks sit in the action.
        EXPECT_TRUE(seen);
    }
}

TEST_F(CommandLine, ClosingABenchWindowWritesNothing)
{
    // The same open and close in a plain window writes the last file, the
    // recent files and the window geometry.
    const QString document = m_dir.filePath(QStringLiteral("bench.VRO"));
    // This test really opens a document, so the empty file from SetUp() will not do; that one is
    // passed as --doc only to get past the check that the document exists. A copy is opened, which
    // keeps the template itself out of reach.
    ASSERT_TRUE(QFile::copy(QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO"), document));
    // Used for the bench window and for the plain one, so that bench mode is what sets the two
    // halves apart.
    auto openAndClose = [&](MainWindow &window) {
        ASSERT_TRUE(window.openFile(document, false));
        // Closing is put off until the event loop runs. Neither caller has entered its loop yet,
        // and QCoreApplication::exit() does nothing while no loop is running, so a direct call
        // would leave the loop without an end. The window is the timer's context, so the timer is
        // dropped if the window goes first.
        QTimer::singleShot(0, &window, [&window] {
            window.close();
            QCoreApplication::exit(0);
        });
    };

    // Removed so that a config file found after the bench run can only have been written by it.
    QFile::remove(configFilePath());
    // With 0 dispatch goes on into the event loop, where the timer closes the window. With the
    // default of 73 the loop would not be entered and the window would not be closed this way.
    recorder().codes[QStringLiteral("--perf-lifecycle")] = 0;
    recorder().action = [&](const cli::Call &call) { openAndClose(*qobject_cast<MainWindow *>(call.window)); };
    const Outcome outcome = run({"--perf-lifecycle", "o.csv", "--doc", "@doc"});
    EXPECT_EQ(outcome.code, 0);
    EXPECT_FALSE(QFileInfo::exists(configFilePath()));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("mainWindow/geometry")));

    {
        // The counterpart to the bench run: the same steps have to write the config file and the
        // geometry, which shows that their absence above is due to bench mode. It has to come
        // second, as it leaves both behind. The block destroys the window before the results are
        // read.
        MainWindow plain;
        plain.show();
        openAndClose(plain);
        QApplication::exec();
    }
    EXPECT_TRUE(QFileInfo::exists(configFilePath()));
    // The file existing is not enough; it has to name the document that was just opened.
    EXPECT_EQ(AppConfig::load().lastFilePath, document);
    EXPECT_TRUE(QSettings().contains(QStringLiteral("mainWindow/geometry")));
}

// The built-ins fill only options nobody registered first: a stand-in and an
// empty routine (a build without the job) keep their place.
TEST(CommandRegistry, BuiltInsLeaveEarlierRegistrationsAlone)
{
    int standInRuns = 0;
    // Registered before registerBuiltInCommands(), as the test is about who came first. The odd
    // code 42 and the counter tell this routine from the built-in one.
    cli::registerCommand(QStringLiteral("--title-block-sheet-test"), [&standInRuns](const cli::Call &) {
        ++standInRuns;
        return 42;
    });
    cli::registerCommand(QStringLiteral("--nest-lighting-folders"), cli::Routine());
    registerBuiltInCommands();
    const cli::Routine standIn = cli::findCommand(QStringLiteral("--title-block-sheet-test"));
    // Asserted before the call below, since findCommand() can also give back an empty routine, as
    // it does for the other option registered here.
    ASSERT_TRUE(standIn);
    EXPECT_EQ(standIn(cli::Call{}), 42);
    EXPECT_EQ(standInRuns, 1);
    // The two questions differ for an empty routine: the name counts as registered, so the
    // built-in one must not move in, but there is nothing to run.
    EXPECT_TRUE(cli::isRegistered(QStringLiteral("--nest-lighting-folders")));
    EXPECT_FALSE(cli::findCommand(QStringLiteral("--nest-lighting-folders")));
    // Only presence is asked for. The routines are not called, as a built-in one would start its
    // real job.
    for (const char *option : {"--python-run", "--python-selftest", "--title-block-layout-test", "--export-starter-styles",
                               "--export-generic-truss", "--generate-templates"})
        EXPECT_TRUE(cli::findCommand(QString::fromLatin1(option))) << option;
    // A name nobody registered has to be unknown, or the check for the empty routine above would
    // prove nothing.
    EXPECT_FALSE(cli::isRegistered(QStringLiteral("--no-such-option")));
}
