#include "app/ApplicationIdentity.h"
#include "app/MainWindow.h"
#include "platform/rhi/SurfaceFormat.h"
#include "render2d/CanvasSurface.h"
#include "scene/data/DocumentTypeRegistration.h"

#include <QApplication>

int main(int argc, char **argv)
{
    VRO::platform::installDefaultSurfaceFormat();
    QApplication app(argc, argv);
    VRO::applyApplicationIdentity(app);
    VRO::registerDocumentTypes();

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

    VRO::MainWindow window;
    window.show();
    return app.exec();
}
