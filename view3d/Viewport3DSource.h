#pragma once

#include "render2d/providers/ViewSourceInterfaces.h"
#include "view3d/Viewport3D.h"

#include <QPointer>

namespace VRO {

// The 3D scene source of "3d" sheet viewports: it holds the hidden 3D view
// their captures come from. So far it captures nothing: without a baked 3D
// scene there is no image and no scope.
class Viewport3DSource : public ViewportCapture3D
{
public:
    Viewport3DSource() = default;

    Viewport3D *view() const { return m_view; }
    void setView(Viewport3D *view);

    QImage capture(const Viewport *viewport, const QSize &size) override;
    Viewport::ScopeSnapshot scopeSnapshot(const Viewport *viewport) override;

private:
    QPointer<Viewport3D> m_view;
};

} // namespace VRO
