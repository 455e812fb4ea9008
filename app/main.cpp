#include "app/ApplicationIdentity.h"
#include "app/BuiltInCommands.h"
#include "app/CommandLine.h"
#include "app/GraphicalStart.h"
#include "diagnostics/lifecycle/Lifecycle.h"
#include "platform/rhi/SurfaceFormat.h"
#include "platform/turns/FreeElsewhere.h"
#include "render2d/CanvasSurface.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <cstring>

namespace {

// Before the application object exists: what a few options need of the
// graphics set-up.
void scanRawArguments(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--perf-bench") == 0) {
            // Frame timing must not wait for the vertical sync.
            QSurfaceFormat format = QSurfaceFormat::defaultFormat();
            format.setSwapInterval(0);
            QSurfaceFormat::setDefaultFormat(format);
            break;
        }
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--export-png-3d") == 0 && !qEnvironmentVariableIsSet("QSG_RENDER_LOOP"))
            qputenv("QSG_RENDER_LOOP", "basic");
}

} // namespace

int main(int argc, char **argv)
{
    VRO::lifecycle::initClock();
    {
        QStringList raw;
        for (int i = 0; i < argc; ++i)
            raw << QString::fromLocal8Bit(argv[i]);
        // A job's standard output is its report alone ("--python-run" prints
        // nothing on success); windowed benches keep the log.
        const bool windowless = VRO::namesWindowlessJob(raw);
        VRO::lifecycle::setSilenced(windowless);
        // A job that shows no window also runs where there is no display (a
        // build server, a shell over ssh) instead of aborting in Qt's start.
        if (windowless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
            && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    VRO::lifecycle::mark(QStringLiteral("startup  begin"));
    VRO::keepLargeBlocksMapped();
    VRO::platform::installDefaultSurfaceFormat();
    scanRawArguments(argc, argv);
    QApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    QApplication app(argc, argv);
    VRO::applyApplicationIdentity(app);
    VRO::registerDocumentTypes();

    // A command-line run starts none of the graphical run's services.
    VRO::registerBuiltInCommands();
    if (const std::optional<int> code = VRO::dispatchCommandLine(QCoreApplication::arguments()))
        return *code;

    // A stand-alone GPU canvas for trying the renderer without the application.
    if (const int canvasTest = qEnvironmentVariableIntValue("VRO_CANVAS_TEST"); canvasTest != 0) {
        VRO::CanvasSurface surface(nullptr);
        if (canvasTest > 1)
            surface.enableSceneTest();
        surface.resize(900, 700);
        surface.setWindowTitle(QStringLiteral("GPU Canvas Smoke Test"));
        surface.show();
        return app.exec();
    }

    return VRO::runGraphicalStart(app);
}
