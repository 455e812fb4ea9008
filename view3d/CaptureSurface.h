#pragma once

#include <QSize>

#include <memory>

class QImage;
class QQuickRenderControl;
class QQuickWindow;
class QRhi;
class QRhiRenderBuffer;
class QRhiRenderPassDescriptor;
class QRhiTexture;
class QRhiTextureRenderTarget;
struct QRhiReadbackResult;

namespace VRO {

// Where a capture's window draws: one graphics device and scene graph for
// every band of a capture (the scene uploaded once), each band rendered into
// a texture of its size and read back straight into the capture's image.
// Between captures it holds nothing but the render control.
class CaptureSurface
{
public:
    CaptureSurface();
    ~CaptureSurface();
    CaptureSurface(const CaptureSurface &) = delete;
    CaptureSurface &operator=(const CaptureSurface &) = delete;

    // What the capture's window is made with; it lives as long as this.
    QQuickRenderControl *control() const { return m_control.get(); }

    // Makes the device and scene graph of `window` (made with control());
    // false, with a warning, when the device cannot be made.
    bool begin(QQuickWindow *window);
    // Renders `window`, a band `rows` high, into the rows of `image` from
    // `top` down; false when the frame cannot be drawn or read back.
    bool renderBand(QQuickWindow *window, QImage &image, int top, int rows);
    // Drops the band's target, the scene graph and the device, and hands
    // what they freed back to the system.
    void end(QQuickWindow *window);

private:
    // The band's texture, depth and target, made again when the size
    // changes; false when one cannot be made.
    bool ensureTarget(QQuickWindow *window, const QSize &pixels, double devicePixelRatio);
    void releaseTarget();
    bool readBack();

    std::unique_ptr<QQuickRenderControl> m_control;
    QRhi *m_rhi = nullptr;
    std::unique_ptr<QRhiTexture> m_texture;
    std::unique_ptr<QRhiRenderBuffer> m_depth;
    std::unique_ptr<QRhiTextureRenderTarget> m_target;
    std::unique_ptr<QRhiRenderPassDescriptor> m_pass;
    std::unique_ptr<QRhiReadbackResult> m_readback;
};

} // namespace VRO
