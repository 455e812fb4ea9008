/*
 * Ties each command line option to the routine that does its job. registerBuiltInCommands only
 * stores the routines; one runs when its option is called, takes named values out of the call,
 * passes them to a function elsewhere and returns an int. The names here must match those under
 * which the values were put into the call, since a missing one raises no error and reads as empty,
 * 0 or false. Most jobs need only files or nothing at all, while the generators and benches need a
 * main window in the call.
 */
#include "app/BuiltInCommands.h"

#include "app/LibraryCommands.h"
#include "app/MainWindow.h"
#include "app/UsageSelfTest.h"
#include "app/cli/CommandRegistry.h"
#include "devtools/AltDup3DSelfTest.h"
#include "devtools/BuildDiagnostics.h"
#include "devtools/DmxPatchSelfTest.h"
#include "devtools/GdtfPlacementSelfTest.h"
#include "devtools/Group3DSelfTest.h"
#include "devtools/Headless3DExport.h"
#include "devtools/HeadlessExports.h"
#include "devtools/InteractionPerf.h"
#include "devtools/MeshTopoDiag.h"
#include "devtools/MvrCommands.h"
#include "devtools/PythonRun.h"
#include "devtools/PythonSelfTest.h"
#include "devtools/StageDeckSelfTest.h"
#include "devtools/TitleBlockSelfTests.h"
#include "devtools/StoreRoundtrip.h"
#include "devtools/TiltedPairSelfTest.h"
#include "devtools/bench/FrameTimeBench.h"
#include "devtools/bench/InteractionBench.h"
#include "devtools/bench/LifecycleBench.h"
#include "devtools/bench/TransformBench.h"
#include "devtools/fixtures/PerfFixtureGen.h"
#include "devtools/fixtures/RigFixtureGen.h"
#include "view3d/Viewport3D.h"
#include "devtools/selftest/HlrFixture.h"
#include "devtools/selftest/ZOrderTest.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/LibraryPublisher.h"

#include <optional>

