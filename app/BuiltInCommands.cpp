#include "app/BuiltInCommands.h"

#include "app/UsageSelfTest.h"
#include "app/cli/CommandRegistry.h"
#include "devtools/DmxPatchSelfTest.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"

namespace VRO {

void registerBuiltInCommands()
{
    cli::registerCommand(QStringLiteral("--gdtf-to-library"), [](const cli::Call &call) {
        return GdtfLibraryImporter::runBatch(call.values.value(QStringLiteral("source")).toString(),
                                             call.values.value(QStringLiteral("outDb")).toString(),
                                             call.values.value(QStringLiteral("jobs")).toInt());
    });
    cli::registerCommand(QStringLiteral("--refresh-thumbnails"), [](const cli::Call &call) {
        return GdtfLibraryImporter::refreshThumbnails(call.values.value(QStringLiteral("database")).toString());
    });
    cli::registerCommand(QStringLiteral("--usage-selftest"),
                         [](const cli::Call &) { return telemetry::runUsageSelfTest(); });
    cli::registerCommand(QStringLiteral("--dmx-patch-test"),
                         [](const cli::Call &) { return devtools::runDmxPatchTest(); });
}

} // namespace VRO
