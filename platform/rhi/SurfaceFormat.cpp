/*
 * Edits a copy of the process-wide default format and installs it again, so settings not touched
 * here keep their current values.
 */
#include "platform/rhi/SurfaceFormat.h"

#include <QSurfaceFormat>

namespace VRO::platform {

void installDefaultSurfaceFormat()
{
    QSurfaceFormat fmt = QSurfaceFormat::defaultFormat();
    fmt.setRenderableType(QSurfaceFormat::OpenGL);
    fmt.setVersion(3, 3);
    fmt.setProfile(QSurfaceFormat::CoreProfile);
    fmt.setDepthBufferSize(24);
    fmt.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(fmt);
}

} // namespace VRO::platform
