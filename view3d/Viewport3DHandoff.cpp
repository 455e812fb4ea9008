// Pointer input that starts outside the scene's window and is carried into it.
#include "view3d/Viewport3D.h"

#include <QQuickItem>
#include <QQuickView>

namespace VRO {

void Viewport3D::beginOrbitHandoff(const QPointF &viewPos)
{
    if (!m_quickView && isVisible())
        ensureScene();
    if (!m_quickView)
        return;
    m_router->handOrbitTo(m_quickView, viewPos);
}

void Viewport3D::forwardHoverFromGlobal(const QPoint &globalPos)
{
    // The scene's own hover feed, not a made-up move: a synthetic event
    // would reach whatever grabbed the pointer and end a gesture there.
    if (!isVisible() || !m_quickView || !m_quickView->rootObject())
        return;
    QMetaObject::invokeMethod(m_quickView->rootObject(), "externalHoverGlobal", Q_ARG(QVariant, globalPos.x()),
                              Q_ARG(QVariant, globalPos.y()));
}

} // namespace VRO
