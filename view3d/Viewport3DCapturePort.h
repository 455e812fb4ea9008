/*
 * Declares the port that off-screen rendering uses to reach a Viewport3D; it holds no state beyond
 * the reference.
 */
#pragma once

#include "view3d/CaptureRenderer.h"
#include "view3d/Viewport3DPortSet.h"

namespace VRO {

class Viewport3D;

// The 3D view as its off-screen renders see it.
class Viewport3DPortSet::Capture final : public CaptureTarget
{
public:
    explicit Capture(Viewport3D &view) : m_view(view) {}

    bool baked() const override;
    QQuickView *makeCaptureView(QQuickRenderControl *control) override;
    void fillCapture(QQuickItem *root, const SceneBindings::ChunkGeometries &geometries,
                     const CameraRig::HeadlessPose *pose) override;
    QColor windowColour() const override;

private:
    // Not owned: the view must live longer than any capture that uses this port.
    Viewport3D &m_view;
};

} // namespace VRO
