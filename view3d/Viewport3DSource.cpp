#include "view3d/Viewport3DSource.h"

#include "scene/data/document/AttributeKinds.h"
#include "view3d/Viewport3D.h"

#include <QImage>

namespace VRO {

void Viewport3DSource::setView(Viewport3D *view)
{
    m_view = view;
}

Viewport3DSource::StoredCamera Viewport3DSource::storedCamera(const Viewport *viewport)
{
    StoredCamera camera;
    if (!viewport)
        return camera;
    const auto number = [viewport](const char *name) {
        const Attribute *attribute = viewport->attributeByName(QLatin1String(name));
        return attribute ? attribute->toVariant().toDouble() : 0.0;
    };
    camera.yaw = number("CameraYaw");
    camera.pitch = number("CameraPitch");
    camera.distance = number("CameraDistance");
    if (const auto *target = dynamic_cast<const AttributeVector *>(viewport->attributeByName(QStringLiteral("CameraTarget"))))
        camera.target = target->value();
    // Anything but a perspective projection is drawn orthographically.
    const Attribute *projection = viewport->attributeByName(QStringLiteral("Projection"));
    camera.orthographic = !projection
        || projection->toVariant().toString().compare(QLatin1String("perspective"), Qt::CaseInsensitive) != 0;
    return camera;
}

QImage Viewport3DSource::capture(const Viewport *viewport, const QSize &size)
{
    if (!m_view || !viewport || size.width() <= 0 || size.height() <= 0)
        return QImage();
    m_view->setCaptureMode(true);
    m_view->forceRebuildNow();
    const StoredCamera camera = storedCamera(viewport);
    m_view->applyDocCamera(camera.yaw, camera.pitch, camera.distance, camera.target, camera.orthographic);
    QImage image = m_view->grabHeadless(size, nullptr);
    m_view->setCaptureMode(false);
    m_view->setHiddenForCapture({});
    return image;
}

Viewport::ScopeSnapshot Viewport3DSource::scopeSnapshot(const Viewport *)
{
    return Viewport::ScopeSnapshot();
}

} // namespace VRO
