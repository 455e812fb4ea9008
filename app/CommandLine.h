#pragma once

#include <QStringList>

#include <functional>
#include <optional>

namespace VRO {

// Command-line dispatch: 43 options, tested in a fixed order; the first one
// present runs, wherever it stands. Its values are read and checked here and
// handed to the routine registered for it (app/cli/CommandRegistry.h) in
// Call::values under these names:
//
//  "--gdtf-to-library"      source, outDb (text), jobs (int)
//  "--refresh-thumbnails"   database
//  "--publish-library"      catalog, out, catalogVersion (qint64)
//  "--export-starter-styles", "--export-generic-truss",
//  "--nest-lighting-folders" catalog
//  "--python-run"           script, scriptArguments (QStringList, script first)
//  "--generate-templates"   outDir
//  "--gdtf-place-test"      rowId, outDb
//  "--gdtf-place-transform-test" rowId, outDb
//  "--hlr-fixture"          output, meshesDir, scene
//  "--mesh-topo-diag"       fixture, dumpDir
//  "--svg-build-vro"        input, output
//  "--gdtf-build-vro"       input, output, meshDeleteTest (bool), pan, tilt (double degrees;
//                           absent unless a value follows the flag)
//  "--gdtf-live-2d-test"    input, output, size (QSize), white (bool)
//  "--zorder-test"          outDir, scene, baseline, size (QSize)
//  "--tilted-pair-test"     path
//  "--alt-dup-3d-perf"      rowId, count (int)
//  "--export-png"           input, output, size (QSize), scale (double; absent when unset), quick
//  "--export-png-3d"        input, output, size, view, renderMode (int), strokeBias, white,
//                           orbit (int), orbitPitch (double)
//  "--export-png-2d"        input, output, size, withGrid, white, rhi, padding (double)
//  "--proj-depth-debug"     output, size, crop (QRectF), white
//  "--export-dxf", "--scene-manifest" input, output, scale
//  "--store-roundtrip"      input
//  "--perf-gen"             output, count, type, threed, instancing, instancingMixed, hlr,
//                           noText, rand, gdtfDir
//  "--perf-gen-rig"         output, gdtfDir, gdtfFiles, fixtures, count
//  "--perf-interact"        doc, scenario, gdtfDir, fixtureSource, fixtureItem, holdSeconds
//  "--perf-bench"           output, doc, config, seconds (double), warmup, maxFrames,
//                           view3d, hiddenLine
//  "--perf-transform"       output, doc, config, genCount, selectCount, fraction, stride,
//                           repeats, delta, live
//  "--perf-lifecycle"       output, doc, config, repeats, warmup
//
// The other options take no values; the ones whose routine reads its own
// values ("--mvr-import-test", "--export-mvr" and the diagnostics) find them
// in Call::arguments.
//
// Exit codes: the routine's, unchanged (0 success, 1 failure, 2 to 5 the
// export and test codes, 66, 70, 73, 74 ...); 64 when the values are
// refused (usage text printed, the routine is not called), a value past its
// limit included (an image's size, an orbit's frames, a generated fixture's
// objects); 1 when no routine is registered, or when the "output" of an
// option without a window names something other than a plain file or a new
// name (a device, a FIFO, a folder).
//
// The bench options build a main window (benchMode set, so closing it saves
// nothing) and hand it to their routine in Call::window: "--perf-gen" and
// "--perf-gen-rig" keep it hidden, the four interactive benches show it. An
// interactive routine schedules its work and returns 0, after which the event
// loop runs and its code is the exit code; any other return ends the run at
// once with that code. "--perf-gen", "--perf-gen-rig" and "--zorder-test"
// end the process with the routine's code as soon as it returns.

// The 43 options in test order.
const QStringList &commandLineOptions();

struct DispatchHooks
{
    // Ends the process at once with a code; flushes the output first. Tests
    // replace it; when it returns, dispatch returns the code.
    std::function<void(int)> endProcess;
};

// Runs the first option present; nothing when none is (the graphical start
// follows). Needs the application object and the registered object types.
std::optional<int> dispatchCommandLine(const QStringList &arguments, const DispatchHooks &hooks = {});

// True when the arguments name an option that runs without a window, the
// one dispatch would pick; safe before the application object exists.
bool namesWindowlessJob(const QStringList &arguments);

} // namespace VRO
