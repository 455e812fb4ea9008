#include "view3d/Viewport3DSource.h"

#include "view3d/Viewport3D.h"

#include <QImage>

namespace VRO {

void Viewport3DSource::setView(Viewport3D *view)
{
    m_view = view;
}

QImage Viewport3DSource::capture(const Viewport *, const QSize &)
{
    return QImage();
}

Viewport::ScopeSnapshot Viewport3DSource::scopeSnapshot(const Viewport *)
{
    return Viewport::ScopeSnapshot();
}

} // namespace VRO
