/*
 * Creates the attachments and render pass from a caller's QRhi, then records one renderer pass per
 * frame into them and can copy the pixels into a QImage. Single-sampled or resolved, the picture
 * ends up in the same colour texture, so readback has one path. create() has to succeed before a
 * frame is drawn, and the render pass descriptor is null until then.
 */
#pragma once

// An offscreen render target with depth and stencil for driving a
// Scene2DRenderer frame by frame in tests, with optional pixel readback.

#include "platform/rhi/Rhi.h"
#include "render2d/Scene2DRenderer.h"

#include <QImage>

#include <memory>

namespace VRO::test {

class CanvasTestTarget
{
public:
    // With samples above one the target is multisampled and resolved into
    // the colour texture that is read back, as the canvas widget's.
    bool create(QRhi *rhi, const QSize &size, int samples = 1)
    {
        m_rhi = rhi;
        m_size = size;
        // Stays single-sampled whatever is asked for, since a multisampled texture cannot be read
        // back; the transfer flag is what permits the readback.
        m_color.reset(rhi->newTexture(QRhiTexture::RGBA8, size, 1,
                                      QRhiTexture::RenderTarget | QRhiTexture::UsedAsTransferSource));
        if (!m_color->create())
            return false;
        // Depth-stencil and colour attachments of one target must have the same sample count.
        m_ds.reset(rhi->newRenderBuffer(QRhiRenderBuffer::DepthStencil, size, samples));
        if (!m_ds->create())
            return false;
        QRhiColorAttachment attachment(m_color.get());
        if (samples > 1) {
            m_samples.reset(rhi->newRenderBuffer(QRhiRenderBuffer::Color, size, samples, {}, QRhiTexture::RGBA8));
            if (!m_samples->create())
                return false;
            attachment = QRhiColorAttachment(m_samples.get());
            attachment.setResolveTexture(m_color.get());
        }
        QRhiTextureRenderTargetDescription desc{attachment};
        desc.setDepthStencilBuffer(m_ds.get());
        m_rt.reset(rhi->newTextureRenderTarget(desc));
        // The descriptor is derived from the target's description and must be set before the
        // target is created.
        m_rp.reset(m_rt->newCompatibleRenderPassDescriptor());
        m_rt->setRenderPassDescriptor(m_rp.get());
        return m_rt->create();
    }

    QRhiRenderPassDescriptor *renderPass() const { return m_rp.get(); }
    QSize size() const { return m_size; }

    CanvasCamera camera(QPointF center, double zoom) const
    {
        CanvasCamera c;
        c.center = center;
        c.zoom = zoom;
        // The viewport is in target pixels, so on a 200 × 100 target the centre shows at (100,
        // 50).
        c.viewportSize = QSizeF(m_size);
        return c;
    }

    // Renders one frame on `paper`; with readBack the image (top row first) is returned.
    QImage frame(Scene2DRenderer &renderer, const CanvasCamera &camera, bool readBack = true,
                 const QList<OverlayItem> &overlays = {}, const QList<OverlayItem> &underlays = {},
                 double dpr = 1.0, const QColor &paper = Qt::white)
    {
        QRhiCommandBuffer *cb = nullptr;
        // A null image means the frame did not begin, no readback was asked for, or the data has
        // the wrong size; only the second is a normal outcome.
        if (m_rhi->beginOffscreenFrame(&cb) != QRhi::FrameOpSuccess)
            return {};
        renderer.render(cb, m_rt.get(), camera, paper, m_size, dpr, overlays, underlays);
        QRhiReadbackResult result;
        if (readBack) {
            QRhiResourceUpdateBatch *u = m_rhi->nextResourceUpdateBatch();
            u->readBackTexture(QRhiReadbackDescription(m_color.get()), &result);
            // Recorded after the renderer's pass, as resource updates are not allowed inside one.
            cb->resourceUpdate(u);
        }
        // Submits the work and waits for it, which fills the local result before it is looked at.
        m_rhi->endOffscreenFrame();
        if (!readBack || result.data.size() != m_size.width() * m_size.height() * 4)
            return {};
        QImage img(reinterpret_cast<const uchar *>(result.data.constData()), m_size.width(), m_size.height(),
                   QImage::Format_RGBA8888_Premultiplied);
        // The image above only wraps the result's bytes, so both branches return a deep copy;
        // where the framebuffer's Y points up, the rows arrive bottom first and are flipped.
        return m_rhi->isYUpInFramebuffer() ? img.mirrored() : img.copy();
    }

private:
    // Borrowed, and must outlive this object, whose resources belong to it.
    QRhi *m_rhi = nullptr;
    QSize m_size;
    // Members are destroyed in reverse order, so the target goes before the attachments it refers
    // to.
    std::unique_ptr<QRhiTexture> m_color;
    std::unique_ptr<QRhiRenderBuffer> m_ds;
    std::unique_ptr<QRhiRenderBuffer> m_samples;
    std::unique_ptr<QRhiTextureRenderTarget> m_rt;
    std::unique_ptr<QRhiRenderPassDescriptor> m_rp;
};

} // namespace VRO::test
