/*
 * Keeps a drawn outline in a texture that later frames can lay down again. ensure comes first,
 * because begin takes its device and size from it; begin then opens a multisampled target, the
 * parts are drawn over one or more frames, and finish marks the image as current. The finished
 * image and the one being made have separate keys, so the old one still answers holds until
 * finish.
 */
#include "render2d/KeptOutline.h"

#include "platform/rhi/Rhi.h"
#include "render2d/CanvasPipelines.h"

namespace VRO {

bool KeptOutline::ensure(QRhi *rhi, const CanvasPipelines &pipelines, const QSize &size)
{
    if (!rhi || size.isEmpty() || !pipelines.nearestSampler)
        return false;
    // The texture depends only on device and size, so it is kept while both match. The bindings
    // are rebuilt alone when the pipelines' uniform generation has moved on.
    if (m_texture && m_size == size && m_rhi == rhi) {
        if (m_bindingsGeneration != pipelines.uniformGeneration) {
            delete m_bindings;
            m_bindings = pipelines.newTextureSrb(m_texture, pipelines.nearestSampler);
            m_bindingsGeneration = pipelines.uniformGeneration;
        }
        return m_bindings != nullptr;
    }
    // A size that failed on this device is not tried again every frame; release, another size or
    // another device allows a new attempt.
    if (m_failed && m_size == size && m_rhi == rhi)
        return false;
    release();
    m_rhi = rhi;
    m_size = size;
    m_texture = rhi->newTexture(QRhiTexture::RGBA8, size, 1, QRhiTexture::RenderTarget);
    if (m_texture->create()) {
        m_target = rhi->newTextureRenderTarget(QRhiTextureRenderTargetDescription(QRhiColorAttachment(m_texture)),
                                               QRhiTextureRenderTarget::PreserveColorContents);
        m_pass = m_target->newCompatibleRenderPassDescriptor();
        m_target->setRenderPassDescriptor(m_pass);
        if (m_target->create()) {
            m_bindings = pipelines.newTextureSrb(m_texture, pipelines.nearestSampler);
            m_bindingsGeneration = pipelines.uniformGeneration;
        }
    }
    // The bindings are made last, so a failure at any step above ends here. release also wipes the
    // device, size and failure flag, which are therefore set again for the early return to match.
    if (!m_bindings) {
        release();
        m_rhi = rhi;
        m_size = size;
        m_failed = true;
        return false;
    }
    return true;
}

void KeptOutline::releaseDrawTarget()
{
    delete m_clearTarget;
    delete m_keepTarget;
    delete m_clearPass;
    delete m_keepPass;
    delete m_samples;
    m_clearTarget = m_keepTarget = nullptr;
    m_clearPass = m_keepPass = nullptr;
    m_samples = nullptr;
    m_making = false;
    m_nextPart = 0;
}

void KeptOutline::release()
{
    releaseDrawTarget();
    delete m_bindings;
    delete m_target;
    delete m_pass;
    delete m_texture;
    m_bindings = nullptr;
    m_target = nullptr;
    m_pass = nullptr;
    m_texture = nullptr;
    m_rhi = nullptr;
    m_size = QSize();
    m_failed = false;
    m_valid = false;
    m_pixels = QRect();
}

bool KeptOutline::begin(const Key &key, const QRect &pixels, int samples, QRhiRenderBuffer *depthStencil)
{
    if (m_making && m_makingKey == key && m_makingPixels == pixels)
        return true;
    // Another key or area starts over at part 0, where drawTarget picks the clearing target, so a
    // half-made outline is wiped. Samples already held are reused.
    m_nextPart = 0;
    m_makingKey = key;
    m_makingPixels = pixels;
    m_making = m_samples != nullptr;
    if (m_making || !m_rhi)
        return m_making;
    m_samples = m_rhi->newRenderBuffer(QRhiRenderBuffer::Color, m_size, samples, {}, QRhiTexture::RGBA8);
    bool made = m_samples->create();
    QRhiTextureRenderTargetDescription desc{QRhiColorAttachment(m_samples)};
    desc.setDepthStencilBuffer(depthStencil);
    const QRhiTextureRenderTarget::Flags keepDepth = QRhiTextureRenderTarget::PreserveDepthStencilContents;
    const QRhiTextureRenderTarget::Flags keepAll = keepDepth | QRhiTextureRenderTarget::PreserveColorContents;
    // Both targets share the same samples: the first clears their colour, the second keeps what
    // earlier parts drew.
    m_clearTarget = m_rhi->newTextureRenderTarget(desc, keepDepth);
    m_keepTarget = m_rhi->newTextureRenderTarget(desc, keepAll);
    m_clearPass = m_clearTarget->newCompatibleRenderPassDescriptor();
    m_keepPass = m_keepTarget->newCompatibleRenderPassDescriptor();
    m_clearTarget->setRenderPassDescriptor(m_clearPass);
    m_keepTarget->setRenderPassDescriptor(m_keepPass);
    made = made && m_clearTarget->create() && m_keepTarget->create();
    if (!made) {
        releaseDrawTarget();
        return false;
    }
    m_making = true;
    return true;
}

void KeptOutline::finish()
{
    m_key = m_makingKey;
    m_pixels = m_makingPixels;
    m_valid = true;
    // The samples go once the frame that resolves them is done with them.
    if (m_samples) {
        m_clearTarget->deleteLater();
        m_keepTarget->deleteLater();
        m_clearPass->deleteLater();
        m_keepPass->deleteLater();
        m_samples->deleteLater();
        m_clearTarget = m_keepTarget = nullptr;
        m_clearPass = m_keepPass = nullptr;
        m_samples = nullptr;
    }
    m_making = false;
    m_nextPart = 0;
}

QColor KeptOutline::clearFor(const QColor &outline)
{
    // Resolving averages the samples, so the clear needs the outline's own colour or edges would
    // darken: opaque red on 2 of 4 samples gives red at alpha 0.5, not half-black.
    QColor clear = outline.toRgb();
    clear.setAlpha(0);
    return clear;
}

} // namespace VRO
