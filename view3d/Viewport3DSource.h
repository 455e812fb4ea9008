#pragma once

#include "render2d/providers/ViewSourceInterfaces.h"
#include "view3d/Viewport3D.h"

#include <QPointer>

namespace VRO {

// The 3D scene source of "3d" sheet viewports: it holds the hidden 3D view
// their captures come from and renders each viewport's stored camera
// through it. No scope is reported yet.
class Viewport3DSource : public ViewportCapture3D
{
public:
    // The camera a sheet viewport stores, target in document space.
    struct StoredCamera
    {
        double yaw = 0.0;
        double pitch = 0.0;
        double distance = 0.0;
        glm::dvec3 target{0.0};
        bool orthographic = true;
    };
    static StoredCamera storedCamera(const Viewport *viewport);

    Viewport3DSource() = default;

    Viewport3D *view() const { return m_view; }
    void setView(Viewport3D *view);

    QImage capture(const Viewport *viewport, const QSize &size) override;
    Viewport::ScopeSnapshot scopeSnapshot(const Viewport *viewport) override;

private:
    QPointer<Viewport3D> m_view;
};

} // namespace VRO
