// Built with the program's own main: routines registered here, before main
// runs, stand in for options whose real routines live elsewhere, so the
// suites can watch what the prologue and dispatch give a routine.
#include "app/CrashReporting.h"
#include "app/cli/CommandRegistry.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"


#include <QSurfaceFormat>

#include <cstdio>
#include <memory>

namespace {

struct TornDown
{
    ~TornDown() { std::puts("torn down"); }
} g_tornDown;

const bool g_registered = [] {
    // Registration of the object types runs before any routine.
    VRO::cli::registerCommand(QStringLiteral("--python-selftest"), [](const VRO::cli::Call &) {
        std::unique_ptr<VRO::DocumentObject> object(VRO::DocumentObjectFactory::create(QStringLiteral("SceneObject2D3D")));
        std::printf("created: %s\n", object ? qPrintable(object->typeName()) : "nothing");
        return object ? 0 : 1;
    });
    // What a command-line run has started of the graphical run's services.
    VRO::cli::registerCommand(QStringLiteral("--tilted-pair-test"), [](const VRO::cli::Call &) {
        std::printf("crash-session=%d\n", VRO::crash::isActive() ? 1 : 0);
        return 0;
    });
    // Leaves unflushed output behind: the process end must flush it.
    VRO::cli::registerCommand(QStringLiteral("--perf-gen"), [](const VRO::cli::Call &call) {
        std::printf("generated %s", qPrintable(call.values.value(QStringLiteral("output")).toString()));
        return 7;
    });
    // What the raw argument scan prepared before the application existed.
    auto graphicsSetUp = [](const VRO::cli::Call &) {
        std::printf("render-loop=%s swap=%d raise3d=%s\n", qgetenv("QSG_RENDER_LOOP").constData(),
                    QSurfaceFormat::defaultFormat().swapInterval(), qgetenv("VRO_RAISE_3D").constData());
        return 73;
    };
    VRO::cli::registerCommand(QStringLiteral("--export-png-3d"), graphicsSetUp);
    // A build without this job: dispatch says so.
    VRO::cli::registerCommand(QStringLiteral("--export-starter-styles"), VRO::cli::Routine());
    VRO::cli::registerCommand(QStringLiteral("--perf-bench"), graphicsSetUp);
    return true;
}();

} // namespace