namespace VRO {

namespace {

// A routine registered before the built-ins, a test's stand-in or an empty
// one that leaves the job out, keeps its place.
void registerBuiltIn(const QString &option, cli::Routine routine)
{
    // The first registration wins, so a replacement has to be registered before
    // registerBuiltInCommands runs; one that comes later finds the place taken.
    if (!cli::isRegistered(option))
        cli::registerCommand(option, std::move(routine));
}

QString text(const cli::Call &call, const char *name)
{
    // A name the call does not hold gives an empty string, so the routine called has to deal with
    // an empty path or id itself.
    return call.values.value(QLatin1String(name)).toString();
}

std::optional<double> optionalNumber(const cli::Call &call, const char *name)
{
    const QVariant number = call.values.value(QLatin1String(name));
    return number.isValid() ? std::optional<double>(number.toDouble()) : std::nullopt;
}

std::optional<double> optionalScale(const cli::Call &call)
{
    return optionalNumber(call, "scale");
}

void registerExports()
{
    registerBuiltIn(QStringLiteral("--export-png"), [](const cli::Call &call) {
        const QSize size = call.values.value(QStringLiteral("size")).toSize();
        // The quick variant takes the same input, output, size and scale, and differs only in the
        // function that draws.
        if (call.values.value(QStringLiteral("quick")).toBool())
            return runHeadlessPngExportQuick(text(call, "input"), text(call, "output"), size, optionalScale(call));
        return runHeadlessPngExport(text(call, "input"), text(call, "output"), size, optionalScale(call));
    });
    registerBuiltIn(QStringLiteral("--export-png-3d"), [](const cli::Call &call) {
        const QVariantMap &v = call.values;
        // Each field below is overwritten even when the call lacks its value, and then becomes 0
        // or false whatever the struct starts with. Defaults other than those must already be
        // among the call's values.
        Export3DOptions options;
        options.renderMode = v.value(QStringLiteral("renderMode")).toInt();
        options.strokeBias = v.value(QStringLiteral("strokeBias")).toDouble();
        options.white = v.value(QStringLiteral("white")).toBool();
        options.orbitFrames = v.value(QStringLiteral("orbit")).toInt();
        options.orbitPitch = v.value(QStringLiteral("orbitPitch")).toDouble();
        // The size and the view name go as arguments of their own; the options carry only the
        // render settings and the orbit.
        return runHeadlessPngExport3D(text(call, "input"), text(call, "output"), v.value(QStringLiteral("size")).toSize(),
                                      text(call, "view"), options);
    });
    registerBuiltIn(QStringLiteral("--export-png-2d"), [](const cli::Call &call) {
        const QVariantMap &v = call.values;
        // Three flags follow one another here, grid, white and rhi. The compiler would not notice
        // two of them swapped, so keep them in the order the function declares.
        return runHeadlessPngExport2DFromVro(text(call, "input"), text(call, "output"),
                                             v.value(QStringLiteral("size")).toSize(),
                                             v.value(QStringLiteral("withGrid")).toBool(),
                                             v.value(QStringLiteral("white")).toBool(),
                                             v.value(QStringLiteral("rhi")).toBool(),
                                             v.value(QStringLiteral("padding")).toDouble());
    });
    registerBuiltIn(QStringLiteral("--proj-depth-debug"), [](const cli::Call &call) {
        const QVariantMap &v = call.values;
        // Takes no input file. A call without "crop" passes a null rectangle.
        return runHeadlessProjectionDepthDebug(text(call, "output"), v.value(QStringLiteral("size")).toSize(),
                                               v.value(QStringLiteral("white")).toBool(),
                                               v.value(QStringLiteral("crop")).toRectF());
    });
    registerBuiltIn(QStringLiteral("--export-dxf"), [](const cli::Call &call) {
        // The scale goes through optionalScale, so the export can tell that none was asked for.
        return runHeadlessDxfExport(text(call, "input"), text(call, "output"), optionalScale(call));
    });
    registerBuiltIn(QStringLiteral("--scene-manifest"), [](const cli::Call &call) {
        return runHeadlessSceneManifest(text(call, "input"), text(call, "output"), optionalScale(call));
    });
    registerBuiltIn(QStringLiteral("--store-roundtrip"),
                    [](const cli::Call &call) { return runHeadlessStoreRoundtrip(text(call, "input")); });
    // This and --export-mvr hand on the plain argument list instead of named values, so those
    // functions read the arguments themselves and the names used elsewhere do not apply.
    registerBuiltIn(QStringLiteral("--mvr-import-test"),
                         [](const cli::Call &call) { return runMvrImportTest(call.arguments); });
    registerBuiltIn(QStringLiteral("--mvr-roundtrip-test"),
                         [](const cli::Call &) { return runMvrRoundtripTest(); });
    registerBuiltIn(QStringLiteral("--export-mvr"),
                         [](const cli::Call &call) { return runExportMvr(call.arguments); });
}

Document *windowDocument(const cli::Call &call)
{
    // Null both when the call has no window and when its window is of another class, so callers
    // have one case to check.
    auto *window = qobject_cast<MainWindow *>(call.window);
    return window ? window->document() : nullptr;
}

void registerGenerators()
{
    registerBuiltIn(QStringLiteral("--perf-gen"), [](const cli::Call &call) {
        const QVariantMap &v = call.values;
        // As with the 3D export, a value the call lacks sets its field to 0, false or an empty
        // string.
        PerfGenOptions options;
        options.outPath = text(call, "output");
        options.count = v.value(QStringLiteral("count")).toInt();
        options.typeName = text(call, "type");
        options.threed = v.value(QStringLiteral("threed")).toBool();
        options.rand = v.value(QStringLiteral("rand")).toBool();
        options.noText = v.value(QStringLiteral("noText")).toBool();
        options.instancing = v.value(QStringLiteral("instancing")).toBool();
        options.instancingMixed = v.value(QStringLiteral("instancingMixed")).toBool();
        options.hlr = v.value(QStringLiteral("hlr")).toBool();
        options.gdtfDir = text(call, "gdtfDir");
        // The generator fills the document of the window given with the call; without one it
        // builds nothing and the command returns 1.
        Document *document = windowDocument(call);
        return document ? runPerfFixtureGen(document, options) : 1;
    });
    registerBuiltIn(QStringLiteral("--perf-gen-rig"), [](const cli::Call &call) {
        Document *document = windowDocument(call);
        const QVariantMap &v = call.values;
        // Turns a comma-separated list into names and drops empty parts: "a.gdtf,,b.gdtf" gives
        // two names, an empty text gives an empty list. Spaces are not trimmed, so "a.gdtf,
        // b.gdtf" gives a second name that starts with a space.
        const QStringList choice = text(call, "gdtfFiles").split(QLatin1Char(','), Qt::SkipEmptyParts);
        return document ? runPerfRigFixtureGen(document, text(call, "output"), v.value(QStringLiteral("count")).toInt(),
                                               v.value(QStringLiteral("fixtures")).toInt(), text(call, "gdtfDir"),
                                               choice)
                        : 1;
    });
}

// Wraps the main window in a set of functions, so the benches can drive it without including its
// class. They may still call these from timers when the window has been closed, so each function
// checks first and has an answer for that case: null, false, -1 or doing nothing.
BenchWindow benchWindow(MainWindow *window)
{
    BenchWindow bench;
    bench.widget = window;
    // Turns null by itself when the window is destroyed. Every lambda below holds its own copy, so
    // the functions stay usable after this one has returned.
    QPointer<MainWindow> guarded(window);
    bench.document = [guarded] { return guarded ? guarded->document() : nullptr; };
    bench.openFile = [guarded](const QString &path) { return guarded && guarded->openFile(path, false); };
    // The first two entries of lastOpenTimings are handed out singly here. Without a window the
    // answer is -1, which cannot be mistaken for a measured time, as 0 could.
    bench.lastOpenStoreMs = [guarded] { return guarded ? guarded->lastOpenTimings[0] : qint64(-1); };
    bench.lastOpenViewMs = [guarded] { return guarded ? guarded->lastOpenTimings[1] : qint64(-1); };
    bench.canvasView = [guarded]() -> Canvas2DView * { return guarded ? guarded->viewFrames().designCanvas() : nullptr; };
    bench.viewport3D = [guarded]() -> Viewport3D * { return guarded ? guarded->viewFrames().primary3D() : nullptr; };
    bench.raise3DDock = [guarded] {
        if (guarded)
            guarded->raise3DDock();
    };
    bench.newDocument = [guarded] {
        if (guarded)
            guarded->onNewDocument();
    };
    // -1 stands for no session, since 0 is a valid index.
    bench.sessionIndexForPath = [guarded](const QString &path) { return guarded ? guarded->sessionIndexForPath(path) : -1; };
    bench.activeSession = [guarded] { return guarded ? guarded->sessions().activeIndex() : -1; };
    bench.closeSession = [guarded](int index) {
        if (!guarded)
            return false;
        // A bench never writes its test document back.
        guarded->appConfig.autosaveOnClose = false;
        return guarded->closeSession(index);
    };
    bench.activeStore = [guarded]() -> DocumentStore * { return guarded ? guarded->sessions().activeStore() : nullptr; };
    bench.lastOpenTimings = [guarded] {
        // Returns a copy of all five times, so a bench can keep them while the window opens the
        // next file. Without a window all five are -1.
        return guarded ? guarded->lastOpenTimings : std::array<qint64, 5>{-1, -1, -1, -1, -1};
    };
    bench.armLightingPlacement = [guarded](const QString &source, const QString &item, const QString &name) {
        if (!guarded)
            return false;
        // A bench window opens the user library only when used: placing
        // one of its fixtures is such a use.
        guarded->userLibraryStore();
        return guarded->perfInteractArmLightingPlacement(source, item, name);
    };
    return bench;
}

// The window benches end the run themselves (the interaction bench by
// quitting the event loop, the others by ending the process); without a
// window there is nothing to drive.
template <typename Start>
void registerWindowBench(const QString &option, Start start)
{
    // The start function is copied into the routine, because it is called long after this
    // registration has returned.
    registerBuiltIn(option, [start](const cli::Call &call) {
        auto *window = qobject_cast<MainWindow *>(call.window);
        // Also true for a window of another class. The 70 sets this case apart from the 1 that the
        // generators return.
        if (!window)
            return 70;
        start(call, call.values, benchWindow(window));
        // Says only that the bench was started. What it measures comes later, while the event loop
        // runs, so it cannot be part of this value.
        return 0;
    });
}

void registerBenches()
{
    registerWindowBench(QStringLiteral("--perf-bench"),
                        [](const cli::Call &call, const QVariantMap &v, const BenchWindow &bench) {
        PerfBenchOptions options;
        // The "output" value is the path of the table of results here and in the next two benches,
        // not of a drawing; the drawing to open is "doc".
        options.csvPath = text(call, "output");
        options.docPath = text(call, "doc");
        options.config = text(call, "config");
        // May be a fraction, such as 2.5 seconds, while the frame counts below are whole numbers.
        options.seconds = v.value(QStringLiteral("seconds")).toDouble();
        options.warmupFrames = v.value(QStringLiteral("warmup")).toInt();
        options.maxFrames = v.value(QStringLiteral("maxFrames")).toInt();
        options.view3d = v.value(QStringLiteral("view3d")).toBool();
        options.hiddenLine = v.value(QStringLiteral("hiddenLine")).toBool();
        options.moveOne = v.value(QStringLiteral("moveOne")).toBool();
        startPerfBench(bench, options);
    });
    registerWindowBench(QStringLiteral("--perf-transform"),
                        [](const cli::Call &call, const QVariantMap &v, const BenchWindow &bench) {
        PerfTransformOptions options;
        options.csvPath = text(call, "output");
        options.docPath = text(call, "doc");
        options.config = text(call, "config");
        // The counts, repeats and stride are whole numbers; delta and fraction below are read as
        // doubles so that they keep their decimals.
        options.genCount = v.value(QStringLiteral("genCount")).toInt();
        options.selectCount = v.value(QStringLiteral("selectCount")).toInt();
        options.repeats = v.value(QStringLiteral("repeats")).toInt();
        options.stride = v.value(QStringLiteral("stride")).toInt();
        options.delta = v.value(QStringLiteral("delta")).toDouble();
        options.fraction = v.value(QStringLiteral("fraction")).toDouble();
        options.live = v.value(QStringLiteral("live")).toBool();
        startPerfTransform(bench, options);
    });
    registerWindowBench(QStringLiteral("--perf-lifecycle"),
                        [](const cli::Call &call, const QVariantMap &v, const BenchWindow &bench) {
        LifecycleOptions options;
        options.csvPath = text(call, "output");
        options.docPath = text(call, "doc");
        options.config = text(call, "config");
        // Repeats and warm-up are two separate counts, and both are 0 when the call does not give
        // them.
        options.repeats = v.value(QStringLiteral("repeats")).toInt();
        options.warmup = v.value(QStringLiteral("warmup")).toInt();
        startPerfLifecycle(bench, options);
    });
    registerWindowBench(QStringLiteral("--perf-interact"),
                        [](const cli::Call &call, const QVariantMap &v, const BenchWindow &bench) {
        PerfInteractOptions options;
        // Unlike the other three benches this one reads no "output" and gets no path for a table.
        // It is told what to do by a scenario name, with a source and an item for the fixture to
        // place.
        options.docPath = text(call, "doc");
        options.scenario = text(call, "scenario");
        options.gdtfDir = text(call, "gdtfDir");
        options.fixtureSource = text(call, "fixtureSource");
        options.fixtureItem = text(call, "fixtureItem");
        options.holdSeconds = v.value(QStringLiteral("holdSeconds")).toInt();
        startPerfInteract(bench, options);
    });
}

void registerDiagnostics()
{
    registerBuiltIn(QStringLiteral("--svg-build-vro"),
                    [](const cli::Call &call) { return runSvgBuildVro(text(call, "input"), text(call, "output")); });
    registerBuiltIn(QStringLiteral("--gdtf-build-vro"), [](const cli::Call &call) {
        GdtfBuildOptions options;
        options.meshDeleteTest = call.values.value(QStringLiteral("meshDeleteTest")).toBool();
        // Pan and tilt stay unset when not given, so the builder can tell "leave the head alone"
        // from "turn it to 0 degrees".
        options.panDegrees = optionalNumber(call, "pan");
        options.tiltDegrees = optionalNumber(call, "tilt");
        return runGdtfBuildVro(text(call, "input"), text(call, "output"), options);
    });
    registerBuiltIn(QStringLiteral("--gdtf-place-test"),
                    [](const cli::Call &call) { return runGdtfPlaceTest(text(call, "rowId"), text(call, "outDb")); });
    registerBuiltIn(QStringLiteral("--mesh-topo-diag"), [](const cli::Call &call) {
        return runMeshTopoDiag(text(call, "fixture"), text(call, "dumpDir"));
    });
}

} // namespace

// Call once at start, after any replacement routines are registered and before an option is looked
// up. The order of the registrations below does not matter, as no option appears twice.
void registerBuiltInCommands()
{
    registerExports();
    registerGenerators();
    registerBenches();
    registerBuiltIn(QStringLiteral("--zorder-test"), [](const cli::Call &call) {
        return runZOrderTest(text(call, "outDir"), text(call, "scene"), text(call, "baseline"),
                             call.values.value(QStringLiteral("size")).toSize());
    });
    registerBuiltIn(QStringLiteral("--hlr-fixture"), [](const cli::Call &call) {
        return runHlrFixtureBuild(text(call, "output"), text(call, "meshesDir"), text(call, "scene"));
    });
    registerBuiltIn(QStringLiteral("--gdtf-to-library"), [](const cli::Call &call) {
        // "source" and "outDb" are the library to read from and the database to write; "jobs"
        // becomes 0 when it is missing, and runBatch has to cope with that.
        return GdtfLibraryImporter::runBatch(call.values.value(QStringLiteral("source")).toString(),
                                             call.values.value(QStringLiteral("outDb")).toString(),
                                             call.values.value(QStringLiteral("jobs")).toInt());
    });
    registerBuiltIn(QStringLiteral("--publish-library"), [](const cli::Call &call) {
        // Read as a 64-bit number, since a version such as 3000000000 would not fit an int.
        return publishLibrary(text(call, "catalog"), text(call, "out"),
                              call.values.value(QStringLiteral("catalogVersion")).toLongLong());
    });
    // This and the next two commands work on the catalogue named in "catalog" and take nothing
    // else.
    registerBuiltIn(QStringLiteral("--export-starter-styles"),
                    [](const cli::Call &call) { return exportStarterStyles(text(call, "catalog")); });
    registerBuiltIn(QStringLiteral("--export-generic-truss"),
                    [](const cli::Call &call) { return exportGenericTruss(text(call, "catalog")); });
    registerBuiltIn(QStringLiteral("--nest-lighting-folders"),
                    [](const cli::Call &call) { return nestLightingFolders(text(call, "catalog")); });
    registerBuiltIn(QStringLiteral("--generate-templates"),
                    [](const cli::Call &call) { return generateTemplates(text(call, "outDir")); });
    registerBuiltIn(QStringLiteral("--refresh-thumbnails"), [](const cli::Call &call) {
        // Takes its path from "database", not from "outDb" as the import above does.
        return GdtfLibraryImporter::refreshThumbnails(call.values.value(QStringLiteral("database")).toString());
    });
    registerBuiltIn(QStringLiteral("--python-run"), [](const cli::Call &call) {
        // Passed as a list and not as one text, so an argument with a space in it, such as "my
        // plan.vro", stays a single argument.
        return devtools::runPythonScript(call.values.value(QStringLiteral("scriptArguments")).toStringList());
    });
    // Takes no values, like the other tests whose call parameter has no name; whatever else the
    // call holds is ignored.
    registerBuiltIn(QStringLiteral("--python-selftest"), [](const cli::Call &) { return devtools::runPythonSelfTest(); });
    registerBuiltIn(QStringLiteral("--title-block-layout-test"),
                    [](const cli::Call &) { return devtools::runTitleBlockLayoutTest(); });
    registerBuiltIn(QStringLiteral("--title-block-sheet-test"),
                    [](const cli::Call &) { return devtools::runTitleBlockSheetTest(); });
    registerBuiltIn(QStringLiteral("--usage-selftest"),
                         [](const cli::Call &) { return telemetry::runUsageSelfTest(); });
    registerBuiltIn(QStringLiteral("--dmx-patch-test"),
                         [](const cli::Call &) { return devtools::runDmxPatchTest(); });
    registerBuiltIn(QStringLiteral("--stage-deck-test"), [](const cli::Call &) { return runStageDeckTest(); });
    registerBuiltIn(QStringLiteral("--gdtf-place-transform-test"), [](const cli::Call &call) {
        // Reads the same two values as --gdtf-place-test, so one row and one database can serve
        // both tests.
        return runGdtfPlaceTransformTest(text(call, "rowId"), text(call, "outDb"));
    });
    registerBuiltIn(QStringLiteral("--gdtf-live-2d-test"), [](const cli::Call &call) {
        return runHeadlessGdtfLive2DTest(text(call, "input"), text(call, "output"),
                                         call.values.value(QStringLiteral("size")).toSize(),
                                         call.values.value(QStringLiteral("white")).toBool());
    });
    registerBuiltIn(QStringLiteral("--group-3d-test"), [](const cli::Call &) { return runGroup3DTest(); });
    registerBuiltIn(QStringLiteral("--alt-dup-3d-test"), [](const cli::Call &) { return runAltDup3DTest(); });
    registerBuiltIn(QStringLiteral("--alt-dup-3d-perf"), [](const cli::Call &call) {
        // The row id is text and the count a whole number; a missing count arrives as 0.
        return runAltDup3DPerf(text(call, "rowId"), call.values.value(QStringLiteral("count")).toInt());
    });
    registerBuiltIn(QStringLiteral("--equipment-interaction-perf"),
                    [](const cli::Call &) { return runEquipmentInteractionPerf(); });
    registerDiagnostics();
    registerBuiltIn(QStringLiteral("--tilted-pair-test"),
                    [](const cli::Call &call) { return runTiltedPairTest(text(call, "path")); });
}

} // namespace VRO
