#include "app/BuiltInCommands.h"

#include "app/UsageSelfTest.h"
#include "app/cli/CommandRegistry.h"
#include "devtools/DmxPatchSelfTest.h"

namespace VRO {

void registerBuiltInCommands()
{
    cli::registerCommand(QStringLiteral("--usage-selftest"),
                         [](const cli::Call &) { return telemetry::runUsageSelfTest(); });
    cli::registerCommand(QStringLiteral("--dmx-patch-test"),
                         [](const cli::Call &) { return devtools::runDmxPatchTest(); });
}

} // namespace VRO
