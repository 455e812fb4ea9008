// Pointer input that starts outside the scene's window and is carried into it.
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include <QQuickItem>
#include <QQuickView>

namespace VRO {

void Viewport3D::beginOrbitHandoff(const QPointF &viewPos)
{
    if (!m_host.view() && isVisible())
        ensureScene();
    if (!m_host.view())
        return;
    m_parts->router->handOrbitTo(m_host.view(), viewPos);
}

// A hover over chrome that floats above the view, as if over the scene.
void Viewport3D::forwardHoverFromGlobal(const QPoint &globalPos)
{
    // The scene's own hover feed, not a made-up move: a synthetic event
    // would reach whatever grabbed the pointer and end a gesture there.
    if (!isVisible() || !m_host.view() || !m_host.view()->rootObject())
        return;
    QMetaObject::invokeMethod(m_host.view()->rootObject(), "externalHoverGlobal", Q_ARG(QVariant, globalPos.x()),
                              Q_ARG(QVariant, globalPos.y()));
}

} // namespace VRO
