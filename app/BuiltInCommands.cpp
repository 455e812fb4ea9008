#include "app/BuiltInCommands.h"

#include "app/UsageSelfTest.h"
#include "app/cli/CommandRegistry.h"
#include "devtools/AltDup3DSelfTest.h"
#include "devtools/DmxPatchSelfTest.h"
#include "devtools/GdtfPlacementSelfTest.h"
#include "devtools/Group3DSelfTest.h"
#include "devtools/Headless3DExport.h"
#include "devtools/HeadlessExports.h"
#include "devtools/InteractionPerf.h"
#include "devtools/MvrCommands.h"
#include "devtools/StageDeckSelfTest.h"
#include "devtools/StoreRoundtrip.h"
#include "devtools/TiltedPairSelfTest.h"
#include "devtools/selftest/HlrFixture.h"
#include "devtools/selftest/ZOrderTest.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/LibraryPublisher.h"

#include <optional>

namespace VRO {

namespace {

// A routine registered before the built-ins, a test's stand-in, keeps its
// place.
void registerBuiltIn(const QString &option, cli::Routine routine)
{
    if (!cli::findCommand(option))
        cli::registerCommand(option, std::move(routine));
}

QString text(const cli::Call &call, const char *name)
{
    return call.values.value(QLatin1String(name)).toString();
}

std::optional<double> optionalScale(const cli::Call &call)
{
    const QVariant scale = call.values.value(QStringLiteral("scale"));
    return scale.isValid() ? std::optional<double>(scale.toDouble()) : std::nullopt;
}

void registerExports()
{
    registerBuiltIn(QStringLiteral("--export-png"), [](const cli::Call &call) {
        const QSize size = call.values.value(QStringLiteral("size")).toSize();
        if (call.values.value(QStringLiteral("quick")).toBool())
            return runHeadlessPngExportQuick(text(call, "input"), text(call, "output"), size, optionalScale(call));
        return runHeadlessPngExport(text(call, "input"), text(call, "output"), size, optionalScale(call));
    });
    registerBuiltIn(QStringLiteral("--export-png-3d"), [](const cli::Call &call) {
        const QVariantMap &v = call.values;
        Export3DOptions options;
        options.renderMode = v.value(QStringLiteral("renderMode")).toInt();
        options.strokeBias = v.value(QStringLiteral("strokeBias")).toDouble();
        options.white = v.value(QStringLiteral("white")).toBool();
        options.orbitFrames = v.value(QStringLiteral("orbit")).toInt();
        options.orbitPitch = v.value(QStringLiteral("orbitPitch")).toDouble();
        return runHeadlessPngExport3D(text(call, "input"), text(call, "output"), v.value(QStringLiteral("size")).toSize(),
                                      text(call, "view"), options);
    });
    registerBuiltIn(QStringLiteral("--export-png-2d"), [](const cli::Call &call) {
        const QVariantMap &v = call.values;
        return runHeadlessPngExport2DFromVro(text(call, "input"), text(call, "output"),
                                             v.value(QStringLiteral("size")).toSize(),
                                             v.value(QStringLiteral("withGrid")).toBool(),
                                             v.value(QStringLiteral("white")).toBool(),
                                             v.value(QStringLiteral("rhi")).toBool(),
                                             v.value(QStringLiteral("padding")).toDouble());
    });
    registerBuiltIn(QStringLiteral("--proj-depth-debug"), [](const cli::Call &call) {
        const QVariantMap &v = call.values;
        return runHeadlessProjectionDepthDebug(text(call, "output"), v.value(QStringLiteral("size")).toSize(),
                                               v.value(QStringLiteral("white")).toBool(),
                                               v.value(QStringLiteral("crop")).toRectF());
    });
    registerBuiltIn(QStringLiteral("--export-dxf"), [](const cli::Call &call) {
        return runHeadlessDxfExport(text(call, "input"), text(call, "output"), optionalScale(call));
    });
    registerBuiltIn(QStringLiteral("--scene-manifest"), [](const cli::Call &call) {
        return runHeadlessSceneManifest(text(call, "input"), text(call, "output"), optionalScale(call));
    });
    registerBuiltIn(QStringLiteral("--store-roundtrip"),
                    [](const cli::Call &call) { return runHeadlessStoreRoundtrip(text(call, "input")); });
    registerBuiltIn(QStringLiteral("--mvr-import-test"),
                         [](const cli::Call &call) { return runMvrImportTest(call.arguments); });
    registerBuiltIn(QStringLiteral("--mvr-roundtrip-test"),
                         [](const cli::Call &) { return runMvrRoundtripTest(); });
    registerBuiltIn(QStringLiteral("--export-mvr"),
                         [](const cli::Call &call) { return runExportMvr(call.arguments); });
}

} // namespace

void registerBuiltInCommands()
{
    registerExports();
    registerBuiltIn(QStringLiteral("--zorder-test"), [](const cli::Call &call) {
        return runZOrderTest(text(call, "outDir"), text(call, "scene"), text(call, "baseline"),
                             call.values.value(QStringLiteral("size")).toSize());
    });
    registerBuiltIn(QStringLiteral("--hlr-fixture"), [](const cli::Call &call) {
        return runHlrFixtureBuild(text(call, "output"), text(call, "meshesDir"), text(call, "scene"));
    });
    registerBuiltIn(QStringLiteral("--gdtf-to-library"), [](const cli::Call &call) {
        return GdtfLibraryImporter::runBatch(call.values.value(QStringLiteral("source")).toString(),
                                             call.values.value(QStringLiteral("outDb")).toString(),
                                             call.values.value(QStringLiteral("jobs")).toInt());
    });
    registerBuiltIn(QStringLiteral("--publish-library"), [](const cli::Call &call) {
        return publishLibrary(text(call, "catalog"), text(call, "out"),
                              call.values.value(QStringLiteral("catalogVersion")).toLongLong());
    });
    registerBuiltIn(QStringLiteral("--refresh-thumbnails"), [](const cli::Call &call) {
        return GdtfLibraryImporter::refreshThumbnails(call.values.value(QStringLiteral("database")).toString());
    });
    registerBuiltIn(QStringLiteral("--usage-selftest"),
                         [](const cli::Call &) { return telemetry::runUsageSelfTest(); });
    registerBuiltIn(QStringLiteral("--dmx-patch-test"),
                         [](const cli::Call &) { return devtools::runDmxPatchTest(); });
    registerBuiltIn(QStringLiteral("--stage-deck-test"), [](const cli::Call &) { return runStageDeckTest(); });
    registerBuiltIn(QStringLiteral("--gdtf-place-transform-test"), [](const cli::Call &call) {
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
        return runAltDup3DPerf(text(call, "rowId"), call.values.value(QStringLiteral("count")).toInt());
    });
    registerBuiltIn(QStringLiteral("--equipment-interaction-perf"),
                    [](const cli::Call &) { return runEquipmentInteractionPerf(); });
    registerBuiltIn(QStringLiteral("--tilted-pair-test"),
                    [](const cli::Call &call) { return runTiltedPairTest(text(call, "path")); });
}

} // namespace VRO
