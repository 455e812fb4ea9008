#include "app/ApplicationIdentity.h"
#include "app/MainWindow.h"
#include "platform/rhi/SurfaceFormat.h"
#include "scene/data/DocumentTypeRegistration.h"

#include <QApplication>

int main(int argc, char **argv)
{
    VRO::platform::installDefaultSurfaceFormat();
    QApplication app(argc, argv);
    VRO::applyApplicationIdentity(app);
    VRO::registerDocumentTypes();

    VRO::MainWindow window;
    window.show();
    return app.exec();
}
